// it_playback_test.cpp -- ItTick: new-note actions, duplicate checks, envelopes, extra ticks, order markers.
#include "formats_support.h"

#include "player/it_loader.h"
#include "player/it_tick.h"
#include "player/period_tables.h"
#include "player/player.h"
#include "player/profile.h"
#include "player/tick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace brix;

namespace {

// Notes count semitones from C-0 as 0, twelve to the octave, so C-5 is 5 * 12 = 60.
constexpr int C5 = 60, D5 = 62;
// Marks a cell field as absent. It has to be negative because 0 is a real note, C-0, and a real
// volume.
constexpr int NONE = -1;
// Effects are numbered by their letter's place in the alphabet: C is 3, T is 20.
constexpr int FX_C = 3, FX_N = 14, FX_O = 15, FX_S = 19, FX_T = 20;
// Bits of the IT header's flags. With IT_INSTRUMENTS clear a cell's instrument number picks a
// sample directly; with IT_LINEAR clear pitches go through Amiga periods, which round differently
// (see VolumesAndFrequency).
constexpr int IT_LINEAR = 8, IT_INSTRUMENTS = 4;

using Cells = std::vector<ItBuilder::CellDef>;

// Flag 1 says the sample has data and 16 turns its loop on. The loop spans the whole sample, so a
// voice does not run out by itself and any stop a test sees comes from the player.
ItSampleDef LoopedSample(uint32_t length)
{
    ItSampleDef s;
    s.flags = 1 | 16;
    s.length = length;
    s.loopBegin = 0;
    s.loopEnd = length;
    s.data.assign(length, 1);
    return s;
}

// Holds a module description that tests change and then turn into a playing module with Start.
// Changes to it stay in force for later Start calls of the same test, so loops over cases set
// every field they depend on.
class ItPlayback : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenRecordingOutput(8);
        // At speed 1 a row lasts one tick, so RunTicks(module, n) plays n rows unless a test
        // raises the speed.
        it.speed = 1;
        it.instruments.resize(1);
        it.samples.push_back(LoopedSample(2000));
    }
    void TearDown() override
    {
        // The module goes first, while the output whose voices it plays on is still open.
        FreeModule(module);
        CloseRecordingOutput();
    }
    // Builds the file from it, loads it and starts it with one pattern. It may be called
    // repeatedly: the former module is freed first, so links and samples taken from it must not be
    // used afterwards. On the first call module is still null. The profile is set before
    // PlayModule so that it holds from the first tick.
    void Start(int rows, const Cells& cells, int profile = PROFILE_ORIGINAL)
    {
        FreeModule(module);
        it.patterns = {{rows, ItBuilder::Pack(rows, cells)}};
        module = LoadBytes(it.Bytes());
        ASSERT_NE(module, nullptr) << int(LoadStatus);
        SetPlaybackProfile(module, profile);
        ASSERT_TRUE(PlayModule(module));
    }
    // Lists a channel's notes from newest to oldest: element 0 is the foreground note and
    // background notes follow. The list is a ring whose head sits in the channel itself and
    // carries no note, so the walk ends on coming back to it.
    std::vector<VoiceLink*> Links(int c)
    {
        std::vector<VoiceLink*> links;
        VoiceLink* head = &module->channels[c].links;
        for (VoiceLink* l = head->next; l != head; l = l->next)
            links.push_back(l);
        return links;
    }
    ItBuilder it;
    Module* module = nullptr;
};

// action is the instrument's new-note action: 0 cut, 1 continue, 2 note off, 3 fade. The old*
// fields are compared only when two links are expected, since after a cut the old note has no link
// left.
struct NnaCase {
    const char* what;
    int action;
    size_t links;     // links of channel 0 after the second note
    bool oldPlaying;  // the first note's voice still sounds
    int oldKeyOff, oldFading;
};

