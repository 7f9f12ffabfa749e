// mixer_test.cpp -- the mixer variants: walks through loops, ends of samples, volumes, echo, and
// each variant against a plain reference mixer.
#include "audio_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>

using namespace brix;

namespace {

// Runs each test body once for every entry of AllVariants(), so an expectation has to hold for all
// mixers or branch on GetParam().packed or accumFrameBytes. The volume tables and EchoActive are
// shared state outside the fixture. They are set before each test and put back after it, so a test
// that turns echo on cannot change the output of the next one.
class Variants : public ::testing::TestWithParam<VariantCase> {
protected:
    void SetUp() override
    {
        // A fatal assertion here makes googletest skip the test body, so no mixer runs without its
        // volume tables.
        ASSERT_TRUE(BuildVolumeTables());
        EchoActive = 0;
    }
    void TearDown() override
    {
        FreeVolumeTables();
        EchoActive = 0;
    }
    const MixerRoutines& M() const { return *GetParam().routines; }
};

// Becomes the suffix of the test name. Googletest needs these names to be unique and made of
// letters, digits and underscores.
std::string VariantName(const ::testing::TestParamInfo<VariantCase>& info)
{
    return info.param.name;
}

// Frame k of a sample holds k + 1, so that at volume 1 each output frame tells which frame was read
// (0: none).
std::vector<int> Ramp(int frames)
{
    // The values must stay small for the volume 1 reading to hold: the standard scaling gives
    // value * 256 / 255, which truncates back to the value itself only below 255. A frame holding
    // 10 gives 2560 / 255 = 10.
    std::vector<int> v(frames);
    for (int i = 0; i < frames; ++i)
        v[i] = i + 1;
    return v;
}

// Undoes Ramp: takes the left value of each output pair and subtracts 1, so silence comes out as
// -1. It only works with a ramp sample at volume 1 and with nothing else audible in the mix.
std::vector<int> FramesRead(const std::vector<int16_t>& out)
{
    std::vector<int> read;
    for (size_t i = 0; i < out.size(); i += 2)
        read.push_back(out[i] - 1);
    return read;
}

// One row of the walk table: a sample and its loop, where and how fast the voice starts, and what
// must be read and left behind. The last two members have defaults, so most rows leave them out.
struct WalkCase {
    const char* name;
    uint8_t loopMode;
    uint32_t length, loopStart, loopLength;
    uint32_t start;
    uint32_t stepInteger, stepFraction;
    uint32_t frames;
    std::vector<int> reads;  // frame read per output frame, -1 = nothing
    bool ends;               // the voice is idle afterwards
    // Compared only while the voice is still playing. For a row with ends set, the test checks
    // position and fraction against fixed zeros instead and does not look at the direction.
    uint32_t position, fraction;
    int32_t direction;
    int32_t startDirection = VOICE_FORWARD;
    bool startOnce = false;  // SampleRecord::pingPongStartOnce
};

// Positions are 32.32 fixed point, and a ping-pong turn mirrors them one fraction unit short of
// the boundary. In pingpong_step1 the voice reaches 4.0 and turns to 3.FFFFFFFF, reads frames 3
// and 2, arrives at 1.FFFFFFFF and turns to 2.0. That is why both end frames are read twice and
// why the resting fraction is 0xFFFFFFFF while the voice runs backward. With startOnce the same
// turn at the start gives 3.0 instead of 2.0, so frame 2 is not repeated.
const WalkCase WALKS[] = {
    // A stretch that ends on a loop boundary takes the loop before it returns.
    {"forward_loop_step1", LOOP_FORWARD, 4, 2, 2, 0, 1, 0, 8, {0, 1, 2, 3, 2, 3, 2, 3}, false, 2, 0, VOICE_FORWARD},
    {"pingpong_step1",
     LOOP_PINGPONG,
     4,
     2,
     2,
     0,
     1,
     0,
     12,
     {0, 1, 2, 3, 3, 2, 2, 3, 3, 2, 2, 3},
     false,
     3,
     0xFFFFFFFFu,
     VOICE_BACKWARD},
    {"pingpong_step_half",
     LOOP_PINGPONG,
     4,
     2,
     2,
     0,
     0,
     0x80000000u,
     16,
     {0, 0, 1, 1, 2, 2, 3, 3, 3, 3, 2, 2, 2, 2, 3, 3},
     false,
     3,
     0xFFFFFFFFu,
     VOICE_BACKWARD},
    {"no_loop_ends", LOOP_NONE, 4, 0, 4, 0, 1, 0, 10, {0, 1, 2, 3, -1, -1, -1, -1, -1, -1}, true, 0, 0, VOICE_FORWARD},
    // 32 frames per output frame over a loop of 8 frames from 2 to 10: each frame is a segment of
    // its own, and three or four loop lengths come off after it.
    {"step32_forward_loop", LOOP_FORWARD, 10, 2, 8, 1, 32, 0, 4, {1, 9, 9, 9}, false, 9, 0, VOICE_FORWARD},
    // A position exactly on the loop end loops before it contributes; without a loop it ends.
    {"on_loop_end", LOOP_FORWARD, 4, 2, 2, 4, 1, 0, 3, {2, 3, 2}, false, 3, 0, VOICE_FORWARD},
    {"on_sample_end", LOOP_NONE, 4, 0, 4, 4, 1, 0, 3, {-1, -1, -1}, true, 0, 0, VOICE_FORWARD},
    // A start offset past the loop end: a loop takes the position back in, without one it ends.
    {"start_past_loop", LOOP_FORWARD, 8, 2, 2, 7, 1, 0, 3, {3, 2, 3}, false, 2, 0, VOICE_FORWARD},
    {"start_past_pingpong", LOOP_PINGPONG, 8, 2, 2, 6, 1, 0, 3, {2, 3, 3}, false, 2, 0xFFFFFFFFu, VOICE_BACKWARD},
    {"start_past_end", LOOP_NONE, 4, 0, 4, 6, 1, 0, 2, {-1, -1}, true, 0, 0, VOICE_FORWARD},
    // Backward steps that land exactly on the loop start turn there without reading below it.
    {"pingpong_exact_start",
     LOOP_PINGPONG,
     4,
     0,
     4,
     2,
     1,
     0,
     5,
     {2, 1, 0, 1, 2},
     false,
     3,
     0,
     VOICE_FORWARD,
     VOICE_BACKWARD},
    // The trackers' turn: the end frame twice, the start frame once, three frames a turn.
    {"pingpong_step1_start_once",
     LOOP_PINGPONG,
     4,
     2,
     2,
     0,
     1,
     0,
     12,
     {0, 1, 2, 3, 3, 2, 3, 3, 2, 3, 3, 2},
     false,
     3,
     0,
     VOICE_FORWARD,
     VOICE_FORWARD,
     true},
    {"pingpong_step_half_start_once",
     LOOP_PINGPONG,
     4,
     2,
     2,
     0,
     0,
     0x80000000u,
     16,
     {0, 0, 1, 1, 2, 2, 3, 3, 3, 3, 2, 2, 3, 3, 3, 3},
     false,
     2,
     0xFFFFFFFFu,
     VOICE_BACKWARD,
     VOICE_FORWARD,
     true},
    {"forward_loop_step_one_and_half",
     LOOP_FORWARD,
     6,
     2,
     4,
     0,
     1,
     0x80000000u,
     6,
     {0, 1, 3, 4, 2, 3},
     false,
     5,
     0,
     VOICE_FORWARD},
};

// Plays each row in a single mixing call and checks both the frames read and the state the voice
// is left in. The second check catches errors that would only be heard in the following call.
TEST_P(Variants, WalksReadTheFramesInLoopOrder)
{
    for (const WalkCase& c : WALKS) {
        SCOPED_TRACE(c.name);
        TestSample s(Ramp(static_cast<int>(c.length)), 8, false, c.loopMode, c.loopStart, c.loopLength);
        s.rec.pingPongStartOnce = c.startOnce;
        VoiceRing list;
        Voice v;
        SetUpVoice(v, &s.rec, c.start, c.stepInteger, c.stepFraction, 1, 1);
        // Comes after SetUpVoice so that the row's direction is the one the mixer starts with.
        v.direction = c.startDirection;
        VoiceListAppend(&list, &v);
        // One more voice that never stops, so that the output is not silenced when the first ends.
        TestSample quiet(std::vector<int>(8, 0), 8, false, LOOP_FORWARD, 0, 8);
        Voice other;
        SetUpVoice(other, &quiet.rec, 0, 1, 0, 1, 1);
        VoiceListAppend(&list, &other);

        EXPECT_EQ(FramesRead(MixFrames(M(), &list, c.frames)), c.reads);
        // An ended voice has to let go of its sample and have priority, position and fraction at
        // zero; a playing one keeps its sample.
        if (c.ends) {
            EXPECT_EQ(static_cast<SampleRecord*>(v.sample), nullptr);
            EXPECT_EQ(v.priority, 0);
            EXPECT_EQ(v.position, 0u);
            EXPECT_EQ(v.fraction, 0u);
        } else {
            EXPECT_EQ(static_cast<SampleRecord*>(v.sample), &s.rec);
            EXPECT_EQ(v.position, c.position);
            EXPECT_EQ(v.fraction, c.fraction);
            EXPECT_EQ(v.direction, c.direction);
        }
    }
}

// Separates the two states: a muted voice moves through its sample and ends on time, while a
// paused one keeps its place and does not count as mixed.
TEST_P(Variants, MutedVoicesAdvanceAndEndPausedVoicesStand)
{
    TestSample s(Ramp(6), 8, false, LOOP_NONE, 0, 0);
    VoiceRing list;
    Voice muted;
    SetUpVoice(muted, &s.rec, 0, 1, 0, 100, 100);
    muted.muted = 1;
    VoiceListAppend(&list, &muted);

    std::vector<int16_t> out = MixFrames(M(), &list, 4);
    // Muted but counted: the output is the silence it contributes, and the position moved.
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t x) { return x == 0; }));
    EXPECT_EQ(muted.position, 4u);
    // The sample has 6 frames and 4 are already consumed, so this call runs past the end and has
    // to release the voice although nothing was audible.
    MixFrames(M(), &list, 4);
    EXPECT_EQ(static_cast<SampleRecord*>(muted.sample), nullptr);

    VoiceRing pausedList;
    Voice paused;
    SetUpVoice(paused, &s.rec, 1, 1, 0, 100, 100);
    paused.paused = 1;
    VoiceListAppend(&pausedList, &paused);
    std::vector<uint8_t> acc(64 * M().accumFrameBytes + 256, 0);
    // Leave something in the accumulators: echo keeps it, but with only paused voices the
    // conversion is silent.
    EchoActive = 1;
    std::fill(acc.begin(), acc.end(), 0x11);
    out = MixFrames(M(), &pausedList, 16, &acc);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t x) { return x == 0; }));
    EXPECT_EQ(paused.position, 1u);
    EXPECT_EQ(static_cast<SampleRecord*>(paused.sample), &s.rec);
}

