// it_decompress.cpp -- Impulse Tracker 2.14/2.15 compressed sample data: the bit reader and block decoders.
#include "player/it_decompress.h"

#include <cstring>
#include <type_traits>
#include <vector>

namespace brix {

namespace {

// Bits are taken least-significant first from the block's little-endian words; past the end of the
// block the reader delivers zero bits, so a truncated block decodes as silence instead of reading on.
struct ItBitReader {
    const uint8_t* next;  // next byte not yet in the buffer
    const uint8_t* end;   // one past the block's last byte
    uint64_t buffer;      // pending bits, the oldest in bit 0
    int available;        // number of valid bits in buffer (0..64)
};

inline void ItRefill(ItBitReader& r)
{
    if (r.end - r.next >= 8) {
        uint64_t word;
        std::memcpy(&word, r.next, 8);
        r.buffer |= word << r.available;
        r.next += (63 - r.available) >> 3;
        r.available |= 56;
        return;
    }
    while (r.available <= 56 && r.next < r.end) {
        r.buffer |= uint64_t(*r.next++) << r.available;
        r.available += 8;
    }
    if (r.next >= r.end && r.available < 32)
        r.available = 64;  // the remaining bits of the buffer are zeros
}

inline uint32_t ItTakeBits(ItBitReader& r, int count)
{
    if (r.available < count)
        ItRefill(r);
    uint32_t v = uint32_t(r.buffer) & ((1u << count) - 1);
    r.buffer >>= count;
    r.available -= count;
    return v;
}

// One block of up to 0x8000 (8-bit) or 0x4000 (16-bit) values. Sample is int8_t or int16_t; Bits is
// 8 or 16. Width changes come in three forms by width band; a width beyond Bits + 1 means corrupt data.
template <typename Sample, int Bits>
bool ItDecodeBlock(const uint8_t* block, size_t blockBytes, Sample* dst, uint32_t count, bool doubleDelta)
{
    using Unsigned = std::conditional_t<Bits == 8, uint8_t, uint16_t>;
    constexpr int TopWidth = Bits + 1;
    constexpr int LowWidthBits = Bits == 8 ? 3 : 4;
    constexpr uint32_t FullMask = Bits == 8 ? 0xFF : 0xFFFF;
    constexpr uint32_t BandHalf = Bits == 8 ? 4 : 8;

    ItBitReader r{block, block + blockBytes, 0, 0};
    int width = TopWidth;
    Unsigned d1 = 0, d2 = 0;
    uint32_t produced = 0;
    while (produced < count) {
        uint32_t v = ItTakeBits(r, width);
        if (width < 7) {
            if (v == 1u << (width - 1)) {
                int n = int(ItTakeBits(r, LowWidthBits)) + 1;
                width = n < width ? n : n + 1;
                continue;
            }
        } else if (width < TopWidth) {
            uint32_t border = (FullMask >> (TopWidth - width)) - BandHalf;
            if (v > border && v <= border + 2 * BandHalf) {
                int n = int(v - border);
                width = n < width ? n : n + 1;
                continue;
            }
        } else if (width == TopWidth) {
            if (v & (1u << Bits)) {
                width = int((v + 1) & 255);
                if (width == 0 || width > TopWidth)
                    return false;
                continue;
            }
        } else {
            return false;
        }
        if (width < Bits) {
            int shift = 32 - width;
            v = uint32_t(int32_t(v << shift) >> shift);
        }
        d1 = Unsigned(d1 + v);
        d2 = Unsigned(d2 + d1);
        dst[produced++] = Sample(doubleDelta ? d2 : d1);
    }
    return true;
}

template <typename Sample, int Bits>
bool ItDecompress(ItBlockSource& source, Sample* dst, uint32_t count, bool doubleDelta)
{
    constexpr uint32_t BlockValues = Bits == 8 ? 0x8000 : 0x4000;
    if (count == 0)
        return true;
    std::memset(dst, 0, size_t(count) * sizeof(Sample));
    std::vector<uint8_t> block;
    while (count != 0) {
        uint8_t sizeBytes[2];
        if (!source.read(source.context, sizeBytes, 2))
            return false;
        size_t blockBytes = size_t(sizeBytes[0]) | size_t(sizeBytes[1]) << 8;
        block.resize(blockBytes);
        if (blockBytes != 0 && !source.read(source.context, block.data(), blockBytes))
            return false;
        uint32_t n = count < BlockValues ? count : BlockValues;
        if (!ItDecodeBlock<Sample, Bits>(block.data(), blockBytes, dst, n, doubleDelta))
            return false;
        dst += n;
        count -= n;
    }
    return true;
}

}  // namespace

bool ItDecodeBlock8(const uint8_t* block, size_t blockBytes, int8_t* destination, uint32_t count, bool doubleDelta)
{
    return ItDecodeBlock<int8_t, 8>(block, blockBytes, destination, count, doubleDelta);
}

bool ItDecodeBlock16(const uint8_t* block, size_t blockBytes, int16_t* destination, uint32_t count, bool doubleDelta)
{
    return ItDecodeBlock<int16_t, 16>(block, blockBytes, destination, count, doubleDelta);
}

bool ItDecompress8(ItBlockSource& source, int8_t* destination, uint32_t count, bool doubleDelta)
{
    return ItDecompress<int8_t, 8>(source, destination, count, doubleDelta);
}

bool ItDecompress16(ItBlockSource& source, int16_t* destination, uint32_t count, bool doubleDelta)
{
    return ItDecompress<int16_t, 16>(source, destination, count, doubleDelta);
}

}  // namespace brix