TEST_F(ItPlayback, NewNoteActions)
{
    const NnaCase cases[] = {
        {"cut: the new note takes the voice", 0, 1, true, 0, 0},
        {"continue: the old note sounds on", 1, 2, true, 0, 0},
        {"note off: released, fading without an envelope", 2, 2, true, 1, 1},
        {"fade: fading only", 3, 2, true, 0, 1},
    };
    for (const NnaCase& c : cases) {
        SCOPED_TRACE(c.what);
        it.instruments[0].newNoteAction = c.action;
        it.instruments[0].fadeout = 64;
        // With one row per tick the first note starts on tick 1 and the second on tick 2, where
        // the new-note action applies.
        Start(2, {{0, 0, C5, 1, NONE, NONE, 0}, {1, 0, D5, 1, NONE, NONE, 0}});
        RunTicks(module, 1);
        int first = ChannelVoice(module, 0);
        ASSERT_GE(first, 0);
        RunTicks(module, 1);
        std::vector<VoiceLink*> links = Links(0);
        ASSERT_EQ(links.size(), c.links);
        EXPECT_EQ(links[0]->note, D5);
        EXPECT_EQ(links[0]->background, 0);
        if (c.links == 1) {
            // A cut reuses the voice in place, so the same voice number has been started twice and
            // no second link exists.
            EXPECT_EQ(LinkVoiceNumber(links[0]), first);
            EXPECT_EQ(Traces[size_t(first)].starts, 2);
            continue;
        }
        VoiceLink* old = links[1];
        EXPECT_EQ(LinkVoiceNumber(old), first);
        EXPECT_EQ(old->background, 1);
        EXPECT_EQ(VoiceIsPlaying(first), c.oldPlaying);
        EXPECT_EQ(old->keyOff, c.oldKeyOff);
        EXPECT_EQ(old->fading, c.oldFading);
        // The fade already takes its first step on the tick that pushed the note back: 1024 - 64 =
        // 960.
        if (c.oldFading) {
            EXPECT_EQ(old->fadeoutVolume, 1024 - 64);
        }
        EXPECT_NE(LinkVoiceNumber(links[0]), first);
    }
}

// type picks what must match for a note to count as a duplicate: 1 the note, 2 the sample, 3 the
// instrument. action is what then happens to the old copy: 0 cut, 1 note off, 2 fade.
struct DuplicateCase {
    const char* what;
    int type, action, secondNote;
    size_t links;  // after the tick that follows the second note
    int oldKeyOff, oldFading;
};

TEST_F(ItPlayback, NoteAfterABackgroundNoteKeepsTheChannelVolume)
{
    it.instruments[0].newNoteAction = 1;
    // The first note sets volume 20 in its volume column; the second comes without instrument
    // or volume and takes a fresh voice.
    Start(3, {{0, 0, C5, 1, 20, NONE, 0}, {1, 0, D5, NONE, NONE, NONE, 0}});
    // Done after Start and before the first tick, so a volume of 20 in the new link can only have
    // been brought over from the channel.
    for (VoiceLink& l : VoiceLinks)
        l.volume = 0;  // stale values from earlier users of the links
    RunTicks(module, 2);
    std::vector<VoiceLink*> links = Links(0);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0]->volume, 20);
    EXPECT_EQ(links[1]->volume, 20);
}