// The record claims 100 looping frames but is zero-initialised apart from the fields set here.
// With a forward loop it would never end by position, so the release seen below must come from the
// absent data.
TEST_P(Variants, ASampleWithoutDataEndsTheVoice)
{
    SampleRecord empty{};
    empty.length = 100;
    empty.loopLength = 100;
    empty.loopMode = LOOP_FORWARD;
    empty.bits = 8;
    empty.channelMode = SAMPLE_MONO;
    VoiceRing list;
    Voice v;
    SetUpVoice(v, &empty, 0, 1, 0, 255, 255);
    VoiceListAppend(&list, &v);
    std::vector<int16_t> out = MixFrames(M(), &list, 16);
    EXPECT_EQ(static_cast<SampleRecord*>(v.sample), nullptr);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t x) { return x == 0; }));
}

// Calls ClearMix and ConvertMix directly, without any voice, to pin down the rounding of the echo
// step and the silence rule separately.
TEST_P(Variants, EchoHalvesTheAccumulatorsTowardMinusInfinity)
{
    const uint32_t frames = 9;
    std::vector<uint8_t> acc(frames * M().accumFrameBytes + 256, 0);
    for (uint32_t i = 0; i < frames * 2; ++i) {
        const int value = i % 2 ? -7 : 7;
        // A stereo accumulator frame of 8 bytes holds two 32-bit sums, otherwise two 16-bit ones.
        // The values go through memcpy because the buffer is a plain byte array.
        if (M().accumFrameBytes == 8) {
            const int32_t w = value;
            std::memcpy(&acc[4 * i], &w, 4);
        } else {
            const int16_t w = static_cast<int16_t>(value);
            std::memcpy(&acc[2 * i], &w, 2);
        }
    }
    EchoActive = 1;
    M().ClearMix(acc.data(), frames * M().accumFrameBytes);
    for (uint32_t i = 0; i < frames * 2; ++i) {
        int value;
        if (M().accumFrameBytes == 8) {
            int32_t w;
            std::memcpy(&w, &acc[4 * i], 4);
            value = w;
        } else {
            int16_t w;
            std::memcpy(&w, &acc[2 * i], 2);
            value = w;
        }
        // An arithmetic shift rounds downward: 7 becomes 3 and -7 becomes -4. A division by 2
        // would give -3 for the odd entries.
        EXPECT_EQ(value, i % 2 ? -4 : 3) << i;
    }
    // No voice mixed since: silence, whatever the accumulators hold.
    std::vector<int16_t> out(frames * 2, 1);
    M().ConvertMix(acc.data(), reinterpret_cast<uint8_t*>(out.data()), frames * M().accumFrameBytes);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t x) { return x == 0; }));
}

