// xm_playback_test.cpp -- XM envelopes, key-off and fadeout, both frequency modes and the volume column.
#include "formats_support.h"

#include "player/player.h"
#include "player/tick.h"
#include "player/xm_loader.h"
#include "player/xm_tick.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace brix;

namespace {

// Checks XM playback at two levels: envelope steps, note periods and voice volume by direct calls,
// then whole songs played on a recording output. For the direct tests, MakeEnvelope fills an
// Envelope by hand and the module or voice link starts zeroed, with just the fields the formula
// needs set. For the songs, XmPlayback's Start builds a one-instrument, one-pattern module from a
// case, loads it and starts it; RunTicks then advances it and the voice record is compared. Direct
// calls take notes counted from 0, pattern cells count from 1, so C-4 is 48 in one and 49 in the
// other.
Envelope MakeEnvelope(const std::vector<std::pair<int, int>>& points, int flags, int sustain = 0, int loopStart = 0,
                      int loopEnd = 0)
{
    Envelope e{};
    e.flags = static_cast<uint8_t>(flags);
    e.pointCount = static_cast<uint8_t>(points.size());
    for (size_t p = 0; p < points.size(); ++p) {
        uint16_t tick = static_cast<uint16_t>(points[p].first);
        uint16_t value = static_cast<uint16_t>(points[p].second);
        // A point takes four bytes, its tick and then its value as 16-bit numbers, so the third
        // point starts at byte 8. Copying bytes avoids any demand on alignment; the caller must
        // not pass more points than the array holds.
        std::memcpy(&e.points[p * 4], &tick, 2);
        std::memcpy(&e.points[p * 4 + 2], &value, 2);
    }
    e.sustainPoint = static_cast<uint8_t>(sustain);
    e.loopStart = static_cast<uint8_t>(loopStart);
    e.loopEnd = static_cast<uint8_t>(loopEnd);
    return e;
}

struct EnvelopeCase {
    const char* what;
    Envelope envelope;
    int releaseAfter;           // steps before keyOff is set (-1: never)
    std::vector<int> expected;  // envVolume after each step
};

TEST(XmEnvelope, InterpolationSustainAndLoop)
{
    // Tick and value pairs: the level rises by 64 / 4 = 16 a step up to tick 4, then falls by 32 /
    // 4 = 8 a step down to tick 8.
    const std::vector<std::pair<int, int>> points = {{0, 0}, {4, 64}, {8, 32}};
    const EnvelopeCase cases[] = {
        {"interpolates and ends at the last point",
         MakeEnvelope(points, ENVELOPE_ON),
         -1,
         {0, 16, 32, 48, 64, 56, 48, 40, 32, 32}},
        {"holds at the sustain point until released",
         MakeEnvelope(points, ENVELOPE_ON | ENVELOPE_SUSTAIN, 1),
         7,
         {0, 16, 32, 48, 64, 64, 64, 64, 56, 48, 40, 32}},
        {"loops from the loop end back to its start",
         MakeEnvelope(points, ENVELOPE_ON | ENVELOPE_LOOP, 0, 1, 2),
         -1,
         {0, 16, 32, 48, 64, 56, 48, 40, 64, 56, 48, 40, 64}},
        {"sustain at the loop end holds, then loops after release",
         MakeEnvelope(points, ENVELOPE_ON | ENVELOPE_SUSTAIN | ENVELOPE_LOOP, 2, 1, 2),
         10,
         {0, 16, 32, 48, 64, 56, 48, 40, 32, 32, 64, 56, 48, 40, 64}},
    };
    for (const EnvelopeCase& c : cases) {
        VoiceLink link{};
        // Starts away from the first expected value, 0, so a step that wrote nothing would fail at
        // once.
        link.envVolume = 64;
        for (size_t step = 0; step < c.expected.size(); ++step) {
            // Set before the step runs. With the sustain at tick 4 and a release before step 7,
            // that step still gives 64 and the fall to 56 shows at step 8.
            if (static_cast<int>(step) == c.releaseAfter)
                link.keyOff = 1;
            // Once the envelope reports its end it is not stepped again, so envVolume must keep
            // the last point's value; the first case expects 32 twice for this.
            if (!link.volEnvDone)
                XmEnvelopeStep(c.envelope, &link, false);
            EXPECT_EQ(link.envVolume, c.expected[step]) << c.what << ", step " << step;
        }
    }
}

struct PitchCase {
    // 1 selects linear periods, 0 the Amiga ones.
    int flags;
    int realNote;
    int finetune;
    int period;
    int hz;
};

TEST(XmPitch, LinearAndAmigaModes)
{
    // Linear periods drop by 64 a semitone, so 12 notes up from 4608 is 3840 and the frequency
    // doubles. A finetune of -16 adds 8. Amiga periods are interpolated in 128ths between
    // neighbouring notes: finetune 64 gives 1712 - 48 = 1664, and -64 gives 1712 + 50 = 1762.
    const PitchCase cases[] = {
        {1, 48, 0, 4608, 8363},             // C-4, linear
        {1, 60, 0, 3840, 16726},            // C-5, linear
        {1, 48, -16, 4616, 8302},           // finetune halved toward zero
        {0, 48, 0, 1712, 14317056 / 1712},  // C-4, Amiga: 8362 (integer division)
        {0, 48, 64, 1712 + (1616 - 1712) * 64 / 128, 14317056 / (1712 + (1616 - 1712) * 64 / 128)},
        {0, 48, -64, 1712 + 64 * (1812 - 1712) / 128, 14317056 / (1712 + 64 * (1812 - 1712) / 128)},
    };
    for (const PitchCase& c : cases) {
        Module module{};
        module.flags = static_cast<uint16_t>(c.flags);
        int period = XmNotePeriod(&module, c.realNote, c.finetune);
        EXPECT_EQ(period, c.period) << c.flags << " " << c.realNote << " " << c.finetune;
        EXPECT_EQ(XmFrequency(&module, period, 0), c.hz) << c.flags << " " << c.realNote << " " << c.finetune;
    }
}

TEST(XmPitch, FullScaleVolumeIs127)
{
    Module module{};
    module.globalVolume = 64;
    module.volumeScale = 256;
    VoiceLink link{};
    link.volume = 64;
    link.envVolume = 64;
    link.fadeoutVolume = 65536;
    EXPECT_EQ(XmVoiceVolume(&module, &link), 127);
    // Half the fadeout gives 63.5, and the fraction is dropped.
    link.fadeoutVolume = 32768;
    EXPECT_EQ(XmVoiceVolume(&module, &link), 63);
}

// Cell notes count from 1 because 0 means no note; 49 is note 48 of the pitch tests, and 61
// further down is C-5.
constexpr int C4 = 49;
constexpr int KEY_OFF = 97;

struct XmPlayCase {
    const char* what;
    int flags;  // module flags: 1 linear
    XmEnvelopeDef volumeEnvelope;
    int fadeout;
    std::vector<XmBuilder::CellDef> cells;
    int speed;
    std::vector<int> volumes;  // channel 0's voice volume after each tick
};

class XmPlayback : public ::testing::Test {
protected:
    void SetUp() override { OpenRecordingOutput(4); }
    void TearDown() override
    {
        FreeModule(module);
        CloseRecordingOutput();
    }
    // Frees the module of the case before, so a test can call this repeatedly; TearDown frees the
    // last one.
    void Start(const XmPlayCase& c)
    {
        FreeModule(module);
        XmBuilder xm;
        xm.flags = c.flags;
        xm.speed = c.speed;
        xm.patterns.push_back(XmBuilder::Pattern(8, 2, c.cells));
        XmInstrumentDef ins;
        ins.volume = c.volumeEnvelope;
        ins.fadeout = c.fadeout;
        XmSampleDef s;
        s.length = 4000;
        // A forward loop over the whole sample keeps the voice sounding however many ticks a case
        // runs.
        s.type = 1;
        s.loopStart = 0;
        s.loopLength = 4000;
        s.data.assign(4000, 1);
        ins.samples = {s};
        xm.instruments = {ins};
        module = LoadBytes(xm.Bytes());
        ASSERT_NE(module, nullptr);
        ASSERT_TRUE(PlayModule(module));
    }
    Module* module = nullptr;
};

// A volume of 0 to 64 becomes 0 to 127, rounded down. Volume column 0x65 leaves 59 on the first
// tick, and 59 x 127 / 64 gives 117; 0x30 sets 32, which gives 63; 0x83 leaves 61, which gives
// 121.
TEST_F(XmPlayback, KeyOffFadeoutAndVolumeColumn)
{
    XmEnvelopeDef none;
    XmEnvelopeDef sustained;
    // The sustain sits on the first point, so the level stays at 64 until key-off. From there the
    // ticks are 127 x 3/4 = 95, then 127 x 1/2 x 48/64 = 47, then 127 x 1/4 x 32/64 = 15, and 0
    // when the fadeout has run out.
    sustained.points = {{0, 64}, {2, 32}, {4, 32}};
    sustained.flags = ENVELOPE_ON | ENVELOPE_SUSTAIN;
    sustained.sustain = 0;
    const XmPlayCase cases[] = {
        {"plain note at full volume", 1, none, 0, {{0, 0, C4, 1, 0, 0, 0}}, 3, {127, 127, 127}},
        {"key-off without an envelope silences at once",
         1,
         none,
         0x100,
         {{0, 0, C4, 1, 0, 0, 0}, {1, 0, KEY_OFF, 0, 0, 0, 0}},
         2,
         {127, 127, 0, 0}},
        {"K00 releases on the row", 1, none, 0, {{0, 0, C4, 1, 0, 20, 0}}, 2, {0, 0}},
        {"key-off leaves the sustain and fades out",
         1,
         sustained,
         0x2000,
         {{0, 0, C4, 1, 0, 0, 0}, {2, 0, KEY_OFF, 0, 0, 0, 0}},
         2,
         // held at 64 for two rows; after the release the envelope falls to 32 over two ticks
         // while the fadeout takes 0x4000 of 65536 per tick
         {127, 127, 127, 127, 95, 47, 15, 0}},
        {"volume column 0x65 lowers by 5 on the row and every tick",
         1,
         none,
         0,
         {{0, 0, C4, 1, 0x65, 0, 0}},
         6,
         {117, 107, 97, 87, 77, 67}},
        {"volume column 0x30 sets 32", 1, none, 0, {{0, 0, C4, 1, 0x30, 0, 0}}, 2, {63}},
        {"fine volume down 0x83 acts on the row only", 1, none, 0, {{0, 0, C4, 1, 0x83, 0, 0}}, 3, {121, 121, 121}},
    };
    for (const XmPlayCase& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c);
        for (size_t t = 0; t < c.volumes.size(); ++t) {
            RunTicks(module, 1);
            EXPECT_EQ(ChannelVoiceRecord(module, 0).volume, c.volumes[t]) << "after tick " << t;
        }
    }
}

