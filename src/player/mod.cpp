// mod.cpp -- reads ProTracker MOD files into the module model and plays them tick by tick.
#include "player/mod.h"

#include "player/format_tick.h"
#include "player/module_file.h"
#include "player/player.h"
#include "player/tick.h"

#include <cstring>
#include <new>

constexpr int PeriodTable[132] = {
    27392, 25856, 24384, 23040, 21696, 20480, 19328, 18240, 17216, 16256, 15360, 14496,
    13696, 12928, 12192, 11520, 10848, 10240, 9664,  9120,  8608,  8128,  7680,  7248,
    6848,  6464,  6096,  5760,  5424,  5120,  4832,  4560,  4304,  4064,  3840,  3624,
    3424,  3232,  3048,  2880,  2712,  2560,  2416,  2280,  2152,  2032,  1920,  1812,
    1712,  1616,  1524,  1440,  1356,  1280,  1208,  1140,  1076,  1016,  960,   906,
    856,   808,   762,   720,   678,   640,   604,   570,   538,   508,   480,   453,
    428,   404,   381,   360,   339,   320,   302,   285,   269,   254,   240,   226,
    214,   202,   190,   180,   170,   160,   151,   143,   135,   127,   120,   113,
    107,   101,   95,    90,    85,    80,    75,    71,    67,    63,    60,    56,
    53,    50,    47,    45,    42,    40,    37,    35,    33,    31,    30,    28,
    26,    25,    23,    22,    21,    20,    18,    17,    16,    15,    15,    14,
};

uint32_t FinetuneToRate(int value)
{
    static const uint32_t Rates[16] = {
        8363, 8413, 8463, 8529, 8581, 8651, 8723, 8757,
        7895, 7941, 7985, 8046, 8107, 8169, 8232, 8280,
    };
    unsigned v = static_cast<unsigned>(value) & 0xFF;
    return v < 16 ? Rates[v] : 8363;
}

int ModChannelsFromTag(const uint8_t tag[4])
{
    if (std::memcmp(tag, "M.K.", 4) == 0)
        return 4;
    if (std::memcmp(tag, "6CHN", 4) == 0)
        return 6;
    if (std::memcmp(tag, "8CHN", 4) == 0)
        return 8;
    if (tag[2] == 'C' && tag[3] == 'H') {
        int count = 0;
        for (int i = 0; i < 2 && tag[i] >= '0' && tag[i] <= '9'; ++i)
            count = count * 10 + (tag[i] - '0');
        // A "CH" tag names the count in two digits; the per-channel tables hold 64 channels, so
        // a larger (or zero) count is not a module this player can hold.
        count &= 255;
        return count >= 1 && count <= 64 ? count : 0;
    }
    return 0;
}

namespace {

// The note (1-based, 0 = none) each 12-bit cell period snaps to: the first entry from 24 on that
// the period reaches, i.e. the higher-pitched neighbour of a period between two entries. Built
// at compile time, so decoding a cell is one look-up.
struct PeriodNoteTable {
    uint8_t note[4096];
};

constexpr PeriodNoteTable MakePeriodNotes()
{
    PeriodNoteTable table{};
    for (int period = 0; period < 4096; ++period) {
        for (int i = 0; i < 108; ++i) {
            if (period >= PeriodTable[24 + i]) {
                table.note[period] = static_cast<uint8_t>(i + 1);
                break;
            }
        }
    }
    return table;
}

constexpr PeriodNoteTable PeriodNotes = MakePeriodNotes();

bool Fail(uint8_t status)
{
    LoadStatus = status;
    return false;
}

}  // namespace