// Mixes twice over the same accumulators. The voice has only two frames, so in the second call
// whatever is heard in frames 0 and 1 is the halved remainder of the first.
TEST_P(Variants, EchoBringsTheMixBackOneRingLaterAtHalfLevel)
{
    const uint32_t frames = 16;
    TestSample s({100, 100}, 8, false, LOOP_NONE, 0, 0);
    VoiceRing list;
    Voice v;
    SetUpVoice(v, &s.rec, 0, 1, 0, 255, 255);
    VoiceListAppend(&list, &v);
    // Has to be handed to both calls, since the accumulators carry the echo from one to the next.
    std::vector<uint8_t> acc;
    EchoActive = 1;
    std::vector<int16_t> first = MixFrames(M(), &list, frames, &acc);
    // The voice has ended; a quiet voice keeps the output from being silenced.
    TestSample quiet(std::vector<int>(4, 0), 8, false, LOOP_FORWARD, 0, 4);
    Voice other;
    SetUpVoice(other, &quiet.rec, 0, 1, 0, 1, 1);
    VoiceListAppend(&list, &other);
    std::vector<int16_t> second = MixFrames(M(), &list, frames, &acc);
    EXPECT_EQ(second[0], first[0] >> 1);
    EXPECT_EQ(second[2], first[2] >> 1);
    // Index 4 is the left value of frame 2, which the two-frame sample never reached, so there is
    // nothing to bring back.
    EXPECT_EQ(second[4], 0);
}

