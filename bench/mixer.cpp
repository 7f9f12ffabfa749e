// mixer.cpp -- cost of MixVoices per voice and output frame, for each mixer variant (the show's and the
// interpolating ones, these with each set of kernels) and kind of sample; and, as the limit, minimal
// loops of the kernels' arithmetic without positions, phases or boundaries.
#include "audio/mixer.h"
#include "audio/mixer_kernels.h"
#include "audio/sound_driver.h"
#include "player/module.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

using namespace brix;

namespace {

constexpr uint32_t SAMPLE_FRAMES = 20000;
constexpr uint32_t STRETCH_FRAMES = 4096;

enum Shape { FORWARD, PINGPONG, MUTED, FILTERED };  // FILTERED: forward, through IT's resonant filter

// The sample points into data, and the voice and list refer to members here, so a Setup must stay
// where it is once Prepare has filled it.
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
    s.voice.filtered = shape == FILTERED;
    s.voice.filterCutoff = 40 * 512;  // some 400 Hz
    s.voice.filterResonance = 64;
    VoiceListAppend(&s.list, &s.voice);
    s.acc.assign(STRETCH_FRAMES * m.accumFrameBytes + 256, 0);
}

void MixVoicesCost(benchmark::State& state, const MixerRoutines* m, const MixKernels* kernels, int bits, bool stereo,
                   Shape shape)
{
    UseKernels(kernels);
    BuildVolumeTables();
    // The filter's coefficients are for a rate; the other cases run as they always have, without.
    const int rate = MixRate;
    if (shape == FILTERED)
        MixRate = 22050;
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
    MixRate = rate;
    FreeVolumeTables();
    UseKernels(nullptr);
}

// A pass of four 8-bit mono voices (a 4-channel MOD's): folded, as MixPass runs it (ClearMix
// clears nothing, the first voice writes, FinishMix zeroes what none reached), or as before, the
// stretch zeroed first and every voice adding. Seconds per voice-frame.
void PassCost(benchmark::State& state, const MixerRoutines* m, bool folded)
{
    constexpr int VOICES = 4;
    Setup s[VOICES];
    VoiceRing list;
    for (int i = 0; i < VOICES; ++i) {
        Prepare(s[i], *m, 8, false, FORWARD);
        s[i].voice.stepFraction = 0x80000000u + 0x11111111u * static_cast<uint32_t>(i);
        VoiceListRemove(&s[i].voice);
        VoiceListAppend(&list, &s[i].voice);
    }
    const uint32_t bytes = STRETCH_FRAMES * m->accumFrameBytes;
    std::vector<uint8_t>& acc = s[0].acc;
    for (auto _ : state) {
        if (folded) {
            m->ClearMix(acc.data(), bytes);
        } else {
            std::memset(acc.data(), 0, bytes);
        }
        m->MixVoices(acc.data(), &list, bytes);
        if (folded)
            m->FinishMix();
        benchmark::DoNotOptimize(acc.data());
        benchmark::ClobberMemory();
    }
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(STRETCH_FRAMES * VOICES),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

#if defined(__x86_64__)
#define AVX2 __attribute__((target("avx2")))

// The limit: the AVX2 kernels' arithmetic for 16-bit samples, frames read one after the other
// with one row of taps, into the same accumulators. What the kernels add on top is the walk:
// positions, phases and the loads they address.
constexpr uint32_t LIMIT_FRAMES = STRETCH_FRAMES;

AVX2 void Halves(__m256i sums, __m256i gains, int32_t* acc)
{
    const __m256i v = _mm256_srai_epi32(_mm256_add_epi32(sums, _mm256_set1_epi32(1 << 13)), 15);
    auto* a = reinterpret_cast<__m256i*>(acc);
    _mm256_storeu_si256(a, _mm256_add_epi32(_mm256_loadu_si256(a), _mm256_srai_epi32(_mm256_madd_epi16(v, gains), 5)));
}

// Taps 1 (nearest), 4 or 8, stereo or mono frames.
template <int Taps, bool Stereo>
AVX2 void LimitLoop(const int16_t* data, const int16_t* rows, int32_t* acc, uint32_t frames)
{
    const __m256i gains = _mm256_setr_epi32(12800, 5760, 12800, 5760, 12800, 5760, 12800, 5760);
    const __m256i split = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15, 0, 1, 4, 5, 8, 9, 12,
                                           13, 2, 3, 6, 7, 10, 11, 14, 15);
    const __m256i row8 = _mm256_load_si256(reinterpret_cast<const __m256i*>(rows));
    const __m256i row4 = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(rows)));
    for (uint32_t f = 0; f < frames; f += 4, acc += 8) {
        const int16_t* d = data + f * (Stereo ? 2 : 1);
        __m256i sums;
        if constexpr (Taps == 1) {
            const __m256i x =
                Stereo
                    ? _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d)))
                    : _mm256_cvtepi16_epi32(_mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d)),
                                                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d))));
            auto* a = reinterpret_cast<__m256i*>(acc);
            _mm256_storeu_si256(
                a, _mm256_add_epi32(_mm256_loadu_si256(a),
                                    _mm256_srai_epi32(_mm256_madd_epi16(_mm256_srai_epi32(x, 1), gains), 5)));
            continue;
        } else if constexpr (Taps == 8 && Stereo) {
            __m256i m[4];
            for (int j = 0; j < 4; ++j)
                m[j] = _mm256_madd_epi16(
                    _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 2 * j)), split), row8);
            const __m256i h01 = _mm256_hadd_epi32(m[0], m[1]), h23 = _mm256_hadd_epi32(m[2], m[3]);
            sums =
                _mm256_add_epi32(_mm256_permute2x128_si256(h01, h23, 0x20), _mm256_permute2x128_si256(h01, h23, 0x31));
        } else if constexpr (Taps == 4 && Stereo) {
            __m256i m[2];
            for (int j = 0; j < 2; ++j) {
                const __m256i x = _mm256_inserti128_si256(
                    _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 2 * j))),
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 2 * j + 4)), 1);
                m[j] = _mm256_madd_epi16(_mm256_shuffle_epi8(x, split), row4);
            }
            sums = _mm256_hadd_epi32(m[0], m[1]);
        } else {
            // Mono: four frames' taps, the value for both channels.
            __m256i m[2];
            for (int j = 0; j < 2; ++j) {
                const __m256i x = _mm256_inserti128_si256(
                    _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + j))),
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + j + 2)), 1);
                m[j] = _mm256_madd_epi16(x, Taps == 8 ? row8 : row4);
            }
            const __m256i h = _mm256_hadd_epi32(m[0], m[1]);
            sums = _mm256_hadd_epi32(h, h);
            sums = _mm256_unpacklo_epi32(sums, sums);
        }
        Halves(sums, gains, acc);
    }
}

