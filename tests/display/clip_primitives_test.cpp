// clip_primitives_test.cpp -- the clip stack and its fatal limits, and the clipped primitives.
#include "../support/headless_session.h"
#include "display/clip.h"
#include "display/flipbox.h"
#include "display/surface.h"

#include "display/primitives.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include <vector>

using namespace brix;

namespace {

// A 640 × 480 back buffer in plain memory, cleared to 0, with the whole screen as the clip.
class Drawing : public ::testing::Test {
protected:
    // LogScreen points straight into this vector while a test runs, so it must not be resized or
    // reassigned to a larger size in a test body. Pixel (x, y) is element y * 640 + x.
    std::vector<uint16_t> pixels;
    void SetUp() override
    {
        StartHeadlessLibrary();
        // The size comes first because the line offsets and the full-screen clip are both worked
        // out from it.
        SetScreenSize(640, 480);
        BuildLineOffsets();
        ResetClip();
        pixels.assign(640 * 480, 0);
        LogScreen = pixels.data();
    }
    void TearDown() override
    {
        // The pointer is dropped before the vector it points into is destroyed with the fixture.
        LogScreen = nullptr;
        EndHeadlessSession();
    }
    // There is no range check: callers must pass a position on the screen.
    uint16_t At(int x, int y) const { return pixels[y * 640 + x]; }
    int Count(uint16_t p) const
    {
        int n = 0;
        for (uint16_t v : pixels)
            n += v == p;
        return n;
    }
    // The pixels set to p, as (x, y) pairs.
    std::vector<std::pair<int, int>> Set(uint16_t p) const
    {
        // The scan goes row by row, so the pairs come out sorted by y and then by x. Expected
        // lists must be written in that order, whatever direction a line is drawn in.
        std::vector<std::pair<int, int>> r;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (At(x, y) == p)
                    r.push_back({x, y});
        return r;
    }
};

TEST_F(Drawing, ClipOperations)
{
    // SetClip limits its rectangle to the screen, so this oversized one ends up the same as
    // ResetClip's. Right and bottom are inclusive: 639 and 479, not 640 and 480.
    SetClip(-50, -60, 5000, 6000);
    const ClipRect afterSet = ClipStack[ClipDepth];
    ResetClip();
    const ClipRect afterReset = ClipStack[ClipDepth];
    EXPECT_EQ(afterSet.left, afterReset.left);
    EXPECT_EQ(afterSet.top, afterReset.top);
    EXPECT_EQ(afterSet.right, afterReset.right);
    EXPECT_EQ(afterSet.bottom, afterReset.bottom);
    EXPECT_EQ(ClipRight, 639);
    EXPECT_EQ(ClipBottom, 479);

    SetClip(10, 20, 300, 200);
    // Saving raises the depth and leaves the old clip at index 0, while the current clip is the
    // entry at ClipDepth.
    ClipMemorise();
    EXPECT_EQ(ClipDepth, 1);
    const ClipRect saved = ClipStack[0];
    // Each side takes the tighter of the two rectangles: left is the larger of 100 and 10, top the
    // larger of 0 and 20, right the smaller of 639 and 300, bottom the smaller of 150 and 200.
    IntersectClip(100, 0, 639, 150, &saved);
    EXPECT_EQ(ClipLeft, 100);
    EXPECT_EQ(ClipTop, 20);
    EXPECT_EQ(ClipRight, 300);
    EXPECT_EQ(ClipBottom, 150);
    ClipRestore();
    EXPECT_EQ(ClipDepth, 0);
    EXPECT_EQ(ClipLeft, 10);
    EXPECT_EQ(ClipBottom, 200);

    // An inverted rectangle draws nothing.
    SetClip(300, 300, 100, 100);
    Box(0, 0, 640, 480, 7);
    EXPECT_EQ(Count(7), 0);
}

TEST_F(Drawing, LineOffsetsAreBytesPerLine)
{
    EXPECT_EQ(LineOffset[0], 0);
    // An offset counts bytes, not pixels: 640 pixels of 2 bytes make 1280 per line.
    EXPECT_EQ(LineOffset[1], 1280);
    EXPECT_EQ(LineOffset[479], 479 * 1280);
}

TEST(ClipStackLimits, FiftySavesThenOverflowIsFatal)
{
    // The statement runs in a child process, because the library ends the process on a fatal
    // error. The marker printed after the last allowed save proves that the failure comes from the
    // one after it and not earlier.
    EXPECT_EXIT(
        {
            StartHeadlessLibrary();
            SetScreenSize(640, 480);
            for (int i = 0; i < CLIP_STACK_DEPTH; ++i)
                ClipMemorise();
            std::fprintf(stderr, "fifty saved\n");
            ClipMemorise();
        },
        ::testing::ExitedWithCode(1), ::testing::HasSubstr("fifty saved\nFatal Error: ClipMemorise: Stack overflow"));
}

TEST(ClipStackLimits, RestoreWithNothingSavedIsFatal)
{
    EXPECT_EXIT(
        {
            StartHeadlessLibrary();
            ClipRestore();
        },
        ::testing::ExitedWithCode(1), ::testing::HasSubstr("Fatal Error: ClipRestore: Stack underflow"));
}

struct BoxCase {
    // The name becomes part of the test's name, so it must be unique in its list and use only
    // letters and digits.
    const char* name;
    int x0, y0, x1, y1;
    int expectedLeft, expectedTop, expectedRight, expectedBottom;  // -1: nothing drawn
};

// GoogleTest finds this overload by the argument's type and prints the case's name. Without it a
// failure would show the struct as raw bytes.
void PrintTo(const BoxCase& c, std::ostream* os)
{
    *os << c.name;
}

// Drawing already derives from Test, so the parameter comes through WithParamInterface.
// TestWithParam would bring in a second Test base.
class BoxFill : public Drawing, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BoxFill, FillsTheOrderedClippedRectangle)
{
    const BoxCase& c = GetParam();
    Box(c.x0, c.y0, c.x1, c.y1, 0xABCD);
    if (c.expectedLeft < 0) {
        EXPECT_EQ(Count(0xABCD), 0);
        return;
    }
    // Both edges belong to the box, hence the + 1: Reversed covers 10 to 50, which is 41 * 41 =
    // 1681 pixels. The count alone doesn't fix the position, so two opposite corners are checked
    // as well.
    const int w = c.expectedRight - c.expectedLeft + 1, h = c.expectedBottom - c.expectedTop + 1;
    EXPECT_EQ(Count(0xABCD), w * h);
    EXPECT_EQ(At(c.expectedLeft, c.expectedTop), 0xABCD);
    EXPECT_EQ(At(c.expectedRight, c.expectedBottom), 0xABCD);
}