TEST_F(ItPlayback, DuplicateChecks)
{
    const DuplicateCase cases[] = {
        {"same note, cut: the old copy stops", 1, 0, C5, 1, 0, 0},
        {"other note, cut: the old copy sounds on", 1, 0, D5, 2, 0, 0},
        {"same note, note off", 1, 1, C5, 2, 1, 1},
        {"same note, fade", 1, 2, C5, 2, 0, 1},
        {"same sample, cut", 2, 0, D5, 1, 0, 0},
        {"same instrument, cut", 3, 0, D5, 1, 0, 0},
    };
    for (const DuplicateCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The new-note action is continue in every case, so whatever happens to the old note is
        // the work of the duplicate check.
        it.instruments[0].newNoteAction = 1;
        it.instruments[0].duplicateCheckType = c.type;
        it.instruments[0].duplicateCheckAction = c.action;
        Start(3, {{0, 0, C5, 1, NONE, NONE, 0}, {1, 0, c.secondNote, 1, NONE, NONE, 0}});
        // The third tick matters for the cut cases: the second note stops the old copy on tick 2,
        // and the count is taken after one more tick has had the chance to drop its link.
        RunTicks(module, 3);
        std::vector<VoiceLink*> links = Links(0);
        ASSERT_EQ(links.size(), c.links);
        if (c.links == 2) {
            EXPECT_EQ(links[1]->keyOff, c.oldKeyOff);
            EXPECT_EQ(links[1]->fading, c.oldFading);
        }
    }
}

TEST_F(ItPlayback, ContinuedNoteGivesItsVoiceBackWhenItEnds)
{
    it.instruments[0].newNoteAction = 1;
    Start(4, {{0, 0, C5, 1, NONE, NONE, 0}, {1, 0, D5, 1, NONE, NONE, 0}});
    RunTicks(module, 2);
    std::vector<VoiceLink*> links = Links(0);
    ASSERT_EQ(links.size(), 2u);
    int old = LinkVoiceNumber(links[1]);
    // reserved is 1 while a background note holds the voice, and it has to fall back to 0 when the
    // note ends.
    EXPECT_EQ(VoiceAt(old).reserved, 1);
    VoiceAt(old).sample = nullptr;  // what the mixer does at the end of a sample
    RunTicks(module, 1);
    links = Links(0);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_NE(LinkVoiceNumber(links[0]), old);
    EXPECT_EQ(VoiceAt(old).reserved, 0);
    // Clearing reserved is not enough for the voice to be used again: it must also be back in the
    // ring of idle voices, which is searched here for its address.
    bool idle = false;
    for (VoiceRing* r = IdleVoices.nextVoice; r != &IdleVoices; r = r->nextVoice)
        idle = idle || r == &VoiceAt(old);
    EXPECT_TRUE(idle);
}

TEST_F(ItPlayback, VolumeEnvelopeSustainLoopUntilNoteOff)
{
    ItInstrumentDef& ins = it.instruments[0];
    ins.volume.flags = 1 | 4;  // on, sustain loop
    // Nodes are {value, tick}. Between them the value runs in a straight line, so tick 1 lies
    // halfway from 64 to 32, at 48. Reaching tick 4 jumps straight to node 1 at tick 2, which is
    // why the held part repeats 32, 48 and does not show node 2's 64.
    ins.volume.nodes = {{64, 0}, {32, 2}, {64, 4}};
    ins.volume.sustainStart = 1;
    ins.volume.sustainEnd = 2;
    // Note 255 is a note-off. On row 7 the envelope stands at 48, and one tick later it may go on
    // to node 2.
    Start(12, {{0, 0, C5, 1, NONE, NONE, 0}, {7, 0, 255, NONE, NONE, NONE, 0}});
    // Held: node 0 to 1, then nodes 1 to 2 over and over; after the note-off on row 7 the
    // envelope leaves the loop at node 2 and ends there.
    const int expected[] = {64, 48, 32, 48, 32, 48, 32, 48, 64, 64, 64, 64};
    for (int value : expected) {
        RunTicks(module, 1);
        VoiceLink* link = FirstLink(&module->channels[0]);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->envVolume, value);
    }
    // Staying at 64 alone would not tell a finished envelope from a held one, so the flag is
    // checked as well.
    EXPECT_EQ(FirstLink(&module->channels[0])->volEnvDone, 1);
}

