// interp_test.cpp -- the interpolating mixers: what they pass unchanged, their headroom and gain,
// and the ramps that keep note stops and starts free of clicks.
#include "audio/software_driver.h"
#include "audio_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace brix;

namespace {

struct InterpCase {
    const char* name;
    const MixerRoutines* routines;
};

// The case's name where a failure prints its parameter.
void PrintTo(const InterpCase& c, std::ostream* out)
{
    *out << c.name;
}

const InterpCase INTERP_MIXERS[] = {
    {"nearest", &NearestMixer}, {"linear", &LinearMixer}, {"cubic", &CubicMixer}, {"sinc", &SincMixer}};

class Interp : public ::testing::TestWithParam<InterpCase> {
protected:
    void SetUp() override
    {
        MixRate = 48000;
        VolumeRampMs = 0;
        MixGain = 65536;
        EchoActive = 0;
    }
    void TearDown() override
    {
        MixRate = 0;
        VolumeRampMs = 2;
        MixGain = 65536;
    }
    const MixerRoutines& M() const { return *GetParam().routines; }
};

std::string InterpName(const ::testing::TestParamInfo<InterpCase>& info)
{
    return info.param.name;
}

// Step of a frequency ratio as (integer, fraction).
void SetStep(Voice& v, double step)
{
    v.stepInteger = static_cast<uint32_t>(step);
    v.stepFraction = static_cast<uint32_t>((step - std::floor(step)) * 4294967296.0);
}

TEST_P(Interp, AConstantSamplePlaysUnchangedThroughLoopsAndTurns)
{
    // Every filter row sums to one and the taps past a loop's end read the loop again, so a
    // constant stays constant at any step, at the loop's ends too.
    // A loop from frame 0 has nothing before it: once inside, the taps before its start read
    // its end.
    struct Case {
        uint8_t loopMode;
        uint32_t loopStart;
        double step;
    };
    const Case cases[] = {{LOOP_FORWARD, 10, 0.37},  {LOOP_FORWARD, 10, 1.0},  {LOOP_FORWARD, 10, 2.7},
                          {LOOP_PINGPONG, 10, 0.37}, {LOOP_PINGPONG, 10, 1.9}, {LOOP_FORWARD, 0, 0.37},
                          {LOOP_FORWARD, 0, 1.3},    {LOOP_PINGPONG, 0, 0.37}, {LOOP_PINGPONG, 0, 2.2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "loop " << int(c.loopMode) << " from " << c.loopStart << " step " << c.step);
        TestSample s(std::vector<int>(40, 100), 8, false, c.loopMode, c.loopStart, 40 - c.loopStart);
        VoiceRing list;
        Voice v;
        SetUpVoice(v, &s.rec, 0, 0, 0, 255, 255);
        SetStep(v, c.step);
        VoiceListAppend(&list, &v);
        const std::vector<int16_t> out = MixFrames(M(), &list, 300);
        // Away from the sample's start, where the taps before frame 0 read silence.
        for (size_t i = 24; i < out.size(); ++i)
            ASSERT_EQ(out[i], 100 * 256) << "at value " << i;
        EXPECT_NE(v.sample, nullptr);
    }
}

TEST_P(Interp, SumsKeepTheirHeadroomUntilTheGainIsApplied)
{
    // Four full-scale voices: four times full scale in the sums. At unity they saturate once at
    // the end; at a quarter they come out whole, where a mixer saturating at each voice would
    // have clipped them.
    struct Case {
        double gainDb;
        int expected;
    };
    const Case cases[] = {{0.0, 32767}, {20 * std::log10(0.25), 127 * 256}};
    for (const Case& c : cases) {
        SetMixLevels(0, c.gainDb);
        TestSample s(std::vector<int>(64, 127), 8, false, LOOP_FORWARD, 0, 64);
        VoiceRing list;
        Voice voices[4];
        for (Voice& v : voices) {
            SetUpVoice(v, &s.rec, 0, 1, 0, 255, 255);
            VoiceListAppend(&list, &v);
        }
        const std::vector<int16_t> out = MixFrames(M(), &list, 32);
        for (size_t i = 8; i < out.size(); ++i)
            ASSERT_EQ(out[i], c.expected) << "gain " << c.gainDb << " dB, value " << i;
    }
}

TEST(MixLevels, PreAmplificationFallsWithTheChannelCount)
{
    EXPECT_EQ(MixGainFor(0, 0.0), 65536);
    EXPECT_NEAR(MixGainFor(0, -6.0206), 32768, 2);
    int32_t previous = MixGainFor(1, 0.0);
    for (int channels : {2, 4, 8, 16, 32, 64}) {
        const int32_t gain = MixGainFor(channels, 0.0);
        EXPECT_LT(gain, previous) << channels;
        previous = gain;
    }
}

TEST(LinearMixer, TakesTheStraightLineBetweenTwoFrames)
{
    MixRate = 48000;
    VolumeRampMs = 0;
    MixGain = 65536;
    TestSample s({0, 100, 0, -100}, 8, false, LOOP_FORWARD, 0, 4);
    VoiceRing list;
    Voice v;
    SetUpVoice(v, &s.rec, 0, 0, 0x40000000u, 255, 255);  // a quarter frame per output frame
    VoiceListAppend(&list, &v);
    const std::vector<int16_t> out = MixFrames(LinearMixer, &list, 16);
    const int expected[16] = {0, 25, 50, 75, 100, 75, 50, 25, 0, -25, -50, -75, -100, -75, -50, -25};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out[2 * i], expected[i] * 256) << i;
    MixRate = 0;
    VolumeRampMs = 2;
}

// A loud low sine: 64 frames a period at amplitude 100.
std::vector<int> Sine()
{
    std::vector<int> v(64);
    for (int i = 0; i < 64; ++i)
        v[i] = static_cast<int>(std::lround(100 * std::sin(2 * 3.14159265358979 * i / 64)));
    return v;
}