// A sample value with the output expected from each arithmetic at volume 255. The standard one
// divides by 255 and so returns full level. The packed one multiplies by 255 and, for 16 bits,
// shifts right by 8: 32767 * 255 / 256 is 32639.004, floored to 32639, which is 32767 - 128.
struct FullScaleCase {
    int bits;
    int value;
    int standard;
    int packed;
};

TEST_P(Variants, FullScaleValuesAtVolume255)
{
    const FullScaleCase cases[] = {
        {8, 127, 127 * 256, 127 * 255},
        {8, -128, -32768, -128 * 255},
        {16, 32767, 32767, 32767 - 128},
        {16, -32768, -32768, -128 * 255},
    };
    for (const FullScaleCase& c : cases) {
        SCOPED_TRACE(c.value);
        TestSample s({c.value, c.value}, c.bits, false, LOOP_FORWARD, 0, 2);
        VoiceRing list;
        Voice v;
        SetUpVoice(v, &s.rec, 0, 1, 0, 255, 255);
        VoiceListAppend(&list, &v);
        std::vector<int16_t> out = MixFrames(M(), &list, 2);
        const int expected = GetParam().packed ? c.packed : c.standard;
        EXPECT_EQ(out[0], expected);
        EXPECT_EQ(out[1], expected);
    }
}

// Both voices go to the left side only, so the right output also shows that volume 0 adds nothing.
TEST_P(Variants, TwoFullScaleVoicesClipTo32767)
{
    TestSample s({127, 127}, 8, false, LOOP_FORWARD, 0, 2);
    VoiceRing list;
    Voice a, b;
    SetUpVoice(a, &s.rec, 0, 1, 0, 255, 0);
    SetUpVoice(b, &s.rec, 0, 1, 0, 255, 0);
    VoiceListAppend(&list, &a);
    VoiceListAppend(&list, &b);
    std::vector<uint8_t> acc;
    std::vector<int16_t> out = MixFrames(M(), &list, 2, &acc);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], 0);
    // With 32-bit accumulators the sum must still be the unclipped 65024 after conversion, which
    // shows that the clamp applies to the output only. With 16-bit ones the sum cannot be held, so
    // only the output is checked.
    if (M().accumFrameBytes == 8) {
        int32_t sum;
        std::memcpy(&sum, acc.data(), 4);
        EXPECT_EQ(sum, 2 * 127 * 256);
    }
}