TEST_F(XmPlayback, FrequencyModesAndInstrumentWithoutNote)
{
    XmEnvelopeDef none;
    // At speed 1 a tick is a whole row. Row 1 has a note without an instrument, row 2 an
    // instrument without a note.
    XmPlayCase linear{"linear", 1, none, 0, {{0, 0, C4, 1, 0, 0, 0}, {1, 0, 61, 0, 0, 0, 0}, {2, 0, 0, 1, 0, 0, 0}},
                      1,        {}};
    Start(linear);
    RunTicks(module, 1);
    EXPECT_EQ(ChannelVoiceRecord(module, 0).frequency, 8363);
    RunTicks(module, 1);
    EXPECT_EQ(ChannelVoiceRecord(module, 0).frequency, 16726);
    int v = ChannelVoice(module, 0);
    // Taken after row 1, so the comparison covers row 2 alone, whatever the two notes before it
    // did.
    int starts = Traces[size_t(v)].starts;
    RunTicks(module, 1);  // instrument without a note: no restart
    EXPECT_EQ(Traces[size_t(v)].starts, starts);

    XmPlayCase amiga{"amiga", 0, none, 0, {{0, 0, C4, 1, 0, 0, 0}}, 1, {}};
    Start(amiga);
    RunTicks(module, 1);
    EXPECT_EQ(ChannelVoiceRecord(module, 0).frequency, 14317056 / 1712);
}

TEST_F(XmPlayback, VolumeColumnPortamentoGlides)
{
    XmEnvelopeDef none;
    // In the volume column 0xF is portamento to the note and 8 its speed. Row 1 begins on the
    // fifth tick, after four ticks of row 0.
    XmPlayCase c{"glide", 0, none, 0, {{0, 0, C4, 1, 0, 0, 0}, {1, 0, 61, 0, 0xF8, 0, 0}}, 4, {}};
    Start(c);
    RunTicks(module, 4);
    RunTicks(module, 1);  // row 1: the note does not jump, it glides
    EXPECT_EQ(ChannelVoiceRecord(module, 0).frequency, 14317056 / 1712);
    // The glide moves from the row's second tick on: 1712 - 512 = 1200, still short of C-5's 856,
    // so the target does not cut this step short.
    RunTicks(module, 1);
    EXPECT_EQ(ChannelVoiceRecord(module, 0).frequency, 14317056 / (1712 - 8 * 16 * 4));
}

}  // namespace