TEST_F(ItPlayback, PitchEnvelopeRaisesTheNote)
{
    it.flags = IT_INSTRUMENTS | IT_LINEAR | 1;
    // Six ticks are examined, so speed 8 keeps them all inside the only row and the note is not
    // started again.
    it.speed = 8;
    it.instruments[0].pitch.flags = 1;
    // The envelope climbs from 0 to 32 over 4 ticks, 8 a tick, and then holds its last value.
    it.instruments[0].pitch.nodes = {{0, 0}, {32, 4}};
    Start(1, {{0, 0, C5, 1, NONE, NONE, 0}});
    const int nodes[] = {0, 8, 16, 24, 32, 32};
    for (int node : nodes) {
        RunTicks(module, 1);
        // One envelope unit is 32 of the 768 linear pitch units in an octave, half a semitone. At
        // 24 that makes 24 * 32 / 768 = 1 octave, twice 8363 Hz. The result is rounded down.
        int expected = static_cast<int>(std::floor(8363.0 * std::exp2(node * 32 / 768.0)));
        EXPECT_EQ(ChannelVoiceRecord(module, 0).frequency, expected) << "node " << node;
    }
}

TEST_F(ItPlayback, ExtraTicksLengthenTheRow)
{
    it.speed = 3;
    // S62 adds 2 ticks to a row of speed 3, so row 0 lasts 5 ticks and the note on row 1 sounds on
    // the sixth.
    Start(2, {{0, 0, NONE, NONE, NONE, FX_S, 0x62}, {1, 0, C5, 1, NONE, NONE, 0}});
    // module->tick is read after each tick has run and so names the next one; it returns to 0 once
    // the fifth tick closes the row.
    const int ticks[] = {1, 2, 3, 4, 0};
    for (int t : ticks) {
        RunTicks(module, 1);
        EXPECT_EQ(module->tick, t);
        EXPECT_EQ(ChannelVoice(module, 0), -1);
    }
    RunTicks(module, 1);
    EXPECT_GE(ChannelVoice(module, 0), 0);
}

struct OrderCase {
    const char* what;
    std::vector<uint8_t> orders;
    std::vector<int> patterns;  // pattern played at each row
};