// Which side is inverted depends on format and arithmetic. The standard mixer inverts the left
// channel for 8-bit stereo and the right one otherwise. The packed mixer inverts the right one
// except for 8-bit stereo, where the expected output keeps both signs.
TEST_P(Variants, SurroundInvertsOneChannel)
{
    struct Case {
        int bits;
        bool stereo;
        std::vector<int> frame;  // one frame (left, right for stereo)
    };
    const Case cases[] = {{8, false, {100}}, {8, true, {100, -50}}, {16, false, {20000}}, {16, true, {20000, -9000}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + (c.stereo ? " stereo" : " mono"));
        std::vector<int> values = c.frame;
        // Repeats the frame so that the loop of two frames holds the same values throughout.
        values.insert(values.end(), c.frame.begin(), c.frame.end());
        TestSample s(values, c.bits, c.stereo, LOOP_FORWARD, 0, 2);
        VoiceRing list;
        Voice v;
        SetUpVoice(v, &s.rec, 0, 1, 0, 200, 50);
        // Differs from the side volumes 200 and 50, so the expected levels only come out if
        // surround takes the centre volume for both channels.
        v.centreVolume = 127;
        v.surround = 1;
        VoiceListAppend(&list, &v);
        std::vector<int16_t> out = MixFrames(M(), &list, 1);
        const int l = c.frame[0], r = c.stereo ? c.frame[1] : c.frame[0];
        int expectL, expectR;
        if (c.bits == 8) {
            if (GetParam().packed) {
                expectL = l * 127;
                expectR = c.stereo ? r * 127 : -(r * 127);
            } else {
                expectL = c.stereo ? -(l * 256 * 127 / 255) : l * 256 * 127 / 255;
                expectR = c.stereo ? r * 256 * 127 / 255 : -(r * 256 * 127 / 255);
            }
        } else if (GetParam().packed) {
            // The sign goes on the volume before the shift, and the shift floors, so the two sides
            // are not exact opposites: 20000 gives 9921 on the left and -9922 on the right.
            expectL = (l * 127) >> 8;
            expectR = (r * -127) >> 8;
        } else {
            // The high byte is signed and the low byte unsigned, and each part is truncated by
            // itself. For -9000 they are -36 and 216, giving -4589 + 107 = -4482; the right
            // channel then negates that result.
            auto table = [](int w) {
                const int hi = static_cast<int8_t>(w >> 8), lo = w & 255;
                return hi * 256 * 127 / 255 + lo * 127 / 255;
            };
            expectL = table(l);
            expectR = -table(r);
        }
        EXPECT_EQ(out[0], expectL);
        EXPECT_EQ(out[1], expectR);
    }
}

// ---- the variants against a plain reference ----

struct VoiceSetup {
    int bits;
    bool stereo;
    uint8_t loopMode;
    uint32_t length, loopStart, loopLength;
    uint32_t start;
    uint32_t stepInteger, stepFraction;
    int left, right, centre;
    bool surround, muted;
};

// The mixer written out plainly, frame by frame, with both arithmetics: `packed` selects the MMX
// one (exact 8-bit products, floored 16-bit products, saturation at every addition), otherwise
// the standard one (tables truncated toward zero, 32-bit sums, one clamp).
struct ReferenceVoice {
    VoiceSetup setup;
    const TestSample* sample;
    bool idle = false;
    // A 32.32 position: the high half matches Voice::position and the low half Voice::fraction.
    uint64_t pos;
    bool backward = false;
};

// Samples are interleaved. A mono sample ignores the channel and gives the same value for both,
// which lets the mixing loop treat every sample as stereo.
int Value(const TestSample& s, uint32_t frame, int channel)
{
    const size_t perFrame = s.rec.channelMode == SAMPLE_MONO ? 1 : 2;
    const size_t index = frame * perFrame + (perFrame == 2 ? channel : 0);
    if (s.rec.bits == 8)
        return static_cast<int8_t>(s.bytes[index]);
    int16_t w;
    std::memcpy(&w, &s.bytes[2 * index], 2);
    return w;
}

