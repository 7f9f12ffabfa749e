// s3m_playback_test.cpp -- S3mTick on one-pattern modules: volumes, slides, global volume, pans, retrigger.
#include "formats_support.h"

#include "player/player.h"
#include "player/tick.h"

#include <gtest/gtest.h>

using namespace brix;

namespace {

// Builds small S3M songs in memory, plays them a few ticks at a time and compares what a voice was
// sent with numbers worked out by hand. S3mWith packs a list of cells into one 64-row pattern, the
// fixture's Start loads and starts the bytes on a recording output, and RunTicks moves the song on
// between checks. ChannelVoiceRecord gives a channel's current voice state, while starts and stops
// are counted in Traces under the voice number from ChannelVoice. The expected values depend on
// the tick count, with six ticks to a row.
struct S3mCell {
    int row, channel, note, instrument, volume, effect, param;  // -1: absent
};

// One-sample S3M with a pattern of the given cells (file channels 0 and 1 enabled).
std::vector<uint8_t> S3mWith(const std::vector<S3mCell>& cells, int version = 0x1320, int globalVolume = 64)
{
    S3mBuilder s3m;
    s3m.version = version;
    s3m.globalVolume = globalVolume;
    S3mSampleDef sample;
    sample.length = 5000;
    sample.data.assign(5000, 0x90);
    s3m.samples.push_back(sample);
    std::vector<uint8_t> packed;
    for (int row = 0; row < 64; ++row) {
        for (const S3mCell& c : cells) {
            if (c.row != row)
                continue;
            // The low bits hold the channel and the top three say which fields follow. A cell on
            // channel 0 with no field set would pack to 0, the byte that ends a row.
            uint8_t what = static_cast<uint8_t>(c.channel);
            if (c.note >= 0 || c.instrument >= 0)
                what |= 0x20;
            if (c.volume >= 0)
                what |= 0x40;
            if (c.effect >= 0)
                what |= 0x80;
            packed.push_back(what);
            if (what & 0x20) {
                // Flag 0x20 announces note and instrument together, so an absent one needs a
                // filler: 255 for no note, 0 for no instrument.
                packed.push_back(static_cast<uint8_t>(c.note >= 0 ? c.note : 255));
                packed.push_back(static_cast<uint8_t>(c.instrument >= 0 ? c.instrument : 0));
            }
            if (what & 0x40)
                packed.push_back(static_cast<uint8_t>(c.volume));
            if (what & 0x80) {
                packed.push_back(static_cast<uint8_t>(c.effect));
                packed.push_back(static_cast<uint8_t>(c.param));
            }
        }
        // The zero byte ends the row, even an empty one; without it the next row's cells would
        // fall on this row.
        packed.push_back(0);
    }
    s3m.patterns.push_back(packed);
    return s3m.Bytes();
}

class S3mPlayback : public ::testing::Test {
protected:
    void SetUp() override { OpenRecordingOutput(4); }
    void TearDown() override
    {
        FreeModule(module);
        CloseRecordingOutput();
    }
    // gtest's fatal assertions need a function returning void, so the module is handed over in the
    // member. The old pointer is overwritten, so a second call within a test needs FreeModule
    // first.
    void Start(const std::vector<uint8_t>& bytes)
    {
        module = LoadBytes(bytes);
        ASSERT_NE(module, nullptr);
        ASSERT_TRUE(PlayModule(module));
    }
    Module* module = nullptr;
};

constexpr int C4 = 0x40;  // octave 4, semitone 0: cell note 49
// Effect numbers count the letters from A = 1, so D is 4 and V is 22.
constexpr int D = 4, F = 6, H = 8, I = 9, Q = 17, S = 19, T = 20, U = 21, V = 22;
// C-4's period at 8363 Hz and what the voice is sent for a period.
constexpr int C4_PERIOD = 1712;
constexpr int Hz(int period)
{
    return 14317056 / period;
}

struct VolumeCase {
    const char* what;
    std::vector<S3mCell> cells;
    // With 0x1300 a plain volume slide also acts on the row's first tick: D0F then sends 49 x 4 =
    // 196 at once, where 0x1320 still sends 255.
    int version;
    int globalVolume;
    std::vector<int> sent;   // voice 0's volume (or frequency) after ticks 1, 2, ...
    bool frequency = false;  // sent holds frequencies
};

TEST_F(S3mPlayback, VolumesSlidesAndGlobalVolume)
{
    // The voice gets the 0 to 64 volume times 4, capped at 255. D0F takes 64 to 49, 34, 19, 4 and
    // 0, sent as 255, 196, 136, 76, 16, 0. In the H48 case the last offset is 8 x 180 / 32 = 45,
    // which is 44 without its low 2 bits; for U48 it is 8 x 180 / 128 = 11.
    const VolumeCase cases[] = {
        {"full volume", {{0, 0, C4, 1, -1, -1, 0}}, 0x1320, 64, {255, 255}},
        {"header global volume 32 halves", {{0, 0, C4, 1, -1, -1, 0}}, 0x1320, 32, {128, 128}},
        {"V with 100 sets 64", {{0, 0, C4, 1, -1, V, 100}}, 0x1320, 32, {255, 255}},
        {"volume column 20", {{0, 0, C4, 1, 20, -1, 0}}, 0x1320, 64, {80}},
        {"D0F slides down by 15 on ticks", {{0, 0, C4, 1, -1, D, 0x0F}}, 0x1320, 64, {255, 196, 136, 76, 16, 0}},
        {"D0F also on the row with fast slides", {{0, 0, C4, 1, -1, D, 0x0F}}, 0x1300, 64, {196, 136}},
        {"DF0 slides up by 15", {{0, 0, C4, 1, 10, D, 0xF0}}, 0x1320, 64, {40, 100, 160, 220, 255}},
        {"DF3 lowers once by 3", {{0, 0, C4, 1, -1, D, 0xF3}}, 0x1320, 64, {244, 244, 244}},
        {"D3F raises once by 3", {{0, 0, C4, 1, 30, D, 0x3F}}, 0x1320, 64, {132, 132}},
        {"Q mode 6 silences at the first retrigger", {{0, 0, C4, 1, -1, Q, 0x62}}, 0x1320, 64, {255, 255, 0}},
        {"Q mode 7 halves", {{0, 0, C4, 1, -1, Q, 0x72}}, 0x1320, 64, {255, 255, 128}},
        // Tremor I21: on for 2 + 1 ticks, off for 1 + 1, counted from the row's tick.
        {"I21 tremor is on 3 ticks, off 2", {{0, 0, C4, 1, -1, I, 0x21}}, 0x1320, 64, {255, 255, 255, 0, 0, 255}},
        // Vibrato 48 from the second tick: the sine at 0, 4, 8 of 64 (0, 97, 180); H moves the
        // period by depth x sine / 32 (low 2 bits cleared), fine vibrato U by depth x sine / 128.
        {"H48 vibrato",
         {{0, 0, C4, 1, -1, H, 0x48}},
         0x1320,
         64,
         {Hz(C4_PERIOD), Hz(C4_PERIOD), Hz(C4_PERIOD + 24), Hz(C4_PERIOD + 44)},
         true},
        {"U48 fine vibrato is a quarter as deep",
         {{0, 0, C4, 1, -1, U, 0x48}},
         0x1320,
         64,
         {Hz(C4_PERIOD), Hz(C4_PERIOD), Hz(C4_PERIOD + 6), Hz(C4_PERIOD + 11)},
         true},
    };
    for (const VolumeCase& c : cases) {
        SCOPED_TRACE(c.what);
        FreeModule(module);
        module = nullptr;
        Start(S3mWith(c.cells, c.version, c.globalVolume));
        for (size_t t = 0; t < c.sent.size(); ++t) {
            RunTicks(module, 1);
            const Voice& v = ChannelVoiceRecord(module, 0);
            EXPECT_EQ(c.frequency ? v.frequency : v.volume, c.sent[t]) << "after tick " << t;
        }
    }
}

TEST_F(S3mPlayback, NoteCutKeepsTheVoiceWithoutRestart)
{
    // Six ticks play row 0 and the seventh starts row 1, whose note 254 is the cut. That cell
    // names instrument 1 too, and the volume must still end at 0.
    Start(S3mWith({{0, 0, C4, 1, -1, -1, 0}, {1, 0, 254, 1, -1, -1, 0}}));
    RunTicks(module, 7);
    EXPECT_EQ(Traces[size_t(ChannelVoice(module, 0))].starts, 1);
    EXPECT_EQ(ChannelVoiceRecord(module, 0).volume, 0);
}

TEST_F(S3mPlayback, PitchPanTempoAndStop)
{
    // The expected pans are the low digit with its top bit flipped, times 16: 3 becomes 11 and
    // gives 176, 0xB becomes 3 and gives 48.
    Start(S3mWith({{0, 0, C4, 1, -1, S, 0xA3},
                   {0, 1, C4, 1, -1, S, 0xAB},
                   {1, 0, -1, -1, -1, T, 0},
                   {2, 0, -1, -1, -1, F, 0xDF}}));
    RunTicks(module, 1);
    EXPECT_EQ(ChannelVoiceRecord(module, 0).frequency, 14317056 / 1712);  // C-4 at 8363 Hz
    EXPECT_EQ(ChannelVoiceRecord(module, 0).pan, 176);
    EXPECT_EQ(ChannelVoiceRecord(module, 1).pan, 48);
    RunTicks(module, 6);
    EXPECT_EQ(module->tempo, 125);  // T00 leaves the tempo
    RunTicks(module, 6);
    EXPECT_EQ(Traces[size_t(ChannelVoice(module, 0))].stops, 0);
    // The row's first tick did not slide, so no stop was counted above. Now 0xDF x 4 = 892 comes
    // off per tick: 1712, 820, then below 0 on the second of these three ticks.
    RunTicks(module, 3);  // F with 0xDF: 0xDF x 4 per tick takes the period past 0
    EXPECT_GE(Traces[size_t(ChannelVoice(module, 0))].stops, 1);
}

}  // namespace
