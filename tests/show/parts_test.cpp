// parts_test.cpp -- the effect parts' own rules: text pages, dissolve band, span shapes, scroller, distorters,
// typewriter.
#include "display/clip.h"
#include "display/flipbox.h"
#include "display/surface.h"
#include "core/framework.h"
#include "show/data/show_data.h"
#include "show/dissolve.h"
#include "show/distort.h"
#include "show/picture_distort.h"
#include "show/rock_scroller.h"
#include "show/show.h"
#include "show/span_shapes.h"
#include "show/ste_convert.h"
#include "show/text_pages.h"
#include "show/typewriter.h"
#include "show/wave_tilt.h"
#include "show_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace brix;

namespace {

// Drives the show's parts handler by handler and compares the pixels and global tables they leave
// with values worked out here from the show's data. SetUp starts the show, points the global
// drawing pointers at the fixture's own screen and selects mode 1; tests for the smaller area call
// Mode(2) before drawing. Whole-part tests go through ShowParts, with partInit first and then the
// fade and run handlers, which return 0 on their last call. Other tests call the drawing and
// decoding helpers directly. The parts keep their state in globals, so a test sets the counters it
// depends on.
class Parts : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartShowTest();
        ResetLinePalettes();
        LogScreen = screen.pixels.data();
        Mode(1);
    }
    // The screen dies with the fixture, so the global pointer into its pixels is cleared here.
    void TearDown() override { LogScreen = nullptr; }
    // The area and clip of a screen mode, as the driver sets them before a step.
    void Mode(int mode)
    {
        // Mode 1 is 416 x 274 pixels from (113, 103), mode 2 is 320 x 200 from (160, 140).
        // ShowOrigin is the area's top left pixel, and the tests step down from it by 640 pixels a
        // line.
        if (mode == 1) {
            ShowOrigin = screen.At(113, 103);
            SetClip(112, 102, 528, 376);
        } else {
            ShowOrigin = screen.At(160, 140);
            SetClip(160, 140, 480, 340);
        }
    }
    // True when no pixel outside the rectangle (inclusive) differs from the sentinel.
    bool OnlyInside(int left, int top, int right, int bottom)
    {
        // A pixel that was drawn with the sentinel's own value counts as untouched. With a
        // rectangle of all -1 no pixel is inside, so the check then asks for a wholly untouched
        // screen.
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++)
                if ((x < left || x > right || y < top || y > bottom) && *screen.At(x, y) != TestScreen::Sentinel)
                    return false;
        return true;
    }
    // LogScreen and ShowOrigin point into these pixels while a test runs, so refilling them must
    // not reallocate the vector.
    TestScreen screen;
};

// Calls a handler until it returns 0; the number of calls.
int CallsUntilDone(int (*handler)())
{
    // The count starts at 1 because the final call, the one that returns 0, is counted too. A
    // handler that never returns 0 would keep this loop going for ever.
    int calls = 1;
    while (handler())
        calls++;
    return calls;
}

// ---- text pages ----

TEST_F(Parts, CharactersWithoutAGlyphShowTheAGlyph)
{
    // Three cells of 8 x 14 pixels side by side, so a line is 24 pixels. The buffers start at 0,
    // which is not in the palette, so a cell left undrawn would show up as a difference.
    std::vector<uint16_t> a(8 * 14 * 3), other(8 * 14 * 3);
    uint16_t palette[4] = {1, 2, 3, 4};
    DrawTextLine(a.data(), 24, "AAa", palette);
    // The literal is split because "\x80a" would be read as one hex escape that swallows the
    // letter a.
    DrawTextLine(other.data(), 24,
                 "~\x80"
                 "a",
                 palette);
    EXPECT_EQ(a, other);
    // The counter-check: a text with a B must look different, or the equality above would also
    // hold if all characters shared one shape.
    std::vector<uint16_t> b(8 * 14 * 3);
    DrawTextLine(b.data(), 24, "B  ", palette);
    EXPECT_NE(a, b);
}