// Scales a value as table lookups would, one byte at a time for 16 bits. The separate truncations
// matter: 20000 at volume 127 splits into 78 and 32 and gives 9944 + 15 = 9959, while a single
// division would give 9960.
int StandardPart(int value, int bits, int v)
{
    if (bits == 8)
        return value * 256 * v / 255;
    const int hi = static_cast<int8_t>(value >> 8), lo = value & 255;
    return hi * 256 * v / 255 + lo * v / 255;
}

// Adds the voices into acc, which must hold 2 * frames zeroed values, and counts in mixed those
// that were not idle on entry. Voices have to come in the order of the mixer's list, because
// packed saturation depends on it: 30000 + 10000 - 10000 ends at 22767, not 30000.
void ReferenceMix(std::vector<ReferenceVoice>& voices, uint32_t frames, bool packed, std::vector<int>& acc, int& mixed)
{
    for (ReferenceVoice& rv : voices) {
        if (rv.idle)
            continue;
        // Counted before the end checks, so a voice that ends during this call still counts as
        // mixed, and so does a muted one.
        ++mixed;
        const VoiceSetup& sp = rv.setup;
        const uint64_t step = (uint64_t(sp.stepInteger) << 32) | sp.stepFraction;
        const uint64_t start = uint64_t(sp.loopStart) << 32;
        const uint64_t end = uint64_t(sp.loopStart + sp.loopLength) << 32;
        int vl = sp.muted ? 0 : sp.surround ? sp.centre : sp.left;
        int vr = sp.muted ? 0 : sp.surround ? sp.centre : sp.right;
        uint32_t out = 0;
        // Only a position strictly beyond the end is handled here. One exactly on the end has
        // distance 0 and goes through the normal boundary code below with no frames read.
        if (!rv.backward && rv.pos > end) {
            if (sp.loopMode == LOOP_NONE) {
                rv.idle = true;
                continue;
            }
            while ((rv.pos >> 32) >= sp.loopStart + sp.loopLength)
                rv.pos -= uint64_t(sp.loopLength) << 32;
        }
        for (;;) {
            // Each pass mixes the frames up to the next loop boundary or the end of the output,
            // whichever comes first, and then applies the loop.
            const uint64_t distance = rv.backward ? rv.pos - start : end - rv.pos;
            uint32_t n = frames - out;
            bool boundary = false;
            if ((distance >> 32) < (1u << 24)) {
                // Rounds up to the number of steps that reach or cross the boundary: 6 frames at
                // step 1.5 need 4 steps, 5 frames also need 4. The step must not be zero.
                const uint64_t need = (distance + step - 1) / step;
                // Equality counts as a boundary, so a stretch that fills the output exactly still
                // loops or ends the voice before returning. The position and idle state compared
                // afterwards depend on this.
                if (need <= n) {
                    n = static_cast<uint32_t>(need);
                    boundary = true;
                }
            }
            for (uint32_t i = 0; i < n; ++i, ++out) {
                const uint32_t f = static_cast<uint32_t>(rv.pos >> 32);
                const int l = Value(*rv.sample, f, 0), r = Value(*rv.sample, f, 1);
                int cl, cr;
                if (packed) {
                    // Negates the volume rather than the product, because the 16-bit shift below
                    // floors and the order changes the result by one.
                    const int pr = sp.surround && !(sp.bits == 8 && sp.stereo) ? -vr : vr;
                    cl = sp.bits == 8 ? l * vl : (l * vl) >> 8;
                    cr = sp.bits == 8 ? r * pr : (r * pr) >> 8;
                    acc[2 * out] = std::clamp(acc[2 * out] + cl, -32768, 32767);
                    acc[2 * out + 1] = std::clamp(acc[2 * out + 1] + cr, -32768, 32767);
                } else {
                    cl = StandardPart(l, sp.bits, vl);
                    cr = StandardPart(r, sp.bits, vr);
                    const bool invertLeft = sp.surround && sp.bits == 8 && sp.stereo;
                    const bool invertRight = sp.surround && !invertLeft;
                    acc[2 * out] += invertLeft ? -cl : cl;
                    acc[2 * out + 1] += invertRight ? -cr : cr;
                }
                rv.pos = rv.backward ? rv.pos - step : rv.pos + step;
            }
            if (!boundary)
                break;
            if (sp.loopMode == LOOP_FORWARD) {
                // Large steps can overshoot by several loop lengths, hence the repetition: in a
                // loop from 2 to 10, position 33 goes to 25, 17 and then 9.
                do
                    rv.pos -= uint64_t(sp.loopLength) << 32;
                while ((rv.pos >> 32) >= sp.loopStart + sp.loopLength);
            } else if (sp.loopMode == LOOP_PINGPONG) {
                // The reflections in wide arithmetic: P := 2E - P - 2^-32 or 2S - P - 2^-32, a
                // position exactly on the start turning on it.
                // A step past the start leaves the 64-bit position below zero: read it as signed.
                __int128 p = rv.backward ? static_cast<int64_t>(rv.pos) : static_cast<__int128>(rv.pos);
                const __int128 s0 = start, e0 = end;
                bool atEnd = !rv.backward;
                // Alternates between the two ends until the position lies inside the loop. Two
                // reflections in a row move it by exactly two loop lengths, so even a loop of one
                // frame with a step of 32 comes to rest.
                for (;;) {
                    if (atEnd) {
                        p = 2 * e0 - p - 1;
                        rv.backward = true;
                        if (p >= s0)
                            break;
                    } else {
                        // A position exactly on the start stays there and only changes direction.
                        // Mirroring it would put it one fraction unit below the start, outside the
                        // loop.
                        p = p == s0 ? s0 : 2 * s0 - p - 1;
                        rv.backward = false;
                        if (p < e0)
                            break;
                    }
                    atEnd = !atEnd;
                }
                rv.pos = static_cast<uint64_t>(p);
            } else {
                rv.idle = true;
                break;
            }
        }
    }
}

