// mixer.cpp -- cost of MixVoices per voice and output frame, for each mixer variant (the show's and the
// interpolating ones) and kind of sample.
#include "audio/mixer.h"
#include "audio/sound_driver.h"
#include "player/module.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace brix;

namespace {

constexpr uint32_t SAMPLE_FRAMES = 20000;
constexpr uint32_t STRETCH_FRAMES = 4096;

enum Shape { FORWARD, PINGPONG, MUTED };

struct Setup {
    std::vector<uint8_t> data;
    SampleRecord sample{};
    VoiceRing list;
    Voice voice;
    std::vector<uint8_t> acc;
};

void Prepare(Setup& s, const MixerRoutines& m, int bits, bool stereo, Shape shape)
{
    const size_t frameBytes = (bits / 8) * (stereo ? 2 : 1);
    s.data.resize(SAMPLE_FRAMES * frameBytes + 256);
    for (size_t i = 0; i < s.data.size() - 256; ++i)
        s.data[i] = static_cast<uint8_t>(i * 37 + (i >> 7));
    s.sample.data = s.data.data();
    s.sample.length = SAMPLE_FRAMES;
    s.sample.bits = static_cast<uint8_t>(bits);
    s.sample.channelMode = stereo ? SAMPLE_STEREO : SAMPLE_MONO;
    s.sample.loopMode = shape == PINGPONG ? LOOP_PINGPONG : LOOP_FORWARD;
    s.sample.loopStart = 1000;
    s.sample.loopLength = SAMPLE_FRAMES - 1000;
    s.voice.sample = &s.sample;
    s.voice.direction = VOICE_FORWARD;
    // A note a little above middle C at 22050 Hz: 0.7 frames per output frame.
    s.voice.stepInteger = 0;
    s.voice.stepFraction = 0xB3333333u;
    s.voice.leftVolume = shape == MUTED ? 0 : 200;
    s.voice.rightVolume = shape == MUTED ? 0 : 90;
    s.voice.muted = shape == MUTED;
    VoiceListAppend(&s.list, &s.voice);
    s.acc.assign(STRETCH_FRAMES * m.accumFrameBytes + 256, 0);
}

void MixVoicesCost(benchmark::State& state, const MixerRoutines* m, int bits, bool stereo, Shape shape)
{
    BuildVolumeTables();
    Setup s;
    Prepare(s, *m, bits, stereo, shape);
    const uint32_t bytes = STRETCH_FRAMES * m->accumFrameBytes;
    for (auto _ : state) {
        m->MixVoices(s.acc.data(), &s.list, bytes);
        benchmark::DoNotOptimize(s.acc.data());
        benchmark::ClobberMemory();
    }
    // Seconds per voice-frame (shown in ns).
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(STRETCH_FRAMES),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    FreeVolumeTables();
}

void Register(const char* variant, const MixerRoutines* m)
{
    struct Kind {
        const char* name;
        int bits;
        bool stereo;
    };
    const Kind kinds[] = {
        {"8bit_mono", 8, false}, {"8bit_stereo", 8, true}, {"16bit_mono", 16, false}, {"16bit_stereo", 16, true}};
    const struct {
        const char* name;
        Shape shape;
    } shapes[] = {{"forward", FORWARD}, {"pingpong", PINGPONG}, {"muted", MUTED}};
    for (const Kind& k : kinds)
        for (const auto& sh : shapes) {
            const std::string name = std::string("MixVoices/") + variant + "/" + k.name + "/" + sh.name;
            benchmark::RegisterBenchmark(name.c_str(), MixVoicesCost, m, k.bits, k.stereo, sh.shape);
        }
}

const bool Registered = [] {
    Register("standard", &StandardMixer);
    Register("nearest", &NearestMixer);
    Register("linear", &LinearMixer);
    Register("cubic", &CubicMixer);
    Register("sinc", &SincMixer);
#if defined(__SSE2__)
    Register("mmx_p5", &MmxP5Mixer);
    Register("mmx_p6", &MmxP6Mixer);
#endif
    return true;
}();

}  // namespace