TEST_F(Parts, TextCellsAreOpaqueAndEndWithTheText)
{
    // 0xBEEF is not in the palette, so it marks pixels that were never written. The text has 11
    // characters, so columns 0 to 87 must all be overwritten, background included, and column 88
    // onwards must keep the mark.
    std::vector<uint16_t> line(640 * 14, 0xBEEF);
    uint16_t palette[4] = {1, 2, 3, 4};
    DrawTextLine(line.data(), 640, "Hi, a line.", palette);
    for (int y = 0; y < 14; y++)
        for (int x = 0; x < 640; x++)
            ASSERT_EQ(line[y * 640 + x] == 0xBEEF, x >= 8 * 11) << x << "," << y;
    std::vector<uint16_t> empty(640 * 14, 0xBEEF);
    DrawTextLine(empty.data(), 640, "", palette);
    EXPECT_TRUE(std::all_of(empty.begin(), empty.end(), [](uint16_t p) { return p == 0xBEEF; }));
}

// A whole page through its handlers: black at the first and the last drawn step, FadeLevel -1
// afterwards, and no ball or text pixel outside the 320 x 200 area.
TEST_F(Parts, TextPageFadesFromAndToBlackInsideItsArea)
{
    // partInit steps PageIndex on to 11 and the page shown is entry PageIndex - 1, which is why
    // the duration below comes from TextPages[10].
    PageIndex = 10;
    Mode(2);
    ASSERT_EQ(ShowParts[3].partInit(), 0);
    EXPECT_EQ(PageIndex, 11);
    EXPECT_EQ(ShifterMode, 2);
    auto areaBlack = [&] {
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 320; x++)
                if (ShowOrigin[y * 640 + x] != 0)
                    return false;
        return true;
    };
    EXPECT_EQ(ShowParts[3].partFadeIn(), 1);
    EXPECT_TRUE(areaBlack());
    // The 1 stands for the call already made above, so the fade-in takes 16 calls in all.
    EXPECT_EQ(1 + CallsUntilDone(ShowParts[3].partFadeIn), 16);
    EXPECT_FALSE(areaBlack());
    // Only the low byte of the duration counts the steps; the call that returns 0 comes on top of
    // it.
    EXPECT_EQ(CallsUntilDone(ShowParts[3].partRun), static_cast<int>(TextPages[10].duration & 255) + 1);
    EXPECT_EQ(CallsUntilDone(ShowParts[3].partFadeOut), 17);
    EXPECT_TRUE(areaBlack());
    EXPECT_EQ(FadeLevel, -1);
    EXPECT_TRUE(OnlyInside(160, 140, 480, 340));
}

// ---- dissolve band ----

TEST_F(Parts, DissolveStartsDarkAndShowsTheWholeBandAtTheTop)
{
    FadeLevel = -1;  // as a text page leaves it
    ASSERT_EQ(ShowParts[4].partInit(), 0);
    EXPECT_EQ(FadeLevel, 0);
    EXPECT_EQ(ShowParts[4].partFadeIn(), 1);
    for (int y = 0; y < 274; y++)
        for (int x = 0; x < 416; x++)
            ASSERT_EQ(ShowOrigin[y * 640 + x], 0) << x << "," << y;
    // One call was made above, so 149 calls bring FadeLevel from 0 to 149, the level at which the
    // whole band shows.
    EXPECT_EQ(1 + CallsUntilDone(ShowParts[4].partFadeIn), 149);
    ASSERT_EQ(FadeLevel, 149);
    // Mark the lines around the band: the part must not touch them.
    for (int x = 0; x < 416; x++)
        ShowOrigin[(BandTopLine - 1) * 640 + x] = ShowOrigin[(BandTopLine + 30) * 640 + x] = 0x5A5A;
    ShowParts[4].partRun();
    const uint8_t* band = reinterpret_cast<const uint8_t*>(BandPicture);
    for (int i = 0; i < 30; i++)
        for (int x = 0; x < 416; x++) {
            int b = band[i * 208 + x / 2];
            ASSERT_EQ(ShowOrigin[(BandTopLine + i) * 640 + x], BandPalettes[16 * i + (x & 1 ? b & 15 : b >> 4)]);
        }
    for (int x = 0; x < 416; x++) {
        ASSERT_EQ(ShowOrigin[(BandTopLine - 1) * 640 + x], 0x5A5A);
        ASSERT_EQ(ShowOrigin[(BandTopLine + 30) * 640 + x], 0x5A5A);
    }
    // The fade-out starts one level down and ends on the empty mask.
    EXPECT_EQ(ShowParts[4].partFadeOut(), 1);
    EXPECT_EQ(FadeLevel, 148);
    EXPECT_EQ(1 + CallsUntilDone(ShowParts[4].partFadeOut), 149);
    for (int x = 0; x < 416; x++)
        ASSERT_EQ(ShowOrigin[BandTopLine * 640 + x], 0);
}

