// flipbox_test.cpp -- flip-box clipping and containment, and what a frame presents, read back from the screen.
#include "../support/headless_session.h"
#include "config/interface_config.h"
#include "display/flipbox.h"
#include "display/primitives.h"
#include "display/surface.h"
#include "input/keyboard_mouse.h"
#include "platform/facade/headless_clock.h"
#include "platform/headless/headless_window.h"
#include "platform/facade/message_box.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include <vector>

using namespace brix;

namespace {

struct Rect4 {
    int x, y, w, h;
    // The defaulted comparison lets EXPECT_EQ compare whole vectors of boxes, including their
    // order.
    bool operator==(const Rect4&) const = default;
};

// Copies the boxes waiting to be presented, in list order. Only the first FlipBoxCount entries
// count; what lies past them in the array is left over.
std::vector<Rect4> Pending()
{
    std::vector<Rect4> boxes;
    for (int i = 0; i < FlipBoxCount; ++i)
        boxes.push_back({FlipBoxes[i].x, FlipBoxes[i].y, FlipBoxes[i].width, FlipBoxes[i].height});
    return boxes;
}

// Another test file has a BoxCase with different fields. Both sit in unnamed namespaces, so they
// stay separate types when the tests are linked together.
struct BoxCase {
    const char* name;
    std::vector<Rect4> added;
    std::vector<Rect4> pending;
};

void PrintTo(const BoxCase& c, std::ostream* os)
{
    *os << c.name;
}

class FlipBoxes_ : public ::testing::TestWithParam<BoxCase> {
protected:
    void SetUp() override
    {
        StartHeadlessLibrary();
        SetScreenSize(640, 480);
        // The list is global, so it is emptied to keep boxes of an earlier test out of Pending.
        FlipBoxCount = 0;
    }
    void TearDown() override { EndHeadlessSession(); }
};

TEST_P(FlipBoxes_, ClipAndMergeByContainment)
{
    for (const Rect4& r : GetParam().added)
        AddFlipBox(r.x, r.y, r.w, r.h);
    EXPECT_EQ(Pending(), GetParam().pending);
}

// Boxes are cut to the screen first: (-10, -10, 20, 20) loses 10 on each side and becomes (0, 0,
// 10, 10). They merge only when one wholly contains the other, so a partial overlap stays as two.
// A replacement takes the old box's place in the list, which the expected order shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlipBoxes_,
    ::testing::Values(
        BoxCase{"ClippedAtTopLeft", {{-10, -10, 20, 20}}, {{0, 0, 10, 10}}},
        BoxCase{"ClippedAtBottomRight", {{630, 470, 20, 20}}, {{630, 470, 10, 10}}},
        BoxCase{"RightOfTheScreen", {{640, 0, 5, 5}}, {}}, BoxCase{"BelowTheScreen", {{0, 480, 5, 5}}, {}},
        BoxCase{"LeftOfTheScreen", {{-20, 0, 10, 10}}, {}}, BoxCase{"Empty", {{5, 5, 0, 9}}, {}},
        BoxCase{"SmallAfterLarge", {{0, 0, 100, 100}, {10, 10, 20, 20}}, {{0, 0, 100, 100}}},
        BoxCase{"LargeAfterSmall", {{10, 10, 20, 20}, {0, 0, 100, 100}}, {{0, 0, 100, 100}}},
        BoxCase{"OverlapKeepsBoth", {{0, 0, 50, 50}, {25, 25, 50, 50}}, {{0, 0, 50, 50}, {25, 25, 50, 50}}},
        BoxCase{"ApartKeepsBoth", {{0, 0, 10, 10}, {100, 100, 10, 10}}, {{0, 0, 10, 10}, {100, 100, 10, 10}}},
        // The new box replaces the first box it contains; a second contained box stays.
        BoxCase{"ReplacesOnlyTheFirstContained",
                {{0, 0, 10, 10}, {20, 20, 10, 10}, {0, 0, 40, 40}},
                {{0, 0, 40, 40}, {20, 20, 10, 10}}},
        BoxCase{"SameBoxTwice", {{7, 7, 7, 7}, {7, 7, 7, 7}}, {{7, 7, 7, 7}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlipBoxLimit, TheHundredAndFirstBoxIsFatalEvenIfItWouldMerge)
{
    // The grid has 20 columns 30 apart and boxes 10 wide, so none contains another and the list
    // really fills up. The last box lies inside the first one, so the fatal error shows that the
    // limit is checked before merging.
    EXPECT_EXIT(
        {
            StartHeadlessLibrary();
            SetScreenSize(640, 480);
            for (int i = 0; i < MAX_FLIP_BOXES; ++i)
                AddFlipBox((i % 20) * 30, (i / 20) * 30, 10, 10);
            AddFlipBox(0, 0, 5, 5);
        },
        ::testing::ExitedWithCode(1), ::testing::HasSubstr("Fatal Error: AddFlipBox: Too many FlipBox defined"));
}

// ---- frames, read back from the headless screen ----

class Frames : public ::testing::Test {
protected:
    void SetUp() override { StartHeadlessSession(); }
    void TearDown() override { EndHeadlessSession(); }

    // One frame that fills the back buffer with colour and adds the given boxes.
    void Frame(uint16_t colour, const std::vector<Rect4>& boxes)
    {
        // Clearing the record first makes Blits return this frame's copies only.
        HeadlessClearBlits();
        BeginFrame();
        Box(0, 0, ScreenWidth, ScreenHeight, colour);
        for (const Rect4& b : boxes)
            AddFlipBox(b.x, b.y, b.w, b.h);
        // With the cursor hidden, the copies and pixels that the tests compare come from the given
        // boxes alone.
        CursorHiddenThisFrame = 1;
        EndFrame();
        PumpMessages();
    }

    std::vector<Rect4> Blits()
    {
        std::vector<Rect4> r;
        // A RECT's right and bottom lie one past the last pixel, so plain differences give the
        // width and height.
        for (const RECT& b : HeadlessBlits())
            r.push_back({b.left, b.top, b.right - b.left, b.bottom - b.top});
        return r;
    }
};

// A program that runs all day keeps a bounded record of its copies to the screen: the latest ones.
TEST_F(Frames, TheRecordOfCopiesKeepsTheLatestAndStaysBounded)
{
    HeadlessClearBlits();
    // This frame uses up the full refresh due after start-up. Its own copy is among the oldest and
    // is pushed out by the many that follow.
    BeginFrame();
    EndFrame();
    const int copies = 5 * static_cast<int>(HEADLESS_BLITS_KEPT);
    // Position and width are both worked out from i, so a kept entry tells which copy it was. The
    // largest right edge is 599 + 7 = 606, so nothing is cut by the screen.
    for (int i = 0; i < copies; ++i)
        PresentBox(i % 600, 0, 1 + i % 7, 1);
    const std::vector<RECT>& kept = HeadlessBlits();
    EXPECT_GE(kept.size(), HEADLESS_BLITS_KEPT);
    EXPECT_LE(kept.size(), 2 * HEADLESS_BLITS_KEPT);
    for (size_t k = 0; k < kept.size(); ++k) {
        // The kept entries must be the last ones in order, so entry k is copy number copies - size
        // + k. With 500 copies and 150 kept, entry 0 would be copy 350.
        const int i = copies - static_cast<int>(kept.size()) + static_cast<int>(k);
        ASSERT_EQ(kept[k].left, i % 600) << k;
        ASSERT_EQ(kept[k].right - kept[k].left, 1 + i % 7) << k;
    }
}

TEST_F(Frames, FirstFrameClearsToTheBackgroundAndPresentsTheWholeScreen)
{
    HeadlessClearBlits();
    BeginFrame();
    EXPECT_EQ(LogScreen[0], BackgroundPixel);
    EXPECT_EQ(LogScreen[639 + 479 * 640], BackgroundPixel);
    // The first frame is a full refresh, so this small box must not limit what is presented.
    AddFlipBox(10, 10, 5, 5);
    EndFrame();
    EXPECT_EQ(Blits(), (std::vector<Rect4>{{0, 0, 640, 480}}));
    // The back buffer can be drawn on only between BeginFrame and EndFrame; afterwards the pointer
    // is null.
    EXPECT_EQ(LogScreen, nullptr);
}

TEST_F(Frames, BoxesPresentOnlyThemselvesAndNoBoxesPresentTheScreen)
{
    const uint16_t red = GetRgb(255, 0, 0), blue = GetRgb(0, 0, 255);
    Frame(red, {});  // the full refresh
    Frame(blue, {{100, 50, 20, 10}, {300, 300, 5, 5}});
    EXPECT_EQ(Blits(), (std::vector<Rect4>{{100, 50, 20, 10}, {300, 300, 5, 5}}));
    EXPECT_EQ(HeadlessPresentedPixel(100, 50), blue);
    // The last pixel inside the first box: 100 + 20 - 1 = 119 and 50 + 10 - 1 = 59.
    EXPECT_EQ(HeadlessPresentedPixel(119, 59), blue);
    EXPECT_EQ(HeadlessPresentedPixel(120, 59), red);  // right of the box: still the old frame
    EXPECT_EQ(HeadlessPresentedPixel(0, 0), red);
    Frame(blue, {});
    EXPECT_EQ(Blits(), (std::vector<Rect4>{{0, 0, 640, 480}}));
    EXPECT_EQ(HeadlessPresentedPixel(0, 0), blue);
}

TEST_F(Frames, ActivationRestoresSurfacesAndForcesAFullRefresh)
{
    Frame(GetRgb(0, 255, 0), {});
    // The request must be used up by now, or the check for 1 after activation would prove nothing.
    ASSERT_EQ(FullRefreshRequested, 0);
    HeadlessLoseSurfaces();
    // The activation is only queued here. It takes effect when PumpMessages handles it, so the
    // state is checked after that call.
    HeadlessActivateAt(HeadlessNow(), false);
    PumpMessages();
    EXPECT_EQ(AppActive, 0);
    EXPECT_EQ(PrimarySurface->IsLost(), DDERR_SURFACELOST);  // wParam 0 leaves the surfaces alone
    EXPECT_EQ(FullRefreshRequested, 0);
    HeadlessActivateAt(HeadlessNow(), true);
    PumpMessages();
    EXPECT_EQ(AppActive, 1);
    EXPECT_EQ(PrimarySurface->IsLost(), DD_OK);
    EXPECT_EQ(FullRefreshRequested, 1);
    HeadlessClearBlits();
    BeginFrame();
    EXPECT_EQ(LogScreen[320 + 240 * 640], BackgroundPixel);  // cleared
    AddFlipBox(0, 0, 8, 8);
    EndFrame();
    EXPECT_EQ(Blits(), (std::vector<Rect4>{{0, 0, 640, 480}}));
}

TEST_F(Frames, InactiveApplicationPresentsNothing)
{
    Frame(GetRgb(0, 255, 0), {});
    HeadlessActivateAt(HeadlessNow(), false);
    PumpMessages();
    // Drawing still works while the application is inactive, but the white picture never reaches
    // the screen, which keeps its green.
    Frame(GetRgb(255, 255, 255), {{0, 0, 10, 10}});
    EXPECT_TRUE(Blits().empty());
    EXPECT_EQ(HeadlessPresentedPixel(0, 0), GetRgb(0, 255, 0));
}

TEST_F(Frames, LostPrimaryIsRestoredAndThatBoxSkipped)
{
    Frame(GetRgb(0, 255, 0), {});
    HeadlessLoseSurfaces();
    // EndFrame finds the primary surface lost, restores it and gives up this box without a
    // message. The next frame presents normally, so the application has to draw the area again to
    // get it on the screen.
    Frame(GetRgb(255, 0, 0), {{0, 0, 10, 10}});
    EXPECT_TRUE(Blits().empty());
    EXPECT_EQ(PrimarySurface->IsLost(), DD_OK);
    EXPECT_TRUE(HeadlessMessageBoxes().empty());
    Frame(GetRgb(255, 0, 0), {{0, 0, 10, 10}});
    EXPECT_EQ(HeadlessPresentedPixel(0, 0), GetRgb(255, 0, 0));
}

TEST_F(Frames, UnrestorablePrimaryShowsItsMessageAndTheFrameGoesOn)
{
    Frame(GetRgb(0, 255, 0), {});
    HeadlessLoseSurfaces();
    HeadlessSetFault(FAULT_RESTORE, DDERR_GENERIC);
    Frame(GetRgb(255, 0, 0), {{0, 0, 10, 10}, {20, 20, 10, 10}});
    // The restore fails again for the second box, so there is one message per box. Two messages
    // also show that the first failure didn't stop the frame.
    ASSERT_EQ(HeadlessMessageBoxes().size(), 2u);
    EXPECT_EQ(HeadlessMessageBoxes()[0].text, "PrimarySurface LOST in FlipBox");
    EXPECT_EQ(HeadlessMessageBoxes()[0].caption, "ERROR");
}

TEST_F(Frames, CursorSaveStaysOnTheScreen)
{
    // The save area is taken at the cursor box's corner: near the bottom-right only what lies on
    // the screen is kept.
    Frame(0, {});
    // The box reaches 6 pixels past both edges: 640 - 630 = 10 and 480 - 470 = 10 are left to
    // save. The frame is written out by hand because Frame would hide the cursor.
    CursorBox = {630, 470, 16, 16};
    BeginFrame();
    Box(0, 0, 640, 480, 0x1234);
    EndFrame();
    EXPECT_EQ(CursorSaveWidth, 10);
    EXPECT_EQ(CursorSaveHeight, 10);
}

TEST(FrameFaults, LockFailureIsFatal)
{
    // The fault is set after start-up, so the lock that fails is the one BeginFrame makes.
    EXPECT_EXIT(
        {
            StartHeadlessSession();
            HeadlessSetFault(FAULT_LOCK, DDERR_SURFACEBUSY);
            BeginFrame();
        },
        ::testing::ExitedWithCode(1), ::testing::HasSubstr("Fatal Error: LockLog: BackBuffer Lock failed !!!"));
}

}  // namespace

namespace {

// A run of frames that draws where the scripted mouse is; returns a hash of every presented picture.
uint64_t ScriptedRun()
{
    StartHeadlessSession();
    HeadlessSetPresentPeriod(20);
    MouseAbsolute = 1;
    // The moves are queued before the first frame with times from 0 to 595. The y value wraps at
    // 480: t = 70 gives 490, so y = 10.
    for (DWORD t = 0; t < 600; t += 35)
        HeadlessMouseMoveAt(t, static_cast<int>(t % 640), static_cast<int>((t * 7) % 480));
    uint64_t hash = 1469598103934665603ull;
    for (int frame = 0; frame < 30; ++frame) {
        PumpMessages();
        BeginFrame();
        // The colour depends on the frame number and the clock, so a clock that ran differently
        // would change the hash even with the mouse in the same place. The frame terms stay in
        // range: 29 * 8 = 232.
        Box(MouseX - 8, MouseY - 8, MouseX + 8, MouseY + 8, GetRgb(frame * 8, 255 - frame * 8, FrameClockMs & 255));
        // The presented box runs from -10 to +9 around the mouse and so covers the drawn one,
        // which runs from -8 to +8.
        AddFlipBox(MouseX - 10, MouseY - 10, 20, 20);
        CursorHiddenThisFrame = 1;
        EndFrame();
        int w, h;
        // The whole screen is hashed after each frame, so a difference counts even if a later
        // frame paints over it. Multiplying after each pixel makes the result depend on their
        // order.
        for (WORD p : HeadlessPrimary(&w, &h))
            hash = (hash ^ p) * 1099511628211ull;
    }
    EndHeadlessSession();
    return hash;
}

TEST(Determinism, TheSameScriptGivesTheSameFrames)
{
    const uint64_t first = ScriptedRun();
    // The second run starts in the same process, so any state the first one left behind would show
    // as a different hash.
    const uint64_t second = ScriptedRun();
    EXPECT_EQ(first, second);
    // The frames did change with the script: a run that ignored it would hash like an idle one.
    StartHeadlessSession();
    // The same starting value and number of rounds as in ScriptedRun, so only the pictures can
    // make the two hashes differ.
    uint64_t idle = 1469598103934665603ull;
    int w, h;
    for (int frame = 0; frame < 30; ++frame)
        for (WORD p : HeadlessPrimary(&w, &h))
            idle = (idle ^ p) * 1099511628211ull;
    EndHeadlessSession();
    EXPECT_NE(first, idle);
}

}  // namespace
