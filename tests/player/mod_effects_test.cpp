// mod_effects_test.cpp -- ModTick's effect commands, each checked on the ticks where it acts.
#include "player_test_support.h"

#include <cctype>
#include <string>
#include <vector>

using namespace brix;

namespace {

// Amiga period 428 loads as note 49, which plays period 1712 (quarter Amiga units) at finetune 0.
constexpr int NOTE_PERIOD = 428;
// Four times 428. FrequencyOfPeriod turns it into 14317056 / 1712 = 8362 Hz.
constexpr int BASE = 1712;

// Chooses what is compared after each tick: a value held by the voice, or for STARTS the number of
// starts logged during that tick.
enum Field { FREQUENCY, VOLUME, PAN, STARTS };
// Lies far outside real periods, volumes and pans, so it cannot be mistaken for an expected 0.
constexpr int SKIP = -1000000;  // a tick whose value the case does not check

struct EffectCase {
    const char* name;
    int effect;
    int param;
    // From 0 to 64. The voice receives four times this, capped at 255: 60 is sent as 240, 64 as
    // 255.
    int sampleVolume;
    Field field;
    std::vector<int> expected;  // per tick 0..5: a period (FREQUENCY), a sent volume, a pan, or the voice's starts
};

void PrintTo(const EffectCase& c, std::ostream* out)
{
    *out << c.name;
}

class ModEffects : public PlayerFixture, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(ModEffects, ActsOnItsTicks)
{
    const EffectCase& c = GetParam();
    ModBuilder b;
    b.samples[0].lengthWords = 1000;
    b.samples[0].volume = c.sampleVolume;
    // Note and effect share row 0, which lasts 6 ticks at the default speed, so the six ticks
    // below cover exactly this row.
    b.Cell(0, 0, 0, NOTE_PERIOD, 1, c.effect, c.param);
    ASSERT_TRUE(Start(b));
    for (int tick = 0; tick < 6; ++tick) {
        // Counted before the tick, so the difference holds only the starts of this one tick.
        const size_t startsBefore = FakeCallsOf("start", 0).size();
        Tick();
        int want = c.expected[tick];
        if (want == SKIP)
            continue;
        if (c.field == STARTS) {
            EXPECT_EQ(static_cast<int>(FakeCallsOf("start", 0).size() - startsBefore), want)
                << c.name << " tick " << tick;
            continue;
        }
        Voice& v = VoiceAt(0);
        switch (c.field) {
        case FREQUENCY: EXPECT_EQ(v.mixFrequency, FrequencyOfPeriod(want)) << c.name << " tick " << tick; break;
        case VOLUME: EXPECT_EQ(v.mixVolume, want) << c.name << " tick " << tick; break;
        case PAN: EXPECT_EQ(v.mixPan, want) << c.name << " tick " << tick; break;
        case STARTS: break;
        }
    }
}

// Slides act from tick 1 on, fine commands on tick 0 only. Parameters count Amiga units, four to a
// period step here: portamento 0x10 moves 64 per tick, 1712 to 1648, and 0xFF moves 1020, so 692
// is followed by the limit 56. Arpeggio 0x37 cycles through the note, 3 and 7 semitones above it.
// Vibrato 0x48 has speed 4 and depth 8; on tick 3 it is at position 8 with sine value 180, and 8 x
// 180 >> 5 = 45, cleared to 44, gives 1756.
const EffectCase EffectCases[] = {
    {"arpeggio 0x37", 0x0, 0x37, 64, FREQUENCY, {BASE, 1440, 1140, BASE, 1440, 1140}},
    {"arpeggio 0x00 does nothing", 0x0, 0x00, 64, FREQUENCY, {BASE, BASE, BASE, BASE, BASE, BASE}},
    {"portamento up 0x10", 0x1, 0x10, 64, FREQUENCY, {BASE, 1648, 1584, 1520, 1456, 1392}},
    {"portamento up stops at 56", 0x1, 0xFF, 64, FREQUENCY, {BASE, 692, 56, 56, 56, 56}},
    {"portamento down 0x10", 0x2, 0x10, 64, FREQUENCY, {BASE, 1776, 1840, 1904, 1968, 2032}},
    {"portamento down has no limit", 0x2, 0xFF, 64, FREQUENCY, {BASE, 2732, 3752, 4772, 5792, 6812}},
    {"vibrato 0x48", 0x4, 0x48, 64, FREQUENCY, {BASE, BASE, 1736, 1756, 1768, 1772}},
    {"volume slide down 4", 0xA, 0x04, 64, VOLUME, {255, 240, 224, 208, 192, 176}},
    {"volume slide up stops at 64", 0xA, 0x20, 60, VOLUME, {240, 248, 255, 255, 255, 255}},
    {"volume slide: x wins", 0xA, 0x24, 40, VOLUME, {160, 168, 176, 184, 192, 200}},
    {"vibrato + volume slide", 0x6, 0x02, 64, VOLUME, {255, 248, 240, 232, 224, 216}},
    {"tone portamento + volume slide", 0x5, 0x30, 10, VOLUME, {40, 52, 64, 76, 88, 100}},
    {"tremolo 0x48 from volume 32", 0x7, 0x48, 32, VOLUME, {SKIP, 128, 176, 216, 244, 252}},
    {"set volume 0x20", 0xC, 0x20, 64, VOLUME, {128, 128, 128, 128, 128, 128}},
    {"set volume is not clamped, the voice is", 0xC, 0xFF, 64, VOLUME, {255, 255, 255, 255, 255, 255}},
    {"set panning 0x40", 0x8, 0x40, 64, PAN, {128, 128, 128, 128, 128, 128}},
    {"set panning 0xFF clamps", 0x8, 0xFF, 64, PAN, {255, 255, 255, 255, 255, 255}},
    {"fine portamento up 2", 0xE, 0x12, 64, FREQUENCY, {1704, 1704, 1704, 1704, 1704, 1704}},
    {"fine portamento down 3", 0xE, 0x23, 64, FREQUENCY, {1724, 1724, 1724, 1724, 1724, 1724}},
    {"fine panning 0xC", 0xE, 0x8C, 64, PAN, {192, 192, 192, 192, 192, 192}},
    {"fine volume up 10 stops at 64", 0xE, 0xAA, 60, VOLUME, {255, 255, 255, 255, 255, 255}},
    {"fine volume down 4", 0xE, 0xB4, 64, VOLUME, {240, 240, 240, 240, 240, 240}},
    {"note cut at tick 3", 0xE, 0xC3, 64, VOLUME, {255, 255, 255, 0, 0, 0}},
    {"note cut at tick 0 never fires", 0xE, 0xC0, 64, VOLUME, {255, 255, 255, 255, 255, 255}},
    {"default pan of channel 0", 0x0, 0x00, 64, PAN, {64, 64, 64, 64, 64, 64}},
    {"retrigger every 2 ticks", 0xE, 0x92, 64, STARTS, {1, 0, 1, 0, 1, 0}},
    {"note delay 2 starts on tick 2", 0xE, 0xD2, 40, STARTS, {0, 0, 1, 0, 0, 0}},
    {"note delay 2 plays the note's period", 0xE, 0xD2, 40, FREQUENCY, {SKIP, SKIP, BASE, BASE, BASE, BASE}},
    {"note delay 2 plays the note's volume", 0xE, 0xD2, 40, VOLUME, {SKIP, SKIP, 160, 160, 160, 160}},
    {"note delay 0 never starts", 0xE, 0xD0, 64, STARTS, {0, 0, 0, 0, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Table, ModEffects, ::testing::ValuesIn(EffectCases),
                         [](const ::testing::TestParamInfo<EffectCase>& info) {
                             // gtest names allow no spaces or punctuation: "volume slide: x wins"
                             // becomes "volume_slide__x_wins". Case names must still differ after
                             // this.
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

using ModEffectRows = PlayerFixture;

TEST_F(ModEffectRows, TonePortamentoGlidesWithoutRestarting)
{
    ModBuilder b;
    b.samples[0].lengthWords = 100;
    b.Cell(0, 0, 0, NOTE_PERIOD, 1, 0, 0);
    b.Cell(0, 1, 0, 404, 0, 0x3, 0x10);  // 404 loads as period 1616
    b.Cell(0, 2, 0, 0, 0, 0x3, 0x00);    // no note, parameter 0: same target, same speed
    ASSERT_TRUE(Start(b));
    // Plays all of row 0, so the loop below starts on the first tick of row 1 and covers rows 1
    // and 2.
    Tick(6);
    std::vector<int> sent;
    for (int t = 0; t < 12; ++t) {
        Tick();
        sent.push_back(VoiceAt(0).mixFrequency);
    }
    // 64 per tick from 1712 toward 1616, never past it; the rows' tick 0 sends nothing new.
    const int periods[] = {1712, 1648, 1616, 1616, 1616, 1616, 1616, 1616, 1616, 1616, 1616, 1616};
    for (int t = 0; t < 12; ++t)
        EXPECT_EQ(sent[t], FrequencyOfPeriod(periods[t])) << "tick " << t;
    // The note on row 1 only sets the target of the glide; the voice started once, on row 0.
    EXPECT_EQ(FakeCallsOf("start", 0).size(), 1u);
    // The parameter 0 on row 2 left the stored speed as it was.
    EXPECT_EQ(module->channels[0].portaSpeed, 0x10);
}

TEST_F(ModEffectRows, TonePortamentoGlidesUpToo)
{
    ModBuilder b;
    b.samples[0].lengthWords = 100;
    b.Cell(0, 0, 0, 404, 1, 0, 0);
    b.Cell(0, 1, 0, NOTE_PERIOD, 0, 0x3, 0x08);
    ASSERT_TRUE(Start(b));
    // Six ticks of row 0, then ticks 0 to 2 of row 1. Tick 0 does not glide, so two steps of 8 x 4
    // = 32 have been made.
    Tick(6 + 3);
    EXPECT_EQ(VoiceAt(0).mixFrequency, FrequencyOfPeriod(1616 + 64));
    // Three more steps would reach 1776, so the glide stops at its target, 1712.
    Tick(3);
    EXPECT_EQ(VoiceAt(0).mixFrequency, FrequencyOfPeriod(1712));
}

TEST_F(ModEffectRows, SampleOffsetStartsInsideOrStopsPastTheEnd)
{
    struct Case {
        int param;
        int lengthWords;
        bool plays;
        uint32_t position;
    };
    // The offset is the parameter times 256 frames, and the sample has two frames per length word.
    const Case cases[] = {
        {0x40, 10000, true, 16384},  // 20000 frames: frame 16384
        {0x80, 10000, false, 0},     // 32768 is past 20000: the voice stops
        {0x01, 10000, true, 256},
    };
    for (const Case& c : cases) {
        ModBuilder b;
        b.samples[0].lengthWords = c.lengthWords;
        b.Cell(0, 0, 0, NOTE_PERIOD, 1, 0x9, c.param);
        ASSERT_TRUE(Start(b));
        Tick();
        EXPECT_EQ(VoiceAt(0).sample != nullptr, c.plays) << std::hex << c.param;
        EXPECT_EQ(VoiceAt(0).position, c.position) << std::hex << c.param;
        // Each case starts a module and an output of its own, so both are closed down here and the
        // pointer to the freed module is cleared.
        FreeModule(module);
        module = nullptr;
        CloseOutput();
    }
}

TEST_F(ModEffectRows, SampleOffsetPastALoopEndStartsInsideTheLoop)
{
    ModBuilder b;
    b.samples[0].lengthWords = 1000;    // 2000 frames
    b.samples[0].loopStartWords = 100;  // loop 200..600
    b.samples[0].loopLengthWords = 200;
    b.Cell(0, 0, 0, NOTE_PERIOD, 1, 0x9, 0x07);  // frame 1792
    ASSERT_TRUE(Start(b));
    Tick();
    // An offset past the loop end is folded back into the loop: 1592 % 400 = 392, so playing
    // starts at frame 592.
    EXPECT_EQ(VoiceAt(0).position, 200u + (1792u - 200u) % 400u);
}

TEST_F(ModEffectRows, SampleOffsetRemembersItsParameter)
{
    ModBuilder b;
    b.samples[0].lengthWords = 10000;
    b.Cell(0, 0, 0, NOTE_PERIOD, 1, 0x9, 0x20);
    // Parameter 0 reuses the last offset, 0x20 x 256 = 0x2000.
    b.Cell(0, 1, 0, NOTE_PERIOD, 1, 0x9, 0x00);
    ASSERT_TRUE(Start(b));
    // Six ticks of row 0 and the first of row 1, where the second note starts.
    Tick(7);
    EXPECT_EQ(FakeCallsOf("start", 0).back().value, 0x2000);
}

TEST_F(ModEffectRows, SetFinetuneStaysWithTheSample)
{
    ModBuilder b;
    b.samples[0].lengthWords = 100;
    // The low nibble is a signed finetune, so F means -1, which corresponds to a rate of 8280.
    b.Cell(0, 0, 0, NOTE_PERIOD, 1, 0xE, 0x5F);
    b.Cell(0, 1, 1, NOTE_PERIOD, 1, 0, 0);  // another channel, the next row
    ASSERT_TRUE(Start(b));
    Tick(7);
    EXPECT_EQ(module->samples[0]->middleCRate, 8280u);
    // A lower rate lengthens the period: 1712 x 8363 / 8280 = 1729 in whole numbers. Channel 1
    // gets it too, since the finetune is kept in the sample and not in the channel.
    EXPECT_EQ(VoiceAt(1).mixFrequency, FrequencyOfPeriod(BASE * 8363 / 8280));
}

TEST_F(ModEffectRows, FinetuneMinusEightLengthensThePeriod)
{
    ModBuilder b;
    b.samples[0].lengthWords = 100;
    // A finetune of 8 is -8 as a signed nibble. With rate 7895 the period becomes 1712 x 8363 /
    // 7895 = 1813.
    b.samples[0].finetune = 8;
    b.Cell(0, 0, 0, NOTE_PERIOD, 1, 0, 0);
    ASSERT_TRUE(Start(b));
    Tick();
    EXPECT_EQ(module->channels[0].period, BASE * 8363 / 7895);
}

TEST_F(ModEffectRows, TremoloOffsetBecomesPermanentWhenTheEffectEnds)
{
    ModBuilder b;
    b.samples[0].lengthWords = 100;
    b.samples[0].volume = 32;
    b.Cell(0, 0, 0, NOTE_PERIOD, 1, 0x7, 0x48);
    ASSERT_TRUE(Start(b));
    Tick(7);  // the last tremolo tick left +31; row 1 has no tremolo
    // The offset stays in the volume, 32 + 31 = 63, and goes to the voice as 63 x 4 = 252.
    EXPECT_EQ(VoiceLinks[0].volume, 63);
    EXPECT_EQ(VoiceAt(0).mixVolume, 252);
}

// Rows that play, in order, as the tick handler moves through the song.
std::vector<std::pair<int, int>> RowsPlayed(Module* m, int rows)
{
    std::vector<std::pair<int, int>> played;
    while (static_cast<int>(played.size()) < rows) {
        // Read before the handler runs, because the handler moves both counters. During a pattern
        // delay the tick returns to 0 without a new row, so the delay has to be 0 as well.
        bool rowTick = m->tick == 0 && m->patternDelay == 0;
        m->tickHandler(m);
        if (rowTick) {
            // Taken after the handler, when orderPos and row name the row it has just processed.
            played.push_back({static_cast<int>(m->orderPos), static_cast<int>(m->row)});
        }
    }
    return played;
}

using ModSequencing = PlayerFixture;

TEST_F(ModSequencing, PatternLoopPlaysTheRowsThreeTimes)
{
    ModBuilder b;
    // E60 marks row 8 as the loop start; E62 on row 15 goes back there twice before the song moves
    // on to row 16.
    b.Cell(0, 8, 0, 0, 0, 0xE, 0x60);
    b.Cell(0, 15, 0, 0, 0, 0xE, 0x62);
    ASSERT_TRUE(Start(b));
    std::vector<std::pair<int, int>> expected;
    for (int r = 0; r < 16; ++r)
        expected.push_back({0, r});
    for (int pass = 0; pass < 2; ++pass) {
        for (int r = 8; r < 16; ++r)
            expected.push_back({0, r});
    }
    expected.push_back({0, 16});
    EXPECT_EQ(RowsPlayed(module, static_cast<int>(expected.size())), expected);
}

TEST_F(ModSequencing, BreaksAndJumps)
{
    struct Case {
        const char* name;
        int effect1, param1, effect2, param2;  // channel 0 and channel 1 of row 0 in order 0
        std::pair<int, int> next;              // (order, row) played after row 0
    };
    // The two nibbles of a break count as decimal digits: 0x32 is row 32 and 0x1A is 1 x 10 + 10 =
    // 20. 0x64 would be row 64, past the last row 63, so it becomes 0. A jump resets the row, so a
    // break counts only when it comes in a later channel.
    const Case cases[] = {
        {"break 0x64 goes to row 0 of the next order", 0xD, 0x64, 0, 0, {1, 0}},
        {"break 0x1A counts as row 20", 0xD, 0x1A, 0, 0, {1, 20}},
        {"break 0x32 goes to row 32", 0xD, 0x32, 0, 0, {1, 32}},
        {"jump to order 2", 0xB, 0x02, 0, 0, {2, 0}},
        {"jump past the song goes to order 0", 0xB, 0x09, 0, 0, {0, 0}},
        {"jump then break: jump's order, break's row", 0xB, 0x02, 0xD, 0x05, {2, 5}},
        {"break then jump: jump's order, row 0", 0xD, 0x05, 0xB, 0x02, {2, 0}},
    };
    for (const Case& c : cases) {
        ModBuilder b;
        b.songLength = 3;
        b.orders[1] = 1;
        b.orders[2] = 2;
        b.Cell(2, 0, 0, 0, 0, 0, 0);
        b.Cell(0, 0, 0, 0, 0, c.effect1, c.param1);
        b.Cell(0, 0, 1, 0, 0, c.effect2, c.param2);
        ASSERT_TRUE(Start(b));
        // Row 0 plays first; the second entry is where its two effects lead.
        std::vector<std::pair<int, int>> rows = RowsPlayed(module, 2);
        EXPECT_EQ(rows[1], c.next) << c.name;
        FreeModule(module);
        module = nullptr;
        CloseOutput();
    }
}

TEST_F(ModSequencing, BreakOnTheLastOrderAndTheSongEndContinueAtOrderZero)
{
    ModBuilder b;
    b.songLength = 2;
    b.orders[1] = 1;
    b.Cell(1, 0, 0, 0, 0, 0xD, 0x16);  // row 16 of the next order, which is past the song
    ASSERT_TRUE(Start(b));
    // Order 0 fills entries 0 to 63 and entry 64 is the break. Order 0 then plays from row 16, 48
    // rows in entries 65 to 112, so entry 113 is order 1 again.
    std::vector<std::pair<int, int>> rows = RowsPlayed(module, 64 + 2 + 48 + 1);
    EXPECT_EQ(rows[64], (std::pair<int, int>{1, 0}));
    EXPECT_EQ(rows[65], (std::pair<int, int>{0, 16}));
    EXPECT_EQ(rows[65 + 48], (std::pair<int, int>{1, 0}));
}

TEST_F(ModSequencing, SpeedTempoAndPatternDelay)
{
    struct Case {
        const char* name;
        int effect, param;
        int ticksOfRow0;  // tick calls before row 1 is processed
    };
    // Pattern delay 2 plays the row's ticks three times in all, 3 x 6 = 18.
    const Case cases[] = {
        {"default speed 6", 0, 0, 6},
        {"speed 3", 0xF, 0x03, 3},
        {"speed 0 acts as 1", 0xF, 0x00, 1},
        {"pattern delay 2 at speed 6", 0xE, 0xE2, 18},
        {"tempo does not change the tick count", 0xF, 0x40, 6},
    };
    for (const Case& c : cases) {
        ModBuilder b;
        b.Cell(0, 0, 0, 0, 0, c.effect, c.param);
        ASSERT_TRUE(Start(b));
        int calls = 0;
        for (;; ++calls) {
            bool rowTick = module->tick == 0 && module->patternDelay == 0;
            Tick();
            // The break skips the increment, so calls leaves out the tick that processed row 1.
            if (rowTick && module->row == 1)
                break;
        }
        EXPECT_EQ(calls, c.ticksOfRow0) << c.name;
        FreeModule(module);
        module = nullptr;
        CloseOutput();
    }
}

TEST_F(ModSequencing, SetTempoChangesTheTickLength)
{
    ModBuilder b;
    b.Cell(0, 0, 0, 0, 0, 0xF, 0x40);
    ASSERT_TRUE(Start(b));
    // At tempo 125 a tick is 22050 x 5 / 250 = 441 frames of 4 bytes.
    EXPECT_EQ(module->tickLength, 441 * 4);
    Tick();
    EXPECT_EQ(module->tempo, 64);
    // Tempo 64 gives 110250 / 128 = 861 whole frames. Dividing before the multiplication by 4
    // keeps the length a multiple of the frame size: 3444 bytes.
    EXPECT_EQ(module->tickLength, (22050 * 5 / 128) * 4);
}

TEST_F(ModSequencing, ChannelWithoutAVoiceStaysSilent)
{
    ModBuilder b;
    b.samples[0].lengthWords = 100;
    for (int c = 0; c < 4; ++c)
        b.Cell(0, 0, c, NOTE_PERIOD, 1, 0, 0);
    // Two voices for four channels that all play a note: the first two channels get them, and the
    // others end up with no link and no start.
    ASSERT_TRUE(Start(b, 2));
    Tick();
    EXPECT_NE(FirstLink(&module->channels[0]), nullptr);
    EXPECT_NE(FirstLink(&module->channels[1]), nullptr);
    EXPECT_EQ(FirstLink(&module->channels[2]), nullptr);
    EXPECT_EQ(FirstLink(&module->channels[3]), nullptr);
    EXPECT_EQ(FakeCallsOf("start").size(), 2u);
}

TEST_F(ModSequencing, ChannelKeepsItsVoiceForLaterNotes)
{
    ModBuilder b;
    b.samples[0].lengthWords = 100;
    b.Cell(0, 0, 2, NOTE_PERIOD, 1, 0, 0);
    b.Cell(0, 1, 2, 404, 1, 0, 0);
    ASSERT_TRUE(Start(b));
    // Reaches the first tick of row 1, where the same channel plays its second note.
    Tick(7);
    std::vector<FakeCall> starts = FakeCallsOf("start");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].voice, starts[1].voice);
    EXPECT_EQ(VoiceAt(starts[0].voice).reserved, 1);
}

TEST_F(ModSequencing, SampleBeyondTheCountPlaysTheSilentStandIn)
{
    ModBuilder b;
    b.samples[0].lengthWords = 100;
    b.Cell(0, 0, 0, NOTE_PERIOD, 1, 0, 0);
    b.Cell(0, 1, 0, NOTE_PERIOD, 0x20, 0, 0);  // sample 32 does not exist
    b.Cell(0, 2, 0, NOTE_PERIOD, 0, 0, 0);     // no instrument: keeps sample 32
    ASSERT_TRUE(Start(b));
    Tick(7);
    EXPECT_EQ(VoiceAt(0).sample, &InvalidSample);
    EXPECT_EQ(VoiceAt(0).mixVolume, 0);
    // Moves on to the first tick of row 2, whose note names no sample and so plays the channel's
    // last one.
    Tick(6);
    EXPECT_EQ(VoiceAt(0).sample, &InvalidSample);
}

}  // namespace

namespace {

TEST(Waveforms, ValuesByPosition)
{
    struct Case {
        int waveform, position;
        bool tremolo;
        int value;
    };
    // Values are sizes from 0 to 255, without a sign, for negative positions too. The ramp gives 5
    // x 8 = 40 at position 5, and at -1 it gives 255 - 31 x 8 = 7. Adding 4 to a waveform changes
    // nothing here: 4 acts as 0, 5 as 1 and 6 as 2.
    const Case cases[] = {
        {0, 0, false, 0},     {0, 8, false, 180}, {0, 16, false, 255}, {0, -16, false, 255},
        {0, -1, false, 24},   {1, 0, false, 0},   {1, 5, false, 40},   {1, 31, false, 248},
        {1, -32, false, 255}, {1, -1, false, 7},  {2, 3, false, 255},  {2, -3, true, 255},
        {3, 8, true, 180},    {4, 8, false, 180}, {5, 5, true, 40},    {6, -9, false, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WaveformValue(c.waveform, c.position, c.tremolo), c.value) << c.waveform << " at " << c.position;
    // Waveform 3 without tremolo is held only to its range, whereas with tremolo the table above
    // expects the sine value from it.
    for (int i = 0; i < 8; ++i) {
        int v = WaveformValue(3, i, false);
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 255);
    }
}

using ModWaveforms = PlayerFixture;

TEST_F(ModWaveforms, WaveformCommandsAndPositionRetention)
{
    struct Case {
        const char* name;
        int command;         // E4y or E7y on row 0
        // Vibrato uses the low nibble and tremolo the high one, so E42 stores 0x02 and E72 stores
        // 0x20. The 4 within a nibble keeps the position when a new note comes.
        uint8_t control;     // waveControl after row 0
        bool keepsPosition;  // row 1's note leaves the vibrato position alone
    };
    const Case cases[] = {
        {"vibrato square", 0xE42, 0x02, false},
        {"vibrato ramp, kept", 0xE45, 0x05, true},
        {"tremolo square", 0xE72, 0x20, false},
    };
    for (const Case& c : cases) {
        ModBuilder b;
        b.samples[0].lengthWords = 100;
        // The mask leaves the byte after the E: 0xE42 becomes parameter 0x42 of effect 0xE.
        b.Cell(0, 0, 0, 428, 1, 0xE, c.command & 0xFF);
        b.Cell(0, 1, 0, 428, 1, 0x4, 0x48);
        b.Cell(0, 2, 0, 428, 1, 0x4, 0x48);
        ASSERT_TRUE(Start(b));
        Tick(6);
        EXPECT_EQ(module->channels[0].waveControl, c.control) << c.name;
        Tick(6);  // row 1 moves the vibrato position to 4 x 5 = 20
        ASSERT_EQ(module->channels[0].vibratoPos, 20) << c.name;
        Tick(1);  // row 2's note
        EXPECT_EQ(module->channels[0].vibratoPos, c.keepsPosition ? 20 : 0) << c.name;
        FreeModule(module);
        module = nullptr;
        CloseOutput();
    }
}

TEST_F(ModWaveforms, SquareVibratoSwingsByTheFullDepth)
{
    ModBuilder b;
    b.samples[0].lengthWords = 100;
    b.Cell(0, 0, 0, 428, 1, 0xE, 0x42);
    b.Cell(0, 1, 0, 0, 0, 0x4, 0x8F);  // speed 8, depth 15
    ASSERT_TRUE(Start(b));
    Tick(6);
    std::vector<int> periods;
    for (int t = 0; t < 6; ++t) {
        Tick();
        // Adds the vibrato offset to the base period, which shows the swing exactly, free of the
        // rounding in a frequency.
        periods.push_back(VoiceLinks[0].period + VoiceLinks[0].periodDelta);
    }
    // Depth 15 x 255 >> 5 = 119, cleared to 116; the position runs 0, 8, 16, 24, -32, -24.
    const int expected[] = {1712, 1712 + 116, 1712 + 116, 1712 + 116, 1712 + 116, 1712 - 116};
    // Tick 0 is left out, as vibrato acts from tick 1. Position 24 plus speed 8 wraps to -32, so
    // tick 5 is the first with a negative swing.
    for (int t = 1; t < 6; ++t)
        EXPECT_EQ(periods[t], expected[t]) << "tick " << t;
}

}  // namespace