// ---- span shapes and stars ----

// A record holding the given fields in the reversed bit order.
std::vector<uint8_t> SpanRecord(int left, int right, int dy)
{
    // Left takes 9 bits, right 9 and dy 6, so values above 511, 511 and 63 would spill into the
    // neighbouring field. The 24 bits are then mirrored and stored low byte first: {0, 0, 1}
    // becomes the bytes 00 00 80.
    unsigned r = static_cast<unsigned>(left) << 15 | static_cast<unsigned>(right) << 6 | static_cast<unsigned>(dy);
    unsigned v = 0;
    for (int i = 0; i < 24; i++)
        v |= ((r >> i) & 1) << (23 - i);
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)};
}

std::vector<uint8_t> SpanList(std::initializer_list<Span> spans)
{
    std::vector<uint8_t> list;
    for (const Span& s : spans) {
        std::vector<uint8_t> r = SpanRecord(s.left, s.right, s.dy);
        list.insert(list.end(), r.begin(), r.end());
    }
    // These bytes end the list. Unpacked as a record they would be left 511, right 508, dy 0, so
    // that span cannot be used as a shape's own.
    list.insert(list.end(), {0xFF, 0xFF, 0});
    return list;
}

TEST_F(Parts, SpanRecordsDecode)
{
    // The cases take in both ends of the fields' ranges and a left beyond its right, which
    // decoding must hand back unswapped.
    const Span cases[] = {{0, 0, 0}, {100, 200, 5}, {511, 3, 63}, {160, 161, 1}};
    for (const Span& c : cases) {
        Span s = DecodeSpan(SpanRecord(c.left, c.right, c.dy).data());
        EXPECT_EQ(s.left, c.left);
        EXPECT_EQ(s.right, c.right);
        EXPECT_EQ(s.dy, c.dy);
    }
}

TEST_F(Parts, SpansScaleAboutTheCentre)
{
    Mode(2);
    std::vector<uint8_t> shape = SpanList({{100, 140, 20}, {150, 150, 1}, {200, 180, 1}, {10, 30, 59}});
    struct Case {
        int zoom;
        int row;      // area line of the first span
        int x0, x1;   // its pixels, x1 excluded
        int lastRow;  // area line of the last span
        int lastX0, lastX1;
    };
    const Case cases[] = {
        {16, 20, 100, 140, 81, 10, 30},
        {8, 60, 130, 150, 91, 85, 95},
    };
    for (const Case& c : cases) {
        std::fill(screen.pixels.begin(), screen.pixels.end(), TestScreen::Sentinel);
        DrawSpanShape(shape.data(), c.zoom, 7);
        int drawn = 0;
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 320; x++) {
                bool first = y == c.row && x >= c.x0 && x < c.x1;
                bool last = y == c.lastRow && x >= c.lastX0 && x < c.lastX1;
                ASSERT_EQ(ShowOrigin[y * 640 + x] == 7, first || last) << "zoom " << c.zoom << " at " << x << "," << y;
                drawn += first || last;
            }
        // Makes sure the expected spans lay inside the scanned area, 60 pixels at zoom 16 and 30
        // at zoom 8; otherwise the loop could pass without having looked at them.
        EXPECT_EQ(drawn, c.x1 - c.x0 + c.lastX1 - c.lastX0);
    }
    // At zoom 0 the shape shrinks to nothing, and not even a pixel at the centre may be drawn.
    std::fill(screen.pixels.begin(), screen.pixels.end(), TestScreen::Sentinel);
    DrawSpanShape(shape.data(), 0, 7);
    EXPECT_TRUE(OnlyInside(-1, -1, -1, -1));
}

