// threads_test.cpp -- the control thread opening, playing, stopping, freeing and reloading
// modules while the output thread mixes, with real concurrency (free-running headless clock).
// Built for ThreadSanitizer: `make tsan` runs it with every other test.
#include "audio/software_driver.h"
#include "../support/corpus.h"
#include "framework/reset.h"
#include "platform/headless/headless_audio.h"
#include "platform/facade/headless_clock.h"
#include "platform/platform.h"
#include "player/player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace brix;

namespace {

std::vector<std::string> CorpusMods(size_t count)
{
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(ZEPHYRINE_MODULES_DIR, error))
        if (entry.path().extension() == ".mod")
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    if (files.size() > count)
        files.resize(count);
    return files;
}

// Waits (up to two seconds) until the output thread has run the module's first tick.
bool Ticked(const Module* m)
{
    for (int i = 0; i < 2000; ++i) {
        if (m->tickCountdown != 0 || m->row != 0 || m->orderPos != 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// An output device and the mixer it runs.
struct ThreadCase {
    const char* name;
    int outputType;
    int mixerChoice;
};

// The case's name where a failure prints its parameter.
void PrintTo(const ThreadCase& c, std::ostream* out)
{
    *out << c.name;
}

class OutputThread : public ::testing::TestWithParam<ThreadCase> {
protected:
    void SetUp() override
    {
        FrameworkReset(PLATFORM_HEADLESS);
        HeadlessSetFreeRunning(true);
    }
    void TearDown() override { FrameworkReset(PLATFORM_SDL); }
};

TEST_P(OutputThread, ModulesComeAndGoWhileTheOutputMixes)
{
    SKIP_WITHOUT_CORPUS();
    const std::vector<std::string> files = CorpusMods(3);
    ASSERT_FALSE(files.empty()) << "no MOD files in " << ZEPHYRINE_MODULES_DIR;
    SetOutputType(GetParam().outputType);
    SelectOutputDevice(0);
    // A ramping mixer fades the notes the ticks cut: those tails must never outlive their module.
    SetMixerChoice(GetParam().mixerChoice);
    SetBufferMs(5);
    SetLatencyMs(5);
    for (int round = 0; round < 6; ++round) {
        ASSERT_TRUE(OpenOutput(22050, 8)) << round;
        for (const std::string& file : files) {
            Module* m = LoadModule(file.c_str());
            ASSERT_NE(m, nullptr) << file;
            ASSERT_TRUE(PlayModule(m));
            EXPECT_TRUE(Ticked(m)) << file;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            StopModule(m);
            ASSERT_TRUE(PlayModule(m));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            FreeModule(m);
        }
        // A module left playing across the close is paused, then resumes at the next open.
        Module* kept = LoadModule(files[0].c_str());
        ASSERT_NE(kept, nullptr);
        ASSERT_TRUE(PlayModule(kept));
        EXPECT_TRUE(Ticked(kept));
        CloseOutput();
        ASSERT_TRUE(OpenOutput(22050, 8));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        FreeModule(kept);
        CloseOutput();
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, OutputThread,
                         ::testing::Values(ThreadCase{"WaveOut", OUTPUT_WAVEOUT, MIXER_CHOICE_AUTO},
                                           ThreadCase{"DirectSound", OUTPUT_DIRECTSOUND, MIXER_CHOICE_AUTO},
                                           ThreadCase{"DirectSoundSinc", OUTPUT_DIRECTSOUND, MIXER_CHOICE_SINC}),
                         [](const ::testing::TestParamInfo<ThreadCase>& info) { return std::string(info.param.name); });

}  // namespace
