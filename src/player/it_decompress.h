// it_decompress.h -- Impulse Tracker 2.14/2.15 compressed sample data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brix {

// Where the compressed blocks come from: read (context, bytes, count) fills count bytes and returns
// non-zero, or returns 0 when the data end (the decoder then stops and reports failure).
struct ItBlockSource {
    void* context;
    int (*read)(void* context, uint8_t* bytes, size_t count);
};

// Decodes one compressed block of blockBytes bytes into count values (at most 0x8000 8-bit or
// 0x4000 16-bit values). Bits past the block's end read as zeros. With doubleDelta the second
// running sum is stored (IT 2.15 samples). Returns true when all count values were produced, false
// on a corrupt width code; values not produced are left untouched.
bool ItDecodeBlock8(const uint8_t* block, size_t blockBytes, int8_t* destination, uint32_t count, bool doubleDelta);
bool ItDecodeBlock16(const uint8_t* block, size_t blockBytes, int16_t* destination, uint32_t count, bool doubleDelta);

// Decodes count values from consecutive blocks (each a little-endian u16 byte count, then that many
// bytes). The destination is zeroed first, so values left unproduced by a corrupt or missing block
// stay 0. Returns true when all count values were produced.
bool ItDecompress8(ItBlockSource& source, int8_t* destination, uint32_t count, bool doubleDelta);
bool ItDecompress16(ItBlockSource& source, int16_t* destination, uint32_t count, bool doubleDelta);

}  // namespace brix
