// keys_test.cpp -- the viewer's keys through the framework on the headless backend: a quick tap of Escape ends the
// show.
#include "framework/framework.h"
#include "platform/clock.h"
#include "platform/headless_clock.h"
#include "platform/headless_window.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "show/headless_show.h"
#include "show/show.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace brix;

namespace {

// Exit codes of the child that tell what went wrong; the orderly end is 0.
constexpr int StillRunning = 7;
constexpr int NoQuit = 8;

// A fresh process plays a few marks, then Escape goes down and up before the next pump.
[[noreturn]] void PlayWithEscapeTap()
{
    ShowReset(PLATFORM_HEADLESS);
    HeadlessSpaceAfter = 500;
    char noArguments[] = "";
    HeadlessShowStartUp(noArguments);
    for (int i = 0; i < 30; i++)
        HeadlessShowMark();
    const DWORD tap = HeadlessNow() + 3;
    HeadlessKeyAt(tap, VK_ESCAPE, true);
    HeadlessKeyAt(tap, VK_ESCAPE, false);
    for (int marks = 0; HeadlessShowMark(); marks++)
        if (marks == 5)
            std::exit(StillRunning);
    PumpMessages();  // takes the quit message: exits with its code
    std::exit(NoQuit);
}

TEST(ShowKeys, EscapeTappedBetweenTwoPumpsEndsTheShow)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(PlayWithEscapeTap(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
