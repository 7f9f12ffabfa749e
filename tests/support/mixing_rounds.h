// mixing_rounds.h -- for tests: modules loaded, played, moved, stopped and freed while the output thread mixes.
#pragma once

#include "framework/reset.h"
#include "platform/facade/clock.h"
#include "platform/headless/headless_audio.h"
#include "platform/facade/headless_clock.h"
#include "platform/platform.h"
#include "player/player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace brix;

// Twelve rounds on the free-running headless output (5 ms blocks) with the given voice count: each
// round loads the next of the files and plays it, every jumpEvery rounds (from round 1) jumps it
// to order jumpOrder, then stops and frees the module of the round before; at the end no module
// may be left playing.
inline void PlayStopFreeWhileMixing(const std::vector<std::string>& files, int voices, int jumpEvery, int jumpOrder)
{
    FrameworkReset(PLATFORM_HEADLESS);
    HeadlessSetFreeRunning(true);
    SetBufferMs(5);
    SetLatencyMs(5);
    ASSERT_TRUE(OpenOutput(22050, voices));
    Module* previous = nullptr;
    for (int round = 0; round < 12; ++round) {
        const std::string& file = files[static_cast<size_t>(round) % files.size()];
        Module* module = LoadModule(file.c_str());
        ASSERT_NE(module, nullptr) << file;
        ASSERT_TRUE(PlayModule(module));
        Sleep(15);
        if (round % jumpEvery == 1)
            JumpToOrder(module, jumpOrder);
        if (previous) {
            StopModule(previous);
            FreeModule(previous);
        }
        Sleep(10);
        previous = module;
    }
    FreeModule(previous);
    CloseOutput();
    EXPECT_EQ(PlayingModules.next, &PlayingModules);
    FrameworkReset(PLATFORM_SDL);
}