TEST_F(ItPlayback, OrderMarkers)
{
    // Entries behind a 255 are there to be missed: in {254, 1, 255, 0} pattern 0 would show up if
    // the marker did not send the song back to the start. There the restart meets the 254 again
    // and has to skip it once more.
    const OrderCase cases[] = {
        {"254 skipped, 255 restarts", {254, 1, 255, 0}, {1, 1, 1}},
        {"skip inside the song", {1, 254, 0}, {1, 0, 1, 0}},
        {"end marker after the first", {0, 255, 1}, {0, 0, 0}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        FreeModule(module);
        it.orders = c.orders;
        // Start makes only one pattern, so the module is built by hand here. With one row per
        // pattern at speed 1, each tick plays one order entry.
        it.patterns = {{1, ItBuilder::Pack(1, {})}, {1, ItBuilder::Pack(1, {})}};
        module = LoadBytes(it.Bytes());
        ASSERT_NE(module, nullptr);
        ASSERT_TRUE(PlayModule(module));
        for (int pattern : c.patterns) {
            RunTicks(module, 1);
            // orderPos still points at the entry just played; the move to the next one happens
            // when the following tick begins.
            EXPECT_EQ(module->orders[module->orderPos], pattern);
        }
    }
}

TEST_F(ItPlayback, SampleModeIgnoresNoteOff)
{
    // Without IT_INSTRUMENTS the 3 in the cell means the third sample, samples[2], even though the
    // file still has one instrument.
    it.flags = 1;
    it.samples = {LoopedSample(100), LoopedSample(200), LoopedSample(300)};
    Start(3, {{0, 0, C5, 3, NONE, NONE, 0}, {1, 0, 255, NONE, NONE, NONE, 0}});
    RunTicks(module, 1);
    EXPECT_EQ(ChannelVoiceRecord(module, 0).sample, module->samples[2]);
    int volume = ChannelVoiceRecord(module, 0).volume;
    // Covers the note-off row and the one after it, so a fade that began late would show in the
    // volume too.
    RunTicks(module, 2);
    EXPECT_EQ(ChannelVoiceRecord(module, 0).sample, module->samples[2]);
    EXPECT_EQ(ChannelVoiceRecord(module, 0).volume, volume);
}

TEST_F(ItPlayback, VolumesAndFrequency)
{
    Start(1, {{0, 0, C5, 1, NONE, NONE, 0}});
    RunTicks(module, 1);
    EXPECT_EQ(ChannelVoiceRecord(module, 0).volume, 255);  // every volume at full scale
    // With Amiga periods C-5 is period 1712, and the whole-number division gives 8362 and not the
    // sample's 8363 Hz. The linear cases below hit the C-5 rate exactly.
    EXPECT_EQ(ChannelVoiceRecord(module, 0).frequency, 14317056 / 1712);

    struct Case {
        uint32_t c5;
        int hz;
    };
    for (Case c : {Case{8363, 8363}, Case{16726, 16726}}) {
        it.flags = IT_INSTRUMENTS | IT_LINEAR;
        it.samples[0].c5 = c.c5;
        Start(1, {{0, 0, C5, 1, NONE, NONE, 0}});
        RunTicks(module, 1);
        EXPECT_EQ(ChannelVoiceRecord(module, 0).frequency, c.hz);
    }
}

TEST_F(ItPlayback, ChannelVolumeSlideStopsAtZero)
{
    it.speed = 4;
    it.channelVolume[0] = 3;
    // N05 takes 5 from the channel volume on a sliding tick. Starting at 3, the first slide would
    // go to -2 and must stop at 0; the third tick checks that a further slide stays there.
    Start(1, {{0, 0, C5, 1, NONE, FX_N, 0x05}});
    RunTicks(module, 2);
    EXPECT_EQ(module->channels[0].channelVolume, 0);
    RunTicks(module, 1);
    EXPECT_EQ(module->channels[0].channelVolume, 0);
}

TEST_F(ItPlayback, SampleOffsetWithHighOffset)
{
    struct Case {
        uint32_t length;
        uint32_t position;
    };
    for (Case c : {Case{100000, 65536 + 16 * 256}, Case{1000, 999}}) {
        it.samples = {LoopedSample(c.length)};
        // SA1 on row 0 plays no note and only stores the high part, 1 * 65536. O10 on row 1 adds
        // 16 * 256, in all 69632. In the sample of 1000 frames that lies past the end, and the
        // note starts on the last frame, 999.
        Start(2, {{0, 0, NONE, NONE, NONE, FX_S, 0xA1}, {1, 0, C5, 1, NONE, FX_O, 0x10}});
        RunTicks(module, 2);
        EXPECT_EQ(ChannelVoiceRecord(module, 0).position, c.position);
    }
}

TEST_F(ItPlayback, NoteDelayAndCutOnTickOne)
{
    it.speed = 4;
    // A delay of 0 counts as 1: the first tick stays silent and the note starts on the second.
    Start(1, {{0, 0, C5, 1, NONE, FX_S, 0xD0}});
    RunTicks(module, 1);
    EXPECT_EQ(ChannelVoice(module, 0), -1);
    RunTicks(module, 1);
    ASSERT_GE(ChannelVoice(module, 0), 0);
    EXPECT_EQ(Traces[size_t(ChannelVoice(module, 0))].starts, 1);

    // A cut at 0 counts as 1 in the same way, so the note is heard for one tick before its voice
    // is stopped.
    Start(1, {{0, 0, C5, 1, NONE, FX_S, 0xC0}});
    RunTicks(module, 1);
    int v = ChannelVoice(module, 0);
    ASSERT_GE(v, 0);
    EXPECT_EQ(Traces[size_t(v)].stops, 0);
    RunTicks(module, 1);
    EXPECT_EQ(Traces[size_t(v)].stops, 1);
}

TEST_F(ItPlayback, PatternBreakRow)
{
    struct Case {
        int param;
        int row;
    };
    // The parameter is a plain binary row number: 0x20 is row 32, not row 20. 0x40 is row 64, one
    // past the end of a 64-row pattern, and falls back to row 0.
    for (Case c : {Case{0x20, 32}, Case{0x40, 0}}) {
        // Pattern 0 stands in the list twice so that the break has a next position to go to;
        // orderPos 1 then shows that it left the first one.
        it.orders = {0, 0, 255};
        Start(64, {{0, 0, NONE, NONE, NONE, FX_C, c.param}});
        RunTicks(module, 2);
        EXPECT_EQ(module->orderPos, 1);
        EXPECT_EQ(module->row, c.row);
    }
}

}  // namespace

