// render_bench.cpp -- a whole offline render of a 4-channel corpus MOD through the headless backend.
//
// The same path as `modplay --render`: the DirectSound output's fills run on the calling thread as
// the virtual clock reaches them (or, for comparison, on its mixing thread in lockstep with the
// clock), the headless device records what it plays. The "audio_s/cpu_s" counter
// is seconds of 22050 Hz stereo rendered per second of the whole process's CPU time (all threads).
#include "../tools/modplay/render_settings.h"
#include "audio/dsound_output.h"
#include "audio/software_driver.h"
#include "platform/headless/headless_audio.h"
#include "platform/facade/headless_clock.h"
#include "platform/platform.h"
#include "player/player.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace brix;

namespace {

constexpr int RATE = 22050;

void RenderMod(benchmark::State& state, const char* file, int mixer, bool offline)
{
    const int seconds = static_cast<int>(state.range(0));
    const std::string path = std::string(ZEPHYRINE_MODULES_DIR) + "/" + file;
    size_t rendered = 0;
    for (auto _ : state) {
        PlatformSelect(PLATFORM_HEADLESS);
        HeadlessAudioReset();
        OfflineMixing = offline;
        SetOutputType(2);
        SelectOutputDevice(0);
        SetMixerChoice(mixer);
        SetBufferMs(RENDER_BUFFER_MS);
        SetLatencyMs(RENDER_LATENCY_MS);
        Module* module = LoadModule(path.c_str());
        if (!module || !OpenOutput(RATE, module->channelCount)) {
            state.SkipWithError("cannot load or open");
            FreeModule(module);
            return;
        }
        HeadlessRecordAudio(true);
        PlayModule(module);
        size_t bytes = 0;
        // As modplay: the first block, mixed before the module started, is not part of the render.
        const size_t total = static_cast<size_t>(seconds) * RATE * 4 + static_cast<size_t>(BytesPerBlock);
        while (bytes < total) {
            MixingAdvance(RENDER_STEP_MS);
            bytes += HeadlessTakePlayedAudio().size();
        }
        HeadlessRecordAudio(false);
        FreeModule(module);
        CloseOutput();
        OfflineMixing = false;
        rendered += total;
    }
    state.counters["audio_s/cpu_s"] =
        benchmark::Counter(static_cast<double>(rendered) / (RATE * 4.0), benchmark::Counter::kIsRate);
    state.counters["frames"] = static_cast<double>(rendered / 4) / static_cast<double>(state.iterations());
}

void BM_RenderModAuto(benchmark::State& state)
{
    RenderMod(state, "dreamfish-sanxion.mod", 0, true);
}

void BM_RenderModAutoThreaded(benchmark::State& state)
{
    RenderMod(state, "dreamfish-sanxion.mod", 0, false);
}

void BM_RenderModStandard(benchmark::State& state)
{
    RenderMod(state, "dreamfish-sanxion.mod", 1, true);
}

}  // namespace

BENCHMARK(BM_RenderModAuto)->Arg(60)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderModAutoThreaded)->Arg(60)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderModStandard)->Arg(60)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