TEST_F(Parts, SpansBeyondTheFrameAreCutOff)
{
    Mode(2);
    // Columns up to 511 and a line far below the area: nothing may land outside it.
    std::vector<uint8_t> shape = SpanList({{300, 511, 10}, {0, 511, 63}, {0, 511, 63}, {0, 511, 63}, {0, 511, 63}});
    DrawSpanShape(shape.data(), 16, 7);
    EXPECT_TRUE(OnlyInside(160, 140, 479, 339));
    EXPECT_EQ(*screen.At(160 + 319, 150), 7);
    EXPECT_EQ(*screen.At(160 + 299, 150), TestScreen::Sentinel);
}

TEST_F(Parts, StarsMoveLeftAndWrap)
{
    Mode(2);
    // StarField is a global table that other tests use as well, so it is put back at the end. The
    // checks in between are EXPECTs because a failing ASSERT would return before the restore.
    int16_t saved[StarCount][4];
    std::memcpy(saved, StarField, sizeof saved);
    for (int i = 0; i < 16; i++)
        WorkPalette[i] = static_cast<uint16_t>(100 + i);
    // A star holds colour code, line, column and speed. Column 2 less speed 4 is -2, which wraps
    // to 318, and the next move gives 314. Palette entry i holds 100 + i, so the pixel value 105
    // shows that entry 5 was used.
    StarField[0][0] = 2;  // colour code 2: entry 5
    StarField[0][1] = 20;
    StarField[0][2] = 2;
    StarField[0][3] = 4;
    MoveStars();
    EXPECT_EQ(StarField[0][2], 318);
    EXPECT_EQ(ShowOrigin[20 * 640 + 318], 105);
    MoveStars();
    EXPECT_EQ(StarField[0][2], 314);
    std::memcpy(StarField, saved, sizeof saved);
}

// ---- RockScroller ----

TEST_F(Parts, RockStripHoldsTheTextsGlyphs)
{
    ASSERT_NE(RockStrip, nullptr);
    ASSERT_EQ(RockStripChars, RockTextChars);
    const uint8_t* font = reinterpret_cast<const uint8_t*>(RockFont);
    // The strip is 16 rows of 16 bytes per character, with the whole text side by side in each
    // row, while the font keeps the 256 bytes of a glyph together. Glyph row r of character i
    // therefore starts at r * 16 * RockStripChars + 16 * i.
    for (int i = 0; i < RockStripChars; i++) {
        char c = RockText[i];
        ASSERT_FALSE(c >= 'a' && c <= 'z') << i;
        // The cast keeps a character above 127 from becoming a negative index where char is
        // signed.
        int g = RockMap[static_cast<uint8_t>(c)];
        for (int r = 0; r < 16; r++)
            ASSERT_EQ(0, std::memcmp(RockStrip + r * 16 * RockStripChars + 16 * i, font + 256 * g + 16 * r, 16))
                << "character " << i << " row " << r;
    }
}