bool ReadMod(Module* module, ModuleFile* file)
{
    uint8_t tag[4];
    ModuleFileSeek(file, 1080);
    ModuleFileRead(file, tag, 4);
    int channels = ModChannelsFromTag(tag);
    if (channels == 0)
        return Fail(LOAD_NOT_THIS_FORMAT);

    ModuleFileSeek(file, 0);
    module->format = FORMAT_MOD;
    module->tickHandler = ModTick;
    module->volumeScale = 256;
    module->initialSpeed = 6;
    module->initialTempo = 125;
    module->restartPosition = 0;
    ModuleFileRead(file, module->title, 20);

    module->samples = new (std::nothrow) SampleRecord*[31]();
    if (!module->samples)
        return Fail(LOAD_NO_MEMORY);
    module->sampleCount = 31;
    for (int i = 0; i < 31; ++i) {
        SampleRecord* sample = NewSample(-1);
        if (!sample)
            return Fail(LOAD_NO_MEMORY);
        module->samples[i] = sample;
        ModuleFileRead(file, sample->name, 22);
        for (int c = 0; c < 28; ++c) {
            unsigned char ch = static_cast<unsigned char>(sample->name[c]);
            if (ch < 32 || ch > 127)
                sample->name[c] = 0;
        }
        sample->priority = 255;
        sample->bits = 8;
        sample->length = ModuleFileU16BE(file) * 2u;
        sample->middleCRate = FinetuneToRate(ModuleFileU8(file));
        sample->volume = ModuleFileU8(file);
        sample->loopStart = ModuleFileU16BE(file) * 2u;
        sample->loopLength = ModuleFileU16BE(file) * 2u;
        // A loop starting at or past the end is no loop; one running past the end is cut there.
        if (sample->loopStart >= sample->length)
            sample->loopLength = 0;
        else if (sample->loopStart + sample->loopLength > sample->length)
            sample->loopLength = sample->length - sample->loopStart;
        if (sample->loopLength > 2) {
            sample->loopMode = LOOP_FORWARD;
        } else {
            // The mixer plays a sample without a loop up to loopStart + loopLength; starting that
            // span at 0 keeps it inside the sample's frames.
            sample->loopMode = LOOP_NONE;
            sample->loopStart = 0;
            sample->loopLength = sample->length;
        }
        if (!AllocSampleData(sample, sample->length)) {
            PlayerError = PLAYER_NO_SAMPLE_MEMORY;
            return Fail(LOAD_NO_MEMORY);
        }
    }

    module->songLength = ModuleFileU8(file);
    ModuleFileSkip(file, 1);
    ModuleFileRead(file, module->orders, 128);
    int patterns = 0;
    for (int i = 0; i < 128; ++i) {
        if (module->orders[i] + 1 > patterns)
            patterns = module->orders[i] + 1;
    }
    ModuleFileSkip(file, 4);
    module->channelCount = channels;
    for (int c = 0; c < channels; ++c)
        module->channelPan[c] = ((c + 1) & 2) ? 191 : 64;

    module->patterns = new (std::nothrow) Pattern[patterns]();
    if (!module->patterns)
        return Fail(LOAD_NO_MEMORY);
    module->patternCount = patterns;
    for (int p = 0; p < patterns; ++p) {
        Pattern* pattern = &module->patterns[p];
        pattern->rows = 64;
        pattern->cells = new (std::nothrow) Cell[64 * channels]();
        if (!pattern->cells)
            return Fail(LOAD_NO_MEMORY);
        for (int i = 0; i < 64 * channels; ++i) {
            uint8_t b[4];
            ModuleFileRead(file, b, 4);
            Cell* cell = &pattern->cells[i];
            cell->instrument = static_cast<uint8_t>((b[0] & 0xF0) + (b[2] >> 4));
            cell->note = PeriodNotes.note[(b[0] & 0x0F) * 256 + b[1]];
            cell->volume = 0;
            cell->effect = b[2] & 0x0F;
            cell->param = b[3];
        }
    }

    // Sample data follow the patterns in sample order; whatever the file lacks stays zero.
    uint8_t* scratch = nullptr;
    uint32_t scratchSize = 0;
    for (int i = 0; i < 31; ++i) {
        SampleRecord* sample = module->samples[i];
        if (sample->length == 0) {
            FreeSampleData(sample);
            continue;
        }
        if (sample->length > scratchSize) {
            delete[] scratch;
            scratch = new (std::nothrow) uint8_t[sample->length];
            scratchSize = scratch ? sample->length : 0;
            if (!scratch)
                return Fail(LOAD_NO_MEMORY);
        }
        ModuleFileRead(file, scratch, sample->length);
        UploadSampleData(sample, scratch, UPLOAD_SIGNED | UPLOAD_8BIT);
    }
    delete[] scratch;
    return true;
}

bool LoadMod(Module* module, const char* fileName)
{
    ModuleFile file;
    if (!ModuleFileOpen(&file, fileName))
        return false;
    bool loaded = ReadMod(module, &file);
    ModuleFileClose(&file);
    return loaded;
}

// ---- Playback ----

