// it_decompress_fuzz.cpp -- libFuzzer target: IT 2.14/2.15 sample decompression of arbitrary block streams.
#include "player/it_decompress.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace brix;

namespace {

struct Bytes {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

int ReadBytes(void* context, uint8_t* out, size_t count)
{
    Bytes& b = *static_cast<Bytes*>(context);
    if (b.size - b.pos < count)
        return 0;
    std::memcpy(out, b.data + b.pos, count);
    b.pos += count;
    return 1;
}

}  // namespace

// Input: one mode byte (bit 0: 16-bit values, bit 1: double delta), two bytes of value count
// (times 16), then the block stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    bool wide = data[0] & 1;
    bool doubleDelta = data[0] & 2;
    uint32_t count = (uint32_t(data[1]) | uint32_t(data[2]) << 8) * 16u;
    Bytes bytes{data + 3, size - 3, 0};
    ItBlockSource source{&bytes, ReadBytes};
    if (wide) {
        std::vector<int16_t> out(count);
        ItDecompress16(source, out.data(), count, doubleDelta);
    } else {
        std::vector<int8_t> out(count);
        ItDecompress8(source, out.data(), count, doubleDelta);
    }
    return 0;
}
