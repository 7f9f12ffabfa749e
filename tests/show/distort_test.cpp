// distort_test.cpp -- the line distorter engine: stream reading, phase, offsets, palette slots and the line drawers.
#include "show/distort.h"

#include "show/show.h"
#include "show/ste_convert.h"
#include "show_fixture.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace brix;

namespace {

// Packed 4-bit source lines with a margin of index 0 before and after.
struct Source {
    // The four extra lines are two before and two after the real ones, so a small offset past
    // either end still reads zeroed memory inside the buffer.
    Source(int stride, int lines) : stride(stride), lines(lines), bytes(static_cast<size_t>(stride * (lines + 4)), 0) {}
    uint8_t* Line(int l) { return bytes.data() + (l + 2) * stride; }
    // The even pixel of a byte sits in the high nibble, and its neighbour is kept: pixel 3 is the
    // low nibble of byte 1. The index must fit four bits or it spills over.
    void SetPixel(int l, int x, int index)
    {
        uint8_t& b = Line(l)[x >> 1];
        b = x & 1 ? static_cast<uint8_t>((b & 0xF0) | index) : static_cast<uint8_t>((b & 0x0F) | index << 4);
    }
    int stride, lines;
    std::vector<uint8_t> bytes;
};

class Distort : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The renderer's settings are globals that outlive a test, so pitch, palettes, origin and
        // offsets are set afresh here.
        LogPitch = 640;
        ResetLinePalettes();
        // Slot s, entry i holds the value 16 s + i: every pixel tells its slot and index.
        for (int s = 0; s < VisibleLinePalettes; s++)
            for (int i = 0; i < 16; i++)
                LineSlot(s)[i] = static_cast<uint16_t>(16 * s + i);
        ShowOrigin = screen.At(113, 103);
        for (int& o : LineOffsets)
            o = 0;
    }
    // Hands over a bare pointer into the source's bytes, so the source must stay alive through
    // RenderDistortion.
    void Use(Source& source)
    {
        DistortSource = source.Line(0);
        SourceStride = source.stride;
        SourceLines = source.lines;
    }
    // Relies on the palette numbering of SetUp: the value 2181 is slot 136, entry 5, and its low
    // four bits give 5.
    int Index(int x, int k) { return *screen.At(113 + x, 103 + k) & 15; }
    TestScreen screen;
};

// Source lines of 416 pixels whose first two pixels give the line number (low, high nibble).
Source NumberedLines(int lines)
{
    Source source(208, lines);
    for (int l = 0; l < lines; l++) {
        source.SetPixel(l, 0, l & 15);
        source.SetPixel(l, 1, l >> 4);
        // Marks the line's end, so a test can tell when a negative offset reaches into the line
        // before.
        source.SetPixel(l, 415, 15 - (l & 15));
    }
    return source;
}

TEST_F(Distort, PhaseChoosesTheFirstSourceLineAndWraps)
{
    Source source = NumberedLines(45);
    Use(source);
    struct Case {
        int phase, screenLine, sourceLine;
    };
    const Case cases[] = {
        {3, 0, 3},   {3, 41, 44}, {3, 42, 0}, {3, 273, (273 + 3) % 45},
        {0, 44, 44}, {0, 45, 0},  {48, 0, 3},  // taken modulo the line count
        {44, 1, 0},
    };
    for (const Case& c : cases) {
        LinePhase = c.phase;
        RenderDistortion();
        EXPECT_EQ(Index(0, c.screenLine) | Index(1, c.screenLine) << 4, c.sourceLine)
            << "phase " << c.phase << " line " << c.screenLine;
    }
}

TEST_F(Distort, OffsetsReadTheSourceAsOneStream)
{
    Source source = NumberedLines(45);
    Use(source);
    LinePhase = 0;
    LineOffsets[10] = -1;    // column 0: last pixel of source line 9
    LineOffsets[11] = 416;   // two strides of pixels: line 12 unshifted
    LineOffsets[12] = 1;     // odd offset: pixel 1 of line 12 first
    LineOffsets[13] = -417;  // pixel 415 of line 11 in column 0, line 12 from column 1
    RenderDistortion();
    EXPECT_EQ(Index(0, 10), 15 - 9);
    EXPECT_EQ(Index(1, 10), 10);
    EXPECT_EQ(Index(0, 11) | Index(1, 11) << 4, 12);
    EXPECT_EQ(Index(0, 12), 0);  // line 12 has 12 >> 4 = 0 at pixel 1
    EXPECT_EQ(Index(414, 12), 15 - 12);
    EXPECT_EQ(Index(0, 13), 15 - 11);
    EXPECT_EQ(Index(1, 13) | Index(2, 13) << 4, 12);
}

