// interp_test.cpp -- the interpolating mixers: what they pass unchanged, their headroom and gain,
// and the ramps that keep note stops and starts free of clicks.
#include "audio/software_driver.h"
#include "audio_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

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

// A player that ramps as its tracker does gives a voice its own ramps, which hold whatever the
// mixer's own length (here none): a note's rise over its edge ramp, a change over its change ramp.
TEST_P(Interp, AVoicesOwnRampsHoldWhateverTheMixersLength)
{
    struct Case {
        const char* name;
        uint32_t edge, change;
        bool starts;  // a note begins (else the voice fades from full volume to silence)
        int before;   // a frame still on the way
        int after;    // the first frame at the end of the ramp
    };
    const Case cases[] = {
        {"a note rises over its edge ramp", 40, 0, true, 30, 41},
        {"a note rises over a longer edge ramp", 150, 0, true, 140, 151},
        {"a change fades over the change ramp", 0, 200, false, 190, 201},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VolumeRampMs = 0;
        TestSample s(std::vector<int>(256, 100), 8, false, LOOP_FORWARD, 0, 256);
        VoiceRing list;
        Voice v;
        SetUpVoice(v, &s.rec, 16, 1, 0, 255, 255);
        VoiceListAppend(&list, &v);
        v.edgeRamp = c.edge;
        const int full = 100 * 256;
        std::vector<int16_t> out;
        if (c.starts) {
            v.startCount = 1;
            out = MixFrames(M(), &list, 300);
            EXPECT_GT(out[2 * c.before], 0);
            EXPECT_LT(out[2 * c.before], full);
            EXPECT_EQ(out[2 * c.after], full);
        } else {
            ASSERT_EQ(MixFrames(M(), &list, 50)[2 * 40], full) << "full at once without a ramp";
            v.changeRamp = c.change;
            v.leftVolume = v.rightVolume = 0;
            out = MixFrames(M(), &list, 300);
            EXPECT_GT(out[2 * c.before], 0);
            EXPECT_LT(out[2 * c.before], full);
            EXPECT_EQ(out[2 * c.after], 0);
        }
        for (size_t i = 2; i < out.size(); i += 2) {
            if (c.starts)
                ASSERT_GE(out[i], out[i - 2]) << "rises steadily, frame " << i / 2;
            else
                ASSERT_LE(out[i], out[i - 2]) << "falls steadily, frame " << i / 2;
        }
    }
    VolumeRampMs = 2;
}

// What an interpolating mixer must read around point t of a looping sample, frame by frame:
// the sample, past the loop's end the loop again (forward) or its mirror (ping-pong), and while
// the point is inside the loop, before the loop's start the loop's end (or its mirror).
struct LoopModel {
    std::vector<int> frames;
    uint8_t mode;
    int start, end;

    int Tap(int i, bool inLoop) const
    {
        const int length = end - start;
        if (i >= end) {
            const int j = (i - end) % (2 * length);
            if (mode == LOOP_FORWARD)
                i = start + (i - end) % length;
            else
                i = j < length ? end - 1 - j : start + (j - length);
        } else if (i < start && inLoop) {
            const int j = (start - 1 - i) % (2 * length);
            if (mode == LOOP_FORWARD)
                i = end - 1 - (start - 1 - i) % length;
            else
                i = j < length ? start + j : end - 1 - (j - length);
        }
        return i < 0 ? 0 : frames[size_t(i)];
    }
    // The point output frame k stands for at this step. A turn at the loop's end leaves the point
    // just below it, as the voice's backward position does.
    double Point(int k, double step) const
    {
        const double t = k * step, length = end - start, below = std::ldexp(1.0, -32);
        if (t < end)
            return t;
        const double u = std::fmod(t - end, mode == LOOP_FORWARD ? length : 2 * length);
        if (mode == LOOP_FORWARD)
            return start + u;
        return u < length ? end - u - below : start + (u - length) + below;
    }
    // The value a mixer of this kind gives at output frame k: nearest takes the frame at or below
    // the point, linear the straight line to the next, cubic the Catmull-Rom curve of four frames.
    double Value(const std::string& kind, int k, double step) const
    {
        const double p = Point(k, step);
        const int i = static_cast<int>(std::floor(p));
        const double f = p - i;
        const bool inLoop = i >= start;
        const double a = Tap(i - 1, inLoop), b = Tap(i, inLoop), c = Tap(i + 1, inLoop), d = Tap(i + 2, inLoop);
        if (kind == "nearest")
            return b;
        if (kind == "linear")
            return b + (c - b) * f;
        return 0.5 * (2 * b + (c - a) * f + (2 * a - 5 * b + 4 * c - d) * f * f + (3 * b - a - 3 * c + d) * f * f * f);
    }
};

TEST_P(Interp, ALoopOfFramesThatAllDifferPlaysInLoopOrder)
{
    // Unlike a constant, frames that all differ show which frame each tap read: at the loop's
    // seam, at the ping-pong turns at both ends, entering the loop and on every later pass.
    const std::string kind = GetParam().name;
    struct Case {
        uint8_t mode;
        double step;
        double tolerance;  // in output units: the kernels' rounding (the sinc rings at a seam)
    };
    const double sincTolerance = kind == "sinc" ? 400 : 64;
    const Case cases[] = {{LOOP_FORWARD, 1.0, 64},
                          {LOOP_FORWARD, 0.5, 64},
                          {LOOP_FORWARD, 0.75, 64},
                          {LOOP_PINGPONG, 1.0, sincTolerance},
                          {LOOP_PINGPONG, 0.5, sincTolerance},
                          {LOOP_PINGPONG, 0.75, sincTolerance}};
    for (const Case& c : cases) {
        if (kind == "sinc" && c.mode == LOOP_FORWARD)
            continue;  // its eight taps ring across the jump from the loop's end to its start
        SCOPED_TRACE(testing::Message() << "loop mode " << int(c.mode) << " step " << c.step);
        LoopModel model{{}, c.mode, 6, 12};
        for (int i = 0; i < 12; ++i)
            model.frames.push_back((i + 1) * 8);
        TestSample s(model.frames, 8, false, c.mode, 6, 6);
        VoiceRing list;
        Voice v;
        SetUpVoice(v, &s.rec, 0, 0, 0, 255, 255);
        SetStep(v, c.step);
        VoiceListAppend(&list, &v);
        const std::vector<int16_t> out = MixFrames(M(), &list, 80);
        for (int k = 0; k < 80; ++k)
            ASSERT_NEAR(out[size_t(2 * k)], model.Value(kind == "sinc" ? "linear" : kind, k, c.step) * 256, c.tolerance)
                << "output frame " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Mixers, Interp, ::testing::ValuesIn(INTERP_MIXERS), InterpName);

}  // namespace