TEST_F(Parts, RockPalettesRasterBarsAndShades)
{
    SetRockPalettes();
    struct Case {
        int slot, raster, shade;
    };
    // In these cases the raster is the slot modulo 64 and the shade is (slot + 1) / 9: slot 133
    // gives 5 and 14, slot 134 gives 6 and 15. The pairs 7 and 8, 16 and 17, and 133 and 134 sit
    // on either side of a shade change.
    const Case cases[] = {{0, 0, 0},  {7, 7, 0},    {8, 8, 1},    {16, 16, 1}, {17, 17, 2},
                          {64, 0, 7}, {133, 5, 14}, {134, 6, 15}, {136, 8, 15}};
    for (const Case& c : cases) {
        // A slot has 16 colours: entry 0 is fixed, entries 1 to 8 come from the raster bars and
        // entries 9 to 15 from the shades.
        const uint16_t* slot = LineSlot(c.slot);
        EXPECT_EQ(slot[0], ScrollerPalette[0]);
        EXPECT_EQ(0, std::memcmp(slot + 1, ScrollerRasters + 8 * c.raster, 16)) << c.slot;
        EXPECT_EQ(0, std::memcmp(slot + 9, ScrollerShades + 7 * c.shade, 14)) << c.slot;
    }
}

TEST_F(Parts, RockScrollerWindowsAndBounceStayInRange)
{
    ASSERT_EQ(ShowParts[0].partInit(), 0);
    const int width = 32 * RockStripChars;
    // Starts 40 columns before the end of the text. At 2 columns a step the scroll wraps to 0
    // after 20 of the 160 steps, so the checks cover both sides of the wrap.
    ScrollX = width - 40;
    for (int step = 0; step < 160; step++) {
        // Read before the step, because the step moves ScrollX on while the line offsets belong to
        // the old position.
        int scroll = ScrollX;
        RockScrollerRun();
        ASSERT_GE(LinePhase, 0);
        ASSERT_LE(LinePhase, 16);
        for (int k = 0; k < DistortAreaHeight; k++) {
            ASSERT_GE(LineOffsets[k], scroll);
            ASSERT_LE(LineOffsets[k], scroll + 416);
        }
        ASSERT_EQ(ScrollX, (scroll + 2) % width);
    }
    EXPECT_TRUE(OnlyInside(113, 103, 528, 376));
}

// ---- picture and pattern distorters ----

int PairOffset(int p)
{
    // Works out a line's offset from the table: the first number of pair p counts double, the
    // second once, and 114 is added.
    return 2 * OffsetPairs[2 * p] + OffsetPairs[2 * p + 1] + 114;
}

TEST_F(Parts, PictureDistorterWalksTheOffsetPairs)
{
    ASSERT_EQ(ShowParts[1].partInit(), 0);
    struct Case {
        int window;  // PairWindow before the step
        int first;   // pair of screen line 0
        int windowAfter;
    };
    // Line k takes pair window + k, and the window moves one pair a step. Window 2227 is the last;
    // after it the walk goes on from 1, not from 0.
    const Case cases[] = {{0, 0, 1}, {1, 1, 2}, {2226, 2226, 2227}, {2227, 2227, 1}};
    for (const Case& c : cases) {
        PairWindow = c.window;
        PictureDistortRun();
        EXPECT_EQ(PairWindow, c.windowAfter);
        for (int k = 0; k < DistortAreaHeight; k++)
            ASSERT_EQ(LineOffsets[k], PairOffset(c.first + k)) << "window " << c.window << " line " << k;
    }
    // Goes through the whole table, so pairs that the four windows above do not reach are held to
    // the range too.
    for (int p = 0; p < OffsetPairCount; p++) {
        ASSERT_GE(PairOffset(p), -98);
        ASSERT_LE(PairOffset(p), 107);
    }
}