// Draws a voice whose loop lies inside the sample and whose step is never zero, as ReferenceMix
// requires. The order of the draws is part of the test data: adding or moving one changes every
// later voice.
VoiceSetup RandomSetup(std::mt19937& rng)
{
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    VoiceSetup sp{};
    sp.bits = pick(0, 1) ? 16 : 8;
    sp.stereo = pick(0, 1);
    const int mode = pick(0, 2);
    sp.loopMode = mode == 0 ? LOOP_NONE : mode == 1 ? LOOP_FORWARD : LOOP_PINGPONG;
    sp.length = static_cast<uint32_t>(pick(1, 300));
    if (sp.loopMode == LOOP_NONE) {
        sp.loopStart = 0;
        // Without a loop the end still comes from loopStart + loopLength, so these must span the
        // whole sample.
        sp.loopLength = sp.length;
    } else {
        sp.loopStart = static_cast<uint32_t>(pick(0, static_cast<int>(sp.length) - 1));
        sp.loopLength = static_cast<uint32_t>(pick(1, static_cast<int>(sp.length - sp.loopStart)));
    }
    // Stays before the loop end; starting on or past it is left to the walk table.
    sp.start = static_cast<uint32_t>(pick(0, static_cast<int>(sp.loopStart + sp.loopLength) - 1));
    // Steps as SetVoiceFrequency gives them: 100 Hz to 705600 Hz at 22050 Hz.
    const uint32_t hz = static_cast<uint32_t>(pick(0, 3) == 0 ? pick(100, 705600) : pick(2000, 60000));
    // Splits the rate into whole frames and a 32-bit fraction: 33075 Hz gives 1 and 0x80000000, a
    // step of 1.5.
    sp.stepInteger = hz / 22050;
    sp.stepFraction = static_cast<uint32_t>((uint64_t(hz % 22050) << 32) / 22050);
    const int volume = pick(0, 255);
    const int pan = pick(-1, 255);
    // A pan of -1 gives both sides the full volume; otherwise the volume is shared out. Volume 200
    // at pan 64 gives 149 on the left and 50 on the right.
    sp.left = pan < 0 ? volume : (255 - pan) * volume / 255;
    sp.right = pan < 0 ? volume : pan * volume / 255;
    sp.centre = volume >> 1;
    sp.surround = pick(0, 5) == 0;
    sp.muted = pick(0, 9) == 0;
    return sp;
}

// Gives one value per frame and channel over the full range of the bit depth.
std::vector<int> RandomValues(std::mt19937& rng, const VoiceSetup& sp)
{
    const int lo = sp.bits == 8 ? -128 : -32768, hi = sp.bits == 8 ? 127 : 32767;
    std::uniform_int_distribution<int> value(lo, hi);
    std::vector<int> values(sp.length * (sp.stereo ? 2 : 1));
    for (int& x : values)
        x = value(rng);
    // Full-scale stretches to reach saturation.
    if (!values.empty() && rng() % 3 == 0)
        std::fill(values.begin(), values.begin() + std::min<size_t>(values.size(), 40), hi);
    return values;
}

