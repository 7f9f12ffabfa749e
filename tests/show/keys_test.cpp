// keys_test.cpp -- the viewer's keys through the framework on the headless backend: a quick tap of Escape ends the
// show.
#include "core/framework.h"
#include "platform/facade/clock.h"
#include "platform/facade/headless_clock.h"
#include "platform/headless/headless_window.h"
#include "platform/platform.h"
#include "platform/facade/window.h"
#include "show/headless_show.h"
#include "show/show.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace brix;

namespace {

// Exit codes of the child that tell what went wrong; the orderly end is 0.
constexpr int StillRunning = 7;
constexpr int NoQuit = 8;

// Keys that go down (true) or up (false) together, between two pumps.
struct EndingKeys {
    const char* name;
    std::vector<std::pair<int, bool>> keys;
};

void PrintTo(const EndingKeys& c, std::ostream* out)
{
    *out << c.name;
}

// A fresh process plays a few marks, then the keys arrive before the next pump; the show must end
// within five marks, long before a held key's first auto-repeat.
[[noreturn]] void PlayWithKeys(const std::vector<std::pair<int, bool>>& keys)
{
    ShowReset(PLATFORM_HEADLESS);
    HeadlessSpaceAfter = 500;
    char noArguments[] = "";
    HeadlessShowStartUp(noArguments);
    for (int i = 0; i < 30; i++)
        HeadlessShowMark();
    const DWORD at = HeadlessNow() + 3;
    for (const auto& [vk, down] : keys)
        HeadlessKeyAt(at, vk, down);
    for (int marks = 0; HeadlessShowMark(); marks++)
        if (marks == 5)
            std::exit(StillRunning);
    PumpMessages();  // takes the quit message: exits with its code
    std::exit(NoQuit);
}

class ShowKeys : public ::testing::TestWithParam<EndingKeys> {};

TEST_P(ShowKeys, EndTheShow)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(PlayWithKeys(GetParam().keys), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ShowKeys,
    ::testing::Values(EndingKeys{"EscapeTappedBetweenTwoPumps", {{VK_ESCAPE, true}, {VK_ESCAPE, false}}},
                      // Q tapped while Escape goes down: Escape, still held, is the last key.
                      EndingKeys{"QTappedWhileEscapeGoesDown", {{'Q', true}, {VK_ESCAPE, true}, {'Q', false}}},
                      EndingKeys{"QTappedThenEscapeHeld", {{'Q', true}, {'Q', false}, {VK_ESCAPE, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
