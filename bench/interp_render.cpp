// interp_render.cpp -- whole 60 s renders at 48000 Hz through the headless backend with each mixer
// routine, against the nearest one and against openmpt123 at its best interpolation, in one run.
//
// Times are the process's CPU seconds for one render (all threads; for openmpt123, the child's).
// "vs_nearest" is a routine's time over the nearest routine's for the same module; the
// "openmpt123" benchmarks spawn the player (Debian's openmpt123, 8-tap sinc, the same length and
// rate) and report "ours_cpu_s", "openmpt_cpu_s" and their ratio "ours/openmpt" measured in the
// same iteration. Without openmpt123 on the PATH those benchmarks skip.
#include "../tools/modplay/render_settings.h"
#include "audio/software_driver.h"
#include "platform/headless/headless_audio.h"
#include "platform/facade/headless_clock.h"
#include "platform/platform.h"
#include "player/player.h"
#include "player/profile.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

using namespace brix;

extern char** environ;

namespace {

constexpr int RATE = 48000;
constexpr int SECONDS = 60;

const char* const MODULES[] = {"dreamfish-sanxion.mod", "credits.s3m", "pingus-4.it"};

double ProcessCpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// One render as modplay makes it; false when the module cannot be played.
bool Render(const std::string& path, int mixer)
{
    PlatformSelect(PLATFORM_HEADLESS);
    HeadlessAudioReset();
    SetOutputType(OUTPUT_DIRECTSOUND);
    SelectOutputDevice(0);
    SetMixerChoice(mixer);
    SetBufferMs(RENDER_BUFFER_MS);
    SetLatencyMs(RENDER_LATENCY_MS);
    Module* module = LoadModule(path.c_str());
    if (!module)
        return false;
    // The show's variants play the show's profile; the interpolating ones as modplay plays them.
    SetPlaybackProfile(module, mixer >= MIXER_CHOICE_NEAREST ? PROFILE_TRACKER : PROFILE_ORIGINAL);
    const int voices = module->channelCount * (module->format == FORMAT_IT ? 4 : module->format == FORMAT_XM ? 2 : 1);
    SetMixLevels(mixer >= MIXER_CHOICE_NEAREST ? module->channelCount : 0, 0.0);
    if (!OpenOutput(RATE, voices)) {
        FreeModule(module);
        return false;
    }
    HeadlessRecordAudio(true);
    PlayModule(module);
    const size_t total = static_cast<size_t>(SECONDS) * RATE * 4 + static_cast<size_t>(BytesPerBlock);
    size_t bytes = 0;
    while (bytes < total) {
        HeadlessAdvance(RENDER_STEP_MS);
        bytes += HeadlessTakePlayedAudio().size();
    }
    HeadlessRecordAudio(false);
    FreeModule(module);
    CloseOutput();
    return true;
}

// CPU seconds of one render, or a negative number when it fails.
double TimedRender(const std::string& path, int mixer)
{
    const double start = ProcessCpuSeconds();
    if (!Render(path, mixer))
        return -1;
    return ProcessCpuSeconds() - start;
}

// CPU seconds openmpt123 spends on the same render, or a negative number when it cannot run.
double OpenmptRender(const std::string& path)
{
    const std::string rate = std::to_string(RATE), seconds = std::to_string(SECONDS);
    const std::string out = "/tmp/interp_render_openmpt_" + std::to_string(getpid()) + ".wav";
    std::vector<std::string> args = {"openmpt123", "--batch",    "--quiet",   "--no-float", "--samplerate",
                                     rate,         "--channels", "2",         "--filter",   "8",
                                     "--dither",   "0",          "--subsong", "0",          "--repeat",
                                     "0",          "--end-time", seconds,     "--force",    "-o",
                                     out,          "--",         path};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, "openmpt123", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    std::remove(out.c_str());
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec * 1e-6;
}

void WholeRender(benchmark::State& state, const char* file, int mixer)
{
    const std::string path = std::string(ZEPHYRINE_MODULES_DIR) + "/" + file;
    // Nearest's time per module: the best of three renders after a first that warms the caches.
    static std::map<std::string, double> nearest;
    if (!nearest.count(file)) {
        TimedRender(path, MIXER_CHOICE_NEAREST);
        double best = 1e9;
        for (int i = 0; i < 3; ++i)
            best = std::min(best, TimedRender(path, MIXER_CHOICE_NEAREST));
        nearest[file] = best;
    }
    double total = 0;
    for (auto _ : state) {
        const double seconds = TimedRender(path, mixer);
        if (seconds < 0) {
            state.SkipWithError("cannot load or open the module (is the corpus there?)");
            return;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["vs_nearest"] = total / state.iterations() / nearest[file];
}

void AgainstOpenmpt(benchmark::State& state, const char* file)
{
    const std::string path = std::string(ZEPHYRINE_MODULES_DIR) + "/" + file;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const double a = TimedRender(path, MIXER_CHOICE_SINC);
        const double b = OpenmptRender(path);
        if (a < 0 || b < 0) {
            state.SkipWithError(a < 0 ? "cannot load or open the module" : "openmpt123 did not run");
            return;
        }
        state.SetIterationTime(a);
        ours += a;
        theirs += b;
    }
    state.counters["ours_cpu_s"] = ours / state.iterations();
    state.counters["openmpt_cpu_s"] = theirs / state.iterations();
    state.counters["ours/openmpt"] = ours / theirs;
}

const bool Registered = [] {
    const struct {
        const char* name;
        int choice;
    } mixers[] = {{"auto", MIXER_CHOICE_AUTO},       {"standard", MIXER_CHOICE_STANDARD},
                  {"nearest", MIXER_CHOICE_NEAREST}, {"linear", MIXER_CHOICE_LINEAR},
                  {"cubic", MIXER_CHOICE_CUBIC},     {"sinc", MIXER_CHOICE_SINC}};
    for (const char* file : MODULES) {
        for (const auto& m : mixers)
            benchmark::RegisterBenchmark((std::string("WholeRender/") + file + "/" + m.name).c_str(), WholeRender, file,
                                         m.choice)
                ->UseManualTime()
                ->Iterations(3)
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("SincAgainstOpenmpt123/") + file).c_str(), AgainstOpenmpt, file)
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