// T0x and T1x slide the tempo by x on each tick after the row's first, in every profile; T00
// goes on with the last slide; T20 and up set it.
TEST_F(ItPlayback, TempoSlides)
{
    struct Case {
        const char* what;
        int speed;
        int first, second;  // T parameters of rows 0 and 1 (-1 = no T)
        int tempoAfterRow0, tempoAfterRow1;
    };
    // A row at speed s slides on s - 1 ticks. T05 at speed 4: 125 - 3 * 5 = 110. T0F at speed 6
    // takes 5 * 15 = 75 per row: 125, 50, then stopped at 32. T1F goes to 200 and then stops at
    // 255 instead of 275.
    const Case cases[] = {
        {"T05 slides down by 5 on 3 ticks", 4, 0x05, -1, 110, 110},
        {"T13 slides up by 3 on 3 ticks", 4, 0x13, -1, 134, 134},
        {"T00 goes on with the last slide", 4, 0x02, 0x00, 119, 113},
        {"T0F stops at 32", 6, 0x0F, 0x0F, 50, 32},
        {"T1F stops at 255", 6, 0x1F, 0x1F, 200, 255},
        {"T40 sets 64", 4, 0x40, -1, 64, 64},
    };
    for (int profile : {PROFILE_ORIGINAL, PROFILE_TRACKER}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            it.speed = c.speed;
            it.tempo = 125;
            Cells cells = {{0, 0, C5, 1, NONE, FX_T, c.first}};
            // -1 leaves row 1 without an effect, while 0 has to be written as a real T00.
            if (c.second >= 0)
                cells.push_back({1, 0, NONE, NONE, NONE, FX_T, c.second});
            Start(3, cells, profile);
            // One call plays exactly one row, so the tempo is read at the end of row 0 and then of
            // row 1. The pattern has a third row, so row 0 is not played again in between.
            RunTicks(module, c.speed);
            EXPECT_EQ(module->tempo, c.tempoAfterRow0);
            RunTicks(module, c.speed);
            EXPECT_EQ(module->tempo, c.tempoAfterRow1);
            // A new tempo has no effect on the sound until the tick length follows it, so the
            // stored length is compared with one worked out from the tempo.
            EXPECT_EQ(module->tickLength, TickFrames(OutputRate, module->tempo) * 4);
        }
    }
}