INSTANTIATE_TEST_SUITE_P(Cases, BoxFill,
                         ::testing::Values(BoxCase{"WholeScreen", 0, 0, 640, 480, 0, 0, 639, 479},
                                           BoxCase{"ZeroWidth", 10, 10, 10, 50, -1, 0, 0, 0},
                                           BoxCase{"ZeroHeight", 10, 10, 50, 10, -1, 0, 0, 0},
                                           BoxCase{"Reversed", 50, 50, 10, 10, 10, 10, 50, 50},
                                           BoxCase{"OddWidth", 3, 4, 7, 5, 3, 4, 7, 5},
                                           BoxCase{"Offscreen", -30, -30, -10, -10, -1, 0, 0, 0},
                                           BoxCase{"StraddlesLeft", -5, 0, 4, 1, 0, 0, 4, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Drawing, OnePixelWideFillWritesOnePixelPerLine)
{
    // FillBoxOrdered is called directly because Box draws nothing when its two x values are equal,
    // as ZeroWidth shows. Here equal values mean one column, 10 lines high.
    FillBoxOrdered(9, 0, 9, 9, 5);
    EXPECT_EQ(Count(5), 10);
    EXPECT_EQ(At(8, 3), 0);
    EXPECT_EQ(At(10, 3), 0);
}

TEST_F(Drawing, OddWidthFillWritesItsLastPixelAlone)
{
    FillBoxOrdered(0, 0, 4, 0, 9);
    EXPECT_EQ(Set(9), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}));
}

TEST_F(Drawing, FillRespectsTheClip)
{
    SetClip(100, 100, 199, 149);
    Box(0, 0, 640, 480, 3);
    EXPECT_EQ(Count(3), 100 * 50);
    EXPECT_EQ(At(99, 100), 0);
    EXPECT_EQ(At(100, 100), 3);
    EXPECT_EQ(At(199, 149), 3);
    EXPECT_EQ(At(200, 149), 0);
}

struct LineCase {
    const char* name;
    int x0, y0, x1, y1;
    std::vector<std::pair<int, int>> pixels;
};

void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

class LineDraw : public Drawing, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineDraw, DrawsTheClippedEndPointsAndSteps)
{
    const LineCase& c = GetParam();
    // The clip is only 10 by 10 in the corner of the larger screen, so a pixel drawn past it still
    // lands in the buffer and is seen by Set.
    SetClip(0, 0, 9, 9);
    Line(c.x0, c.y0, c.x1, c.y1, 1);
    EXPECT_EQ(Set(1), c.pixels);
}

