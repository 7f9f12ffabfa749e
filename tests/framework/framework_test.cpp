// framework_test.cpp -- the pump, the window procedure's special cases, the frame clock, the sine table, windows.
#include "../support/headless_session.h"
#include "display/clip.h"
#include "display/flipbox.h"
#include "core/paths.h"
#include "input/keyboard_mouse.h"
#include "platform/facade/headless_clock.h"
#include "platform/headless/headless_window.h"

#include "platform/facade/clock.h"
#include "platform/facade/window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include <vector>

using namespace brix;

namespace {

// Drives the framework against a headless platform whose clock, keys and mouse the test controls,
// and checks the state left behind. The pump tests queue input for a virtual time, call
// PumpMessages and read globals such as LastKey, KeyModifiers and FrameClockMs; without the pump
// the queued input has no effect on them. The clock tests start the library alone and call
// UpdateFrameClock themselves, while the window tests open a session with their own flags. The
// state is global, so a session is ended before another starts. Fatal errors end the process and
// are tested in a child.
class Pump : public ::testing::Test {
protected:
    void SetUp() override { StartHeadlessSession(); }
    void TearDown() override { EndHeadlessSession(); }
};

TEST_F(Pump, ClockFollowsEveryPumpWhileInactive)
{
    HeadlessActivateAt(10, false);
    // Time must reach the event's moment first, or the pump would find nothing due.
    HeadlessSetTime(10);
    PumpMessages();
    ASSERT_EQ(AppActive, 0);
    // Uneven steps, so the clock must take each message's own time and cannot pass by adding a
    // fixed amount.
    for (DWORD t : {25u, 40u, 1000u}) {
        HeadlessMouseMoveAt(t, 3, 3);
        WaitMessage();  // lets virtual time run to the message
        PumpMessages();
        EXPECT_EQ(FrameClockMs, t);
    }
}

struct SystemKeyCase {
    const char* name;
    std::vector<int> keys;  // pressed in order
    int defaultHandled;     // WM_SYSKEYDOWN messages passed on to the default handling
};

// gtest finds this by the argument's type, so it has to stay in that type's namespace; failures
// then show the case's name instead of its raw bytes.
void PrintTo(const SystemKeyCase& c, std::ostream* os)
{
    *os << c.name;
}

// Uses WithParamInterface because Pump already derives from Test; TestWithParam would bring in a
// second Test base.
class SystemKeys : public Pump, public ::testing::WithParamInterface<SystemKeyCase> {};

TEST_P(SystemKeys, F10IsSwallowedOthersGoOn)
{
    for (int vk : GetParam().keys)
        HeadlessKeyAt(HeadlessNow(), vk, true);
    PumpMessages();
    // Alt and a key pressed under Alt arrive as WM_SYSKEYDOWN, which makes two for AltX. F10 is a
    // system key as well, but expects 0 because it is not passed on, and a plain X is no system
    // key at all.
    EXPECT_EQ(HeadlessDefaultHandled(WM_SYSKEYDOWN), GetParam().defaultHandled);
}

INSTANTIATE_TEST_SUITE_P(Keys, SystemKeys,
                         ::testing::Values(SystemKeyCase{"F10", {VK_F10}, 0}, SystemKeyCase{"AltAlone", {VK_MENU}, 1},
                                           SystemKeyCase{"AltX", {VK_MENU, 'X'}, 2},
                                           SystemKeyCase{"PlainKeyIsNotASystemKey", {'X'}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pump, FocusChangesForgetTheKey)
{
    HeadlessKeyAt(HeadlessNow(), 'A', true);
    PumpMessages();
    // Confirms that the key was recorded, as otherwise the 0 after the focus loss would prove
    // nothing.
    ASSERT_EQ(LastKey, 'A');
    HeadlessPostMessageAt(HeadlessNow(), WM_KILLFOCUS, 0, 0);
    PumpMessages();
    EXPECT_EQ(LastKey, 0);
}

TEST_F(Pump, ModifiersAreSampledEveryPump)
{
    HeadlessKeyAt(HeadlessNow(), VK_SHIFT, true);
    HeadlessKeyAt(HeadlessNow(), VK_CONTROL, true);
    PumpMessages();
    // Shift counts 1, Control 2 and Alt 4. The second pump releases Shift and adds Alt while
    // Control stays down, hence 2 + 4 = 6.
    EXPECT_EQ(KeyModifiers, 3);
    HeadlessKeyAt(HeadlessNow(), VK_SHIFT, false);
    HeadlessKeyAt(HeadlessNow(), VK_MENU, true);
    PumpMessages();
    EXPECT_EQ(KeyModifiers, 6);
}

TEST_F(Pump, WheelNotchesAddUpOncePerPump)
{
    HeadlessWheelAt(HeadlessNow(), 2);
    HeadlessWheelAt(HeadlessNow(), -1);
    PumpMessages();
    // A notch is 120, so two up and one down leave 240 - 120 = 120. That sum has reached
    // WheelPosition after the next pump, which must not add it twice.
    EXPECT_EQ(WheelAccumulator, 120);
    PumpMessages();
    EXPECT_EQ(WheelPosition, 120);
}

TEST(FrameClock, FirstUpdatePublishesAtOnceThenEveryThirtyDeltas)
{
    StartHeadlessLibrary();
    HeadlessSetTime(1000);
    UpdateFrameClock();
    EXPECT_EQ(FrameClockMs, 1000u);
    EXPECT_EQ(FrameStats.counter, 1);
    // The first update publishes at once but still divides by 30, so its single delta of 1000
    // gives 33.
    EXPECT_EQ(FrameStats.average, 1000u / 30);
    EXPECT_EQ(FrameStats.windowStart, 1000u);
    // Thirty updates complete one window: 15 x 30 + 15 x 10 = 600 ms, an average of 20 and 50
    // frames per second. One update fewer would leave the old figures standing.
    for (int i = 0; i < 30; ++i) {
        Sleep(i % 2 ? 10 : 30);  // deltas of 30 and 10 ms in turn
        UpdateFrameClock();
    }
    EXPECT_EQ(FrameStats.average, 20u);
    EXPECT_EQ(FrameStats.publishedMinimum, 10);
    EXPECT_EQ(FrameStats.publishedMaximum, 30);
    EXPECT_EQ(FrameStats.framesPerSecond, 30u * 1000 / 600);  // 30 deltas over 600 ms
    EndHeadlessSession();
}

TEST(FrameClock, BlinkTogglesEveryPeriodKeepingThePhase)
{
    StartHeadlessLibrary();
    BlinkPeriodMs = 500;
    BlinkLastToggle = 0;
    std::vector<std::pair<DWORD, int>> edges;
    for (DWORD t = 0; t <= 1600; t += 70) {
        HeadlessSetTime(t);
        UpdateFrameClock();
        // Set on the pump that toggled, so a pump between two toggles adds no entry.
        if (BlinkEdge)
            edges.push_back({t, BlinkPhase});
    }
    // 70 ms pumps: the toggles come at the first pump past each 500 ms boundary.
    EXPECT_EQ(edges, (std::vector<std::pair<DWORD, int>>{{560, -1}, {1050, 0}, {1540, -1}}));
    // The toggle is booked at the boundary, not at the pump's 1540. If pump times were kept, the
    // toggle after 560 would be due at 1060 and come at 1120 instead of 1050.
    EXPECT_EQ(BlinkLastToggle, 1500u);
    EndHeadlessSession();
}

TEST(SinTableValues, MatchTheTruncatedProducts)
{
    BuildSinTable();
    // The circle has 4096 entries, so 512 is an eighth of it and 1024 the peak. Fractions are cut
    // toward zero: entry 1 is about 6.28 and gives 6, entry 4095 gives -6, not -7.
    const std::pair<int, int> expected[] = {{0, 0},        {512, 2896}, {1024, 4095}, {2048, 0},
                                            {3072, -4095}, {4095, -6},  {1, 6},       {2560, -2896}};
    for (const auto& [i, v] : expected)
        EXPECT_EQ(SinTable[i], v) << "entry " << i;
    // The second quarter must mirror the first exactly, with no difference of one from rounding.
    for (int i = 1; i < 1024; ++i)
        EXPECT_EQ(SinTable[i], SinTable[2048 - i]) << i;
}

struct WindowCase {
    const char* name;
    int flags;
    // The client area itself is centred, not the outer window: (1024 - 640) / 2 = 192 and (768 -
    // 480) / 2 = 144. Full screen puts it at 0, 0.
    int clientX, clientY;  // client area's corner on the 1024 × 768 desktop
    bool caption;
};

void PrintTo(const WindowCase& c, std::ostream* os)
{
    *os << c.name;
}

class WindowGeometry : public ::testing::TestWithParam<WindowCase> {
protected:
    void TearDown() override { EndHeadlessSession(); }
};

TEST_P(WindowGeometry, ClientAreaIsTheScreenSizeAndCentred)
{
    // Started here and not in a SetUp, because the flags come from the test's parameter.
    StartHeadlessSession(GetParam().flags);
    RECT client;
    ASSERT_TRUE(GetClientRect(MainWindow, &client));
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    POINT corner{0, 0};
    ClientToScreen(MainWindow, &corner);
    EXPECT_EQ(corner.x, GetParam().clientX);
    EXPECT_EQ(corner.y, GetParam().clientY);
    RECT outer;
    GetWindowRect(MainWindow, &outer);
    // A caption brings a frame that makes the window wider than its client area; the other modes
    // must have none.
    EXPECT_EQ(outer.right - outer.left > 640, GetParam().caption);
    // Frames land at the client area's place on the screen.
    BeginFrame();
    EndFrame();
    int w, h;
    HeadlessPrimary(&w, &h);
    EXPECT_EQ(HeadlessBlits().back().right, 640);
}

INSTANTIATE_TEST_SUITE_P(Modes, WindowGeometry,
                         ::testing::Values(WindowCase{"FullScreen", INIT_FULLSCREEN, 0, 0, false},
                                           WindowCase{"Captioned", 0, 192, 144, true},
                                           WindowCase{"Borderless", INIT_BORDERLESS, 192, 144, false},
                                           WindowCase{"FullScreenWinsOverBorderless", INIT_FULLSCREEN | INIT_BORDERLESS,
                                                      0, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Start, FlagsAndDefaults)
{
    StartHeadlessSession(INIT_FULLSCREEN | INIT_MOUSE_ABSOLUTE | INIT_BORDERLESS);
    EXPECT_EQ(FullScreen, 1);
    // Full screen overrides both other flags, which were given and must read 0. The second session
    // below leaves it out and keeps the absolute mouse.
    EXPECT_EQ(MouseAbsolute, 0);
    EXPECT_EQ(Borderless, 0);
    // The clip edges are inclusive, so a 640 pixel width ends at 639.
    EXPECT_EQ(ClipRight, 639);
    EXPECT_EQ(ClipBottom, 479);
    EXPECT_EQ(AppActive, 1);
    EXPECT_STREQ(LibraryFolder, "");
    // The cursor was put at the screen's centre.
    EXPECT_EQ(HeadlessCursorPosition().x, 320);
    EXPECT_EQ(HeadlessCursorPosition().y, 240);
    EndHeadlessSession();
    StartHeadlessSession(INIT_MOUSE_ABSOLUTE);
    EXPECT_EQ(MouseAbsolute, 1);
    EndHeadlessSession();
}

TEST(Fatal, OutsideAFrameIsAMessageBoxAndExitOne)
{
    EXPECT_EXIT(
        {
            StartHeadlessLibrary();
            FatalError("%s %d", "plain", 7);
        },
        ::testing::ExitedWithCode(1), ::testing::HasSubstr("Fatal Error: plain 7"));
}

TEST(Fatal, LongTextsAreCutTo1023Characters)
{
    // The limit of 1023 covers the formatted text without the prefix. The matcher wants a newline
    // straight after 1023 characters and no run of 1024, so a longer and a shorter cut both fail.
    const std::string longText(2000, 'x');
    EXPECT_EXIT(
        {
            StartHeadlessLibrary();
            FatalError("%s", longText.c_str());
        },
        ::testing::ExitedWithCode(1),
        ::testing::AllOf(::testing::HasSubstr("Fatal Error: " + std::string(1023, 'x') + "\n"),
                         ::testing::Not(::testing::HasSubstr(std::string(1024, 'x')))));
}

}  // namespace
