// offline_mixing_test.cpp -- DirectSound output filled on the calling thread plays the same bytes as its mixing thread.
#include "audio/dsound_output.h"
#include "audio/software_driver.h"
#include "audio/sound_driver.h"
#include "framework/reset.h"
#include "platform/headless/headless_audio.h"
#include "platform/facade/headless_clock.h"
#include "platform/platform.h"
#include "player/player.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace brix;

namespace {

// The module the build composes, so that the test never needs the corpus.
const std::string ComposedModule = std::string(ZEPHYRINE_BINARY_DIR) + "/zephyrine.mod";

struct Pace {
    int bufferMs;
    int latencyMs;
    DWORD stepMs;   // clock advanced between two takes
    DWORD totalMs;  // length of the run
    int mixer;      // MixerChoice
};

// Plays the composed module from a fresh headless device for pace.totalMs and returns every byte
// played, the output closed at the end; offline chooses the calling thread over the mixing thread.
std::vector<uint8_t> Played(const Pace& pace, bool offline, bool* threadRan)
{
    // DirectSound output carries its write offset from one open to the next: each run, and the
    // tests after this one, start from a new process's state.
    FrameworkReset(PLATFORM_HEADLESS);
    OfflineMixing = offline;
    SetMixerChoice(pace.mixer);
    SetBufferMs(pace.bufferMs);
    SetLatencyMs(pace.latencyMs);
    HeadlessRecordAudio(true);
    std::vector<uint8_t> played;
    Module* module = LoadModule(ComposedModule.c_str());
    if (module && OpenOutput(22050, 8)) {
        *threadRan = MixThread != nullptr;
        PlayModule(module);
        for (DWORD t = 0; t < pace.totalMs; t += pace.stepMs) {
            MixingAdvance(pace.stepMs);
            std::vector<uint8_t> taken = HeadlessTakePlayedAudio();
            played.insert(played.end(), taken.begin(), taken.end());
        }
        FreeModule(module);
        CloseOutput();
        std::vector<uint8_t> tail = HeadlessTakePlayedAudio();
        played.insert(played.end(), tail.begin(), tail.end());
    }
    FrameworkReset(PLATFORM_SDL);
    return played;
}

TEST(OfflineMixing, PlaysTheSameBytesAsTheMixingThread)
{
    // A render's long blocks, the show's short ones, and a step that is no multiple of either;
    // the show's mixer and an interpolating one.
    const Pace paces[] = {
        {1000, 500, 5000, 20000, 0},
        {30, 35, 20, 6000, 0},
        {40, 10, 333, 5000, 0},
        {1000, 500, 5000, 8000, MIXER_CHOICE_SINC},
    };
    for (const Pace& pace : paces) {
        SCOPED_TRACE(std::to_string(pace.bufferMs) + " ms blocks, " + std::to_string(pace.stepMs) + " ms steps");
        bool threadRan = false;
        bool threadRanOffline = true;
        const std::vector<uint8_t> threaded = Played(pace, false, &threadRan);
        const std::vector<uint8_t> offline = Played(pace, true, &threadRanOffline);
        EXPECT_TRUE(threadRan);
        EXPECT_FALSE(threadRanOffline) << "offline mixing started a mixing thread";
        ASSERT_GT(threaded.size(), static_cast<size_t>(pace.totalMs - 100) * 22050 / 1000 * 4);
        size_t loud = 0;
        for (size_t i = 0; i + 1 < threaded.size(); i += 2)
            loud += (threaded[i] | threaded[i + 1]) != 0;
        EXPECT_GT(loud, threaded.size() / 8) << "the module was not heard";
        EXPECT_TRUE(threaded == offline) << threaded.size() << " bytes threaded, " << offline.size() << " offline";
    }
}

}  // namespace
