// playback_thread_test.cpp -- the control thread loads, plays, stops and frees modules while the output thread mixes.
#include "platform/clock.h"
#include "platform/headless_audio.h"
#include "platform/headless_clock.h"
#include "platform/platform.h"
#include "player/player.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(PlaybackThreads, PlayStopFreeAndReloadWhileMixing)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(ZEPHYRINE_MODULES_DIR)) {
        if (entry.path().extension() == ".mod" && entry.path().filename() != "area1-game2.mod")
            files.push_back(entry.path().string());
        if (files.size() == 3)
            break;
    }
    ASSERT_FALSE(files.empty());

    PlatformSelect(PLATFORM_HEADLESS);
    HeadlessAudioReset();
    HeadlessSetFreeRunning(true);
    SetOutputType(2);
    SelectOutputDevice(0);
    SetBufferMs(5);
    SetLatencyMs(5);
    ASSERT_TRUE(OpenOutput(22050, 8));
    Module* previous = nullptr;
    for (int round = 0; round < 12; ++round) {
        Module* module = LoadModule(files[round % files.size()].c_str());
        ASSERT_NE(module, nullptr);
        ASSERT_TRUE(PlayModule(module));
        Sleep(15);
        if (round % 3 == 1)
            JumpToOrder(module, 1);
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