TEST_F(Distort, OneSourceLineRepeatsDownTheArea)
{
    Source source(208, 1);
    for (int x = 0; x < 416; x++)
        source.SetPixel(0, x, x % 13);
    Use(source);
    LinePhase = 7;
    for (int k = 0; k < DistortAreaHeight; k++)
        LineOffsets[k] = k % 5;
    RenderDistortion();
    // Offsets reach 4 and the columns stop at 410, so the pixels checked stay within the line and
    // the expected index needs no wrap.
    for (int k : {0, 1, 100, 273})
        for (int x : {0, 1, 200, 410})
            EXPECT_EQ(Index(x, k), (x + k % 5) % 13) << x << " " << k;
}

TEST_F(Distort, LinePairsShareOnePaletteSlot)
{
    Source source = NumberedLines(274);
    Use(source);
    LinePhase = 0;
    RenderDistortion();
    const int lines[][2] = {{0, 0}, {1, 0}, {2, 1}, {135, 67}, {272, 136}, {273, 136}};
    // Pixel 300 has index 0 in the source, so the value is 16 times the slot, and the slot is the
    // screen line halved: 273 gives 136.
    for (const auto& l : lines)
        EXPECT_EQ(*screen.At(113 + 300, 103 + l[0]) >> 4, l[1]) << l[0];
}

TEST_F(Distort, WritesTheWholeAreaAndNothingElse)
{
    Source source(208, 3);
    Use(source);
    LinePhase = 0;
    RenderDistortion();
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            // Columns 113 to 528 and rows 103 to 376 are inside. Index 0 draws 16 times the slot,
            // so the sentinel must differ from those values.
            bool inside = x >= 113 && x < 113 + 416 && y >= 103 && y < 103 + 274;
            ASSERT_EQ(*screen.At(x, y) != TestScreen::Sentinel, inside) << x << "," << y;
        }
}

TEST(DistortLine, ByteShuffleDrawersMatchThePlainOne)
{
    struct Drawer {
        const char* name;
        DistortLineFn draw;
    };
    const Drawer drawers[] = {{"SSSE3", Ssse3DistortLine()}, {"AVX2", Avx2DistortLine()}};
    std::mt19937 random(1234);
    for (const Drawer& drawer : drawers) {
        if (!drawer.draw)
            continue;
        // Exactly the bytes a line may read, so that a read beyond them is caught by the sanitizer.
        for (int odd = 0; odd < 2; odd++) {
            // An odd start begins at the low nibble of byte 0, so its 416th pixel is the high
            // nibble of byte 208, one byte more.
            std::vector<uint8_t> source(static_cast<size_t>(208 + odd));
            uint16_t palette[16];
            for (int round = 0; round < 50; round++) {
                for (uint8_t& b : source)
                    b = static_cast<uint8_t>(random());
                for (uint16_t& p : palette)
                    p = static_cast<uint16_t>(random());
                std::vector<uint16_t> plain(416), shuffled(416);
                DrawDistortLinePortable(plain.data(), source.data(), odd, palette);
                drawer.draw(shuffled.data(), source.data(), odd, palette);
                ASSERT_EQ(plain, shuffled) << drawer.name << " odd " << odd << " round " << round;
            }
        }
    }
}

// The plain drawer is the reference for the shuffle drawers, so its own ends are checked against
// nibbles picked by hand.
TEST(DistortLine, PlainDrawerEnds)
{
    uint16_t palette[16];
    for (int i = 0; i < 16; i++)
        palette[i] = static_cast<uint16_t>(100 + i);
    std::vector<uint8_t> source(209);
    // Byte 0 is 0x0B and byte 1 is 0x30: an even start draws 100, 111 and an odd one 111, 103.
    for (size_t i = 0; i < source.size(); i++)
        source[i] = static_cast<uint8_t>(i * 37 + 11);
    for (int odd = 0; odd < 2; odd++) {
        std::vector<uint16_t> out(416);
        DrawDistortLinePortable(out.data(), source.data(), odd, palette);
        EXPECT_EQ(out[0], palette[odd ? source[0] & 15 : source[0] >> 4]);
        EXPECT_EQ(out[1], palette[odd ? source[1] >> 4 : source[0] & 15]);
        EXPECT_EQ(out[415], palette[odd ? source[208] >> 4 : source[207] & 15]);
    }
}

}  // namespace
