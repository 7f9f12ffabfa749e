// mixer_filter_test.cpp -- the resonant low-pass of IT's instruments and macros: its cutoff
// frequencies, its response, the hold on its history, and the interpolating mixers running a
// filtered voice through it while every other voice keeps its own path.
#include "audio/mixer.h"
#include "audio/mixer_filter.h"
#include "audio_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace brix;

namespace {

constexpr int NEUTRAL = 512;  // cutoff x (modifier + 256) at the neutral modifier 256
constexpr int UNITY = 65536;  // a gain of 1

TEST(ResonantFilter, FrequencyFollowsTheCutoffWithinItsLimits)
{
    struct Case {
        int32_t cutoff;
        int rate;
        int hz;
    };
    // 110 x 2^(1/4 + cutoff / 24) Hz at the neutral modifier, cut to whole hertz, 120..20000
    // and at most half the rate.
    const Case cases[] = {{0, 44100, 130},
                          {70 * NEUTRAL, 44100, 987},
                          {127 * NEUTRAL, 44100, 5123},
                          {127 * NEUTRAL, 8000, 4000},
                          {127 * 2 * NEUTRAL, 48000, 20000}};
    for (const Case& c : cases)
        EXPECT_EQ(FilterFrequency(c.cutoff, c.rate), c.hz) << "cutoff " << c.cutoff << " at " << c.rate << " Hz";
}

// The amplitude a sine of hz comes out at through a filter of cutoff and resonance at 44100 Hz,
// after the filter has settled, relative to the sine's own.
double Gain(int32_t cutoff, int resonance, double hz, bool wide = false)
{
    constexpr int RATE = 44100, FRAMES = 8192, SETTLED = 4096;
    constexpr double AMPLITUDE = 1 << 20;
    FilterState f;
    SetFilterCoefficients(f, cutoff, resonance, RATE, wide);
    std::vector<int32_t> in(2 * FRAMES), out(2 * FRAMES, 0);
    const double pi = std::acos(-1.0);
    for (int i = 0; i < FRAMES; ++i)
        in[2 * i] = in[2 * i + 1] = static_cast<int32_t>(AMPLITUDE * std::sin(2 * pi * hz * i / RATE));
    FilterInto(f, reinterpret_cast<const uint8_t*>(in.data()), reinterpret_cast<uint8_t*>(out.data()), FRAMES, UNITY,
               UNITY);
    int32_t peak = 0;
    for (int i = SETTLED; i < FRAMES; ++i)
        peak = std::max(peak, std::abs(out[2 * i]));
    return peak / AMPLITUDE;
}

TEST(ResonantFilter, PassesBelowItsCutoffAndCutsAbove)
{
    constexpr int32_t CUTOFF = 70 * NEUTRAL;  // 987 Hz
    EXPECT_NEAR(Gain(CUTOFF, 0, 50), 1.0, 0.01);
    EXPECT_NEAR(Gain(CUTOFF, 0, 200), 1.0, 0.05);
    EXPECT_LT(Gain(CUTOFF, 0, 4000), 0.1);
    EXPECT_LT(Gain(CUTOFF, 0, 12000), 0.01);
    // Two poles: twice the frequency, a quarter of the amplitude, far above the cutoff.
    EXPECT_NEAR(Gain(CUTOFF, 0, 12000) / Gain(CUTOFF, 0, 6000), 0.25, 0.05);
    // Resonance lifts the band at the cutoff, up to some 24 dB at 127.
    EXPECT_LT(Gain(CUTOFF, 0, 987), 1.0);
    EXPECT_GT(Gain(CUTOFF, 64, 987), 2.0);
    EXPECT_GT(Gain(CUTOFF, 127, 987), 8.0);
}

TEST(ResonantFilter, ModPlugsWideRangeDampsItsOwnWay)
{
    // The same low-pass at the same cutoff frequency, with ModPlug's damping: twice Impulse
    // Tracker's, so its resonance peak is lower.
    constexpr int32_t CUTOFF = 70 * NEUTRAL;
    EXPECT_NEAR(Gain(CUTOFF, 0, 50, true), 1.0, 0.01);
    EXPECT_LT(Gain(CUTOFF, 0, 12000, true), 0.01);
    EXPECT_GT(Gain(CUTOFF, 127, 987, true), 2.0);
    EXPECT_LT(Gain(CUTOFF, 127, 987, true), Gain(CUTOFF, 127, 987) / 1.5);
}

TEST(ResonantFilter, AConstantPassesUnchanged)
{
    for (int resonance : {0, 64, 127}) {
        FilterState f;
        SetFilterCoefficients(f, 20 * NEUTRAL, resonance, 48000);
        std::vector<int32_t> in(2 * 20000, 12345), out(2 * 20000, 0);
        FilterInto(f, reinterpret_cast<const uint8_t*>(in.data()), reinterpret_cast<uint8_t*>(out.data()), 20000, UNITY,
                   UNITY);
        EXPECT_EQ(out[2 * 19999], 12345) << "resonance " << resonance;
        EXPECT_EQ(out[2 * 19999 + 1], 12345) << "resonance " << resonance;
    }
}

TEST(ResonantFilter, ItsHistoryStaysWithinTwiceFullScale)
{
    // A full-scale square at the cutoff of the highest resonance rings far past full scale; the
    // history holds at twice a full-scale 16-bit value at the voice's gain (accumulator units:
    // value x gain / 256), on each side at its own gain.
    FilterState f;
    SetFilterCoefficients(f, 70 * NEUTRAL, 127, 44100);
    constexpr int FRAMES = 4000;
    std::vector<int32_t> in(2 * FRAMES), out(2 * FRAMES, 0);
    for (int i = 0; i < FRAMES; ++i)
        in[2 * i] = in[2 * i + 1] = ((i / 22) & 1 ? 32767 : -32767) * (UNITY / 256);
    FilterInto(f, reinterpret_cast<const uint8_t*>(in.data()), reinterpret_cast<uint8_t*>(out.data()), FRAMES, UNITY,
               UNITY / 2);
    const double left = 65536.0 * UNITY / 256, right = left / 2;
    EXPECT_LE(std::abs(f.y1[0]), left);
    EXPECT_LE(std::abs(f.y1[1]), right);
    EXPECT_GT(*std::max_element(out.begin(), out.end()), 32767 * (UNITY / 256));
}

struct InterpCase {
    const char* name;
    const MixerRoutines* routines;
};

void PrintTo(const InterpCase& c, std::ostream* out)
{
    *out << c.name;
}

class FilteredVoice : public ::testing::TestWithParam<InterpCase> {
protected:
    void SetUp() override
    {
        MixRate = 44100;
        VolumeRampMs = 0;
        MixGain = UNITY;
        EchoActive = 0;
    }
    void TearDown() override
    {
        MixRate = 0;
        VolumeRampMs = 2;
    }
    const MixerRoutines& M() const { return *GetParam().routines; }
};

// The mean absolute value of the output from frame `from` on.
double Level(const std::vector<int16_t>& out, size_t from)
{
    double sum = 0;
    for (size_t i = 2 * from; i < out.size(); ++i)
        sum += std::abs(out[i]);
    return sum / static_cast<double>(out.size() - 2 * from);
}

TEST_P(FilteredVoice, RunsThroughTheFilterAndTheOthersAsBefore)
{
    // A 16-bit square of four frames a cycle (11025 Hz), looped, at step 1.
    std::vector<int> square(64);
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = (i & 2) ? 12000 : -12000;
    TestSample s(square, 16, false, LOOP_FORWARD, 0, 64);
    struct Case {
        bool filtered;
        int32_t cutoff;  // cutoff x (modifier + 256)
        int resonance;
    };
    // Unfiltered, with filter settings left on the voice but not switched on, and through a low
    // cutoff (130 Hz), far below the square.
    const Case cases[] = {{false, 0, 0}, {false, 0, 127}, {true, 0, 0}};
    std::vector<std::vector<int16_t>> outs;
    for (const Case& c : cases) {
        VoiceRing list;
        Voice v;
        SetUpVoice(v, &s.rec, 0, 1, 0, 255, 255);
        v.filtered = c.filtered;
        v.filterCutoff = c.cutoff;
        v.filterResonance = c.resonance;
        VoiceListAppend(&list, &v);
        outs.push_back(MixFrames(M(), &list, 2000));
    }
    EXPECT_GT(Level(outs[0], 100), 8000);
    EXPECT_EQ(outs[1], outs[0]);
    EXPECT_LT(Level(outs[2], 100), Level(outs[0], 100) / 100);

    // The filtered voice first in a pass over accumulators left full of another pass's sums.
    VoiceRing list;
    Voice v;
    SetUpVoice(v, &s.rec, 0, 1, 0, 255, 255);
    v.filtered = 1;
    VoiceListAppend(&list, &v);
    std::vector<uint8_t> used(2000 * M().accumFrameBytes + 256, 0x55);
    EXPECT_EQ(MixFrames(M(), &list, 2000, &used), outs[2]);
}

TEST_P(FilteredVoice, AResetClearsTheHistory)
{
    // A constant through the filter settles; a reset with the sample silent from then on leaves
    // nothing to ring, where the kept history would sound on.
    TestSample loud(std::vector<int>(64, 20000), 16, false, LOOP_FORWARD, 0, 64);
    TestSample silent(std::vector<int>(64, 0), 16, false, LOOP_FORWARD, 0, 64);
    for (bool reset : {false, true}) {
        VoiceRing list;
        Voice v;
        SetUpVoice(v, &loud.rec, 0, 1, 0, 255, 255);
        v.filtered = 1;
        v.filterCutoff = 10 * NEUTRAL;
        v.filterResonance = 100;
        VoiceListAppend(&list, &v);
        MixFrames(M(), &list, 4000);
        v.sample = &silent.rec;
        v.position = 0;
        if (reset)
            v.filterResets = v.filterResets + 1;
        const std::vector<int16_t> out = MixFrames(M(), &list, 200);
        if (reset)
            EXPECT_EQ(Level(out, 0), 0.0);
        else
            EXPECT_GT(Level(out, 0), 100.0);
    }
}

const InterpCase INTERP_MIXERS[] = {
    {"nearest", &NearestMixer}, {"linear", &LinearMixer}, {"cubic", &CubicMixer}, {"sinc", &SincMixer}};

INSTANTIATE_TEST_SUITE_P(Mixers, FilteredVoice, ::testing::ValuesIn(INTERP_MIXERS),
                         [](const ::testing::TestParamInfo<InterpCase>& info) { return std::string(info.param.name); });

}  // namespace