template <int Taps, bool Stereo>
void LimitCost(benchmark::State& state)
{
    if (!__builtin_cpu_supports("avx2")) {
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
    std::vector<int16_t> data((LIMIT_FRAMES + 16) * 2);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<int16_t>(i * 37 + (i >> 7));
    alignas(32) int16_t rows[16] = {-200, 1200, -3000, 13000, 9000, -2600, 900, -300,
                                    -200, 1200, -3000, 13000, 9000, -2600, 900, -300};
    std::vector<int32_t> acc(LIMIT_FRAMES * 2 + 64, 0);
    for (auto _ : state) {
        LimitLoop<Taps, Stereo>(data.data(), rows, acc.data(), LIMIT_FRAMES);
        benchmark::DoNotOptimize(acc.data());
        benchmark::ClobberMemory();
    }
    state.counters["per_frame"] = benchmark::Counter(
        static_cast<double>(LIMIT_FRAMES), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void RegisterLimits()
{
    benchmark::RegisterBenchmark("Limit/avx2/taps1/16bit_mono", LimitCost<1, false>);
    benchmark::RegisterBenchmark("Limit/avx2/taps1/16bit_stereo", LimitCost<1, true>);
    benchmark::RegisterBenchmark("Limit/avx2/taps4/16bit_mono", LimitCost<4, false>);
    benchmark::RegisterBenchmark("Limit/avx2/taps4/16bit_stereo", LimitCost<4, true>);
    benchmark::RegisterBenchmark("Limit/avx2/taps8/16bit_mono", LimitCost<8, false>);
    benchmark::RegisterBenchmark("Limit/avx2/taps8/16bit_stereo", LimitCost<8, true>);
}
#else
void RegisterLimits() {}
#endif

void Register(const std::string& variant, const MixerRoutines* m, const MixKernels* kernels = nullptr,
              bool filters = false)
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
            benchmark::RegisterBenchmark(name.c_str(), MixVoicesCost, m, kernels, k.bits, k.stereo, sh.shape);
        }
    // The interpolating mixers run a filtered voice through its own buffer and the filter.
    if (filters)
        for (const Kind& k : kinds) {
            const std::string name = std::string("MixVoices/") + variant + "/" + k.name + "/filtered";
            benchmark::RegisterBenchmark(name.c_str(), MixVoicesCost, m, kernels, k.bits, k.stereo, FILTERED);
        }
}

const bool Registered = [] {
    Register("standard", &StandardMixer);
    // The interpolating variants with the processor's kernels, then with each set by name
    // ("reference": every frame by the per-frame loop, as before the kernels).
    const struct {
        const char* name;
        const MixerRoutines* m;
    } interp[] = {{"nearest", &NearestMixer}, {"linear", &LinearMixer}, {"cubic", &CubicMixer}, {"sinc", &SincMixer}};
    for (const auto& i : interp) {
        Register(i.name, i.m, nullptr, true);
        for (bool folded : {true, false}) {
            const std::string name = std::string("Pass/") + i.name + "/4_voices/" + (folded ? "folded" : "cleared");
            benchmark::RegisterBenchmark(name.c_str(), PassCost, i.m, folded);
        }
    }
    std::vector<const MixKernels*> sets{&ReferenceKernels, &Sse2Kernels};
    if (Avx2Kernels())
        sets.push_back(Avx2Kernels());
    for (const MixKernels* k : sets)
        for (const auto& i : interp)
            Register(std::string(i.name) + "@" + k->name, i.m, k);
    RegisterLimits();
#if defined(__SSE2__)
    Register("mmx_p5", &MmxP5Mixer);
    Register("mmx_p6", &MmxP6Mixer);
#endif
    return true;
}();

}  // namespace
