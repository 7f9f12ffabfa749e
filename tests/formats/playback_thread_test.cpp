// playback_thread_test.cpp -- S3M, XM and IT modules load, play, stop and free while the output thread mixes.
#include "platform/clock.h"
#include "platform/headless_audio.h"
#include "platform/headless_clock.h"
#include "platform/platform.h"
#include "player/player.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FormatThreads, PlayStopFreeWhileMixing)
{
    const std::string dir = ZEPHYRINE_MODULES_DIR;
    const std::string files[] = {dir + "/pingus-4.it", dir + "/credits.s3m", dir + "/zb-tnt.xm",
                                 dir + "/gd-ite.it", dir + "/stage1.s3m", dir + "/flobopuyo_game2.xm"};
    PlatformSelect(PLATFORM_HEADLESS);
    HeadlessAudioReset();
    HeadlessSetFreeRunning(true);
    SetOutputType(2);
    SelectOutputDevice(0);
    SetBufferMs(5);
    SetLatencyMs(5);
    ASSERT_TRUE(OpenOutput(22050, 32));
    Module* previous = nullptr;
    for (int round = 0; round < 12; ++round) {
        Module* module = LoadModule(files[round % 6].c_str());
        ASSERT_NE(module, nullptr) << files[round % 6];
        ASSERT_TRUE(PlayModule(module));
        Sleep(15);
        if (round % 4 == 1)
            JumpToOrder(module, 2);
        if (previous) {
            StopModule(previous);
            FreeModule(previous);
        }
        Sleep(10);
        previous = module;
    }
    FreeModule(previous);
    CloseOutput();
    HeadlessSetFreeRunning(false);
    EXPECT_EQ(PlayingModules.next, &PlayingModules);
}

}  // namespace
