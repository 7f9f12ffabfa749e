// profile_test.cpp -- the tracker profile's rules, each against the original profile on a small module.
#include "formats_support.h"

#include "audio/sound_driver.h"
#include "player/it_tick.h"
#include "player/player.h"
#include "player/profile.h"
#include "player/tick.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

using namespace brix;

namespace {

// ---- A four-channel "M.K." file with one looped sample and one pattern ----

struct ModCell {
    int row, channel, period, sample, effect, param;
};

std::vector<uint8_t> ModWith(const std::vector<ModCell>& cells, int finetune = 0)
{
    std::vector<uint8_t> b(1084, 0);
    const int words = 1000;
    uint8_t* header = &b[20];
    header[22] = words >> 8;
    header[23] = words & 255;
    header[24] = static_cast<uint8_t>(finetune);
    header[25] = 64;
    header[28] = words >> 8;  // loop over the whole sample
    header[29] = words & 255;
    for (int s = 1; s < 31; ++s)
        b[20 + s * 30 + 29] = 1;  // the others empty, loop length 1 word
    b[950] = 1;
    b[951] = 127;
    std::memcpy(&b[1080], "M.K.", 4);
    std::vector<uint8_t> pattern(64 * 4 * 4, 0);
    for (const ModCell& c : cells) {
        uint8_t* cell = &pattern[(c.row * 4 + c.channel) * 4];
        cell[0] = static_cast<uint8_t>((c.sample & 0xF0) | (c.period >> 8));
        cell[1] = static_cast<uint8_t>(c.period & 255);
        cell[2] = static_cast<uint8_t>(((c.sample & 15) << 4) | c.effect);
        cell[3] = static_cast<uint8_t>(c.param);
    }
    b.insert(b.end(), pattern.begin(), pattern.end());
    for (int i = 0; i < 2 * words; ++i)
        b.push_back(static_cast<uint8_t>(i & 1 ? 0x40 : 0xC0));
    return b;
}

// ---- S3M and IT with one sample ----

std::vector<uint8_t> S3mWith(const std::vector<std::array<int, 5>>& cells,  // row, channel, note, effect, param
                             int sampleVolume = 64, uint32_t c4Rate = 8363, int version = 0x1320,
                             int masterVolume = 0xB0, int headerFlags = 0)
{
    S3mBuilder s3m;
    s3m.version = version;
    s3m.masterVolume = masterVolume;
    s3m.headerFlags = headerFlags;
    S3mSampleDef sample;
    sample.volume = sampleVolume;
    sample.c2spd = c4Rate;
    sample.length = 5000;
    sample.loopEnd = 5000;
    sample.flags = 1;
    sample.data.assign(5000, 0x90);
    s3m.samples.push_back(sample);
    std::vector<uint8_t> packed;
    for (int row = 0; row < 64; ++row) {
        for (const auto& c : cells) {
            if (c[0] != row)
                continue;
            packed.push_back(static_cast<uint8_t>(c[1] | (c[2] >= 0 ? 0x20 : 0) | (c[3] >= 0 ? 0x80 : 0)));
            if (c[2] >= 0) {
                packed.push_back(static_cast<uint8_t>(c[2]));
                packed.push_back(1);
            }
            if (c[3] >= 0) {
                packed.push_back(static_cast<uint8_t>(c[3]));
                packed.push_back(static_cast<uint8_t>(c[4]));
            }
        }
        packed.push_back(0);
    }
    s3m.patterns.push_back(packed);
    return s3m.Bytes();
}

// Row 0: C-4 with instrument 1 (volume 64); row 1: C-5 with instrument 2, which the file lacks,
// and a tone portamento.
std::vector<uint8_t> S3mPortaOntoEmptyInstrument()
{
    S3mBuilder s3m;
    S3mSampleDef sample;
    sample.length = sample.loopEnd = 5000;
    sample.flags = 1;
    sample.data.assign(5000, 0x90);
    s3m.samples.push_back(sample);
    constexpr uint8_t NOTE = 0x20, EFFECT = 0x80, G = 7;
    std::vector<uint8_t> packed = {NOTE, 0x40, 1, 0, NOTE | EFFECT, 0x50, 2, G, 0x10, 0};
    packed.insert(packed.end(), 62, 0);
    s3m.patterns = {packed};
    return s3m.Bytes();
}

// Two patterns, orders 0, 255, 1: channel 0 plays on in pattern 1, silent in pattern 0 after
// its first row's note is cut.
std::vector<uint8_t> S3mWithEndMarker()
{
    S3mBuilder s3m;
    S3mSampleDef sample;
    sample.length = sample.loopEnd = 5000;
    sample.flags = 1;
    sample.data.assign(5000, 0x90);
    s3m.samples.push_back(sample);
    s3m.orders = {0, 255, 1};
    std::vector<uint8_t> first = {0x20, 0x40, 1};
    first.insert(first.end(), 64, 0);
    std::vector<uint8_t> second = {0x20, 0x40 + 12, 1};
    second.insert(second.end(), 64, 0);
    s3m.patterns = {first, second};
    return s3m.Bytes();
}

// One XM instrument, one looped sample, the given cells on two channels; flags 1 = linear slides.
std::vector<uint8_t> XmWith(const std::vector<XmBuilder::CellDef>& cells, int flags = 1, int finetune = 0,
                            int tempo = 125, const char* tracker = "tracker")
{
    XmBuilder xm;
    xm.flags = flags;
    xm.tempo = tempo;
    xm.tracker = tracker;
    xm.patterns.push_back(XmBuilder::Pattern(8, 2, cells));
    XmInstrumentDef ins;
    XmSampleDef s;
    s.length = s.loopLength = 4000;
    s.type = 1;
    s.finetune = finetune;
    s.data.assign(4000, 1);
    ins.samples = {s};
    xm.instruments = {ins};
    return xm.Bytes();
}

// A held XM note whose volume envelope (64 at tick 0, 48 at 2, 32 at 6, 0 at 14) sustains at
// point 2, the end of its loop over points 1..2.
std::vector<uint8_t> XmWithSustainAtLoopEnd()
{
    XmBuilder xm;
    xm.patterns.push_back(XmBuilder::Pattern(8, 2, {{0, 0, 49, 1, 0, 0, 0}}));  // C-4
    XmInstrumentDef ins;
    ins.volume = {{{0, 64}, {2, 48}, {6, 32}, {14, 0}}, 2, 1, 2, 1 | 2 | 4};
    XmSampleDef s;
    s.length = s.loopLength = 4000;
    s.type = 1;
    s.data.assign(4000, 1);
    ins.samples = {s};
    xm.instruments = {ins};
    return xm.Bytes();
}

// The given cells under an XM instrument whose volume envelope falls from 64 at tick 0 to 0 at
// tick `end`, with its sustain point at the first point.
std::vector<uint8_t> XmWithSustainAtStart(const std::vector<XmBuilder::CellDef>& cells, int end)
{
    XmBuilder xm;
    xm.patterns.push_back(XmBuilder::Pattern(8, 2, cells));
    XmInstrumentDef ins;
    ins.volume = {{{0, 64}, {end, 0}}, 0, 0, 0, 1 | 2};
    XmSampleDef s;
    s.length = s.loopLength = 4000;
    s.type = 1;
    s.data.assign(4000, 1);
    ins.samples = {s};
    xm.instruments = {ins};
    return xm.Bytes();
}

std::vector<uint8_t> ItWith(const std::vector<ItBuilder::CellDef>& cells, int flags, int samplePan, int speed,
                            uint32_t c5 = 8363, std::vector<uint8_t> orders = {0, 255}, int mixVolume = 48)
{
    ItBuilder it;
    it.orders = orders;
    it.flags = flags;
    it.mixVolume = mixVolume;
    it.speed = speed;
    if (flags & 4)
        it.instruments.resize(1);
    ItSampleDef sample;
    sample.flags = 1 | 16;
    sample.length = sample.loopEnd = 2000;
    sample.panning = samplePan;
    sample.c5 = c5;
    sample.data.assign(2000, 1);
    it.samples.push_back(sample);
    it.patterns = {{64, ItBuilder::Pack(64, cells)}};
    return it.Bytes();
}

// One looped sample under one instrument with the volume envelope given; the file's MIDI macros
// as given ((slot, text); none: the defaults).
std::vector<uint8_t> ItEnveloped(const std::vector<ItBuilder::CellDef>& cells, int flags, ItEnvelopeDef volume,
                                 std::vector<std::pair<int, std::string>> macros = {})
{
    ItBuilder it;
    it.flags = flags;
    it.midiMacros = std::move(macros);
    it.instruments.resize(1);
    it.instruments[0].volume = volume;
    ItSampleDef sample;
    sample.flags = 1 | 16;
    sample.length = sample.loopEnd = 2000;
    sample.data.assign(2000, 1);
    it.samples.push_back(sample);
    it.patterns = {{64, ItBuilder::Pack(64, cells)}};
    return it.Bytes();
}

// One looped sample, in instrument mode (an instrument with the filter given, its pitch envelope
// as given) or sample mode; the file's MIDI macros as given ((slot, text); none: the defaults).
std::vector<uint8_t> ItFiltered(const std::vector<ItBuilder::CellDef>& cells, bool instruments, int cutoff = 0,
                                int resonance = 0, ItEnvelopeDef pitchEnvelope = {},
                                std::vector<std::pair<int, std::string>> macros = {}, int moreFlags = 0)
{
    ItBuilder it;
    it.flags = (instruments ? 1 | 4 : 1) | moreFlags;
    it.midiMacros = std::move(macros);
    if (instruments) {
        it.instruments.resize(1);
        it.instruments[0].filterCutoff = cutoff;
        it.instruments[0].filterResonance = resonance;
        it.instruments[0].pitch = pitchEnvelope;
    }
    ItSampleDef sample;
    sample.flags = 1 | 16;
    sample.length = sample.loopEnd = 2000;
    sample.data.assign(2000, 1);
    it.samples.push_back(sample);
    it.patterns = {{64, ItBuilder::Pack(64, cells)}};
    return it.Bytes();
}

// An XM of `channels` channels under FastTracker 2's tracker name, its title padded with zeros
// as ModPlug Tracker writes it or with spaces as FastTracker 2 does.
std::vector<uint8_t> XmUnderFt2Name(int channels, const char* title)
{
    XmBuilder xm;
    xm.channels = channels;
    xm.title = title;
    xm.tracker = "FastTracker v2.00   ";
    xm.patterns.push_back(XmBuilder::Pattern(8, channels, {{0, 0, 49, 1, 0, 0, 0}}));  // C-4
    XmInstrumentDef ins;
    XmSampleDef s;
    s.length = s.loopLength = 100;
    s.type = 1;
    s.data.assign(100, 1);
    ins.samples = {s};
    xm.instruments = {ins};
    return xm.Bytes();
}

// A song as ModPlug Tracker writes it, with a note on each of its first `channels` channels.
std::vector<uint8_t> ItByModplug(int channels, int mixVolume)
{
    std::vector<ItBuilder::CellDef> cells;
    for (int c = 0; c < channels; ++c)
        cells.push_back({0, c, 60, 1, -1, -1, 0});
    ItBuilder it;
    it.createdWith = 0x217;
    it.compatibleVersion = 0x200;
    it.flags = 1;
    it.mixVolume = mixVolume;
    ItSampleDef sample;
    sample.length = 100;
    sample.data.assign(100, 1);
    it.samples.push_back(sample);
    it.patterns = {{64, ItBuilder::Pack(64, cells)}};
    return it.Bytes();
}

// Instrument mode, one held note whose volume envelope sustains in a loop over nodes 1..2:
// 64 at tick 0, 48 at tick 2, 32 at tick 6, 0 at tick 14.
std::vector<uint8_t> ItWithSustainLoop()
{
    ItBuilder it;
    it.instruments.resize(1);
    it.instruments[0].volume = {{{64, 0}, {48, 2}, {32, 6}, {0, 14}}, 1 | 4, 0, 0, 1, 2};
    ItSampleDef sample;
    sample.flags = 1 | 16;
    sample.length = sample.loopEnd = 2000;
    sample.data.assign(2000, 1);
    it.samples.push_back(sample);
    it.patterns = {{64, ItBuilder::Pack(64, {{0, 0, 60, 1, -1, -1, 0}})}};
    return it.Bytes();
}

// Two instruments, each playing every note on a looped sample of its own (instrument n on sample
// n), instrument 1 with the given new-note action and fadeout.
std::vector<uint8_t> ItWithTwoSamples(const std::vector<ItBuilder::CellDef>& cells, int flags, int newNoteAction = 0,
                                      int fadeout = 0)
{
    ItBuilder it;
    it.flags = flags;
    it.instruments.resize(2);
    it.instruments[0].newNoteAction = newNoteAction;
    it.instruments[0].fadeout = fadeout;
    for (int n = 0; n < 120; ++n)
        it.instruments[1].keyboard[2 * n + 1] = 2;
    for (int s = 0; s < 2; ++s) {
        ItSampleDef sample;
        sample.flags = 1 | 16;
        sample.length = sample.loopEnd = 2000;
        sample.data.assign(2000, static_cast<uint8_t>(s + 1));
        it.samples.push_back(sample);
    }
    it.patterns = {{64, ItBuilder::Pack(64, cells)}};
    return it.Bytes();
}

// Instrument mode, speed 6: C-5 of instrument 1 on row 0, C-5 of `second` on row 1. Both
// instruments' volume envelopes rise from 0 at tick 0 to 64 at tick 20 and have the carry flag.
std::vector<uint8_t> ItCarriedEnvelope(int second)
{
    ItBuilder it;
    it.instruments.resize(2);
    for (ItInstrumentDef& ins : it.instruments)
        ins.volume = {{{0, 0}, {64, 20}}, 1 | 8, 0, 0, 0, 0};
    ItSampleDef sample;
    sample.flags = 1 | 16;
    sample.length = sample.loopEnd = 2000;
    sample.data.assign(2000, 1);
    it.samples.push_back(sample);
    it.patterns = {{64, ItBuilder::Pack(64, {{0, 0, 60, 1, -1, -1, 0}, {1, 0, 60, second, -1, -1, 0}})}};
    return it.Bytes();
}

// One sample of 2000 frames looped whole, with a sustain loop over frames 100..300; flags 1 = sample
// mode, 1 | 4 with an instrument (its volume envelope off).
std::vector<uint8_t> ItWithSampleSustain(const std::vector<ItBuilder::CellDef>& cells, int flags)
{
    ItBuilder it;
    it.flags = flags;
    if (flags & 4)
        it.instruments.resize(1);
    ItSampleDef sample;
    sample.flags = 1 | 16 | 32;
    sample.length = sample.loopEnd = 2000;
    sample.sustainBegin = 100;
    sample.sustainEnd = 300;
    sample.data.assign(2000, 1);
    it.samples.push_back(sample);
    it.patterns = {{64, ItBuilder::Pack(64, cells)}};
    return it.Bytes();
}

// ---- What a case looks at after its ticks ----

int Frequency(Module* m)
{
    return ChannelVoice(m, 0) >= 0 ? int(ChannelVoiceRecord(m, 0).frequency) : -1;
}
int Volume(Module* m)
{
    return ChannelVoice(m, 0) >= 0 ? int(ChannelVoiceRecord(m, 0).volume) : -1;
}
int Pan(Module* m)
{
    return ChannelVoice(m, 0) >= 0 ? int(ChannelVoiceRecord(m, 0).pan) : -1;
}
// The ramps the channel's voice is given for its changes and for its note's start (0: the mixer's).
int ChangeRamp(Module* m)
{
    return ChannelVoice(m, 0) >= 0 ? int(ChannelVoiceRecord(m, 0).changeRamp) : -1;
}
int EdgeRamp(Module* m)
{
    return ChannelVoice(m, 0) >= 0 ? int(ChannelVoiceRecord(m, 0).edgeRamp) : -1;
}
// Whether the voice plays pan 128 as loud on both sides.
int EvenCentre(Module* m)
{
    return ChannelVoice(m, 0) >= 0 ? int(ChannelVoiceRecord(m, 0).evenCentre) : -1;
}
// Frames of the sample the channel's voice plays (-1: none).
int SampleFrames(Module* m)
{
    const SampleRecord* s =
        ChannelVoice(m, 0) >= 0 ? static_cast<SampleRecord*>(ChannelVoiceRecord(m, 0).sample) : nullptr;
    return s ? static_cast<int>(s->length) : -1;
}
// The frame the channel's voice last started from.
int StartFrame(Module* m)
{
    return ChannelVoice(m, 0) >= 0 ? int(ChannelVoiceRecord(m, 0).position) : -1;
}
int Sounding(Module* m)
{
    return ChannelVoice(m, 0) >= 0 && VoiceIsPlaying(ChannelVoice(m, 0));
}
int KeyedOff(Module* m)
{
    const VoiceLink* link = FirstLink(&m->channels[0]);
    return link ? link->keyOff : -1;
}
int Fading(Module* m)
{
    const VoiceLink* link = FirstLink(&m->channels[0]);
    return link ? link->fading : -1;
}
int VolumeEnvelopeTick(Module* m)
{
    const VoiceLink* link = FirstLink(&m->channels[0]);
    return link ? link->volEnvTick : -1;
}
int FadeoutVolume(Module* m)
{
    const VoiceLink* link = FirstLink(&m->channels[0]);
    return link ? link->fadeoutVolume : -1;
}
// The resonant filter of channel 0's voice: the cutoff it runs at (cutoff x (modifier + 256)) and
// its resonance, UNFILTERED for a voice without a filter.
constexpr int UNFILTERED = -1;
int FilterCutoff(Module* m)
{
    return ChannelVoice(m, 0) >= 0 && ChannelVoiceRecord(m, 0).filtered ? int(ChannelVoiceRecord(m, 0).filterCutoff)
                                                                        : UNFILTERED;
}
int FilterResonance(Module* m)
{
    return ChannelVoice(m, 0) >= 0 && ChannelVoiceRecord(m, 0).filtered ? int(ChannelVoiceRecord(m, 0).filterResonance)
                                                                        : UNFILTERED;
}
// The 1-based number of the sample channel 0's voice plays (0 none, -1 no voice).
int PlayingSample(Module* m)
{
    if (ChannelVoice(m, 0) < 0)
        return -1;
    const SampleRecord* sample = ChannelVoiceRecord(m, 0).sample;
    for (int s = 0; s < m->sampleCount; ++s) {
        if (sample && m->samples[s] == sample)
            return s + 1;
    }
    return 0;
}
// The volume of the voice of channel 0's note in the background (-1 none).
int BackgroundVolume(Module* m)
{
    const VoiceLink* head = &m->channels[0].links;
    for (const VoiceLink* link = head->next; link != head; link = link->next) {
        if (link->background && link->voice)
            return int(link->voice->volume);
    }
    return -1;
}
// The end of the loop channel 0's voice plays.
int LoopEnd(Module* m)
{
    const SampleRecord* s =
        ChannelVoice(m, 0) >= 0 ? static_cast<SampleRecord*>(ChannelVoiceRecord(m, 0).sample) : nullptr;
    return s ? static_cast<int>(s->loopStart + s->loopLength) : -1;
}
// How the mixers turn sample 1's ping-pong loop at its start (SampleRecord::pingPongStartOnce).
int StartOnce(Module* m)
{
    return m->samples[0]->pingPongStartOnce;
}
int VibratoDepth(Module* m)
{
    return m->channels[0].vibratoDepth;
}
// Where a vibrato has channel 0's pitch: 1 above its note, -1 below, 0 on it.
int PitchAgainstNote(Module* m)
{
    const VoiceLink* link = FirstLink(&m->channels[0]);
    if (!link || !link->sample)
        return -2;
    const int note = ItFrequency(m, link->period, link->sample->middleCRate);
    const int now = ChannelVoiceRecord(m, 0).frequency;
    return now > note ? 1 : now < note ? -1 : 0;
}
int Order(Module* m)
{
    return m->orderPos;
}
constexpr int SILENT = -1000000;
int LevelCentibels(Module* m)
{
    const double db = ModuleLevelDb(m);
    return std::isinf(db) ? SILENT : static_cast<int>(std::lround(db * 100));
}
// The whole output gain: the module's level and the mixers' pre-amplification for its channels.
int GainCentibels(Module* m)
{
    const double preAmp = 20 * std::log10(MixGainFor(m->channelCount, 0) / 65536.0);
    return static_cast<int>(std::lround((ModuleLevelDb(m) + preAmp) * 100));
}

int Position(Module* m)
{
    return m->orderPos * 100 + m->row;
}  // order x 100 + row

constexpr int MOD_E1 = 678, MOD_C2 = 428, MOD_B2 = 226, MOD_B3 = 113;  // Amiga periods
constexpr int S3M_C4 = 0x40, S3M_X = 24, S3M_S = 19, S3M_D = 4, S3M_H = 8, S3M_Q = 17, S3M_E = 5, S3M_F = 6, S3M_C = 3;
constexpr int XM_C4 = 49, XM_KEY_OFF = 97, XM_K = 20, XM_R = 27, XM_T = 29, XM_X = 33;
constexpr int IT_C5 = 60, IT_B = 2, IT_C = 3, IT_D = 4, IT_G = 7, IT_I = 9, IT_Q = 17, IT_V = 22, IT_CUT = 254,
              IT_OFF = 255, IT_H = 8, IT_S = 19, IT_M = 13, IT_Z = 26, IT_SMOOTH_MACRO = 28, IT_VOLUME_PAN = 128,
              NONE = -1;

struct ProfileCase {
    const char* what;
    std::function<std::vector<uint8_t>()> bytes;
    int ticks;
    int (*probe)(Module*);
    int original, tracker;
};

class Profiles : public ::testing::Test {
protected:
    void SetUp() override { OpenRecordingOutput(8); }
    void TearDown() override
    {
        FreeModule(module);
        CloseRecordingOutput();
    }
    Module* module = nullptr;
};

TEST_F(Profiles, EachTrackerRuleAgainstTheOriginal)
{
    const ProfileCase cases[] = {
        // PAL clock 4 x 3546895 Hz over quarter periods, against 14317056 Hz.
        {"MOD C-2 at finetune 0: the PAL Amiga's clock",
         [] {
             return ModWith({{0, 0, MOD_C2, 1, 0, 0}});
         },
         1, Frequency, 14317056 / 1712, 14187580 / 1712},
        // Original: the rate table, 1712 x 8363 / 7895 = 1813; ProTracker's period 453 for -8.
        {"MOD C-2 at finetune -8: ProTracker's period",
         [] {
             return ModWith({{0, 0, MOD_C2, 1, 0, 0}}, 8);
         },
         1, Frequency, 14317056 / 1813, 14187580 / (4 * 453)},
        // Original: 2712 x 8363 / 8413 = 2695; ProTracker's table has 674 for E-1 at +1, where a
        // finetune step off the rounded 678 gives 673.
        {"MOD E-1 at finetune +1: ProTracker's table",
         [] {
             return ModWith({{0, 0, MOD_E1, 1, 0, 0}}, 1);
         },
         1, Frequency, 14317056 / 2695, 14187580 / (4 * 674)},
        // ProTracker's B-2 is 226 where a quarter of 906 rounds to 227.
        {"MOD B-2 at finetune 0: ProTracker's table",
         [] {
             return ModWith({{0, 0, MOD_B2, 1, 0, 0}});
         },
         1, Frequency, 14317056 / 906, 14187580 / (4 * 226)},
        {"MOD 1xx stops at ProTracker's period 113",
         [] {
             return ModWith({{0, 0, MOD_B3, 1, 1, 0xFF}});
         },
         2, Frequency, 14317056 / 56, 14187580 / (4 * 113)},
        {"MOD EC0 cuts at once",
         [] {
             return ModWith({{0, 0, MOD_C2, 1, 0xE, 0xC0}});
         },
         1, Volume, 255, 0},
        {"MOD ED0 plays the note at once",
         [] {
             return ModWith({{0, 0, MOD_C2, 1, 0xE, 0xD0}});
         },
         1, Sounding, 0, 1},
        {"MOD 8xx keeps its pan for the next note",
         [] {
             return ModWith({{0, 0, MOD_C2, 1, 8, 0x40}, {1, 0, MOD_C2, 1, 0, 0}});
         },
         7, Pan, 64, 128},
        {"MOD E8x keeps its pan for the next note",
         [] {
             return ModWith({{0, 0, MOD_C2, 1, 0xE, 0x8C}, {1, 0, MOD_C2, 1, 0, 0}});
         },
         7, Pan, 64, 192},
        // Speed 6: row 0 slides 64 down by 5 ticks x 2; its delayed repeat slides down again, from
        // its tick 0 on as ProTracker runs the tick effects there (tracker: 64 - 10 - 12), or runs
        // row 1's slide up (original, back to full scale).
        {"MOD pattern delay repeats its own row's slide",
         [] {
             return ModWith({{0, 0, MOD_C2, 1, 0xA, 0x02}, {0, 1, 0, 0, 0xE, 0xE1}, {1, 0, 0, 0, 0xA, 0x20}});
         },
         12, Volume, 255, 4 * 42},
        // EB4 with EE1: 4 down once (original), or again on the repeat's tick 0.
        {"MOD fine slide again on a repeated row",
         [] {
             return ModWith({{0, 0, MOD_C2, 1, 0xE, 0xB4}, {0, 1, 0, 0, 0xE, 0xE1}});
         },
         7, Volume, 4 * 60, 4 * 56},
        // Row 1's sample number with ED3, seen on its tick 0: the volume C20 left (original), or
        // the sample's 64 at once (the note still waits).
        {"MOD delayed note's sample number sets the volume at once",
         [] {
             return ModWith({{0, 0, MOD_C2, 1, 0xC, 0x20}, {1, 0, MOD_C2, 1, 0xE, 0xD3}});
         },
         7, Volume, 4 * 32, 255},
        // Row 1's E-1 with EDF at speed 6: the delay outlasts the row. Row 2 (C40) sets the pitch:
        // C-2's still (original), or the delayed note's E-1 on the sample still sounding.
        {"MOD delayed note's period taken at once",
         [] {
             return ModWith({{0, 0, MOD_C2, 1, 0, 0}, {1, 0, MOD_E1, 1, 0xE, 0xDF}, {2, 0, 0, 0, 0xC, 0x40}});
         },
         2 * 6 + 2, Frequency, 14317056 / 1712, 14187580 / (4 * MOD_E1)},
        {"S3M X keeps its pan for the next note",
         [] {
             return S3mWith({{0, 0, S3M_C4, S3M_X, 0x40}, {1, 0, S3M_C4, NONE, 0}});
         },
         7, Pan, 64, 128},
        // The volume sent is 4 x the channel's (global volume 64); the next row's vibrato leaves
        // the volume where the row's first run left it.
        {"S3M pattern delay repeats its own row's slide",
         [] {
             return S3mWith({{0, 0, S3M_C4, S3M_D, 0x02}, {0, 1, NONE, S3M_S, 0xE1}, {1, 0, NONE, S3M_H, 0x11}});
         },
         12, Volume, 4 * 54, 4 * 44},
        // Q61 retriggers every tick with mode 6: volume 0, or two thirds (42, sent x 4).
        {"S3M Q mode 6 as Scream Tracker",
         [] {
             return S3mWith({{0, 0, S3M_C4, S3M_Q, 0x61}});
         },
         2, Volume, 0, 4 * 42},
        {"S3M Q mode 14 as Scream Tracker",
         [] {
             return S3mWith({{0, 0, S3M_C4, S3M_Q, 0xE1}}, 20);
         },
         2, Volume, 4 * 20, 4 * 30},
        // C-5 of a sample at 10000 Hz should play at 20000 Hz: period 856 x 8363 / 10000 = 715.8,
        // cut to 715 (in the tracker's 16 times finer units, 11440), as Scream Tracker cuts it.
        {"S3M periods in Scream Tracker's whole units",
         [] {
             return S3mWith({{0, 0, S3M_C4 + 0x10, NONE, 0}}, 64, 10000);
         },
         1, Frequency, 14317056 / 715, 16 * 14317056 / (16 * 715)},
        // A-4 at 8363 Hz: Scream Tracker's period 1016 (14091 Hz, 3 cents sharp), or the exact
        // semitone an S3M saved by Impulse Tracker (0x3212) plays, 27392 x 2^(-9/12) = 16287.
        {"S3M saved by Impulse Tracker plays exact semitones",
         [] {
             return S3mWith({{0, 0, S3M_C4 + 9, NONE, 0}}, 64, 8363, 0x3212);
         },
         1, Frequency, 14317056 / 1016, 16 * 14317056 / 16287},
        {"S3M saved by Scream Tracker keeps its table",
         [] {
             return S3mWith({{0, 0, S3M_C4 + 9, NONE, 0}});
         },
         1, Frequency, 14317056 / 1016, 16 * 14317056 / 16256},
        // Row 1's E00 repeats row 0's D04 as a portamento: C-4's period 1712 goes down by 5 x 16.
        {"S3M effects share one parameter memory",
         [] {
             return S3mWith({{0, 0, S3M_C4, S3M_D, 0x04}, {1, 0, NONE, S3M_E, 0x00}});
         },
         12, Frequency, 14317056 / 1712, 14317056 / (1712 + 5 * 16)},
        // After pattern 0's 64 rows of speed 6: order 1 (pattern 1), or back to order 0 at the end.
        {"S3M song ends at the first 255", S3mWithEndMarker, 64 * 6 + 1, Order, 1, 0},
        // SB0 on channel 1's row 1, SB1 on channel 0's row 2: channel 0's own loop start, row 0
        // (original), or the one start Scream Tracker keeps for all channels, row 1.
        {"S3M one loop start for all channels",
         [] {
             return S3mWith({{1, 1, NONE, S3M_S, 0xB0}, {2, 0, NONE, S3M_S, 0xB1}});
         },
         3 * 6 + 1, Position, 0, 1},
        // SB1 on channel 0's row 1, C05 on channel 1's: the break names row 5 (original), or the
        // loop goes back to row 0 first, as Scream Tracker does.
        {"S3M loop going back beats a break on its row",
         [] {
             return S3mWith({{1, 0, NONE, S3M_S, 0xB1}, {1, 1, NONE, S3M_C, 0x05}});
         },
         2 * 6 + 1, Position, 5, 0},
        // C-4 at volume 64, then C-5 with G and instrument 2, which has no sample: its volume 0
        // (original), or passed over as Scream Tracker does.
        {"S3M portamento passes over an instrument without sample", S3mPortaOntoEmptyInstrument, 6 + 1, Volume,
         0, 255},

        // The output level in hundredths of a dB, stereo master volumes against the default 48:
        // 96 twice as loud; 8 lifted to 16, a third; 0 at the default.
        {"S3M master volume scales the output",
         [] {
             return S3mWith({{0, 0, S3M_C4, NONE, 0}}, 64, 8363, 0x1320, 0x80 | 96);
         },
         1, LevelCentibels, 0, 602},
        {"S3M master volume below 16 as 16",
         [] {
             return S3mWith({{0, 0, S3M_C4, NONE, 0}}, 64, 8363, 0x1320, 0x80 | 8);
         },
         1, LevelCentibels, 0, -954},
        {"S3M master volume 0 as the default",
         [] {
             return S3mWith({{0, 0, S3M_C4, NONE, 0}}, 64, 8363, 0x1320, 0x80);
         },
         1, LevelCentibels, 0, 0},
        // D0F from volume 40: the ticks after the first slide it (original), or the first as well.
        {"S3M D0F slides on the first tick too",
         [] {
             return S3mWith({{0, 0, S3M_C4, S3M_D, 0x0F}}, 40);
         },
         1, Volume, 4 * 40, 4 * 25},
        // B-5 (quarter period 453) with F10 under the Amiga limits flag: 64 lower on tick 1
        // (original), or held at Amiga period 113 as Scream Tracker does.
        {"S3M Amiga limits hold a slide",
         [] {
             return S3mWith({{0, 0, S3M_C4 + 0x10 + 11, S3M_F, 0x10}}, 64, 8363, 0x1320, 0xB0, 0x10);
         },
         2, Frequency, 14317056 / (453 - 64), 14317056 / 452},
        // B-5 of a 65535 Hz sample, period 14512 / 32 x 8363 / 65535 = 57: played there
        // (original), or at Scream Tracker's highest pitch, period 64.
        {"S3M notes above the highest pitch play at it",
         [] {
             return S3mWith({{0, 0, S3M_C4 + 0x10 + 11, NONE, 0}}, 64, 65535);
         },
         1, Frequency, 14317056 / 57, 14317056 / 64},
        // B-7 of a 65535 Hz sample (period 14), then FEF on the next row: the period goes below 0
        // and the note plays on (original), or it stops as a slide on ticks stops it.
        {"S3M fine slide up past period 0 stops the note on the row",
         [] {
             return S3mWith({{0, 0, S3M_C4 + 0x30 + 11, NONE, 0}, {1, 0, NONE, S3M_F, 0xEF}}, 64, 65535);
         },
         6 + 1, Sounding, 1, 0},
        // A voice panned to 128: 128 / 255 of its volume on the right, 127 / 255 on the left
        // (original), or the same on both sides (the driver's part is in Voices.VolumeAndPan);
        // S3M's S88, XM's default pan, IT's channel pan 32.
        {"S3M voice panned to the middle is as loud on both sides",
         [] {
             return S3mWith({{0, 0, S3M_C4, S3M_S, 0x88}});
         },
         1, EvenCentre, 0, 1},
        {"XM voice panned to the middle is as loud on both sides",
         [] {
             return XmWith({{0, 0, XM_C4, 1, 0x50, 0, 0}});
         },
         1, EvenCentre, 0, 1},
        {"IT voice panned to the middle is as loud on both sides",
         [] {
             return ItWith({{0, 0, IT_C5, 1, NONE, NONE, 0}}, 1, 32, 6);
         },
         1, EvenCentre, 0, 1},
        // XM volume 1 of 64 (column 0x11): 127.5 / 64 = 1.99 cut to 1, or 255 / 64 = 3.98 rounded to 4.
        {"XM low volumes rounded",
         [] {
             return XmWith({{0, 0, XM_C4, 1, 0x11, 0, 0}});
         },
         1, Volume, 1, 4},
        // The whole gain in hundredths of a dB: the mixers' 0.5 x 2^-0.25 for 8 channels, or
        // ModPlug Tracker's 1/4 x 96/128.
        {"XM by ModPlug at its level", [] { return XmUnderFt2Name(8, "xm test"); }, 1, GainCentibels, -753, -1454},
        {"XM by FastTracker 2 at the mixers' level", [] { return XmUnderFt2Name(8, "xm test             "); }, 1,
         GainCentibels, -753, -753},
        {"XM full volume at the voice's full scale",
         [] {
             return XmWith({{0, 0, XM_C4, 1, 0, 0, 0}});
         },
         1, Volume, 127, 255},
        // Tick 7: held at the sustain point, 32 (original); looping while the key is down, back to
        // 48 at tick 6 and 44 at tick 7. Volumes of the voice's 127.5 cut (original) or of its
        // 255 rounded (tracker).
        {"XM envelope loops before it holds", XmWithSustainAtLoopEnd, 8, Volume, 127 * 32 / 64, 175},
        // Linear mode, C-4 at finetune 13: period 4608 - 13 / 2 = 4602, or FastTracker 2's
        // 4608 - (13 >> 3) x 4 = 4604; 8363 x 2^(6 / 768) or 2^(4 / 768) Hz.
        {"XM linear finetune in sixteenths of a semitone",
         [] {
             return XmWith({{0, 0, XM_C4, 1, 0, 0, 0}}, 1, 13);
         },
         1, Frequency, 8408, 8393},
        // Amiga mode, C-4 at finetune 60 (7/16 semitone): 1712 - 96 x 60 / 128 = 1667 (original),
        // or FastTracker 2's mean of ProTracker's 838 and 832, twice: 1670.
        // Saved by OpenMPT, which plays linear finetunes in full: 4602 in both profiles.
        {"XM saved by OpenMPT keeps its linear finetune in full",
         [] {
             return XmWith({{0, 0, XM_C4, 1, 0, 0, 0}}, 1, 13, 125, "OpenMPT 1.20.00.39");
         },
         1, Frequency, 8408, 8408},
        // Saved by OpenMPT: X63 and X62 on row 0 at speed 6 hold the row for 6 + 3 + 2 ticks, so
        // after 10 ticks the song is still on row 0 (original: row 1; FastTracker 2 has no X6x).
        {"XM saved by OpenMPT: X6x adds ticks to its row",
         [] {
             return XmWith({{0, 0, XM_C4, 1, 0, XM_X, 0x63}, {0, 1, 0, 0, 0, XM_X, 0x62}}, 1, 0, 125,
                           "OpenMPT 1.20.00.79");
         },
         10, Position, 1, 0},
        // ... and on each pass of a row EE1 repeats: 2 x (6 + 2) ticks, still row 0 after 15 (once
        // only, row 1 would start on tick 14; original: on tick 12).
        {"XM saved by OpenMPT: X6x holds each pass of a delayed row",
         [] {
             return XmWith({{0, 0, XM_C4, 1, 0, XM_X, 0x62}, {0, 1, 0, 0, 0, 0xE, 0xE1}}, 1, 0, 125,
                           "OpenMPT 1.20.00.79");
         },
         15, Position, 1, 0},
        {"XM Amiga finetune as FastTracker 2",
         [] {
             return XmWith({{0, 0, XM_C4, 1, 0, 0, 0}}, 0, 60);
         },
         1, Frequency, 14317056 / 1667, 14317056 / 1670},
        // FastTracker 2's note triggers: with no instrument named yet a note plays nothing.
        {"XM note on a channel that never had an instrument",
         [] {
             return XmWith({{0, 0, XM_C4, 0, 0, 0, 0}});
         },
         1, Sounding, 1, 0},
        // Without a volume envelope the key-off of row 1 silences the note (original: the envelope
        // volume, every row); in FastTracker 2 it cuts the volume, which row 2's 0x50 sets again.
        {"XM key-off without envelope: a later volume brings the note back",
         [] {
             return XmWith({{0, 0, XM_C4, 1, 0, 0, 0}, {1, 0, XM_KEY_OFF, 0, 0, 0, 0}, {2, 0, 0, 0, 0x50, 0, 0}});
         },
         2 * 6 + 1, Volume, 0, 255},
        {"XM K03 releases on tick 3",
         [] {
             return XmWith({{0, 0, XM_C4, 1, 0, XM_K, 3}});
         },
         3, Volume, 0, 255},
        // E12 then E10: 8 period units down, or 16 with E1's own memory (linear, 4608 - 8 or 16).
        {"XM E1x remembers its parameter",
         [] {
             return XmWith({{0, 0, XM_C4, 1, 0, 0xE, 0x12}, {1, 0, 0, 0, 0, 0xE, 0x10}});
         },
         7, Frequency, 8423, 8484},
        // Row 1: a key-off with ED3, seen on its tick 1: released at once (original), or not yet.
        {"XM delayed key-off waits for its tick",
         [] {
             return XmWith({{0, 0, XM_C4, 1, 0, 0, 0}, {1, 0, XM_KEY_OFF, 0, 0, 0xE, 0xD3}});
         },
         6 + 2, Volume, 0, 255},
        // R11 lowers the volume by 1 every tick from tick 1: 59 after row 0; FastTracker 2 counts
        // tick 0 of row 1 too, which has no note: 58 (sent as 127 x 59 / 64 cut, 255 x 58 / 64 rounded).
        {"XM multi-retrigger on tick 0 of a row without a note",
         [] {
             return XmWith({{0, 0, XM_C4, 1, 0, XM_R, 0x11}, {1, 0, 0, 0, 0, XM_R, 0x11}});
         },
         7, Volume, 117, 231},
        // T01: one tick on, two off, from tick 1: off after tick 5; FastTracker 2 keeps it off on
        // row 1, which sets no volume.
        {"XM tremor's silence lasts past its row",
         [] {
             return XmWith({{0, 0, XM_C4, 1, 0, XM_T, 0x01}});
         },
         7, Volume, 127, 0},
        // L00 with the note: the envelope set to its position 0 slides from 64 to 0 by tick 4
        // (original), or stays on its first point, the sustain, as FastTracker 2 holds it.
        {"XM L00 onto a sustain at the first point holds",
         [] {
             return XmWithSustainAtStart({{0, 0, XM_C4, 1, 0, 0x15, 0}}, 4);
         },
         5, Volume, 0, 255},
        // R13 with the note, no volume column: a retrigger every 3 ticks lowering the volume by 1.
        // FastTracker 2 counts the note's tick 0 as well, so it retriggers on tick 2 (63 of 64).
        {"XM multi-retrigger counts the note's first tick",
         [] {
             return XmWith({{0, 0, XM_C4, 1, 0, XM_R, 0x13}});
         },
         3, Volume, 127, 251},
        // FastTracker 2's ramps at 22050 Hz: a slide's change over its tick (125 BPM: 441 frames),
        // at most 46 ms (32 BPM: 1014 frames, not the tick's 1722); a volume set and a note's
        // start over 5 ms (110 frames). The original leaves them to the mixer (0).
        // Volume column 0x61 from 64 at speed 6: down 1 on the row and each tick (58), or on the ticks
        // after the first only (59), as FastTracker 2 slides.
        {"XM volume-column slide waits for the second tick",
         [] {
             return XmWith({{0, 0, XM_C4, 1, 0x61, 0, 0}});
         },
         6, Volume, 127 * 58 / 64, 235},
        {"XM a slide ramps over its tick",
         [] {
             return XmWith({{0, 0, XM_C4, 1, 0, 0xA, 0x01}});
         },
         2, ChangeRamp, 0, 441},
        {"XM a slow tick's ramp at most 46 ms",
         [] {
             return XmWith({{0, 0, XM_C4, 1, 0, 0xA, 0x01}}, 1, 0, 32);
         },
         2, ChangeRamp, 0, 1014},
        {"XM a volume set ramps quickly",
         [] {
             return XmWith({{0, 0, XM_C4, 1, 0, 0xC, 0x20}});
         },
         1, ChangeRamp, 0, 110},
        {"XM a note rises quickly",
         [] {
             return XmWith({{0, 0, XM_C4, 1, 0, 0, 0}});
         },
         1, EdgeRamp, 0, 110},
        // K01 on a note held at its envelope's first point (64 to 0 over 4 ticks): released on tick
        // 1 after that tick's envelope step, the envelope leaves the point on tick 2 and is 48 on
        // tick 3; FastTracker 2 steps it after
        // the key-off, one tick earlier: 48 on tick 2 (127 x 48 / 64 cut, 255 x 48 / 64 rounded).
        // 037 at speed 6, tick 1: x (3 semitones, 8363 x 2^(3/12) Hz), or y (7) as FastTracker 2's
        // tick counter, 5 ticks left, picks it.
        {"XM arpeggio by the ticks left in the row",
         [] {
             return XmWith({{0, 0, XM_C4, 1, 0, 0, 0x37}});
         },
         2, Frequency, 9945, 12530},
        // R12 (every 2 ticks, volume down 1) with EE1 at speed 6: retriggers on ticks 1, 3, 5 of the
        // row; FastTracker 2 counts the repeat's first tick as well, so the next is on tick 7 (60 of
        // 64, 255 x 60 / 64 rounded), not 8.
        {"XM pattern delay: the repeat's first tick counts for Rxy",
         [] {
             return XmWith({{0, 0, XM_C4, 1, 0, XM_R, 0x12}, {0, 1, 0, 0, 0, 0xE, 0xE1}});
         },
         8, Volume, 123, 239},
        // R13 beside a note with volume 0x50 (tick 0 not counted) retriggers on tick 3 (at the volume
        // column's 64 again), counts 4 and 5; row 1's key-off counts its first tick, as FastTracker 2
        // does, and retriggers there (63 of 64); before, a key-off row counted like a note's and took
        // nothing (64). The envelope (64 down to 0 over 64 ticks, sustained at its start) is released
        // at 64.
        {"XM Rxy counts a key-off row's first tick",
         [] {
             return XmWithSustainAtStart({{0, 0, XM_C4, 1, 0x50, XM_R, 0x13}, {1, 0, XM_KEY_OFF, 0, 0, XM_R, 0x13}}, 64);
         },
         7, Volume, 125, 251},
        // Row 0's C-4 names instrument 2, which the file lacks, with 901; row 1's 900 starts from
        // frame 256: the note without sample took the memory as FastTracker 2 does (before: 0).
        {"XM a note without sample takes the offset's memory",
         [] {
             return XmWith({{0, 0, XM_C4, 2, 0, 9, 0x01}, {1, 0, XM_C4, 1, 0, 9, 0x00}});
         },
         7, StartFrame, 256, 256},
        // A note held at its envelope's start (64 to 0 over 4 ticks) and keyed off by row 1's ED1:
        // FastTracker 2 restarts the instrument after the delayed key-off, so the note is held again
        // (255) instead of released (32 of 64 on tick 9, 128).
        {"XM a delayed key-off restarts the instrument",
         [] {
             return XmWithSustainAtStart({{0, 0, XM_C4, 1, 0, 0, 0}, {1, 0, XM_KEY_OFF, 0, 0, 0xE, 0xD1}}, 4);
         },
         10, Volume, 31, 255},
        // Released on row 1 (silent by row 2), the note restarted by row 2's ED1 without a note is
        // held at its envelope's start again (255), not left released (0).
        {"XM a delayed note restarts the instrument",
         [] {
             return XmWithSustainAtStart(
                 {{0, 0, XM_C4, 1, 0, 0, 0}, {1, 0, XM_KEY_OFF, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0xE, 0xD1}}, 4);
         },
         15, Volume, 0, 255},
        // Row 0's ED1 starts the channel's first note on tick 1: its own sample, not none.
        {"XM a delayed first note plays its sample",
         [] {
             return XmWith({{0, 0, XM_C4, 1, 0, 0xE, 0xD1}});
         },
         2, SampleFrames, 4000, 4000},
        {"XM Kxx releases before the tick's envelope step",
         [] {
             return XmWithSustainAtStart({{0, 0, XM_C4, 1, 0, XM_K, 1}}, 4);
         },
         3, Volume, 63, 191},
        {"IT sample pan in sample mode",
         [] {
             return ItWith({{0, 0, IT_C5, 1, NONE, NONE, 0}}, 1, 0x80 | 8, 6);
         },
         1, Pan, 32 * 4, 8 * 4},
        // Amiga slides, C-5 of a sample at 10000 Hz: period 1712 x 8363 / 10000 = 1431.7 cut to
        // 1431 (10004 Hz), or 16 times finer, 22907.9 rounded to 22908 (9999 Hz).
        {"IT Amiga periods at Impulse Tracker's precision",
         [] {
             return ItWith({{0, 0, IT_C5, 1, NONE, NONE, 0}}, 1, 32, 6, 10000);
         },
         1, Frequency, 14317056 / 1431, 16 * 14317056 / 22908},
        // The output level in hundredths of a dB: Impulse Tracker plays mix volume 64 twice as
        // loud as 32; ModPlug Tracker plays 96 twice as loud as 48, and 8 channels at 96 / 128.
        {"IT mix volume scales the output",
         [] {
             return ItWith({{0, 0, IT_C5, 1, NONE, NONE, 0}}, 1, 32, 6, 8363, {0, 255}, 64);
         },
         1, LevelCentibels, 0, 602},
        {"IT mix volume 0 plays silent",
         [] {
             return ItWith({{0, 0, IT_C5, 1, NONE, NONE, 0}}, 1, 32, 6, 8363, {0, 255}, 0);
         },
         1, LevelCentibels, 0, SILENT},
        {"IT mix volume above 128 as 128",
         [] {
             return ItWith({{0, 0, IT_C5, 1, NONE, NONE, 0}}, 1, 32, 6, 8363, {0, 255}, 200);
         },
         1, LevelCentibels, 0, 1204},
        {"IT by ModPlug: mix volume unity at 48", [] { return ItByModplug(4, 96); }, 1, LevelCentibels, 0, 602},
        {"IT by ModPlug: quieter with 8 channels", [] { return ItByModplug(8, 48); }, 1, LevelCentibels, 0, -250},
        {"IT by ModPlug: 33 channels as 32", [] { return ItByModplug(33, 48); }, 1, LevelCentibels, 0, -589},
        // Amiga slides, A-5 at 8363 Hz: the table's 1016, or the exact semitone as above.
        {"IT Amiga slides play exact semitones",
         [] {
             return ItWith({{0, 0, IT_C5 + 9, 1, NONE, NONE, 0}}, 1, 32, 6);
         },
         1, Frequency, 14317056 / 1016, 16 * 14317056 / 16287},
        // Linear slides, C-5 of a sample at 10000 Hz: the period keeps 768 x log2(10000 / 8363) =
        // 198.07 as 198 (9999 Hz); Impulse Tracker plays the sample's rate itself.
        {"IT linear slides keep the sample's rate in full",
         [] {
             return ItWith({{0, 0, IT_C5, 1, NONE, NONE, 0}}, 1 | 8, 32, 6, 10000);
         },
         1, Frequency, 9999, 10000},
        // Two orders of one pattern; SB0 on row 1, SB1 and a break or jump on row 2, speed 6: after
        // row 2 the song goes on in order 1 (original), or the loop goes back to order 0's row 1.
        {"IT loop against a later break",
         [] {
             return ItWith({{1, 0, NONE, NONE, NONE, IT_S, 0xB0},
                            {2, 0, NONE, NONE, NONE, IT_S, 0xB1},
                            {2, 1, NONE, NONE, NONE, IT_C, 0x05}},
                           1, 32, 6, 8363, {0, 0, 255});
         },
         3 * 6 + 1, Position, 105, 1},
        {"IT loop against an earlier jump",
         [] {
             return ItWith({{1, 1, NONE, NONE, NONE, IT_S, 0xB0},
                            {2, 0, NONE, NONE, NONE, IT_B, 0x01},
                            {2, 1, NONE, NONE, NONE, IT_S, 0xB1}},
                           1, 32, 6, 8363, {0, 0, 255});
         },
         3 * 6 + 1, Position, 101, 1},
        // Speed 1: SB0 on row 0, SB1 on row 1 (rows 0, 1, 0, 1), SB1 again on row 3: back to row 0
        // (original), or to row 2, past the finished loop, as Impulse Tracker does.
        {"IT loop start moves past a finished loop",
         [] {
             return ItWith({{0, 0, NONE, NONE, NONE, IT_S, 0xB0},
                            {1, 0, NONE, NONE, NONE, IT_S, 0xB1},
                            {3, 0, NONE, NONE, NONE, IT_S, 0xB1}},
                           1, 32, 1);
         },
         7, Position, 0, 2},
        // Tick 8 of the envelope: the loop from tick 6 back to tick 2 makes it 40 (original); played
        // with its end node's tick, 32 at tick 6 and back to 48 at tick 7, it is 44.
        {"IT envelope loop plays its end node's tick", ItWithSustainLoop, 9, Volume, 255 * 40 / 64, 255 * 44 / 64},
        // Full scale 255 at volume 64; 44 / 64 of it.
        {"IT pattern delay repeats its own row's slide",
         [] {
             return ItWith({{0, 0, IT_C5, 1, NONE, IT_D, 0x02},
                            {0, 1, NONE, NONE, NONE, IT_S, 0xE1},
                            {1, 0, NONE, NONE, NONE, IT_H, 0x11}},
                           1, 32, 6);
         },
         12, Volume, 255 * 54 / 64, 255 * 44 / 64},
        // Speed 1, I10 on two rows: one tick on, one off in Impulse Tracker (y = 0 as 1), counted
        // on the rows' first ticks; the original keeps it on for x + 1 = 2 ticks.
        {"IT tremor on every tick, x on and y off",
         [] {
             return ItWith({{0, 0, IT_C5, 1, NONE, IT_I, 0x10}, {1, 0, NONE, NONE, NONE, IT_I, 0x10}}, 1, 32, 1);
         },
         2, Volume, 255, 0},
        // Volume column e1 (pitch down 1) on the note's row: the row slides it at once (original,
        // quarter period 1712 + 16), or only the ticks after the first do (C-5 as it is).
        {"IT volume-column pitch slide waits for the row's second tick",
         [] {
             return ItWith({{0, 0, IT_C5, 1, 106, NONE, 0}}, 1, 32, 6);
         },
         1, Frequency, 14317056 / (1712 + 16), 8362},
        // SB1 on rows 1 and 3 of one channel: rows 0 1 0 1 2 3, then back to the loop start, row 0
        // (original) or, the first loop done, row 2.
        {"IT loop start moves past a finished loop",
         [] {
             return ItWith({{1, 0, NONE, NONE, NONE, IT_S, 0xB1}, {3, 0, NONE, NONE, NONE, IT_S, 0xB1}}, 1, 32, 6);
         },
         6 * 6 + 1, Position, 0, 2},
        // V40 then VFF: above 128 as 128 (original, full scale), or ignored: half of it.
        {"IT global volume above 128 ignored",
         [] {
             return ItWith({{0, 0, IT_C5, 1, NONE, NONE, 0}, {0, 1, NONE, NONE, NONE, IT_V, 0x40}, {1, 1, NONE, NONE, NONE, IT_V, 0xFF}},
                           1, 32, 6);
         },
         7, Volume, 255, 127},
        // A note, a cut, then the instrument alone: a note again (original), or nothing.
        {"IT instrument alone after a cut starts no note",
         [] {
             return ItWith({{0, 0, IT_C5, 1, NONE, NONE, 0}, {1, 0, IT_CUT, NONE, NONE, NONE, 0}, {2, 0, NONE, 1, NONE, NONE, 0}},
                           1, 32, 6);
         },
         2 * 6 + 1, Sounding, 1, 0},
        // DF4 with SE2 on the next channel: 4 down once (original), or on each of the row's three plays.
        {"IT repeated row plays its first-tick effects again",
         [] {
             return ItWith({{0, 0, IT_C5, 1, NONE, IT_D, 0xF4}, {0, 1, NONE, NONE, NONE, IT_S, 0xE2}}, 1, 32, 6);
         },
         3 * 6 + 1, Volume, 255 * 60 / 64, 255 * 52 / 64},
        // SE1 then SE3 on one row: the last (original) or the first wins; at tick 12 the delay
        // still holds C-5 (14317056 / 1712 Hz), or row 1's C-6 plays (8362.5 x 2, cut).
        {"IT first SEx of a row wins",
         [] {
             return ItWith({{0, 0, IT_C5, 1, NONE, IT_S, 0xE1},
                            {0, 1, NONE, NONE, NONE, IT_S, 0xE3},
                            {1, 0, IT_C5 + 12, 1, NONE, NONE, 0}},
                           1, 32, 6);
         },
         2 * 6 + 1, Frequency, 14317056 / 1712, 16725},
        // Speed 3, Q12 (one down every second tick) on rows 0..2, a note on row 0 only: the count
        // starts again on each row (original: 62 after row 2's first tick), or runs on across the
        // rows and counts their first ticks too (61).
        {"IT multi-retrigger counts across rows",
         [] {
             return ItWith({{0, 0, IT_C5, 1, NONE, IT_Q, 0x12},
                            {1, 0, NONE, NONE, NONE, IT_Q, 0x12},
                            {2, 0, NONE, NONE, NONE, IT_Q, 0x12}},
                           1, 32, 3);
         },
         2 * 3 + 1, Volume, 255 * 62 / 64, 255 * 61 / 64},
        // Compatible Gxx, a note released on row 1: row 2's portamento note without an instrument
        // keys it on again (original) or leaves it released; an instrument alone with the
        // portamento leaves it released (original) or keys it on.
        {"IT compatible Gxx: a portamento note without instrument stays released",
         [] {
             return ItWith({{0, 0, IT_C5, 1, NONE, NONE, 0}, {1, 0, IT_OFF, NONE, NONE, NONE, 0},
                            {2, 0, IT_C5 + 2, NONE, NONE, IT_G, 0x10}},
                           1 | 4 | 32, 32, 6);
         },
         2 * 6 + 1, KeyedOff, 0, 1},
        {"IT compatible Gxx: an instrument alone with a portamento keys the note on",
         [] {
             return ItWith({{0, 0, IT_C5, 1, NONE, NONE, 0}, {1, 0, IT_OFF, NONE, NONE, NONE, 0},
                            {2, 0, NONE, 1, NONE, IT_G, 0x10}},
                           1 | 4 | 32, 32, 6);
         },
         2 * 6 + 1, KeyedOff, 1, 0},
        // Note value 246 on row 1: nothing (original), or the note fades.
        {"IT note values above 119 fade the note",
         [] {
             return ItWith({{0, 0, IT_C5, 1, NONE, NONE, 0}, {1, 0, 246, NONE, NONE, NONE, 0}}, 1 | 4, 32, 6);
         },
         6 + 1, Fading, 0, 1},
        // Old effects, a note-off with the instrument number on row 1, the volume envelope on:
        // released (original), or keyed on again.
        {"IT old effects: a note-off beside an instrument keys the note on",
         [] {
             return ItEnveloped({{0, 0, IT_C5, 1, NONE, NONE, 0}, {1, 0, IT_OFF, 1, NONE, NONE, 0}}, 1 | 4 | 16, {{{64, 0}, {32, 20}}, 1, 0, 0, 0, 0});
         },
         6 + 1, KeyedOff, 1, 0},
        // ---- IT resonant filters and MIDI macros ----
        // Cutoff 64 at the neutral modifier: 64 x 512.
        {"IT instrument sets the filter's cutoff",
         [] {
             return ItFiltered({{0, 0, IT_C5, 1, NONE, NONE, 0}}, true, 0x80 | 64, 0);
         },
         1, FilterCutoff, UNFILTERED, 64 * 512},
        {"IT instrument sets the filter's resonance",
         [] {
             return ItFiltered({{0, 0, IT_C5, 1, NONE, NONE, 0}}, true, 0, 0x80 | 32);
         },
         1, FilterResonance, UNFILTERED, 32},
        // Without macros in the file, SF0 sends Z00..Z7F as the cutoff and Z80..Z8F the
        // resonance in steps of 8.
        {"IT Zxx sets the cutoff by the default macros",
         [] {
             return ItFiltered({{0, 0, IT_C5, 1, NONE, IT_Z, 0x40}}, false);
         },
         1, FilterCutoff, UNFILTERED, 0x40 * 512},
        {"IT Z8x sets the resonance by the default macros",
         [] {
             return ItFiltered({{0, 0, IT_C5, 1, NONE, IT_Z, 0x84}}, false);
         },
         1, FilterResonance, UNFILTERED, 4 * 8},
        // The file's SF1 sends the resonance: S F1, then Z10.
        {"IT SFx chooses the macro Z00..Z7F run",
         [] {
             return ItFiltered({{0, 0, IT_C5, 1, NONE, IT_S, 0xF1}, {1, 0, NONE, NONE, NONE, IT_Z, 0x10}}, false, 0,
                               0, {}, {{9 + 1, "F0F001z"}});
         },
         6 + 1, FilterResonance, UNFILTERED, 0x10},
        // The file's Z80 sends the note as the cutoff: C-5 is note 60.
        {"IT macro letter n sends the note",
         [] {
             return ItFiltered({{0, 0, IT_C5, 1, NONE, IT_Z, 0x80}}, false, 0, 0, {}, {{25, "F0F000n"}});
         },
         1, FilterCutoff, UNFILTERED, IT_C5 * 512},
        // Letter v: volume 32 at full sample, channel and song volumes, twice over (0..127); x: pan
        // 16 twice over.
        {"IT macro letter v sends the note's volume",
         [] {
             return ItFiltered({{0, 0, IT_C5, 1, 32, IT_Z, 0x10}}, false, 0, 0, {}, {{9, "F0F000v"}});
         },
         1, FilterCutoff, UNFILTERED, 64 * 512},
        // Z00, then OpenMPT's smooth macro \40 (effect 28): on its row's first tick (six left) the
        // cutoff moves a sixth of the way, 64 / 6 cut to 10.
        {"IT smooth macro slides the cutoff over its row",
         [] {
             return ItFiltered({{0, 0, IT_C5, 1, NONE, IT_Z, 0}, {1, 0, NONE, NONE, NONE, IT_SMOOTH_MACRO, 0x40}}, false);
         },
         6 + 1, FilterCutoff, UNFILTERED, 64 / 6 * 512},
        // Letter u on a note's first tick: its volume envelope, on and held at 32, has not been
        // stepped yet but already counts: every volume full sends 128 (held at 127), the envelope's
        // 32 of 64 halves it, 64.
        {"IT macro letter u counts a starting note's envelope",
         [] {
             return ItEnveloped({{0, 0, IT_C5, 1, NONE, IT_Z, 0x10}}, 1 | 4, {{{32, 0}, {32, 10}}, 1}, {{9, "F0F000u"}});
         },
         1, FilterCutoff, UNFILTERED, 64 * 512},
        // A file ModPlug Tracker saved with its wide filter range steps the cutoff by 1/20 octave:
        // the voice runs at 64 x 512 x 24 / 20 of Impulse Tracker's 1/24 octaves.
        {"IT ModPlug's wide filter range",
         [] {
             return ItFiltered({{0, 0, IT_C5, 1, NONE, IT_Z, 0x40}}, false, 0, 0, {}, {}, 0x1000);
         },
         1, FilterCutoff, UNFILTERED, 64 * 512 * 24 / 20},
        {"IT macro letter x sends the note's pan",
         [] {
             return ItFiltered({{0, 0, IT_C5, 1, IT_VOLUME_PAN + 16, IT_Z, 0x10}}, false, 0, 0, {}, {{9, "F0F000x"}});
         },
         1, FilterCutoff, UNFILTERED, 32 * 512},
        // A filter envelope held at its middle (node 0) halves the modifier's span: cutoff 100 x 256.
        {"IT filter envelope moves the cutoff",
         [] {
             return ItFiltered({{0, 0, IT_C5, 1, NONE, NONE, 0}}, true, 0x80 | 100, 0, {{{0, 0}, {0, 10}}, 0x81});
         },
         1, FilterCutoff, UNFILTERED, 100 * 256},
        // A filter envelope with the carry flag from 32 to -32 over 60 ticks: the second note goes on
        // at its seventh tick, 32 - 64 x 6 / 60 (modifier 204 of 256), where without the carry it
        // starts again at the top (127 x 512).
        {"IT filter envelope carry goes on from the last note",
         [] {
             return ItFiltered({{0, 0, IT_C5, 1, NONE, NONE, 0}, {1, 0, IT_C5, 1, NONE, NONE, 0}}, true, 0, 0x80 | 48,
                               {{{32, 0}, {-32, 60}}, 0x81 | 0x08});
         },
         6 + 1, FilterCutoff, UNFILTERED, 127 * (204 + 256)},
        // Z40, then Z7F on the next row without a note: the filter runs on as it was.
        {"IT full cutoff without resonance leaves a running filter",
         [] {
             return ItFiltered({{0, 0, IT_C5, 1, NONE, IT_Z, 0x40}, {1, 0, NONE, NONE, NONE, IT_Z, 0x7F}}, false);
         },
         6 + 1, FilterCutoff, UNFILTERED, 0x40 * 512},
        // Z40, then a note with Z7F: the note starts unfiltered.
        {"IT a note at full cutoff without resonance ends the filter",
         [] {
             return ItFiltered({{0, 0, IT_C5, 1, NONE, IT_Z, 0x40}, {1, 0, IT_C5, 1, NONE, IT_Z, 0x7F}}, false);
         },
         6 + 1, FilterCutoff, UNFILTERED, UNFILTERED},
        // The instrument sets cutoff 127 and resonance 25, Z00 lowers the cutoff; a tone
        // portamento with the instrument again keeps Z00's.
        {"IT tone portamento keeps the channel's filter",
         [] {
             return ItFiltered({{0, 0, IT_C5, 1, NONE, IT_Z, 0}, {1, 0, IT_C5 + 12, 1, NONE, IT_G, 0x10}}, true,
                               0x80 | 127, 0x80 | 25);
         },
         6 + 1, FilterCutoff, UNFILTERED, 0},
        // IT sample and instrument switching.
        // Note byte 253 on row 1: the loader stores it as the cut (original), Impulse Tracker fades.
        {"IT note byte 253 fades the note",
         [] {
             return ItWith({{0, 0, IT_C5, 1, NONE, NONE, 0}, {1, 0, 253, NONE, NONE, NONE, 0}}, 1 | 4, 32, 6);
         },
         6 + 1, Sounding, 0, 1},
        // Old effects, no volume envelope: the note-off beside an instrument fades it (original)
        // or keys it on again.
        {"IT old effects: a note-off beside an instrument keys a note without envelope on",
         [] {
             return ItWith({{0, 0, IT_C5, 1, NONE, NONE, 0}, {1, 0, IT_OFF, 1, NONE, NONE, 0}}, 1 | 4 | 16, 32, 6);
         },
         6 + 1, KeyedOff, 1, 0},
        // Row 1 names instrument 2 alone beside the held note of instrument 1: the note plays on
        // (original), or plays again on instrument 2's sample; in sample mode the same with
        // sample 2. The same instrument alone starts nothing; neither does another after a note-off.
        {"IT instrument alone naming another instrument plays the note again",
         [] {
             return ItWithTwoSamples({{0, 0, IT_C5, 1, NONE, NONE, 0}, {1, 0, NONE, 2, NONE, NONE, 0}}, 1 | 4);
         },
         6 + 1, PlayingSample, 1, 2},
        {"IT sample alone naming another sample plays the note again",
         [] {
             return ItWithTwoSamples({{0, 0, IT_C5, 1, NONE, NONE, 0}, {1, 0, NONE, 2, NONE, NONE, 0}}, 1);
         },
         6 + 1, PlayingSample, 1, 2},
        {"IT instrument alone after a note-off starts nothing",
         [] {
             return ItWithTwoSamples({{0, 0, IT_C5, 1, NONE, NONE, 0},
                                      {1, 0, IT_OFF, NONE, NONE, NONE, 0},
                                      {2, 0, NONE, 2, NONE, NONE, 0}},
                                     1 | 4, 0, 1);
         },
         2 * 6 + 1, PlayingSample, 1, 1},
        // Instrument 1 continues (new-note action 1): played again, its note stays in the background.
        {"IT instrument alone plays the note again with a new-note action",
         [] {
             return ItWithTwoSamples({{0, 0, IT_C5, 1, NONE, NONE, 0}, {1, 0, NONE, 2, NONE, NONE, 0}}, 1 | 4, 1);
         },
         6 + 1, BackgroundVolume, -1, 255},
        // A portamento onto C-5 with instrument 2: the voice plays on sample 1 (original), or on
        // sample 2 from its start; with compatible Gxx both keep sample 1.
        {"IT portamento with another instrument switches the sample",
         [] {
             return ItWithTwoSamples({{0, 0, IT_C5, 1, NONE, NONE, 0}, {1, 0, IT_C5, 2, NONE, IT_G, 0x10}}, 1 | 4);
         },
         6 + 1, PlayingSample, 1, 2},
        {"IT compatible Gxx keeps the playing sample",
         [] {
             return ItWithTwoSamples({{0, 0, IT_C5, 1, NONE, NONE, 0}, {1, 0, IT_C5, 2, NONE, IT_G, 0x10}},
                                     1 | 4 | 32);
         },
         6 + 1, PlayingSample, 1, 1},
        // Linear slides, C-5 to C-6 with the volume column's G9: 18 x 4 = 72 units a tick (1/768
        // octave each) or Impulse Tracker's 255 x 4, past the octave at once.
        {"IT volume-column portamento at Impulse Tracker's speeds",
         [] {
             return ItWith({{0, 0, IT_C5, 1, NONE, NONE, 0}, {1, 0, IT_C5 + 12, NONE, 193 + 9, NONE, 0}}, 1 | 8,
                           32, 6);
         },
         6 + 2, Frequency, int(std::floor(8363 * std::exp2(72 / 768.0))), 2 * 8363},
        // New-note action "fade" (fadeout 0, so the background note keeps its level), then M00 on
        // the row of the next note: the background note goes silent too (original) or keeps the
        // channel volume it had.
        {"IT background note keeps its channel volume",
         [] {
             return ItWithTwoSamples({{0, 0, IT_C5, 1, NONE, NONE, 0}, {1, 0, IT_C5, 1, NONE, IT_M, 0}}, 1 | 4, 3);
         },
         6 + 1, BackgroundVolume, 0, 255},
        // Old effects, fadeout 64 a tick from row 1's note-off: instrument 1 alone on row 2 leaves
        // the fade going (seven steps by tick 12, original), or starts it again (one step).
        {"IT old effects: an instrument alone restarts a released note's fadeout",
         [] {
             return ItWithTwoSamples({{0, 0, IT_C5, 1, NONE, NONE, 0},
                                      {1, 0, IT_OFF, NONE, NONE, NONE, 0},
                                      {2, 0, NONE, 1, NONE, NONE, 0}},
                                     1 | 4 | 16, 0, 64);
         },
         2 * 6 + 1, FadeoutVolume, 1024 - 7 * 64, 1024 - 64},
        // Old effects, a held note with a volume envelope: instrument 1 alone on row 1 leaves the
        // envelope going (eight ticks in after tick 7, original), or starts it again (two).
        {"IT old effects: an instrument alone restarts a held note's envelope",
         [] {
             return ItEnveloped({{0, 0, IT_C5, 1, NONE, NONE, 0}, {1, 0, NONE, 1, NONE, NONE, 0}}, 1 | 4 | 16, {{{64, 0}, {0, 20}}, 1, 0, 0, 0, 0});
         },
         6 + 2, VolumeEnvelopeTick, 8, 2},
        // Beside a portamento neither the note-off with an instrument nor the instrument alone
        // starts anything under old effects.
        {"IT old effects: a note-off beside an instrument and a portamento stays released",
         [] {
             return ItWith({{0, 0, IT_C5, 1, NONE, NONE, 0}, {1, 0, IT_OFF, 1, NONE, IT_G, 0xF0}}, 1 | 4 | 16, 32, 6);
         },
         6 + 1, KeyedOff, 1, 1},
        {"IT old effects: an instrument alone with a portamento leaves a released note's fadeout",
         [] {
             return ItWithTwoSamples({{0, 0, IT_C5, 1, NONE, NONE, 0},
                                      {1, 0, IT_OFF, NONE, NONE, NONE, 0},
                                      {2, 0, NONE, 1, NONE, IT_G, 0xF0}},
                                     1 | 4 | 16, 0, 64);
         },
         2 * 6 + 1, FadeoutVolume, 1024 - 7 * 64, 1024 - 7 * 64},
        // Compatible Gxx, a note-off on row 1 fading a note without envelope (64 a tick): row 2's
        // portamento with the instrument leaves the fade going (original, seven steps by tick
        // 12) or starts it again from full, fading on (one step).
        {"IT compatible Gxx: an instrument with a portamento restarts a fade",
         [] {
             return ItWithTwoSamples({{0, 0, IT_C5, 1, NONE, NONE, 0},
                                      {1, 0, IT_OFF, NONE, NONE, NONE, 0},
                                      {2, 0, NONE, 1, NONE, IT_G, 0xF0}},
                                     1 | 4 | 32, 0, 64);
         },
         2 * 6 + 1, FadeoutVolume, 1024 - 7 * 64, 1024 - 64},
        // An instrument alone on a channel that has had no note: C-0 of it (original), or nothing.
        {"IT instrument alone before any note starts nothing",
         [] {
             return ItWithTwoSamples({{0, 0, NONE, 1, NONE, NONE, 0}}, 1 | 4);
         },
         1, Sounding, 1, 0},
        // A note fade value on row 1 with a fadeout of 1024 a tick ends the note; instrument 1
        // alone on row 2 starts it again (original), or, as after a cut, starts nothing.
        {"IT instrument alone after a faded-out note starts nothing",
         [] {
             return ItWithTwoSamples({{0, 0, IT_C5, 1, NONE, NONE, 0},
                                      {1, 0, 246, NONE, NONE, NONE, 0},
                                      {2, 0, NONE, 1, NONE, NONE, 0}},
                                     1 | 4, 0, 1024);
         },
         2 * 6 + 1, Sounding, 1, 0},
        // Linear slides, C-5 of a sample at 44100 Hz: 1842 / 768 octaves above 8363 Hz, 44092.4
        // Hz (original), or the rate itself, where 8363 x 2^log2(44100 / 8363) falls a hair short.
        {"IT linear slides play a sample's C-5 at exactly its rate",
         [] {
             return ItWith({{0, 0, IT_C5, 1, NONE, NONE, 0}}, 1 | 8, 32, 6, 44100);
         },
         1, Frequency, 44092, 44100},
        // IT envelopes and sample loops.
        // Two ticks into row 1's note: its envelope from the start, 64 x 1 / 20 (original), or
        // carried on from row 0's note, 64 x 7 / 20; the voice gets 255 / 64 of it.
        {"IT envelope carry goes on from the last note",
         [] {
             return ItCarriedEnvelope(1);
         },
         6 + 2, Volume, 3 * 255 / 64, 22 * 255 / 64},
        {"IT envelope carry starts another instrument afresh",
         [] {
             return ItCarriedEnvelope(2);
         },
         6 + 2, Volume, 3 * 255 / 64, 3 * 255 / 64},
        // A held note plays the sample's loop (original) or its sustain loop; a note-off, also
        // without instruments, or a new-note action's note-off goes on into the loop.
        {"IT sample sustain loop while the note is held",
         [] {
             return ItWithSampleSustain({{0, 0, IT_C5, 1, NONE, NONE, 0}}, 1 | 4);
         },
         6, LoopEnd, 2000, 300},
        {"IT note-off leaves the sample's sustain loop",
         [] {
             return ItWithSampleSustain({{0, 0, IT_C5, 1, NONE, NONE, 0}, {1, 0, IT_OFF, NONE, NONE, NONE, 0}}, 1 | 4);
         },
         6 + 1, LoopEnd, 2000, 2000},
        {"IT note-off without instruments leaves the sample's sustain loop",
         [] {
             return ItWithSampleSustain({{0, 0, IT_C5, 1, NONE, NONE, 0}, {1, 0, IT_OFF, NONE, NONE, NONE, 0}}, 1);
         },
         6 + 1, LoopEnd, 2000, 2000},
        // Old effects, H4F from C-5 (four of the cycle's 64 steps a tick): on tick 2 the sine
        // raises the pitch (original) or lowers it, as Impulse Tracker's table does.
        {"IT old effects: the vibrato lowers the pitch first",
         [] {
             return ItWith({{0, 0, IT_C5, 1, NONE, IT_H, 0x4F}}, 1 | 16, 32, 6);
         },
         3, PitchAgainstNote, 1, -1},
        // On row 1's first tick (H00) the pitch is the note's (original) or stays where tick 5,
        // the sine's peak, left it.
        {"IT old effects: a row's first tick holds the vibrato",
         [] {
             return ItWith({{0, 0, IT_C5, 1, NONE, IT_H, 0x4F}, {1, 0, NONE, NONE, NONE, IT_H, 0}}, 1 | 16, 32, 6);
         },
         6 + 1, PitchAgainstNote, 0, -1},
        // S32, H8F: tick 5 reads the cycle's step 32, the square's second half: below the note
        // (original) or on it.
        {"IT old effects: the square vibrato leaves the pitch in its second half",
         [] {
             return ItWith({{0, 0, IT_C5, 1, NONE, IT_S, 0x32}, {1, 0, NONE, NONE, NONE, IT_H, 0x8F}},
                           1 | 16, 32, 6);
         },
         6 + 6, PitchAgainstNote, -1, 0},
        // H1F beside the volume column's vibrato of depth 1: the letter's depth (original) or the
        // volume column's.
        {"IT volume-column vibrato depth wins over H's",
         [] {
             return ItWith({{0, 0, IT_C5, 1, 203 + 1, IT_H, 0x1F}}, 1, 32, 6);
         },
         2, VibratoDepth, 15, 1},
        // The mixers' walk plays the start frame of a ping-pong turn twice (original) or once.
        {"IT ping-pong loops turn on their start frame once",
         [] {
             return ItWith({{0, 0, IT_C5, 1, NONE, NONE, 0}}, 1, 32, 6);
         },
         1, StartOnce, 0, 1},
    };
    for (const ProfileCase& c : cases) {
        for (int profile : {PROFILE_ORIGINAL, PROFILE_TRACKER}) {
            SCOPED_TRACE(std::string(c.what) + (profile == PROFILE_TRACKER ? " (tracker)" : " (original)"));
            FreeModule(module);
            module = LoadBytes(c.bytes());
            ASSERT_NE(module, nullptr) << int(LoadStatus);
            SetPlaybackProfile(module, profile);
            ASSERT_TRUE(PlayModule(module));
            RunTicks(module, c.ticks);
            EXPECT_EQ(c.probe(module), profile == PROFILE_TRACKER ? c.tracker : c.original);
        }
    }
}

// The sample of row 0's note ends just before row 1's tone portamento (the voice stopped, its
// link not yet released): Impulse Tracker starts the note anew, the original glides on nothing.
TEST_F(Profiles, ItPortamentoOntoAnEndedNote)
{
    for (int profile : {PROFILE_ORIGINAL, PROFILE_TRACKER}) {
        SCOPED_TRACE(profile == PROFILE_TRACKER ? "tracker" : "original");
        FreeModule(module);
        module =
            LoadBytes(ItWith({{0, 0, IT_C5, 1, NONE, NONE, 0}, {1, 0, IT_C5 + 12, 1, NONE, IT_G, 0x10}}, 1, 32, 6));
        ASSERT_NE(module, nullptr);
        SetPlaybackProfile(module, profile);
        ASSERT_TRUE(PlayModule(module));
        RunTicks(module, 6);
        ASSERT_TRUE(Sounding(module));
        VoiceStop(ChannelVoice(module, 0));
        RunTicks(module, 1);
        EXPECT_EQ(Sounding(module), profile == PROFILE_TRACKER ? 1 : 0);
    }
}

// Volume 32, a cut, then a note without instrument on a voice the channel takes afresh, whose
// link its last user left at volume 7: the original plays that, the tracker profile the
// channel's 32, as Impulse Tracker does.
// A note cut (^^^ on row 1, SC2 on row 0) on a fresh output, so that channel 0's note is on voice
// 0: the mixers fade it over their own ramp (original, 0) or over Impulse Tracker's 15 ms, in
// output frames at 22050 Hz.
TEST_F(Profiles, ItNoteCutsDieAway)
{
    const struct {
        const char* what;
        std::vector<ItBuilder::CellDef> cells;
        int ticks, original, tracker;
    } cases[] = {
        {"^^^", {{0, 0, IT_C5, 1, NONE, NONE, 0}, {1, 0, IT_CUT, NONE, NONE, NONE, 0}}, 6 + 1, 0, 22050 * 15 / 1000},
        {"SC2", {{0, 0, IT_C5, 1, NONE, IT_S, 0xC2}}, 3, 0, 22050 * 15 / 1000},
    };
    for (const auto& c : cases) {
        for (int profile : {PROFILE_ORIGINAL, PROFILE_TRACKER}) {
            SCOPED_TRACE(std::string(c.what) + (profile == PROFILE_TRACKER ? " (tracker)" : " (original)"));
            FreeModule(module);
            module = nullptr;
            CloseRecordingOutput();
            OpenRecordingOutput(8);
            module = LoadBytes(ItWith(c.cells, 1, 32, 6));
            ASSERT_NE(module, nullptr);
            SetPlaybackProfile(module, profile);
            ASSERT_TRUE(PlayModule(module));
            RunTicks(module, c.ticks);
            EXPECT_FALSE(VoiceIsPlaying(0));
            EXPECT_EQ(static_cast<int>(VoiceArray.load()[0].edgeRamp),
                      profile == PROFILE_TRACKER ? c.tracker : c.original);
        }
    }
}

TEST_F(Profiles, ItNoteAfterACutKeepsTheChannelsVolume)
{
    for (int profile : {PROFILE_ORIGINAL, PROFILE_TRACKER}) {
        SCOPED_TRACE(profile == PROFILE_TRACKER ? "tracker" : "original");
        FreeModule(module);
        module = LoadBytes(ItWith(
            {{0, 0, IT_C5, 1, 32, NONE, 0}, {1, 0, IT_CUT, NONE, NONE, NONE, 0}, {2, 0, IT_C5, NONE, NONE, NONE, 0}}, 1,
            32, 6));
        ASSERT_NE(module, nullptr);
        SetPlaybackProfile(module, profile);
        for (VoiceLink& link : VoiceLinks)
            link.volume = 7;
        ASSERT_TRUE(PlayModule(module));
        RunTicks(module, 2 * 6 + 1);
        EXPECT_EQ(Volume(module), profile == PROFILE_TRACKER ? 255 * 32 / 64 : 255 * 7 / 64);
    }
}

TEST_F(Profiles, ModulesStartOriginalAndTakeOnlyKnownProfiles)
{
    module = LoadBytes(ModWith({{0, 0, MOD_C2, 1, 0, 0}}));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->profile, PROFILE_ORIGINAL);
    EXPECT_EQ(Rules(module).periodClock, 14317056);
    SetPlaybackProfile(module, PROFILE_TRACKER);
    EXPECT_EQ(module->profile, PROFILE_TRACKER);
    EXPECT_EQ(Rules(module).periodClock, 14187580);
    SetPlaybackProfile(module, 7);
    EXPECT_EQ(module->profile, PROFILE_ORIGINAL);
    EXPECT_EQ(Rules(module).periodClock, 14317056);
    SetPlaybackProfile(nullptr, PROFILE_TRACKER);  // harmless

    // The S3M song length follows the profile both ways.
    FreeModule(module);
    module = LoadBytes(S3mWithEndMarker());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->songLength, 2);
    SetPlaybackProfile(module, PROFILE_TRACKER);
    EXPECT_EQ(module->songLength, 1);
    SetPlaybackProfile(module, PROFILE_ORIGINAL);
    EXPECT_EQ(module->songLength, 2);

    // So does an IT note byte 253: a cut, or a fade in the tracker profile.
    FreeModule(module);
    module = LoadBytes(ItWith({{1, 0, 253, NONE, NONE, NONE, 0}}, 1 | 4, 32, 6));
    ASSERT_NE(module, nullptr);
    const Cell& cell = module->patterns[0].cells[1 * module->channelCount];
    EXPECT_EQ(cell.note, NOTE_CUT);
    SetPlaybackProfile(module, PROFILE_TRACKER);
    EXPECT_EQ(cell.note, NOTE_FADE);
    SetPlaybackProfile(module, PROFILE_ORIGINAL);
    EXPECT_EQ(cell.note, NOTE_CUT);
}

}  // namespace
