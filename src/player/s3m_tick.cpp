// s3m_tick.cpp -- the Scream Tracker 3 playback engine: lettered effects, volume column, global volume.
#include "player/s3m_tick.h"

#include "player/format_tick.h"
#include "player/period_tables.h"
#include "player/player_state.h"
#include "player/profile.h"
#include "player/s3m_loader.h"
#include "player/tick.h"
#include "audio/sound_driver.h"

#include <algorithm>

namespace brix {

namespace {

// Scream Tracker's period of a note (0-based, 12 per octave): its octave table shifted down by the
// octave, times 8363 / the C-4 rate, cut to whole quarter-Amiga units; in units of 1 / unit.
int St3WholePeriod(int note, uint32_t rate, int unit)
{
    static const int OctaveZero[12] = {27392, 25856, 24384, 23040, 21696, 20480,
                                       19328, 18240, 17216, 16256, 15360, 14512};
    note = ClampInt(note, 0, 131);
    const int64_t scaled = int64_t(8363) * (OctaveZero[note % 12] >> (note / 12));
    return static_cast<int>(std::min<int64_t>(scaled / (rate ? rate : 8363), MAX_FINE_PERIOD / unit)) * unit;
}

// Period of a note (0-based, 12 per octave) for the sample's C-4 rate: the shared table's
// quarter-Amiga period cut to an integer, or in finer units (periodUnit) as Scream Tracker keeps it.
int S3mNotePeriod(const Module* module, int note, const SampleRecord* sample)
{
    const int unit = Rules(module).periodUnit;
    if (unit == 1)
        return NotePeriod(note, sample);
    if (Rules(module).st3WholePeriods && !Rules(module).equalTemperedNotes)
        return St3WholePeriod(note, sample->middleCRate, unit);
    return FinePeriod(ClampInt(note, 0, 131), sample->middleCRate, unit, Rules(module).equalTemperedNotes);
}

// A pan command: the link's pan, and where pans persist the channel's, which later notes take.
void SetS3mPan(const Module* module, ChannelState* channel, VoiceLink* link, int pan)
{
    // The link takes pan as given, while the channel's copy is a byte and is capped first: X80
    // gives 256, kept as 255 instead of wrapping to 0. Callers raise LINK_PAN themselves.
    link->pan = pan;
    if (Rules(module).pansPersist)
        channel->pan = static_cast<uint8_t>(pan > 255 ? 255 : pan);
}

// What a cell instrument resets, on the row or at a delayed note: the sample's volume, the
// tremor counter and the wave positions.
void InstrumentReset(ChannelState* channel, VoiceLink* link, const SampleRecord* sample)
{
    // Runs before the volume column is applied, so a column volume in the same cell replaces the
    // sample's.
    link->volume = sample->volume;
    channel->effectCounter = 0;
    ResetWavePositions(channel);
}

// The volume of a volume-column byte (volume + 1), at most 64.
int ColumnVolume(uint8_t v)
{
    // Expects a non-zero byte: 1 is volume 0, 65 is 64 and anything higher is held at 64.
    return v - 1 > 64 ? 64 : v - 1;
}

void RowVolumeSlide(Module* module, ChannelState* channel, VoiceLink* link, uint8_t param)
{
    if (param)
        channel->volumeSlideMemory = param;
    int m = channel->volumeSlideMemory;
    int x = m >> 4, y = m & 15;
    int volume = link->volume;
    if (y == 15)
        volume += x;
    else if (x == 15)
        volume -= y;
    // Scream Tracker slides D0F and DF0 on the first tick as well.
    const bool firstTick = Rules(module).st3FirstTickSlides && (m == 0x0F || m == 0xF0);
    if ((module->flags & S3M_FAST_SLIDES) || firstTick) {
        if (y == 0)
            volume += x;
        if (x == 0)
            volume -= y;
    }
    link->volume = ClampInt(volume, 0, 64);
}

// Works from the memory the row stored, not from the cell, so D, K and L share it and a zero
// parameter continues the last slide. With both nibbles non-zero, as in the fine slide D4F,
// nothing moves here.
void TickVolumeSlide(ChannelState* channel, VoiceLink* link)
{
    int m = channel->volumeSlideMemory;
    int x = m >> 4, y = m & 15;
    int volume = link->volume;
    if (y == 0)
        volume += x;
    if (x == 0)
        volume -= y;
    link->volume = ClampInt(volume, 0, 64);
    link->updateFlags |= LINK_VOLUME;
}

// The Amiga's period range, 113..856, in quarter-Amiga units.
constexpr int AMIGA_MIN_PERIOD = 4 * 113;
constexpr int AMIGA_MAX_PERIOD = 4 * 856;

// A slide of a file with the Amiga limits flag stays within the Amiga's periods.
void HoldAmigaLimits(const Module* module, VoiceLink* link)
{
    if (!Rules(module).st3AmigaLimits || !(module->flags & S3M_AMIGA_LIMITS))
        return;
    const int unit = Rules(module).periodUnit;
    link->period = ClampInt(link->period, AMIGA_MIN_PERIOD * unit, AMIGA_MAX_PERIOD * unit);
}

// SBy. Scream Tracker keeps one loop start and one count for the whole song, whichever channel names them.
void S3mPatternLoop(Module* module, ChannelState* channel, int y)
{
    PatternLoop(module, channel, y);
    if (!Rules(module).sharedPatternLoop)
        return;
    for (int c = 0; c < module->channelCount; ++c) {
        module->channels[c].loopRow = channel->loopRow;
        module->channels[c].loopCount = channel->loopCount;
    }
}

void RowEffect(Module* module, ChannelState* channel, VoiceLink* link, const Cell& cell, SampleRecord* sample,
               int savedVolume, int savedPeriod)
{
    uint8_t param = cell.param;
    int x = param >> 4, y = param & 15;
    switch (cell.effect) {
    case FX_A: module->speed = param; break;
    case FX_B: PositionJump(module, param); break;
    case FX_C: DecimalPatternBreak(module, param); break;
    case FX_D: RowVolumeSlide(module, channel, link, param); break;
    case FX_E:
    case FX_F:
        LetterPortamentoRow(channel, link, param, cell.effect == FX_E, Rules(module).periodUnit);
        HoldAmigaLimits(module, link);
        if (Rules(module).st3RowSlideStops && link->period <= 0)
            link->updateFlags = static_cast<uint8_t>((link->updateFlags & ~LINK_FREQ) | LINK_STOP);
        break;
    case FX_G:
        if (param)
            channel->portaSpeed = param;
        ModStyleGlideRow(channel, link);
        break;
    case FX_H:
    case FX_U: TakeVibratoParameter(channel, param); break;
    case FX_I: TremorRow(channel, link, param); break;
    case FX_J:
        if (param)
            channel->arpeggioMemory = param;
        break;
    case FX_K:
        if (param)
            channel->volumeSlideMemory = param;
        break;
    case FX_L:
        if (param)
            channel->volumeSlideMemory = param;
        ModStyleGlideRow(channel, link);
        break;
    case FX_O: ModStyleSampleOffset(link, sample, param * 256u); break;
    case FX_Q: RetrigRow(channel, param); break;
    case FX_R: TakeTremoloParameter(channel, param); break;
    case FX_S:
        switch (x) {
        case S_FINETUNE: SetModFinetune(sample, y); break;
        case S_VIBRATO_WAVEFORM: SetVibratoWaveform(channel, y); break;
        case S_TREMOLO_WAVEFORM: SetTremoloWaveform(channel, y); break;
        case S_PAN:
            SetS3mPan(module, channel, link, y * 16);
            link->updateFlags |= LINK_PAN;
            break;
        case S_STEREO_CONTROL:
            SetS3mPan(module, channel, link, (y ^ 8) * 16);  // signed nibble + 8
            link->updateFlags |= LINK_PAN;
            break;
        case S_PATTERN_LOOP: S3mPatternLoop(module, channel, y); break;
        case S_NOTE_DELAY: HoldForNoteDelay(link, savedVolume, savedPeriod); break;
        case S_PATTERN_DELAY: module->patternDelay = y; break;
        default: break;
        }
        break;
    case FX_T:
        if (param)
            SetTempo(module, param);
        break;
    case FX_V: module->globalVolume = param > 64 ? 64 : param; break;
    case FX_X:
        SetS3mPan(module, channel, link, param * 2);
        link->updateFlags |= LINK_PAN;
        break;
    case FX_Z:
        if (module->effectHook)
            module->effectHook(module, param);
        break;
    default: break;
    }
}

// Scream Tracker keeps one parameter memory for D, E, F, I, J, K, L, Q, R and S: a zero
// parameter of any of them repeats the last non-zero one of any of them. The cell as the
// effects then read it.
Cell WithSharedMemory(const Module* module, ChannelState* channel, const Cell& cell, bool row)
{
    static constexpr uint8_t Sharing[] = {FX_D, FX_E, FX_F, FX_I, FX_J, FX_K, FX_L, FX_Q, FX_R, FX_S};
    Cell effective = cell;
    if (!Rules(module).sharedEffectMemory)
        return effective;
    for (uint8_t effect : Sharing) {
        if (cell.effect != effect)
            continue;
        if (cell.param && row)
            channel->sharedMemory = cell.param;
        else if (!cell.param)
            effective.param = channel->sharedMemory;
    }
    return effective;
}

void S3mRowChannel(Module* module, int c, ChannelState* channel, const Cell& fileCell)
{
    Cell cell = WithSharedMemory(module, channel, fileCell, true);
    VoiceLink* link = FirstLinkOrScratch(channel);
    // Scream Tracker passes over an instrument without sample data on a tone portamento.
    const bool porta = cell.effect == FX_G || cell.effect == FX_L;
    if (cell.instrument && porta && Rules(module).st3PortaSkipsEmptySample &&
        !SampleAt(module, cell.instrument - 1)->length)
        cell.instrument = 0;
    if (cell.instrument)
        channel->sampleNumber = static_cast<uint8_t>(cell.instrument - 1);
    bool realNote = cell.note != 0 && cell.note != NOTE_OFF;
    if (realNote)
        channel->note = static_cast<uint8_t>(cell.note - 1);
    SampleRecord* sample = SampleAt(module, channel->sampleNumber);

    int savedPeriod = link->period;
    int savedVolume = link->volume;
    BeginRowLink(channel, link, cell.effect, FX_R);

    if (realNote) {
        if (link == &ScratchLink)
            link = AcquireVoice(module, channel);
        channel->period = S3mNotePeriod(module, channel->note, sample);
        link->pan = Rules(module).pansPersist ? channel->pan : module->channelPan[c];
        if (cell.effect != FX_G && cell.effect != FX_L)
            link->period = channel->period;
        link->updateFlags = LINK_START;
    }
    if (cell.instrument)
        InstrumentReset(channel, link, sample);
    link->periodDelta = 0;
    link->updateFlags |= LINK_FREQ | LINK_VOLUME | LINK_PAN;
    if (cell.volume)
        link->volume = ColumnVolume(cell.volume);
    if (cell.note == NOTE_OFF)
        link->volume = 0;
    RowEffect(module, channel, link, cell, sample, savedVolume, savedPeriod);
    UpdateVoices(module, channel, sample, module->globalVolume);
}

// A loop going back on this row keeps the song in this pattern, whatever jump or break any
// channel of the row names; they act once the loop has run its count.
void LoopBeatsJumps(Module* module)
{
    const Cell* cells = CurrentRow(module);
    for (int c = 0; c < module->channelCount; ++c) {
        const Cell& cell = cells[c];
        const ChannelState& channel = module->channels[c];
        if (cell.effect == FX_S && cell.param >> 4 == S_PATTERN_LOOP && (cell.param & 15) && channel.loopCount) {
            module->nextOrder = -1;
            module->nextRow = channel.loopRow;
            return;
        }
    }
}

void S3mRow(Module* module)
{
    ForEachChannel(module, S3mRowChannel);
    if (Rules(module).loopBeatsJumps)
        LoopBeatsJumps(module);
    // Leaving the pattern, by a jump, a break or its end: the next one loops from its row 0.
    const bool leaves =
        module->nextOrder >= 0 || (module->nextRow < 0 && module->row + 1 >= CurrentPatternRows(module));
    if (Rules(module).st3LoopStartResets && leaves) {
        for (int c = 0; c < module->channelCount; ++c)
            module->channels[c].loopRow = 0;
    }
}

// The delayed start of SDy on tick y.
void NoteDelayTrigger(Module* module, int c, ChannelState* channel, VoiceLink*& link, const Cell& cell,
                      SampleRecord* sample)
{
    // link is a reference to the caller's pointer, so a voice acquired here is the one the caller
    // holds afterwards.
    if (link == &ScratchLink)
        link = AcquireVoice(module, channel);
    if (cell.instrument) {
        InstrumentReset(channel, link, sample);
        link->updateFlags |= LINK_VOLUME;
    }
    link->pan = Rules(module).pansPersist ? channel->pan : module->channelPan[c];
    // The row has already worked out the period and stored it in the channel; the delayed start
    // just applies it.
    link->period = channel->period;
    link->periodDelta = 0;
    if (cell.volume) {
        link->volume = ColumnVolume(cell.volume);
        link->updateFlags |= LINK_VOLUME;
    }
    link->updateFlags |= LINK_FREQ | LINK_START;
}

void S3mTickChannel(Module* module, int c, ChannelState* channel, const Cell& fileCell)
{
    const Cell cell = WithSharedMemory(module, channel, fileCell, false);
    int tick = module->tick;
    VoiceLink* link = FirstLinkOrScratch(channel);
    bool hasVoice = link != &ScratchLink;
    SampleRecord* sample = SampleAt(module, channel->sampleNumber);
    BeginTickLink(link);
    const int unit = Rules(module).periodUnit;
    uint8_t param = cell.param;
    int x = param >> 4, y = param & 15;
    if (cell.effect == FX_S && x == S_NOTE_DELAY) {
        if (tick == y)
            NoteDelayTrigger(module, c, channel, link, cell, sample);
    } else if (hasVoice) {
        switch (cell.effect) {
        case FX_D: TickVolumeSlide(channel, link); break;
        case FX_E:
        case FX_F:
            LetterPortamentoTick(channel, link, cell.effect == FX_E, unit);
            HoldAmigaLimits(module, link);
            break;
        case FX_G: ModStyleTonePortamento(channel, link, unit); break;
        case FX_H: ModStyleVibrato(channel, link, false, unit); break;
        case FX_U: ModStyleVibrato(channel, link, true, unit); break;
        case FX_I: TremorStep(channel, link); break;
        case FX_J:
            if (channel->arpeggioMemory) {
                int n = ArpeggioSemitones(tick, channel->arpeggioMemory);
                link->periodDelta = unit == 1 ? PeriodAt(channel->note + n) - PeriodAt(channel->note)
                                              : S3mNotePeriod(module, channel->note + n, sample) -
                                                    S3mNotePeriod(module, channel->note, sample);
                link->updateFlags |= LINK_FREQ;
            }
            break;
        case FX_K:
            ModStyleVibrato(channel, link, false, unit);
            TickVolumeSlide(channel, link);
            break;
        case FX_L:
            ModStyleTonePortamento(channel, link, unit);
            TickVolumeSlide(channel, link);
            break;
        case FX_Q: RetrigTick(channel, link, tick, Rules(module).st3RetrigModes); break;
        case FX_R: ModStyleTremolo(channel, link, true); break;
        case FX_S:
            if (x == S_NOTE_CUT && tick == y) {
                link->volume = 0;
                link->updateFlags |= LINK_VOLUME;
            }
            break;
        default: break;
        }
    }
    UpdateVoices(module, channel, sample, module->globalVolume);
}

void S3mTickEffects(Module* module)
{
    ForEachChannel(module, S3mTickChannel);
}

}  // namespace

void S3mTick(Module* module)
{
    RunTickFrame(module, S3mRow, S3mTickEffects);
}

}  // namespace brix