TEST_F(Parts, PatternDistorterSwingsAlongAnEllipse)
{
    ASSERT_EQ(ShowParts[2].partInit(), 0);
    // The starting values lie outside what the steps can reach, so the first step replaces them
    // all.
    int lowPhase = 99, highPhase = -1, lowOffset = 999, highOffset = -999;
    for (int step = 0; step < 103; step++) {
        PatternDistortRun();
        lowPhase = std::min(lowPhase, LinePhase);
        highPhase = std::max(highPhase, LinePhase);
        lowOffset = std::min(lowOffset, LineOffsets[0]);
        highOffset = std::max(highOffset, LineOffsets[0]);
        ASSERT_TRUE(
            std::all_of(LineOffsets, LineOffsets + DistortAreaHeight, [](int o) { return o == LineOffsets[0]; }));
    }
    // The phase swings about 20. At the trough (-4095 x 20) >> 12 rounds down to -20, giving 0,
    // while the peak gives only 20 + 19 = 39.
    EXPECT_EQ(lowPhase, 0);
    EXPECT_EQ(highPhase, 39);  // the sine peaks at 4095, so (4095 x 20) >> 12 is 19
    EXPECT_GE(lowOffset, -48);
    EXPECT_LE(highOffset, 168);
}

// ---- wave and tilt distorters ----

TEST_F(Parts, FramesPlayBackwardsAndWrap)
{
    const uint8_t* strip = reinterpret_cast<const uint8_t*>(FrameStrip);
    const int expected[] = {19, 18, 17};
    for (int f : expected)
        EXPECT_EQ(NextFrame(), strip + 320 * f);
    // The counter is lowered before use, so 1 yields frame 0, and the call after that wraps to 19,
    // the last of the 20 frames.
    FrameCounter = 1;
    EXPECT_EQ(NextFrame(), strip);
    EXPECT_EQ(NextFrame(), strip + 320 * 19);
}

TEST_F(Parts, TiltVariantsOffsets)
{
    struct Case {
        int variant, phase;
        int top, bottom;
    };
    const Case cases[] = {
        {0, 0, 140, 140},    {1, 1024, 199, 199},  // ((4095 x 30) >> 12) + 170
        {2, 3072, 110, 229},                       // v = -60: 170 - 60, then 110 + 273 x 120 / 274
        {3, 1024, 229, 112},                       // v = 59
        {4, 0, 170, 170},
    };
    for (const Case& c : cases) {
        // partInit moves on to the next variant, so the one before is set here; for variant 0 that
        // is -1.
        TiltVariant = c.variant - 1;
        ASSERT_EQ(ShowParts[7].partInit(), 0);
        ASSERT_EQ(TiltVariant, c.variant);
        // Set after partInit so that the step works from exactly this phase. The sine peaks at
        // 1024 and has its trough at 3072. In variant 3 the top is 170 + 59 = 229 and the bottom
        // 229 - 273 x 118 / 274 = 112.
        TiltPhase = c.phase;
        TiltDistortRun();
        EXPECT_EQ(LineOffsets[0], c.top) << c.variant;
        EXPECT_EQ(LineOffsets[273], c.bottom) << c.variant;
    }
}

TEST_F(Parts, WaveOffsetsStayInsideTheLine)
{
    WaveCount = 0;
    ASSERT_EQ(ShowParts[6].partInit(), 0);
    // The source starts 34 bytes into the line, which at two pixels a byte are the 68 pixels added
    // in the check below. The last pixel read is offset + 68 + 415, so an offset may be at most
    // 211.
    EXPECT_EQ(DistortSource, reinterpret_cast<const uint8_t*>(WaveLine) + 34);
    for (int step = 0; step < 720; step++) {
        WaveDistortRun();
        for (int k = 0; k < DistortAreaHeight; k++) {
            ASSERT_GE(LineOffsets[k], 63);
            ASSERT_LE(LineOffsets[k] + 68 + 415, 694);
        }
    }
}