// Googletest evaluates the streamed message only when an assertion fails, so this text costs
// nothing in passing rounds.
std::string Describe(const std::vector<VoiceSetup>& setups)
{
    std::ostringstream text;
    for (const VoiceSetup& sp : setups)
        text << "[" << sp.bits << (sp.stereo ? "s" : "m") << " mode " << int(sp.loopMode) << " len " << sp.length
             << " loop " << sp.loopStart << "+" << sp.loopLength << " from " << sp.start << " step " << sp.stepInteger
             << "." << sp.stepFraction << " vol " << sp.left << "/" << sp.right << (sp.surround ? " surround" : "")
             << (sp.muted ? " muted" : "") << "]";
    return text.str();
}

// Compares every output value and the state of every voice with the reference, over random mixes
// of one to four voices. Echo is off, so each call is expected to start from zero.
TEST_P(Variants, MatchTheReferenceMixer)
{
    // A fixed seed makes a failing round repeatable. The results of uniform_int_distribution
    // differ between standard libraries, so a round number is only meaningful with the same one.
    std::mt19937 rng(20261222);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const int voiceCount = 1 + static_cast<int>(rng() % 4);
        std::vector<VoiceSetup> setups;
        // Voices and reference keep pointers into these objects, so each is allocated separately
        // and stays in place while the vector grows.
        std::vector<std::unique_ptr<TestSample>> samples;
        for (int i = 0; i < voiceCount; ++i) {
            setups.push_back(RandomSetup(rng));
            const VoiceSetup& sp = setups.back();
            samples.push_back(std::make_unique<TestSample>(RandomValues(rng, sp), sp.bits, sp.stereo, sp.loopMode,
                                                           sp.loopStart, sp.loopLength));
        }
        VoiceRing list;
        // Sized once up front because the list links to the elements; growing the vector later
        // would leave those links dangling.
        std::vector<Voice> voices(voiceCount);
        std::vector<ReferenceVoice> reference;
        for (int i = 0; i < voiceCount; ++i) {
            const VoiceSetup& sp = setups[i];
            SetUpVoice(voices[i], &samples[i]->rec, sp.start, sp.stepInteger, sp.stepFraction, sp.left, sp.right);
            voices[i].centreVolume = static_cast<uint8_t>(sp.centre);
            voices[i].surround = sp.surround;
            voices[i].muted = sp.muted;
            VoiceListAppend(&list, &voices[i]);
            reference.push_back({sp, samples[i].get(), false, uint64_t(sp.start) << 32});
        }
        // Several calls of different lengths on the same voices check that position, fraction and
        // direction carry over wherever a call happens to stop.
        for (int call = 0; call < 3; ++call) {
            const uint32_t frames = 1 + rng() % 300;
            std::vector<int16_t> out = MixFrames(M(), &list, frames);
            std::vector<int> acc(frames * 2, 0);
            int mixed = 0;
            ReferenceMix(reference, frames, GetParam().packed, acc, mixed);
            for (uint32_t i = 0; i < frames * 2; ++i) {
                // For the standard arithmetic this is the single clamp of the 32-bit sums; packed
                // sums are already in range and pass unchanged.
                const int expected = mixed ? std::clamp(acc[i], -32768, 32767) : 0;
                ASSERT_EQ(out[i], expected) << "call " << call << " value " << i << " " << Describe(setups);
            }
            for (int i = 0; i < voiceCount; ++i) {
                const ReferenceVoice& rv = reference[i];
                // Checked first, since an ended voice no longer has a position to compare with the
                // reference.
                ASSERT_EQ(static_cast<SampleRecord*>(voices[i].sample) == nullptr, rv.idle) << i;
                if (!rv.idle) {
                    ASSERT_EQ(voices[i].position, static_cast<uint32_t>(rv.pos >> 32)) << i;
                    ASSERT_EQ(voices[i].fraction, static_cast<uint32_t>(rv.pos)) << i;
                    ASSERT_EQ(voices[i].direction, rv.backward ? VOICE_BACKWARD : VOICE_FORWARD) << i;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Mixers, Variants, ::testing::ValuesIn(AllVariants()), VariantName);

}  // namespace