namespace {

constexpr uint8_t EFFECT_ARPEGGIO = 0;
constexpr uint8_t EFFECT_PORTA_UP = 1;
constexpr uint8_t EFFECT_PORTA_DOWN = 2;
constexpr uint8_t EFFECT_TONE_PORTA = 3;
constexpr uint8_t EFFECT_VIBRATO = 4;
constexpr uint8_t EFFECT_TONE_PORTA_SLIDE = 5;
constexpr uint8_t EFFECT_VIBRATO_SLIDE = 6;
constexpr uint8_t EFFECT_TREMOLO = 7;
constexpr uint8_t EFFECT_SET_PAN = 8;
constexpr uint8_t EFFECT_SAMPLE_OFFSET = 9;
constexpr uint8_t EFFECT_VOLUME_SLIDE = 10;
constexpr uint8_t EFFECT_POSITION_JUMP = 11;
constexpr uint8_t EFFECT_SET_VOLUME = 12;
constexpr uint8_t EFFECT_PATTERN_BREAK = 13;
constexpr uint8_t EFFECT_EXTENDED = 14;
constexpr uint8_t EFFECT_SPEED = 15;

// What the row part of one row leaves for the row's end.
struct RowState {
    int loopTarget;  // row a pattern loop asks to repeat from, -1 none
};

// The row part of a cell's effect (tick 0), after the note and instrument were taken.
void RowEffect(Module* module, ChannelState* ch, VoiceLink* link, const Cell& cell,
               SampleRecord* sample, int savedVolume, int savedPeriod, RowState* rowState)
{
    uint8_t param = cell.param;
    int x = param >> 4;
    int y = param & 15;
    switch (cell.effect) {
    case EFFECT_TONE_PORTA:
        if (param)
            ch->portaSpeed = param;
        ModStyleGlideRow(ch, link);
        break;
    case EFFECT_VIBRATO:
        TakeVibratoParameter(ch, param);
        break;
    case EFFECT_TONE_PORTA_SLIDE:
        ModStyleGlideRow(ch, link);
        break;
    case EFFECT_TREMOLO:
        TakeTremoloParameter(ch, param);
        link->updateFlags &= static_cast<uint8_t>(~LINK_VOLUME);
        break;
    case EFFECT_SET_PAN:
        link->pan = param * 2;
        link->updateFlags |= LINK_PAN;
        break;
    case EFFECT_SAMPLE_OFFSET: {
        if (param)
            ch->offsetMemory = param;
        uint32_t offset = static_cast<uint32_t>(ch->offsetMemory) * 256;
        // The mixer follows a loop only from inside it: an offset inside the sample but past the
        // loop's end starts at the frame the loop would have reached there.
        uint32_t loopEnd = sample->loopStart + sample->loopLength;
        if (offset < sample->length && sample->loopMode != LOOP_NONE && sample->loopLength &&
            offset >= loopEnd)
            offset = sample->loopStart + (offset - sample->loopStart) % sample->loopLength;
        ModStyleSampleOffset(link, sample, offset);
        break;
    }
    case EFFECT_POSITION_JUMP:
        PositionJump(module, param);
        break;
    case EFFECT_SET_VOLUME:
        link->volume = param;
        break;
    case EFFECT_PATTERN_BREAK:
        DecimalPatternBreak(module, param);
        break;
    case EFFECT_SPEED:
        SetSpeedOrTempo(module, param);
        break;
    case EFFECT_EXTENDED:
        if (ModStyleExtendedRow(module, ch, link, x, y))
            break;
        switch (x) {
        case 5:
            SetModFinetune(sample, y);
            break;
        case 6: {
            // The loop's row waits for the row's end: a jump or break anywhere in the row wins.
            int row = PatternLoopRow(module, ch, y);
            if (row >= 0)
                rowState->loopTarget = row;
            break;
        }
        case 10:
            link->volume = RaisedVolume(link->volume, y);
            break;
        case 11:
            link->volume = LoweredVolume(link->volume, y);
            break;
        case 13:
            HoldForNoteDelay(link, savedVolume, savedPeriod);
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

// Tick 0 of a row: notes, instruments and row effects of every channel.
void ModRow(Module* module)
{
    RowState rowState = {-1};
    const Cell* cells = CurrentRow(module);
    for (int c = 0; c < module->channelCount; ++c) {
        ChannelState* ch = &module->channels[c];
        const Cell& cell = cells[c];
        VoiceLink* link = FirstLinkOrScratch(ch);
        if (cell.instrument)
            ch->sampleNumber = static_cast<uint8_t>(cell.instrument - 1);
        SampleRecord* sample = SampleAt(module, ch->sampleNumber);

        int savedVolume = link->volume;
        int savedPeriod = link->period;
        BeginRowLink(ch, link, cell.effect, EFFECT_TREMOLO);

        if (cell.note && cell.note <= 132) {
            if (link == &ScratchLink) {
                // A link keeps what its last user left: the tremolo offset cleared above went to
                // the scratch link, so the newly taken one starts without one too.
                link = AcquireVoice(module, ch);
                link->volumeDelta = 0;
            }
            ch->note = cell.note;
            ch->period = NotePeriod(cell.note - 1, sample);
            link->pan = module->channelPan[c];
            ResetWavePositions(ch);
            if (cell.effect != EFFECT_TONE_PORTA && cell.effect != EFFECT_TONE_PORTA_SLIDE)
                link->period = ch->period;
            link->updateFlags = LINK_START;
        }
        if (cell.instrument)
            link->volume = sample->volume;
        link->periodDelta = 0;
        link->updateFlags |= LINK_FREQ | LINK_VOLUME | LINK_PAN;
        RowEffect(module, ch, link, cell, sample, savedVolume, savedPeriod, &rowState);
        UpdateVoices(module, ch, sample, 64);
    }
    if (module->nextRow < 0 && rowState.loopTarget >= 0)
        module->nextRow = rowState.loopTarget;
}

// The tick part of one channel's effect.
void ModTickChannel(Module* module, int c, ChannelState* ch, const Cell& cell)
{
    int tick = module->tick;
    VoiceLink* link = FirstLinkOrScratch(ch);
    bool hasVoice = link != &ScratchLink;
    SampleRecord* sample = SampleAt(module, ch->sampleNumber);
    BeginTickLink(link);

    uint8_t param = cell.param;
    int x = param >> 4;
    int y = param & 15;
    switch (cell.effect) {
    case EFFECT_ARPEGGIO:
        if (param && ch->note) {
            // A step past the table's last note plays the base note.
            int index = ch->note - 1 + ArpeggioSemitones(tick, param);
            link->periodDelta = index < 132 ? PeriodTable[index] - PeriodTable[ch->note - 1] : 0;
            link->updateFlags |= LINK_FREQ;
        }
        break;
    case EFFECT_PORTA_UP:
        ModStylePortamentoUp(link, param);
        break;
    case EFFECT_PORTA_DOWN:
        ModStylePortamentoDown(link, param);
        break;
    case EFFECT_TONE_PORTA:
        if (hasVoice)
            ModStyleTonePortamento(ch, link);
        break;
    case EFFECT_VIBRATO:
        if (hasVoice)
            ModStyleVibrato(ch, link, false);
        break;
    case EFFECT_TONE_PORTA_SLIDE:
        if (hasVoice)
            ModStyleTonePortamento(ch, link);
        ModStyleVolumeSlide(link, param);
        break;
    case EFFECT_VIBRATO_SLIDE:
        if (hasVoice)
            ModStyleVibrato(ch, link, false);
        ModStyleVolumeSlide(link, param);
        break;
    case EFFECT_TREMOLO:
        if (hasVoice)
            ModStyleTremolo(ch, link, false);
        break;
    case EFFECT_VOLUME_SLIDE:
        ModStyleVolumeSlide(link, param);
        break;
    case EFFECT_EXTENDED:
        ModStyleExtendedTick(link, tick, x, y);
        if (x == 13 && tick == y) {
            if (!hasVoice) {
                link = AcquireVoice(module, ch);
                link->volumeDelta = 0;
                link->periodDelta = 0;
            }
            if (cell.instrument) {
                link->volume = sample->volume;
                link->updateFlags |= LINK_VOLUME;
            }
            link->pan = module->channelPan[c];
            link->period = ch->period;
            link->updateFlags |= LINK_FREQ | LINK_START;
        }
        break;
    default:
        break;
    }
    UpdateVoices(module, ch, sample, 64);
}

// Ticks 1 to speed - 1: the tick part of every channel's effect.
void ModTickEffects(Module* module)
{
    ForEachChannel(module, ModTickChannel);
}

}  // namespace

void ModTick(Module* module)
{
    RunTickFrame(module, ModRow, ModTickEffects);
}
