// pull_render.cpp -- the player object's pull render against modplay's former path, the push path
// rendering offline (the control interface, DirectSound output filled on the calling thread as the
// headless clock reaches each one-second block, the headless device recording).
//
// Both load the module, measure its song (as modplay did to size its WAV) and render the same
// seconds of the same corpus modules at modplay's defaults (48000 Hz, sinc, the tracker profile);
// the pull render at several pass lengths. "audio_s/cpu_s" is seconds of sound per second of CPU.
#include "audio/dsound_output.h"
#include "audio/software_driver.h"
#include "platform/facade/headless_clock.h"
#include "platform/headless/headless_audio.h"
#include "platform/platform.h"
#include "player/player.h"
#include "player/profile.h"
#include "player/song_length.h"

#include <brix/module_player.h>
#include <brix/testing/headless_audio.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace brix;

namespace {

constexpr int RATE = 48000;
constexpr int SECONDS = 30;
const char* const FILES[] = {"dreamfish-sanxion.mod", "cerror-bobmberclone.xm", "gd-myla.it"};

std::string PathOf(int index)
{
    return std::string(ZEPHYRINE_MODULES_DIR) + "/" + FILES[index];
}

void Report(benchmark::State& state, size_t frames)
{
    state.counters["audio_s/cpu_s"] =
        benchmark::Counter(static_cast<double>(frames) / RATE, benchmark::Counter::kIsRate);
    state.SetLabel(FILES[state.range(0)]);
}

void BM_PushRender(benchmark::State& state)
{
    const std::string path = PathOf(static_cast<int>(state.range(0)));
    size_t rendered = 0;
    for (auto _ : state) {
        PlatformSelect(PLATFORM_HEADLESS);
        HeadlessAudioReset();
        OfflineMixing = true;
        SetOutputType(OUTPUT_DIRECTSOUND);
        SelectOutputDevice(0);
        SetMixerChoice(MIXER_CHOICE_SINC);
        SetBufferMs(1000);
        SetLatencyMs(500);
        Module* module = LoadModule(path.c_str());
        if (!module) {
            state.SkipWithError("no corpus module");
            return;
        }
        SetPlaybackProfile(module, PROFILE_TRACKER);
        // As modplay measured the song to size its WAV: on a copy of its own.
        Module* copy = LoadModule(path.c_str());
        SetPlaybackProfile(copy, PROFILE_TRACKER);
        benchmark::DoNotOptimize(SongFrames(copy, RATE, 1));
        FreeModule(copy);
        SetMixLevels(module->channelCount, ModuleLevelDb(module));
        if (!OpenOutput(RATE, VoicesFor(module))) {
            state.SkipWithError("cannot open the output");
            FreeModule(module);
            return;
        }
        HeadlessRecordAudio(true);
        PlayModule(module);
        const size_t total = static_cast<size_t>(SECONDS) * RATE * 4 + static_cast<size_t>(BytesPerBlock);
        size_t bytes = 0;
        while (bytes < total) {
            MixingAdvance(5000);
            bytes += HeadlessTakePlayedAudio().size();
        }
        HeadlessRecordAudio(false);
        FreeModule(module);
        CloseOutput();
        OfflineMixing = false;
        rendered += static_cast<size_t>(SECONDS) * RATE;
    }
    Report(state, rendered);
}

void PullRender(benchmark::State& state, int passMs)
{
    const std::string path = PathOf(static_cast<int>(state.range(0)));
    ModulePlayerSettings settings;
    settings.passMs = passMs;
    std::vector<int16_t> pcm(static_cast<size_t>(RATE) * 2);
    size_t rendered = 0;
    for (auto _ : state) {
        ModulePlayer player;
        player.SetRepeatCount(REPEAT_FOREVER);
        if (!player.Open(path.c_str(), settings)) {
            state.SkipWithError("no corpus module");
            return;
        }
        for (int s = 0; s < SECONDS; ++s)
            rendered += player.Render(pcm.data(), RATE, 2);
    }
    Report(state, rendered);
}

void BM_PullRender(benchmark::State& state)
{
    PullRender(state, static_cast<int>(state.range(1)));
}

}  // namespace

BENCHMARK(BM_PushRender)->DenseRange(0, 2)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PullRender)
    ->ArgsProduct({{0, 1, 2}, {20, 100, 250, 1000}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
