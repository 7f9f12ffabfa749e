// mixer_quality.cpp -- SINAD of each mixer routine: a looped 8-bit sine sample played at several
// pitches at 48000 Hz; "sinad_db" is the sine's power over everything else in the output (noise,
// distortion, images), measured by a least-squares fit at the known frequency.
//
// Two samples: a low sine of 100 frames a period and a bright one of 32. At amplitude 127 the
// 8-bit sample itself holds its rounding at about -53 dB and -50 dB ("sample_sinad_db"): no
// routine can do better than that.
#include "audio/mixer.h"
#include "audio/sound_driver.h"
#include "player/module.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace brix;

namespace {

constexpr int RATE = 48000;
constexpr int LOOP_PERIODS = 4;     // the loop holds this many periods
constexpr uint32_t FRAMES = 48000;  // output frames measured, after the first SETTLE
constexpr uint32_t SETTLE = 2048;
const double PI = std::acos(-1.0);

// Power of x over its residual after fitting a sine and cosine of `cycles` per frame and a constant.
double Sinad(const std::vector<double>& x, double cycles)
{
    // Normal equations of the three-term fit, solved directly.
    double ss = 0, cc = 0, sc = 0, s1 = 0, c1 = 0, xs = 0, xc = 0, x1 = 0;
    const double n = static_cast<double>(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        const double s = std::sin(2 * PI * cycles * i), c = std::cos(2 * PI * cycles * i);
        ss += s * s, cc += c * c, sc += s * c, s1 += s, c1 += c;
        xs += x[i] * s, xc += x[i] * c, x1 += x[i];
    }
    // Solve [[ss sc s1][sc cc c1][s1 c1 n]] (a b d) = (xs xc x1) by Cramer's rule.
    auto det3 = [](double a, double b, double c, double d, double e, double f, double g, double h, double i) {
        return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    };
    const double D = det3(ss, sc, s1, sc, cc, c1, s1, c1, n);
    const double a = det3(xs, sc, s1, xc, cc, c1, x1, c1, n) / D;
    const double b = det3(ss, xs, s1, sc, xc, c1, s1, x1, n) / D;
    const double d = det3(ss, sc, xs, sc, cc, xc, s1, c1, x1) / D;
    double signal = 0, residual = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double fit = a * std::sin(2 * PI * cycles * i) + b * std::cos(2 * PI * cycles * i);
        signal += fit * fit;
        const double r = x[i] - fit - d;
        residual += r * r;
    }
    return 10 * std::log10(signal / residual);
}

std::vector<uint8_t> SineBytes(int PERIOD)
{
    std::vector<uint8_t> bytes(PERIOD * LOOP_PERIODS + 256, 0);
    for (int i = 0; i < PERIOD * LOOP_PERIODS; ++i)
        bytes[i] = static_cast<uint8_t>(static_cast<int8_t>(std::lround(127 * std::sin(2 * PI * i / PERIOD))));
    return bytes;
}

void SineSinad(benchmark::State& state, const MixerRoutines* m, int PERIOD, double step)
{
    MixRate = RATE;
    VolumeRampMs = 0;
    MixGain = 65536;
    BuildVolumeTables();
    std::vector<uint8_t> data = SineBytes(PERIOD);
    SampleRecord sample{};
    sample.data = data.data();
    sample.length = PERIOD * LOOP_PERIODS;
    sample.loopStart = 0;
    sample.loopLength = PERIOD * LOOP_PERIODS;
    sample.loopMode = LOOP_FORWARD;
    sample.bits = 8;
    sample.channelMode = SAMPLE_MONO;
    VoiceRing list;
    Voice voice;
    voice.sample = &sample;
    voice.direction = VOICE_FORWARD;
    voice.stepInteger = static_cast<uint32_t>(step);
    voice.stepFraction = static_cast<uint32_t>((step - std::floor(step)) * 4294967296.0);
    voice.leftVolume = voice.rightVolume = 255;
    VoiceListAppend(&list, &voice);
    const uint32_t total = SETTLE + FRAMES;
    std::vector<uint8_t> acc(total * m->accumFrameBytes + 256);
    std::vector<int16_t> out(total * 2);
    for (auto _ : state) {
        voice.position = 0;
        voice.fraction = 0;
        m->ClearMix(acc.data(), total * m->accumFrameBytes);
        m->MixVoices(acc.data(), &list, total * m->accumFrameBytes);
        m->ConvertMix(acc.data(), reinterpret_cast<uint8_t*>(out.data()), total * m->accumFrameBytes);
        benchmark::DoNotOptimize(out.data());
    }
    std::vector<double> left(FRAMES);
    for (uint32_t i = 0; i < FRAMES; ++i)
        left[i] = out[2 * (SETTLE + i)];
    // The sine's phase at output frame SETTLE does not matter: the fit finds it.
    state.counters["sinad_db"] = Sinad(left, step / PERIOD);
    std::vector<double> own(data.begin(), data.begin() + PERIOD * LOOP_PERIODS);
    for (double& v : own)
        v = static_cast<int8_t>(static_cast<uint8_t>(v));
    state.counters["sample_sinad_db"] = Sinad(own, 1.0 / PERIOD);
    FreeVolumeTables();
    MixRate = 0;
    VolumeRampMs = 2;
}

const bool Registered = [] {
    const struct {
        const char* name;
        const MixerRoutines* m;
    } mixers[] = {{"standard", &StandardMixer},
                  {"nearest", &NearestMixer},
                  {"linear", &LinearMixer},
                  {"cubic", &CubicMixer},
                  {"sinc", &SincMixer}};
    // Sample frames per output frame: from far below the sample's rate to well above it.
    const double steps[] = {0.1813, 0.3717, 0.7071, 1.0, 1.4142, 2.2361};
    for (int period : {100, 32})
        for (const auto& m : mixers)
            for (double step : steps) {
                const std::string name = std::string("SineSinad/period_") + std::to_string(period) + "/" + m.name +
                                         "/step_" + std::to_string(step).substr(0, 6);
                benchmark::RegisterBenchmark(name.c_str(), SineSinad, m.m, period, step)->Unit(benchmark::kMillisecond);
            }
    return true;
}();

}  // namespace
