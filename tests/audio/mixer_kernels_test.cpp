// mixer_kernels_test.cpp -- the packed kernels of the interpolating mixers give exactly the
// accumulators of the per-frame reference, for every filter, sample kind, loop, direction, step,
// ramp and surround; the first voice at a frame writes it, the pass clears nothing.
#include "audio/mixer_kernels.h"
#include "audio/software_driver.h"
#include "audio_fixture.h"
#include "platform/facade/cpu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace brix;

namespace {

// Mixes the same voices through several sets of mixing kernels and checks the accumulators value
// for value, either against the per-frame reference or against sums of voices mixed alone. One
// helper renders a single voice through tables of loop shapes and steps; another runs a whole pass
// over two voice lists. Both call ClearMix, then MixVoices over consecutive chunks, then
// FinishMix, before copying the accumulators out. The kernel set in use is global, as are the mix
// rate, ramp length and gain, so the fixture sets these up and hands the kernels back afterwards.
// Conversion to 16-bit output and the default choice of set are checked separately.
struct InterpMixer {
    const char* name;
    const MixerRoutines* routines;
};
const InterpMixer MIXERS[] = {
    {"nearest", &NearestMixer}, {"linear", &LinearMixer}, {"cubic", &CubicMixer}, {"sinc", &SincMixer}};

// Positions count frames, not values, so one shape serves mono and stereo samples alike. A loop
// must end within the 3000 frames: 700 + 2300 reaches the end exactly, 900 + 1500 stops at 2400.
struct Shape {
    const char* name;
    uint8_t loopMode;
    uint32_t loopStart, loopLength;  // of a 3000-frame sample
    uint32_t startFrame;
    bool startOnce = false;  // SampleRecord::pingPongStartOnce
};
const Shape SHAPES[] = {
    {"long forward loop", LOOP_FORWARD, 700, 2300, 0},
    {"long ping-pong loop", LOOP_PINGPONG, 900, 1500, 100},
    {"short forward loop", LOOP_FORWARD, 2900, 100, 2850},  // kept whole by the mixer
    {"short ping-pong loop", LOOP_PINGPONG, 2990, 10, 2960},
    {"no loop", LOOP_NONE, 0, 0, 1200},
    {"long ping-pong loop, start once", LOOP_PINGPONG, 900, 1500, 100, true},
    {"short ping-pong loop, start once", LOOP_PINGPONG, 2990, 10, 2960, true},
};

// Whole steps (1.0 and 2.0) have a zero fraction; the others move the point between frames. Over
// the 3005 output frames of a render, 0.37 advances about 1112 sample frames and 3.3 about 9917,
// so the fast steps go round even the long loops several times.
const double STEPS[] = {0.37, 0.93, 1.0, 1.61, 2.0, 3.3};

// The sample values: every value of the range, in no order.
std::vector<int> Values(int bits, size_t count)
{
    // The seed is fixed, so every call with the same arguments returns the same values. Samples
    // come from the generator's high bits, as its low bits repeat after short periods. The first
    // state, 3554416254, gives -45 at 8 bits and -11300 at 16.
    std::vector<int> v(count);
    uint32_t x = 12345;
    for (int& value : v) {
        x = x * 1103515245u + 12345u;
        value = bits == 8 ? static_cast<int8_t>(x >> 24) : static_cast<int16_t>(x >> 16);
    }
    return v;
}

// Holds the voice's final state besides the sums: a kernel could write the right values yet leave
// a wrong position or gain, which would be heard only in the next call.
struct Result {
    std::vector<int32_t> acc;
    uint32_t position = 0, fraction = 0;
    int direction = 0;
    int32_t gainLeft = 0, gainRight = 0;
};

// Mixes the voice in chunks of several lengths, a new note at the start and a volume change
// half-way (each ramped over VolumeRampMs), with the kernels given.
Result Render(const MixKernels* kernels, const MixerRoutines& m, TestSample& s, const Shape& shape, double step,
              bool surround)
{
    UseKernels(kernels);
    VoiceRing list;
    Voice v;
    SetUpVoice(v, &s.rec, shape.startFrame, 0, 0, 200, 90);
    v.stepInteger = static_cast<uint32_t>(step);
    // The fraction counts in units of 2^-32: step 3.3 becomes integer 3 and fraction 1288490188.
    v.stepFraction = static_cast<uint32_t>((step - std::floor(step)) * 4294967296.0);
    v.surround = surround;
    v.centreVolume = 150;
    v.startCount = v.startCount + 1;
    VoiceListAppend(&list, &v);
    // Uneven lengths make the kernels stop and resume at odd places. The opening ramp, 2 ms or 96
    // frames at 48000 Hz, ends inside the first chunk.
    const uint32_t chunks[] = {517, 96, 1000, 13, 1379};
    uint32_t frames = 0;
    for (uint32_t c : chunks)
        frames += c;
    Result r;
    // Not zeroed: the pass clears nothing, its first voice writes.
    std::vector<uint8_t> acc(frames * 8 + 256, 0xA5);
    m.ClearMix(acc.data(), frames * 8);
    uint32_t at = 0;
    for (uint32_t c : chunks) {
        // Chunks begin at 0, 517, 613, 1613 and 1626, so the new volumes first apply at 1613. That
        // chunk has only 13 frames, so the 96-frame ramp must carry over into the next call.
        if (at > 1000) {
            v.leftVolume = 40;
            v.rightVolume = 255;
            v.centreVolume = 60;
        }
        m.MixVoices(acc.data() + at * 8, &list, c * 8);
        at += c;
    }
    m.FinishMix();
    r.acc.resize(frames * 2);
    std::memcpy(r.acc.data(), acc.data(), frames * 8);
    r.position = v.position;
    r.fraction = v.fraction;
    r.direction = v.direction;
    r.gainLeft = v.mix.note.gainLeft;
    r.gainRight = v.mix.note.gainRight;
    // Null selects the default set again, so a render leaves no choice of its own behind.
    UseKernels(nullptr);
    return r;
}

class MixerKernels : public ::testing::Test {
protected:
    void SetUp() override
    {
        MixRate = 48000;
        VolumeRampMs = 2;
        MixGain = 65536;
        EchoActive = 0;
    }
    void TearDown() override
    {
        // Needed because some tests select a set and do not restore it themselves, and a failed
        // ASSERT leaves a test early.
        UseKernels(nullptr);
        MixRate = 0;
        VolumeRampMs = 2;
    }
};

TEST_F(MixerKernels, GiveTheAccumulatorsOfThePerFrameReference)
{
    std::vector<const MixKernels*> sets{&Sse2Kernels};
    // The processor is asked first, and the pointer is tested as well because it may be null;
    // either answer leaves the SSE2 set to be compared alone.
    if (CpuHasAvx2() && Avx2Kernels())
        sets.push_back(Avx2Kernels());
    else
        std::printf("MixerKernels: no AVX2 on this processor; the SSE2 kernels alone are compared\n");
    for (const InterpMixer& m : MIXERS)
        for (int bits : {8, 16})
            for (bool stereo : {false, true})
                for (const Shape& shape : SHAPES)
                    for (double step : STEPS)
                        for (bool surround : {false, true}) {
                            SCOPED_TRACE(testing::Message()
                                         << m.name << ", " << bits << "-bit " << (stereo ? "stereo" : "mono") << ", "
                                         << shape.name << ", step " << step << (surround ? ", surround" : ""));
                            // Stereo takes two values a frame, so 6000 values still make the 3000
                            // frames the shapes count on.
                            TestSample s(Values(bits, stereo ? 6000 : 3000), bits, stereo, shape.loopMode,
                                         shape.loopStart, shape.loopLength);
                            s.rec.pingPongStartOnce = shape.startOnce;
                            // Each render builds a fresh voice on the shared sample, so all sets
                            // start from the same state.
                            const Result want = Render(&ReferenceKernels, *m.routines, s, shape, step, surround);
                            for (const MixKernels* k : sets) {
                                const Result got = Render(k, *m.routines, s, shape, step, surround);
                                ASSERT_EQ(got.acc.size(), want.acc.size());
                                // ASSERT ends the test at the first wrong value instead of
                                // reporting up to 6010 of them.
                                for (size_t i = 0; i < want.acc.size(); ++i)
                                    ASSERT_EQ(got.acc[i], want.acc[i]) << k->name << ": accumulator " << i;
                                EXPECT_EQ(got.position, want.position) << k->name;
                                EXPECT_EQ(got.fraction, want.fraction) << k->name;
                                EXPECT_EQ(got.direction, want.direction) << k->name;
                                EXPECT_EQ(got.gainLeft, want.gainLeft) << k->name;
                                EXPECT_EQ(got.gainRight, want.gainRight) << k->name;
                            }
                        }
}

// The voices of one pass, on two lists (the idle voices and a module's): what the pass writes
// into accumulators it never cleared equals the sum of each voice mixed alone.
struct PassVoice {
    int bits;
    bool stereo;
    Shape shape;
    double step;
    int left, right;
    bool muted;
    // Index into the two lists of MixPass: list 0 is mixed in one call over the whole pass, list 1
    // in chunks.
    int list;
};
// The order matters: the silent pass below picks the muted voice by its index, 2. The voice that
// ends early has 500 frames left at step 1.37, so it stops after about 365 of the 2000 output
// frames, and from there another voice has to be the first to write.
const PassVoice PASS_VOICES[] = {
    {8, false, {"short forward loop", LOOP_FORWARD, 2984, 16, 2950}, 0.61, 200, 90, false, 1},
    {16, true, {"ends early", LOOP_NONE, 0, 0, 2500}, 1.37, 120, 255, false, 0},
    {16, false, {"muted", LOOP_FORWARD, 100, 2000, 0}, 0.93, 255, 255, true, 1},
    {8, true, {"starts silent", LOOP_PINGPONG, 900, 1500, 100}, 2.3, 0, 0, false, 1},
    {16, false, {"long forward loop", LOOP_FORWARD, 700, 2300, 30}, 0.37, 60, 30, false, 1},
};

std::vector<int32_t> MixPass(const MixerRoutines& m, const std::vector<size_t>& which)
{
    // Voices point into these samples, so each is allocated on its own and keeps its address as
    // the vector grows. The voices vector is sized once for the same reason: the lists link its
    // elements.
    std::vector<std::unique_ptr<TestSample>> samples;
    std::vector<Voice> voices(std::size(PASS_VOICES));
    VoiceRing lists[2];
    for (size_t i : which) {
        const PassVoice& p = PASS_VOICES[i];
        samples.push_back(std::make_unique<TestSample>(Values(p.bits, p.stereo ? 6000 : 3000), p.bits, p.stereo,
                                                       p.shape.loopMode, p.shape.loopStart, p.shape.loopLength));
        Voice& v = voices[i];
        SetUpVoice(v, &samples.back()->rec, p.shape.startFrame, 0, 0, p.left, p.right);
        v.stepInteger = static_cast<uint32_t>(p.step);
        v.stepFraction = static_cast<uint32_t>((p.step - std::floor(p.step)) * 4294967296.0);
        v.muted = p.muted;
        v.startCount = v.startCount + 1;
        VoiceListAppend(&lists[p.list], &v);
    }
    const uint32_t frames = 2000;
    std::vector<uint8_t> acc(frames * 8 + 256, 0x5A);
    m.ClearMix(acc.data(), frames * 8);
    m.MixVoices(acc.data(), &lists[0], frames * 8);
    // The module's list in chunks cut at its ticks, a volume change at the third.
    const uint32_t chunks[] = {333, 960, 7, 700};
    uint32_t at = 0;
    for (uint32_t c : chunks) {
        // The third chunk starts at 333 + 960 = 1293. List 0 is already mixed by then, so the
        // change is heard only on list 1, where the voice at volume 0 now rises to 180.
        if (at > 1000)
            for (size_t i : which)
                voices[i].leftVolume = voices[i].rightVolume = 180;
        m.MixVoices(acc.data() + at * 8, &lists[1], c * 8);
        at += c;
    }
    m.FinishMix();
    std::vector<int32_t> out(frames * 2);
    std::memcpy(out.data(), acc.data(), frames * 8);
    return out;
}

TEST_F(MixerKernels, TheFirstVoiceWritesWhatThePassNeverCleared)
{
    std::vector<const MixKernels*> sets{&ReferenceKernels, &Sse2Kernels};
    if (CpuHasAvx2() && Avx2Kernels())
        sets.push_back(Avx2Kernels());
    for (const InterpMixer& m : MIXERS)
        for (const MixKernels* k : sets) {
            SCOPED_TRACE(testing::Message() << m.name << ", " << k->name);
            // MixPass uses whichever set is active, so this choice holds for all the passes below.
            UseKernels(k);
            std::vector<size_t> all;
            std::vector<int32_t> sum;
            for (size_t i = 0; i < std::size(PASS_VOICES); ++i) {
                all.push_back(i);
                const std::vector<int32_t> alone = MixPass(*m.routines, {i});
                // The first resize fills with zeros; later ones keep the size and so the running
                // sums.
                sum.resize(alone.size());
                for (size_t j = 0; j < alone.size(); ++j)
                    sum[j] += alone[j];
            }
            const std::vector<int32_t> together = MixPass(*m.routines, all);
            for (size_t j = 0; j < sum.size(); ++j)
                ASSERT_EQ(together[j], sum[j]) << "accumulator " << j;
            // A pass in which no voice sounds leaves silence, not what the ring held.
            const std::vector<int32_t> quiet = MixPass(*m.routines, {2});
            for (size_t j = 0; j < quiet.size(); ++j)
                ASSERT_EQ(quiet[j], 0) << "accumulator " << j;
        }
}

// Conversion: accumulator x MixGain x 2^-24 in single precision, rounded to nearest even and
// saturated, whichever set converts (a count of values no group divides, for the tails).
TEST_F(MixerKernels, ConvertRoundsAndSaturatesAsTheScalarLoop)
{
    std::vector<const MixKernels*> sets{&ReferenceKernels, &Sse2Kernels};
    if (CpuHasAvx2() && Avx2Kernels())
        sets.push_back(Avx2Kernels());
    // 74 values: groups of eight leave two over.
    const uint32_t frames = 37;
    std::vector<int32_t> table(frames * 2);
    uint32_t x = 99;
    for (size_t i = 0; i < table.size(); ++i) {
        x = x * 1103515245u + 12345u;
        // Ties (128 = half a step at unity), full scale, past it, and anything.
        const int32_t edge[] = {128, -128, 384, -384, 32767 << 8, -32768 << 8, 40000 << 8, -40000 << 8, 0, 1};
        // The shift keeps the sign and bounds the values to about 2^27, sixteen times full scale,
        // so many of them saturate at unity.
        table[i] = i < std::size(edge) ? edge[i] : static_cast<int32_t>(x) >> 4;
    }
    TestSample sample(Values(16, 3000), 16, false, LOOP_FORWARD, 0, 3000);
    // Unity, three times, about a tenth, and the smallest step, at which even 2^27 converts to no
    // more than 8.
    for (int32_t gain : {65536, 196608, 6554, 1})
        for (const MixKernels* k : sets) {
            SCOPED_TRACE(testing::Message() << k->name << ", gain " << gain);
            UseKernels(k);
            MixGain = gain;
            VoiceRing list;
            Voice v;
            SetUpVoice(v, &sample.rec, 0, 1, 0, 255, 255);
            VoiceListAppend(&list, &v);
            std::vector<uint8_t> acc(frames * 8 + 256, 0);
            SincMixer.ClearMix(acc.data(), frames * 8);
            SincMixer.MixVoices(acc.data(), &list, frames * 8);  // a voice mixed: not silence
            // Must follow MixVoices, which would otherwise write over the table.
            std::memcpy(acc.data(), table.data(), frames * 8);
            std::vector<int16_t> out(frames * 2, 0x5555);
            SincMixer.ConvertMix(acc.data(), reinterpret_cast<uint8_t*>(out.data()), frames * 8);
            const float scale = static_cast<float>(gain) * (1.0f / 16777216.0f);
            for (size_t i = 0; i < table.size(); ++i) {
                // At unity the scale is 1/256: 128 gives 0.5 and rounds to 0, 384 gives 1.5 and
                // rounds to 2, and 40000 << 8 clamps to 32767. The clamp comes before the cast, as
                // a float outside the 16-bit range has no defined conversion.
                const float want =
                    std::clamp(std::nearbyint(static_cast<float>(table[i]) * scale), -32768.0f, 32767.0f);
                ASSERT_EQ(out[i], static_cast<int16_t>(want)) << "value " << i << " = " << table[i];
            }
        }
}

TEST_F(MixerKernels, TheProcessorsBestSetIsInUse)
{
    UseKernels(nullptr);
    const bool avx2 = CpuHasAvx2() && Avx2Kernels();
    EXPECT_STREQ(ActiveKernels().name, avx2 ? "avx2" : Sse2Kernels.name);
}

}  // namespace