// Steep moves to the next column halfway down, at y = 2. PassesTheCorner has both ends outside,
// and its bounding box overlaps the clip, but the line is already at x = 11 when it reaches y = 0,
// so no pixel may appear.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineDraw,
    ::testing::Values(LineCase{"Horizontal", 2, 3, 5, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},
                      LineCase{"Reversed", 5, 3, 2, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},
                      LineCase{"Point", 4, 4, 4, 4, {{4, 4}}},
                      LineCase{"Diagonal", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
                      LineCase{"Steep", 1, 0, 2, 3, {{1, 0}, {1, 1}, {2, 2}, {2, 3}}},
                      LineCase{"UpwardsShallow", 0, 1, 3, 0, {{2, 0}, {3, 0}, {0, 1}, {1, 1}}},
                      LineCase{"ClippedLeft", -100, 2, 3, 2, {{0, 2}, {1, 2}, {2, 2}, {3, 2}}},
                      LineCase{"ClippedBothEnds",
                               -5,
                               5,
                               20,
                               5,
                               {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}}},
                      LineCase{"ClippedTop", 2, -10, 2, 1, {{2, 0}, {2, 1}}}, LineCase{"Outside", -10, -10, -1, 20, {}},
                      LineCase{"PassesTheCorner", 8, -3, 12, 1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Drawing, LineFromFarLeftStartsAtTheClipEdge)
{
    SetClip(0, 0, 639, 479);
    Line(-100, 10, 100, 10, 2);
    EXPECT_EQ(At(0, 10), 2);
    EXPECT_EQ(At(100, 10), 2);
    EXPECT_EQ(Count(2), 101);
}

TEST_F(Drawing, PlotRectAndInvert)
{
    Plot(5, 5, 4);
    // Without a check on x these two would land on neighbouring lines, at (639, 4) and (0, 6), and
    // the count would be 3.
    Plot(-1, 5, 4);
    Plot(640, 5, 4);
    EXPECT_EQ(Count(4), 1);
    Rect(20, 20, 10, 10, 6);  // corners in any order: an 11 × 11 outline
    // Four sides of 11 pixels share their 4 corners: 44 - 4 = 40.
    EXPECT_EQ(Count(6), 40);
    EXPECT_EQ(At(10, 10), 6);
    EXPECT_EQ(At(15, 15), 0);
    // The pattern gives neighbouring pixels different values, so an inversion that is shifted or
    // one pixel too wide can't go unnoticed.
    for (int i = 0; i < 640 * 480; ++i)
        pixels[i] = static_cast<uint16_t>(i * 7);
    const std::vector<uint16_t> before = pixels;
    InvertBox(3, 3, 30, 40);
    EXPECT_EQ(At(3, 3), 0xFFFF - before[3 * 640 + 3]);
    EXPECT_EQ(At(2, 3), before[3 * 640 + 2]);
    // Inverting flips each bit, so a second call with the same corners must bring back the exact
    // picture.
    InvertBox(3, 3, 30, 40);
    EXPECT_EQ(pixels, before);
}

TEST_F(Drawing, GlyphsUseInkPaperAndTransparency)
{
    // Each of the 256 characters has 8 bytes, one per row. A static array starts as zeros, so only
    // the row set below has ink.
    static uint8_t font[256 * 8];
    font['A' * 8 + 0] = 0x81;  // leftmost and rightmost pixel of the first row
    Glyph8Font = font;
    Glyph8Ink = 0x1111;
    Glyph8Paper = 0x2222;
    Glyph8Flags = 0;
    DrawGlyph8(10, 10, 'A');
    EXPECT_EQ(At(10, 10), 0x1111);
    EXPECT_EQ(At(17, 10), 0x1111);
    EXPECT_EQ(At(11, 10), 0x2222);
    // The 8 by 8 cell has 64 pixels, and the 2 in ink leave 62 in paper.
    EXPECT_EQ(Count(0x2222), 62);
    Glyph8Flags = GLYPH8_TRANSPARENT;
    DrawGlyph8(100, 10, 'A');
    EXPECT_EQ(At(101, 10), 0);
    SetClip(0, 0, 203, 479);
    // The cell covers x from 200 to 207 and the clip ends at 203, so the ink pixel at 207 must be
    // missing while the one at 200 is drawn.
    DrawGlyph8(200, 0, 'A');  // cut by the clip: the right half is skipped
    EXPECT_EQ(At(200, 0), 0x1111);
    EXPECT_EQ(At(207, 0), 0);
    Glyph8Font = nullptr;
}

}  // namespace