TEST_F(Parts, WaveGradientBlendsDownTheSlotsToBlack)
{
    BuildWaveGradient();
    uint16_t expected[16];
    uint16_t black[16] = {};
    // Palette i fades into palette i + 1 over the 16 slots from 16 * i. Palette 8 has no successor
    // and fades to black, so the gradient ends at slot 143.
    const int slots[][2] = {{0, 0}, {0, 5}, {3, 15}, {7, 8}, {8, 0}, {8, 15}};
    for (const auto& s : slots) {
        int i = s[0], j = s[1];
        BlendPalette(WavePalettes + 16 * i, i < 8 ? WavePalettes + 16 * (i + 1) : black, expected, 16 * j, 16);
        EXPECT_EQ(0, std::memcmp(LineSlot(16 * i + j), expected, sizeof expected)) << i << " " << j;
    }
}

TEST_F(Parts, TiltGradientBands)
{
    // The bands are 16 slots each. Slots 16 to 31 blend into palettes A, which then run forwards
    // from 32 and backwards from 48, so slot 52 holds row 15 - 4 = 11. Palettes B do the same from
    // 64 and 80, and from 96 their first row blends back into TiltPalette.
    BuildTiltGradient();
    uint16_t expected[16];
    BlendPalette(TiltPalette, TiltPalettesA, expected, 16 * 3, 16);
    EXPECT_EQ(0, std::memcmp(LineSlot(19), expected, 32));
    EXPECT_EQ(0, std::memcmp(LineSlot(32 + 4), TiltPalettesA + 16 * 4, 32));
    EXPECT_EQ(0, std::memcmp(LineSlot(48 + 4), TiltPalettesA + 16 * 11, 32));
    EXPECT_EQ(0, std::memcmp(LineSlot(64 + 15), TiltPalettesB + 16 * 15, 32));
    EXPECT_EQ(0, std::memcmp(LineSlot(80), TiltPalettesB + 16 * 15, 32));
    BlendPalette(TiltPalettesB, TiltPalette, expected, 16 * 9, 16);
    EXPECT_EQ(0, std::memcmp(LineSlot(96 + 9), expected, 32));
    EXPECT_EQ(0, std::memcmp(LineSlot(120), TiltPalette, 32));
    EXPECT_EQ(LineSlot(0)[1], GetRgb(0, 0, 0));
}

// ---- typewriter page ----

class Typewriter : public Parts {
protected:
    void SetUp() override
    {
        // The base set-up must come first, since it starts the show and provides the screen. The
        // clock is set before partInit so that the page begins at a known time.
        Parts::SetUp();
        FrameClockMs = 1000;
        ASSERT_EQ(ShowParts[8].partInit(), 0);
    }
    // The typewriter types into the distorter's picture itself, so reading that memory shows what
    // was typed without drawing a screen.
    const uint8_t* Canvas() { return reinterpret_cast<const uint8_t*>(DistortPicture); }
    int CanvasPixel(int x, int y)
    {
        int b = Canvas()[y * 208 + x / 2];
        return x & 1 ? b & 15 : b >> 4;
    }
};

TEST_F(Typewriter, FirstCharacterComesAfterTheLeadingLineEnds)
{
    int leading = 0;
    while (TypewriterTexts[0][leading] == 0)
        leading++;
    ASSERT_GE(leading, 1);
    for (int i = 0; i < leading; i++) {
        // 20 ms is more than the typing wait, so each call may take one character of the text. A
        // line end uses up a call and moves TypeLine down by 14.
        FrameClockMs += 20;
        EXPECT_EQ(TypewriterRun(), 1);
    }
    EXPECT_EQ(leading, 1);
    EXPECT_EQ(TypeLine, 14 * leading);
    // Taken after the line ends and before the first glyph, so every difference found below comes
    // from that one glyph.
    std::vector<uint8_t> canvas(Canvas(), Canvas() + 274 * 208);
    FrameClockMs += 20;
    TypewriterRun();
    EXPECT_EQ(TypeColumn, 1);
    EXPECT_EQ(TypePos, TypewriterTexts[0] + leading + 1);
    // The first glyph's strokes lie in its cell at canvas lines 14 to 27, columns 0 to 7.
    int changedTop = -1, changedBottom = -1, changedOutside = 0;
    for (int y = 0; y < 274; y++)
        for (int x = 0; x < 416; x++) {
            int b = canvas[static_cast<size_t>(y * 208 + x / 2)];
            if ((x & 1 ? b & 15 : b >> 4) == CanvasPixel(x, y))
                continue;
            if (x >= 8) {
                changedOutside++;
                continue;
            }
            changedTop = changedTop < 0 ? y : changedTop;
            changedBottom = y;
        }
    EXPECT_EQ(changedOutside, 0);
    // This also fails when no pixel changed at all, because changedTop is then still -1.
    EXPECT_GE(changedTop, 14);
    EXPECT_LE(changedBottom, 27);
    EXPECT_LE(changedTop, 16) << "the glyph's top rows are on line 14";
}

