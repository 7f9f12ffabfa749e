// mod_tick.cpp -- the ProTracker MOD playback engine: row processing and the MOD effects.
#include "player/mod_tick.h"

#include "player/format_tick.h"
#include "player/period_tables.h"
#include "player/profile.h"
#include "player/tick.h"

namespace brix {

namespace {

// Period of a note (0-based PeriodTable index) for the channel's sample: the rate table's
// 8363 / middleCRate, or under finetuned periods ProTracker's table row of the sample's finetune
// (E5x sets it too).
int ModNotePeriod(const Module* module, int note, const SampleRecord* sample)
{
    int finetune = RateFinetune(sample->middleCRate);
    if (!Rules(module).finetunedPeriods || finetune == NO_FINETUNE)
        return NotePeriod(note, sample);
    return 4 * ProTrackerPeriod(note, finetune);
}

// A pan command: the link's pan, and where pans persist the channel's, which later notes take.
void SetModPan(const Module* module, ChannelState* ch, VoiceLink* link, int pan)
{
    link->pan = pan;
    link->updateFlags |= LINK_PAN;
    if (Rules(module).pansPersist)
        ch->pan = static_cast<uint8_t>(pan > 255 ? 255 : pan);
}

// The pan a new note starts with.
int NotePan(const Module* module, const ChannelState* ch, int c)
{
    return Rules(module).pansPersist ? ch->pan : module->channelPan[c];
}

// The portamento limits of the profile, when it has its own.
void HoldPeriodInRange(const Module* module, VoiceLink* link)
{
    const PlaybackRules& rules = Rules(module);
    if (rules.minPeriod && link->period < rules.minPeriod)
        link->period = rules.minPeriod;
    if (rules.maxPeriod && link->period > rules.maxPeriod)
        link->period = rules.maxPeriod;
}

// What the row part of one row leaves for the row's end.
struct RowState {
    int loopTarget;  // row a pattern loop asks to repeat from, -1 none
};

// The row part of a cell's effect (tick 0), after the note and instrument were taken.
void RowEffect(Module* module, ChannelState* ch, VoiceLink* link, const Cell& cell, SampleRecord* sample,
               int savedVolume, int savedPeriod, RowState* rowState)
{
    uint8_t param = cell.param;
    int x = param >> 4;
    int y = param & 15;
    switch (cell.effect) {
    case MODFX_3:
        if (param)
            ch->portaSpeed = param;
        ModStyleGlideRow(ch, link);
        break;
    case MODFX_4: TakeVibratoParameter(ch, param); break;
    case MODFX_5: ModStyleGlideRow(ch, link); break;
    case MODFX_7:
        TakeTremoloParameter(ch, param);
        link->updateFlags &= static_cast<uint8_t>(~LINK_VOLUME);
        break;
    case MODFX_8: SetModPan(module, ch, link, param * 2); break;
    case MODFX_9: {
        if (param)
            ch->offsetMemory = param;
        uint32_t offset = static_cast<uint32_t>(ch->offsetMemory) * 256;
        // The mixer follows a loop only from inside it: an offset inside the sample but past the
        // loop's end starts at the frame the loop would have reached there.
        uint32_t loopEnd = sample->loopStart + sample->loopLength;
        if (offset < sample->length && sample->loopMode != LOOP_NONE && sample->loopLength && offset >= loopEnd)
            offset = sample->loopStart + (offset - sample->loopStart) % sample->loopLength;
        ModStyleSampleOffset(link, sample, offset);
        break;
    }
    case MODFX_B: PositionJump(module, param); break;
    case MODFX_C: link->volume = param; break;
    case MODFX_D: DecimalPatternBreak(module, param); break;
    case MODFX_F: SetSpeedOrTempo(module, param); break;
    case MODFX_E:
        if (x == E_PAN) {
            SetModPan(module, ch, link, y * 16);
            break;
        }
        if (x == E_NOTE_CUT && y == 0 && Rules(module).zeroTickCutAndDelay) {
            link->volume = 0;
            break;
        }
        if (ModStyleExtendedRow(module, ch, link, x, y))
            break;
        switch (x) {
        case E_FINETUNE: SetModFinetune(sample, y); break;
        case E_PATTERN_LOOP: {
            // The loop's row waits for the row's end: a jump or break anywhere in the row wins.
            int row = PatternLoopRow(module, ch, y);
            if (row >= 0)
                rowState->loopTarget = row;
            break;
        }
        case E_FINE_VOLUME_UP: link->volume = RaisedVolume(link->volume, y); break;
        case E_FINE_VOLUME_DOWN: link->volume = LoweredVolume(link->volume, y); break;
        case E_NOTE_DELAY:
            // ProTracker plays ED0 as a note without a delay.
            if (y != 0 || !Rules(module).zeroTickCutAndDelay) {
                const bool volumeNow = Rules(module).delayedNoteVolume && cell.instrument;
                HoldForNoteDelay(link, volumeNow ? sample->volume : savedVolume, savedPeriod);
                if (volumeNow)
                    link->updateFlags |= LINK_VOLUME;
                // ProTracker takes the note's period at once: the next tick that sets the pitch
                // plays it on the sample still sounding, should the delay outlast the row.
                if (Rules(module).delayedNotePeriod && cell.note && cell.note <= 132)
                    link->period = ch->period;
            }
            break;
        default: break;
        }
        break;
    default: break;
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
        BeginRowLink(ch, link, cell.effect, MODFX_7);

        if (cell.note && cell.note <= 132) {
            if (link == &ScratchLink) {
                // A link keeps what its last user left: the tremolo offset cleared above went to
                // the scratch link, so the newly taken one starts without one too.
                link = AcquireVoice(module, ch);
                link->volumeDelta = 0;
            }
            ch->note = cell.note;
            ch->period = ModNotePeriod(module, cell.note - 1, sample);
            link->pan = NotePan(module, ch, c);
            ResetWavePositions(ch);
            if (cell.effect != MODFX_3 && cell.effect != MODFX_5)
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
    case MODFX_0:
        if (param && ch->note) {
            // A step past the table's last note plays the base note.
            int index = ch->note - 1 + ArpeggioSemitones(tick, param);
            link->periodDelta = 0;
            if (index < 132 && Rules(module).finetunedPeriods)
                link->periodDelta = ModNotePeriod(module, index, sample) - ModNotePeriod(module, ch->note - 1, sample);
            else if (index < 132)
                link->periodDelta = PeriodTable[index] - PeriodTable[ch->note - 1];
            link->updateFlags |= LINK_FREQ;
        }
        break;
    case MODFX_1:
        ModStylePortamentoUp(link, param);
        HoldPeriodInRange(module, link);
        break;
    case MODFX_2:
        ModStylePortamentoDown(link, param);
        HoldPeriodInRange(module, link);
        break;
    case MODFX_3:
        if (hasVoice)
            ModStyleTonePortamento(ch, link);
        break;
    case MODFX_4:
        if (hasVoice)
            ModStyleVibrato(ch, link, false);
        break;
    case MODFX_5:
        if (hasVoice)
            ModStyleTonePortamento(ch, link);
        ModStyleVolumeSlide(link, param);
        break;
    case MODFX_6:
        if (hasVoice)
            ModStyleVibrato(ch, link, false);
        ModStyleVolumeSlide(link, param);
        break;
    case MODFX_7:
        if (hasVoice)
            ModStyleTremolo(ch, link, false);
        break;
    case MODFX_A: ModStyleVolumeSlide(link, param); break;
    case MODFX_E:
        if (tick == 0) {
            // Tick 0 of a repeated row: ProTracker's fine slides and tick-0 cut run again.
            switch (x) {
            case E_FINE_PORTA_UP: link->period -= y * 4; break;
            case E_FINE_PORTA_DOWN: link->period += y * 4; break;
            case E_FINE_VOLUME_UP: link->volume = RaisedVolume(link->volume, y); break;
            case E_FINE_VOLUME_DOWN: link->volume = LoweredVolume(link->volume, y); break;
            case E_NOTE_CUT:
                if (y == 0)
                    link->volume = 0;
                break;
            default: break;
            }
            link->updateFlags |= LINK_FREQ | LINK_VOLUME;
            break;
        }
        ModStyleExtendedTick(link, tick, x, y);
        if (x == E_NOTE_DELAY && tick == y) {
            if (!hasVoice) {
                link = AcquireVoice(module, ch);
                link->volumeDelta = 0;
                link->periodDelta = 0;
            }
            if (cell.instrument) {
                link->volume = sample->volume;
                link->updateFlags |= LINK_VOLUME;
            }
            link->pan = NotePan(module, ch, c);
            link->period = ch->period;
            link->updateFlags |= LINK_FREQ | LINK_START;
        }
        break;
    default: break;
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

}  // namespace brix