// A note pushed to the background by a new-note action keeps swinging around its own pitch
// under the sample's auto-vibrato instead of drifting away from it tick by tick.
TEST_F(ItPlayback, BackgroundNoteKeepsItsAutoVibratoAroundItsPitch)
{
    it.instruments[0].newNoteAction = 1;  // continue
    it.samples[0].vibratoSpeed = 8;
    it.samples[0].vibratoDepth = 32;
    it.samples[0].vibratoRate = 255;  // the sweep reaches full depth within 129 ticks
    for (int profile : {PROFILE_ORIGINAL, PROFILE_TRACKER}) {
        Start(64, {{0, 0, C5, 1, NONE, NONE, 0}, {1, 0, D5, 1, NONE, NONE, 0}}, profile);
        RunTicks(module, 1);
        int background = ChannelVoice(module, 0);
        ASSERT_GE(background, 0);
        // Taken on the note's first tick, this starts off both extremes, which then only widen.
        int lowest = VoiceAt(background).frequency, highest = lowest;
        RunTicks(module, 1);
        // The second note must have taken another voice; otherwise the loop below would watch D-5
        // in place of the background C-5.
        ASSERT_NE(ChannelVoice(module, 0), background);
        // 32 ticks make one vibrato cycle (256 / 8); at full depth 32 the period swings by 16
        // units around C-5's 1712, under 1 % of its 8362 Hz. Summed over the ticks the swing
        // would grow five times larger.
        for (int t = 0; t < 256; ++t) {
            RunTicks(module, 1);
            lowest = std::min<int>(lowest, VoiceAt(background).frequency);
            highest = std::max<int>(highest, VoiceAt(background).frequency);
        }
        // The limits allow about 125 Hz either way. A swing of 16 on a period of 1712 is about 78
        // Hz and fits; one five times as large would not.
        EXPECT_GT(lowest, 8362 * 0.985);
        EXPECT_LT(highest, 8362 * 1.015);
        // A background voice whose vibrato had stopped would pass the two limits above, so a least
        // spread is asked for as well.
        EXPECT_GT(highest - lowest, 80);  // it does swing
    }
}

namespace {

// A C-5 rate of 1 Hz makes Amiga periods of billions: the arpeggio's span between two of them
// must neither overflow nor turn the pitch around. Every arpeggio tick stays a sound at a few Hz
// at most, a semitone step higher than the base note.
TEST_F(ItPlayback, ArpeggioOnAOneHertzSampleKeepsItsPitch)
{
    // Arpeggio 0x37 at speed 3 plays one tick each of the note, the note + 3 and the note + 7
    // semitones, which is why the three frequencies must not fall.
    constexpr int FX_J = 10;
    it.samples[0].c5 = 1;
    it.speed = 3;
    for (int profile : {PROFILE_ORIGINAL, PROFILE_TRACKER}) {
        Start(1, {{0, 0, 0, 1, NONE, FX_J, 0x37}}, profile);  // C-0: the longest periods
        std::vector<int> heard;
        for (int t = 0; t < 3; ++t) {
            RunTicks(module, 1);
            heard.push_back(int(ChannelVoiceRecord(module, 0).frequency));
        }
        for (int f : heard)
            EXPECT_TRUE(f >= 0 && f <= 8) << "profile " << profile << ": " << f << " Hz";
        // Equality is allowed because C-0 of a 1 Hz sample lies five octaves below 1 Hz, where
        // neighbouring notes can come out as the same whole number of Hz.
        EXPECT_LE(heard[0], heard[1]) << "profile " << profile;
        EXPECT_LE(heard[1], heard[2]) << "profile " << profile;
    }
    // The periods themselves: positive, and never lower for a lower note, at any rate.
    for (uint32_t rate : {1u, 2u, 3u, 100u, 8363u}) {
        for (int note : {-12, 0, 12, C5 - 12}) {
            // Both ways of computing the period have to keep the same order and the same bounds.
            for (bool exact : {false, true}) {
                const int low = FinePeriod(note, rate, 16, exact);
                const int high = FinePeriod(note + 7, rate, 16, exact);
                EXPECT_GT(high, 0) << rate << " Hz, note " << note;
                // The higher note, a fifth up, may not have the longer period. Equal periods pass,
                // which leaves room for notes held at MAX_FINE_PERIOD.
                EXPECT_LE(high, low) << rate << " Hz, note " << note;
                EXPECT_LE(low, MAX_FINE_PERIOD) << rate << " Hz, note " << note;
            }
        }
    }
}

}  // namespace