TEST_F(Typewriter, TypingWaitsMoreThanTenMilliseconds)
{
    // Skips the leading line ends. The clock stands still here, so the loop relies on their being
    // taken without further waiting.
    while (*TypePos == 0)
        TypewriterRun();
    const uint8_t* before = TypePos;
    // Exactly 10 ms after the last character is still too early; 11 ms is the first time that
    // types.
    FrameClockMs = LastTypeMs + 10;
    TypewriterRun();
    EXPECT_EQ(TypePos, before);
    FrameClockMs = LastTypeMs + 11;
    TypewriterRun();
    EXPECT_EQ(TypePos, before + 1);
}

TEST_F(Typewriter, GlyphStrokesLeaveThePictureBetweenThem)
{
    // Canvas pixel (100, 60) lies in the picture; type the A glyph over it.
    std::vector<int> before;
    for (int y = 56; y < 70; y++)
        for (int x = 96; x < 104; x++)
            before.push_back(CanvasPixel(x, y));
    TypeGlyph(0, 96, 56);
    const uint8_t* glyph = TextFont;
    int n = 0;
    for (int r = 0; r < 14; r++)
        for (int x = 0; x < 8; x++, n++) {
            // A glyph row is two bytes, the first with the low bit and the second with the high
            // bit of each pixel, leftmost pixel in bit 7. Bytes 80 80 make the first pixel 3 and
            // leave the other seven at 0, where the picture must show through.
            int v = ((glyph[2 * r] >> (7 - x)) & 1) | ((glyph[2 * r + 1] >> (7 - x)) & 1) << 1;
            EXPECT_EQ(CanvasPixel(96 + x, 56 + r), v ? v : before[n]) << x << "," << r;
        }
}

TEST_F(Typewriter, CellsOutsideTheCanvasAreNotTyped)
{
    std::vector<uint8_t> canvas(Canvas(), Canvas() + 274 * 208);
    TypeGlyph(0, 412, 0);
    TypeGlyph(0, 0, 262);
    EXPECT_EQ(0, std::memcmp(canvas.data(), Canvas(), canvas.size()));
}

TEST_F(Typewriter, EndMarkStopsTypingAndKeepsDrawing)
{
    int steps = 0;
    while (TypewriterRun()) {
        FrameClockMs += 20;
        // The limit turns a text whose end is never reached into a failure instead of an endless
        // loop.
        ASSERT_LT(++steps, 2000);
    }
    EXPECT_EQ(*TypePos, 0xFF);
    std::vector<uint8_t> canvas(Canvas(), Canvas() + 274 * 208);
    // The screen is wiped so that a pixel which is no longer the sentinel proves the fade-out drew
    // again. The clock has moved on by 20 ms, so typing is held back by the end mark and not by
    // the wait.
    std::fill(screen.pixels.begin(), screen.pixels.end(), TestScreen::Sentinel);
    FrameClockMs += 20;
    EXPECT_EQ(ShowParts[8].partFadeOut(), 1);
    EXPECT_EQ(*TypePos, 0xFF);
    EXPECT_EQ(0, std::memcmp(canvas.data(), Canvas(), canvas.size()));
    EXPECT_NE(*screen.At(113, 103 + 100), TestScreen::Sentinel);
}

}  // namespace
