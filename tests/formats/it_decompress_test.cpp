// it_decompress_test.cpp -- IT 2.14/2.15 sample decompression against hand-made bit streams.
#include "player/it_decompress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

using namespace brix;

namespace {

// Packs (value, bit count) fields least-significant bit first, as the IT compressor writes them.
std::vector<uint8_t> PackBits(const std::vector<std::pair<uint32_t, int>>& fields)
{
    // bitPos runs on across the fields, so a field may straddle bytes, and a zero byte is added
    // whenever bitPos reaches a multiple of 8. Example: {5, 9}, {3, 9} puts 5 in bits 0 to 8 and 3
    // in bits 9 and 10, which gives the bytes 05 06 00. Unused bits of the last byte stay zero.
    std::vector<uint8_t> bytes;
    int bitPos = 0;
    for (auto [value, count] : fields) {
        for (int i = 0; i < count; i++) {
            if (bitPos % 8 == 0)
                bytes.push_back(0);
            if (value >> i & 1)
                bytes.back() |= uint8_t(1 << (bitPos % 8));
            bitPos++;
        }
    }
    return bytes;
}

// fields holds the bare bit stream of one block. The two-byte length that AppendBlock writes
// belongs to ItDecompress8 and is not part of what ItDecodeBlock8 reads.
struct Decode8Case {
    const char* what;
    std::vector<std::pair<uint32_t, int>> fields;
    bool doubleDelta;
    bool ok;
    std::vector<int> expected;  // the whole destination after decoding (filled with 99 first)
};

TEST(ItDecompress, Blocks8Bit)
{
    // Each block starts at width 9, where a set bit 8 makes the low byte plus 1 the new width:
    // 0x103 gives 4. At width 4 the code 8 announces a 3-bit number, again plus 1: a stored 1
    // gives width 2, while a stored 3 gives 4, which is not below the old width and so becomes 5.
    // Width codes produce no frame. Deltas are signed at the current width, so 0xE at width 4 is
    // -2 and takes the sum from 3 to 1.
    const Decode8Case cases[] = {
        {"9-bit deltas accumulate and wrap at 8 bits", {{5, 9}, {3, 9}, {254, 9}}, false, true, {5, 8, 6}},
        {"width 9 -> 4 by the high-bit code, then 4-bit deltas sign-extended",
         {{0x103, 9}, {3, 4}, {0xE, 4}, {0x7, 4}},
         false,
         true,
         {3, 1, 8}},
        {"low-width code: width 4, 1<<3 then 3 bits n=1 -> width 2",
         {{0x103, 9}, {8, 4}, {1, 3}, {1, 2}, {3, 2}, {1, 2}},
         false,
         true,
         {1, 0, 1}},
        {"low-width code to a width not below the old one adds one (4: n=4 -> 5)",
         {{0x103, 9}, {8, 4}, {3, 3}, {0x1F, 5}, {1, 5}},
         false,
         true,
         {-1, 0, 0}},
        {"band code at width 8: 127 = border 123 + 4 -> width 4",
         {{0x107, 9}, {127, 8}, {2, 4}, {2, 4}, {9, 4}},
         false,
         true,
         {2, 4, -3}},
        {"band code at width 7: 66 = border 59 + 7 -> width 8 (not below the old: +1)",
         {{0x106, 9}, {66, 7}, {5, 8}, {0xFF, 8}},
         false,
         true,
         {5, 4, 4}},
        {"8-bit values at width 8 wrap without sign extension",
         {{0x107, 9}, {200, 8}, {100, 8}, {0, 8}},
         false,
         true,
         {-56, 44, 44}},
        {"double delta stores the second running sum", {{1, 9}, {1, 9}, {1, 9}}, true, true, {1, 3, 6}},
        {"width code 0x1FF gives width 0: corrupt, the rest untouched",
         {{7, 9}, {0x1FF, 9}},
         false,
         false,
         {7, 99, 99}},
        {"width code 0x109 gives width 10: corrupt", {{4, 9}, {0x109, 9}, {1, 9}}, false, false, {4, 99, 99}},
        {"bits past the block end read as zeros", {{9, 9}}, false, true, {9, 9, 9}},
    };
    for (const Decode8Case& c : cases) {
        std::vector<uint8_t> block = PackBits(c.fields);
        // The size of expected sets how many frames are asked for, so the frame count ends a good
        // block and not the end of its bits. A 99 left in the result marks a frame the decoder did
        // not write before it gave up.
        std::vector<int8_t> out(c.expected.size(), 99);
        bool ok = ItDecodeBlock8(block.data(), block.size(), out.data(), uint32_t(out.size()), c.doubleDelta);
        EXPECT_EQ(ok, c.ok) << c.what;
        EXPECT_EQ(std::vector<int>(out.begin(), out.end()), c.expected) << c.what;
    }
}

struct Decode16Case {
    const char* what;
    std::vector<std::pair<uint32_t, int>> fields;
    bool doubleDelta;
    bool ok;
    std::vector<int> expected;
};

TEST(ItDecompress, Blocks16Bit)
{
    // The same scheme starting at width 17, with bit 16 as the width flag: 0x10004 gives width 5
    // and 0x10011 gives 18, one too many. The code that follows 1<<4 has 4 bits here. Wrapping
    // example: 1000 + 0xFFFF is 999 in 16 bits, and adding 0x8000 then lands on 999 - 32768.
    const Decode16Case cases[] = {
        {"17-bit deltas accumulate and wrap at 16 bits",
         {{1000, 17}, {0xFFFF, 17}, {0x8000, 17}},
         false,
         true,
         {1000, 999, 999 - 32768}},
        {"width 17 -> 5 by the high-bit code; 5-bit deltas sign-extended",
         {{0x10004, 17}, {0x1F, 5}, {0x0F, 5}},
         false,
         true,
         {-1, 14}},
        {"low-width code reads 4 bits: width 5, 1<<4 then n=12, not below the old width: 13",
         {{0x10004, 17}, {0x10, 5}, {11, 4}, {0x1FFF, 13}, {5, 13}},
         false,
         true,
         {-1, 4}},
        {"band code at width 16: border 32759, 32763 -> width 4",
         {{0x1000F, 17}, {32763, 16}, {0x9, 4}, {0x2, 4}},
         false,
         true,
         {-7, -5}},
        {"double delta", {{2, 17}, {2, 17}}, true, true, {2, 6}},
        {"width above 17 is corrupt", {{3, 17}, {0x10011, 17}, {1, 17}}, false, false, {3, 99, 99}},
    };
    for (const Decode16Case& c : cases) {
        std::vector<uint8_t> block = PackBits(c.fields);
        std::vector<int16_t> out(c.expected.size(), 99);
        bool ok = ItDecodeBlock16(block.data(), block.size(), out.data(), uint32_t(out.size()), c.doubleDelta);
        EXPECT_EQ(ok, c.ok) << c.what;
        EXPECT_EQ(std::vector<int>(out.begin(), out.end()), c.expected) << c.what;
    }
}

// Feeds the decompressor from memory through the callback in ItBlockSource. A read is all or
// nothing: when fewer than count bytes remain it returns 0 and leaves pos where it was.
struct MemorySource {
    std::vector<uint8_t> bytes;
    size_t pos = 0;
    static int Read(void* context, uint8_t* out, size_t count)
    {
        MemorySource& m = *static_cast<MemorySource*>(context);
        if (m.bytes.size() - m.pos < count)
            return 0;
        for (size_t i = 0; i < count; i++)
            out[i] = m.bytes[m.pos++];
        return 1;
    }
};

// The prefix is the block's size in bytes, low byte first and without the two prefix bytes
// themselves, so a block must stay below 65536 bytes.
void AppendBlock(std::vector<uint8_t>& stream, const std::vector<uint8_t>& block)
{
    stream.push_back(uint8_t(block.size()));
    stream.push_back(uint8_t(block.size() >> 8));
    stream.insert(stream.end(), block.begin(), block.end());
}

TEST(ItDecompress, EachBlockRestartsWidthAndSums)
{
    // First block: one delta of 5 at width 4, then zero bits; the second block starts again at
    // width 9 with sums of zero.
    MemorySource m;
    AppendBlock(m.bytes, PackBits({{0x103, 9}, {5, 4}}));
    // 44 and then 1 expect 44 and 45. A sum carried over from the first block would give 49
    // instead, and a width still at 4 would read only the low four bits of the 44.
    AppendBlock(m.bytes, PackBits({{300 - 256, 9}, {1, 9}}));
    ItBlockSource source{&m, MemorySource::Read};
    // An 8-bit block covers 0x8000 frames, so two more frames force a second block. The 16-bit
    // half below needs only 0x4000 + 1, since its blocks hold half as many frames.
    std::vector<int8_t> out(0x8000 + 2, 99);
    ASSERT_TRUE(ItDecompress8(source, out.data(), uint32_t(out.size()), false));
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[0x7FFF], 5);
    EXPECT_EQ(out[0x8000], 44);
    EXPECT_EQ(out[0x8001], 45);
    // Both blocks must be consumed to the last byte, although the first one's frames come mostly
    // from zeros past its end.
    EXPECT_EQ(m.pos, m.bytes.size());

    MemorySource m16;
    AppendBlock(m16.bytes, PackBits({{7, 17}}));
    AppendBlock(m16.bytes, PackBits({{9, 17}}));
    ItBlockSource source16{&m16, MemorySource::Read};
    std::vector<int16_t> out16(0x4000 + 1, 99);
    ASSERT_TRUE(ItDecompress16(source16, out16.data(), uint32_t(out16.size()), false));
    EXPECT_EQ(out16[0x3FFF], 7);
    EXPECT_EQ(out16[0x4000], 9);
}

TEST(ItDecompress, MissingBlockLeavesZeros)
{
    MemorySource m;
    AppendBlock(m.bytes, PackBits({{3, 9}}));
    ItBlockSource source{&m, MemorySource::Read};
    // Ten frames lie beyond the only block. Reading the next block's length fails, so the call
    // reports false, yet those frames must be 0 and not the 99 they were filled with.
    std::vector<int8_t> out(0x8000 + 10, 99);
    EXPECT_FALSE(ItDecompress8(source, out.data(), uint32_t(out.size()), false));
    EXPECT_EQ(out[0x7FFF], 3);
    EXPECT_EQ(out[0x8000], 0);
    EXPECT_EQ(out[0x8009], 0);
}

}  // namespace