// The largest change between two output frames on the left channel.
int LargestStep(const std::vector<int16_t>& out)
{
    int largest = 0;
    for (size_t i = 2; i < out.size(); i += 2)
        largest = std::max(largest, std::abs(out[i] - out[i - 2]));
    return largest;
}

// What the test module's second tick does to its voice.
enum CutEvent { CUT_STOP, CUT_NEW_SILENT_NOTE, CUT_STOP_TO_IDLE };
CutEvent Cut = CUT_STOP;
int TicksRun = 0;
SampleRecord* SilentNote = nullptr;

void CutOnSecondTick(Module*)
{
    if (TicksRun++ != 1)
        return;
    if (Cut == CUT_NEW_SILENT_NOTE) {
        SoftwareDriver.StartVoice(0, SilentNote);
        return;
    }
    SoftwareDriver.StopVoice(0);
    if (Cut == CUT_STOP_TO_IDLE) {
        // As the IT engine gives a stopped voice back at once.
        Voice* v = &VoiceArray.load()[0];
        VoiceListRemove(v);
        VoiceListAppend(&IdleVoices, v);
    }
}

TEST_P(Interp, RampsLeaveNoClickWhereATickCutsANote)
{
    // The sine's own largest step between two frames is the level a cut may not jump by. The
    // module ticks every 272 frames; its second tick cuts the note on its peak.
    const int ownStep = static_cast<int>(std::ceil(100 * 256 * 2 * 3.14159265358979 / 64)) + 256;
    constexpr uint32_t PASS_FRAMES = 300, PASSES = 3;
    struct Case {
        const char* name;
        CutEvent event;
        int rampMs;
        bool waitBetweenPasses;
        bool clicks;
    };
    const Case cases[] = {
        {"stop, ramped", CUT_STOP, 2, false, false},
        {"stop, no ramp", CUT_STOP, 0, false, true},
        {"new silent note, ramped", CUT_NEW_SILENT_NOTE, 2, false, false},
        {"new silent note, no ramp", CUT_NEW_SILENT_NOTE, 0, false, true},
        {"stop and back to the idle list, ramped", CUT_STOP_TO_IDLE, 2, false, false},
        // A control-thread wait forgets every tail (its samples may be freed): the fade is cut.
        {"stop, WaitMixIdle before the fade ends", CUT_STOP, 2, true, true},
    };
    TestSample sine(Sine(), 8, false, LOOP_FORWARD, 0, 64);
    TestSample silence(std::vector<int>(64, 0), 8, false, LOOP_FORWARD, 0, 64);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VolumeRampMs = c.rampMs;
        Cut = c.event;
        TicksRun = 0;
        SilentNote = &silence.rec;
        VoiceListInit(&IdleVoices);
        ASSERT_EQ(SoftwareDriver.AllocVoices(1), 1);
        Module* module = NewModule();
        ASSERT_NE(module, nullptr);
        module->tickHandler = CutOnSecondTick;
        module->tickLength = 272 * 4;
        module->tickCountdown = 0;
        Voice* v = &VoiceArray.load()[0];
        VoiceListRemove(v);
        VoiceListAppend(&module->voices, v);
        SetUpVoice(*v, &sine.rec, 0, 1, 0, 255, 255);
        LinkTestModule(module);
        Mixer = &M();
        AccumShift = M().accumShift;
        std::vector<uint8_t> ring(PASS_FRAMES * 8 + 256);
        std::vector<int16_t> out;
        for (uint32_t pass = 0; pass < PASSES; ++pass) {
            if (pass == 1 && c.waitBetweenPasses)
                WaitMixIdle();
            std::vector<int16_t> part(PASS_FRAMES * 2);
            MixPass(ring.data(), PASS_FRAMES * 8);
            ConvertMix(ring.data(), reinterpret_cast<uint8_t*>(part.data()), PASS_FRAMES * 8);
            out.insert(out.end(), part.begin(), part.end());
        }
        ASSERT_GT(out[2 * 271], 90 * 256) << "the note is on its peak as the tick cuts it";
        const std::vector<int16_t> around(out.begin() + 2 * 200, out.end());
        const int jump = LargestStep(around);
        if (c.clicks)
            EXPECT_GT(jump, ownStep);
        else
            EXPECT_LE(jump, ownStep);
        EXPECT_EQ(out[out.size() - 2], 0) << "the note has died away";
        UnlinkTestModule(module);
        VoiceListRemove(v);
        FreeModule(module);
        FreeVoiceArray();
    }
    Mixer = &StandardMixer;
    AccumShift = 0;
}

TEST_P(Interp, ANewNoteRisesFromSilenceOverTheRamp)
{
    VolumeRampMs = 2;  // 96 frames at 48000 Hz
    TestSample s(std::vector<int>(256, 100), 8, false, LOOP_FORWARD, 0, 256);
    VoiceRing list;
    Voice v;
    SetUpVoice(v, &s.rec, 16, 1, 0, 255, 255);
    v.startCount = 1;
    VoiceListAppend(&list, &v);
    const std::vector<int16_t> out = MixFrames(M(), &list, 200);
    EXPECT_LT(out[8 * 2], 100 * 256 / 8);
    EXPECT_LT(out[48 * 2], 100 * 256);
    EXPECT_EQ(out[120 * 2], 100 * 256);
    for (size_t i = 2; i < 200; i += 2)
        EXPECT_GE(out[i], out[i - 2]) << "rises steadily, frame " << i / 2;
}

INSTANTIATE_TEST_SUITE_P(Mixers, Interp, ::testing::ValuesIn(INTERP_MIXERS), InterpName);

}  // namespace
