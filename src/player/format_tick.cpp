// format_tick.cpp -- the row sequencing and effect steps the MOD, S3M, XM and IT engines share.
#include "player/format_tick.h"

#include "player/period_tables.h"
#include "player/player_state.h"
#include "player/profile.h"

namespace brix {

// Moves a module's song position tick by tick and does the effect arithmetic for the engines' row
// and tick handlers. RunTickFrame leads: on tick 0 it takes nextOrder and nextRow as the position,
// sets both to -1 and runs the row handler, whose jumps, breaks and loops may fill them again
// before ChooseNextRow completes them. The effect steps write to a VoiceLink: volume and period
// hold lasting values, volumeDelta and periodDelta passing offsets, and updateFlags what to send.
// BeginRowLink and BeginTickLink have to come before those steps, because they clear the flags.
Pattern* CurrentPattern(Module* module)
{
    int order = module->orderPos;
    if (order < 0 || order > 255)
        return nullptr;
    int number = module->orders[order];
    if (number >= module->patternCount)
        return nullptr;
    return &module->patterns[number];
}

const Cell* CurrentRow(Module* module)
{
    // Callers index the result by channel, so a missing row still has to yield real cells; these
    // cover channels 0..63.
    static const Cell EmptyRow[64] = {};
    Pattern* pattern = CurrentPattern(module);
    int row = module->row;
    if (!pattern || row < 0 || row >= pattern->rows || !pattern->cells)
        return EmptyRow;
    // Cells lie row after row: in a 4-channel pattern, row 2 starts at cell 8.
    return &pattern->cells[row * module->channelCount];
}

void TakePendingPosition(Module* module)
{
    // Order and row are taken separately, because a pattern loop sets only nextRow and must stay
    // in the same order.
    if (module->nextOrder >= 0)
        module->orderPos = int(module->nextOrder);
    if (module->nextRow >= 0)
        module->row = int(module->nextRow);
}

void SkipMissingPatterns(Module* module)
{
    if (!Rules(module).skipMissingPatterns)
        return;
    // At most once round the song: a song of nothing but missing patterns plays them as made up.
    const int start = module->orderPos;
    for (int steps = 0; steps < module->songLength; ++steps) {
        const Pattern* pattern = CurrentPattern(module);
        // An order that names no pattern at all also ends the search; it plays as 64 empty rows.
        if (!pattern || !pattern->missing)
            return;
        const int order = module->orderPos + 1;
        module->orderPos = order >= module->songLength ? int(module->restartPosition) : order;
        module->row = 0;
    }
    // Reached only when no step found a pattern to stop at, so the order goes back to where the
    // search began.
    module->orderPos = start;
}

int CurrentPatternRows(Module* module)
{
    Pattern* pattern = CurrentPattern(module);
    return pattern ? pattern->rows : 64;
}

void ChooseNextRow(Module* module, int rows)
{
    // PatternBreak and PositionJump set nextRow along with nextOrder, and PatternLoop sets nextRow
    // alone, so a nextRow of 0 or more means the row has already chosen. Without a choice, row 63
    // of a 64-row pattern in order 4 leads to row 0 of order 5.
    if (module->nextRow >= 0)
        return;
    int next = module->row + 1;
    if (next >= rows) {
        int order = module->orderPos + 1;
        module->nextOrder = order >= module->songLength ? int(module->restartPosition) : order;
        next = 0;
    }
    module->nextRow = next;
}

// The shared scratch link lets effect code write without a null check; values read back from it
// belong to no particular channel.
VoiceLink* FirstLinkOrScratch(ChannelState* channel)
{
    VoiceLink* link = FirstLink(channel);
    return link ? link : &ScratchLink;
}

void ForEachChannel(Module* module, void (*handler)(Module* module, int c, ChannelState* channel, const Cell& cell))
{
    const Cell* cells = CurrentRow(module);
    for (int c = 0; c < module->channelCount; ++c)
        handler(module, c, &module->channels[c], cells[c]);
}

void BeginRowLink(ChannelState* channel, VoiceLink* link, uint8_t effect, uint8_t tremoloEffect)
{
    // This has to run before volumeDelta is cleared below. A volume of 40 with a last tremolo
    // offset of 8 goes on as 48.
    if (channel->lastEffect == tremoloEffect && effect != tremoloEffect)
        link->volume += link->volumeDelta;
    channel->lastEffect = effect;
    link->volumeDelta = 0;
    link->updateFlags = 0;
}

// Unlike BeginRowLink, this clears periodDelta too and leaves volume and lastEffect alone.
void BeginTickLink(VoiceLink* link)
{
    link->volumeDelta = 0;
    link->periodDelta = 0;
    link->updateFlags = 0;
}

bool RepeatDelayedRow(Module* module)
{
    if (!Rules(module).delayRepeatsRow || module->patternDelay == 0)
        return false;
    module->patternDelay = module->patternDelay - 1;
    return true;
}

void RunTickFrame(Module* module, void (*row)(Module*), void (*tickEffects)(Module*))
{
    if (module->tick != 0) {
        tickEffects(module);
    } else if (RepeatDelayedRow(module)) {
        if (Rules(module).repeatedRowFirstTick)
            tickEffects(module);
    } else {
        // The row count is read only after the position has moved and missing patterns are
        // skipped, so that it belongs to the pattern about to play.
        TakePendingPosition(module);
        SkipMissingPatterns(module);
        int rows = CurrentPatternRows(module);
        // A break or loop may name a row that the next pattern does not have.
        if (module->row >= rows)
            module->row = 0;
        // Here the position has already moved on and the delay holds back the new row. nextOrder
        // and nextRow keep their values meanwhile, so taking them again on the next tick 0 gives
        // the same position.
        if (module->patternDelay != 0) {
            module->patternDelay = module->patternDelay - 1;
        } else {
            // Cleared before the row handler runs, so that a value of 0 or more afterwards can
            // only come from this row.
            module->nextOrder = -1;
            module->nextRow = -1;
            row(module);
            ChooseNextRow(module, rows);
        }
    }
    NextTick(module);
}

void NextTick(Module* module)
{
    int tick = module->tick + 1;
    // The test is >= because the speed may have dropped below the current tick, and because extra
    // ticks count on past it: speed 6 with extraTicks 2 plays ticks 0..7.
    if (tick >= module->speed) {
        // A fine pattern delay adds ticks to the row (IT's S6x, XM's X6x as OpenMPT plays it).
        if (module->extraTicks != 0)
            module->extraTicks = module->extraTicks - 1;
        else
            tick = 0;
    }
    module->tick = tick;
}

void SetSpeedOrTempo(Module* module, uint8_t param)
{
    if (param < 32)
        module->speed = param;
    else
        SetTempo(module, param);
}

void PatternBreak(Module* module, int row)
{
    // A break keeps the order of an earlier jump in the same row: a jump to order 3 followed by a
    // break to row 16 lands on order 3, row 16. In the other order the jump puts the row back to
    // 0.
    module->nextRow = row;
    if (module->nextOrder < 0)
        module->nextOrder = module->orderPos + 1;
    if (module->nextOrder >= module->songLength)
        module->nextOrder = 0;
}

void DecimalPatternBreak(Module* module, uint8_t param)
{
    // 0x25 means row 25, not 37; 0x64 gives 64, which is past 63 and becomes row 0.
    int row = (param >> 4) * 10 + (param & 15);
    PatternBreak(module, row > 63 ? 0 : row);
}

void PositionJump(Module* module, int order)
{
    module->nextOrder = order >= module->songLength ? 0 : order;
    module->nextRow = 0;
}

int PatternLoopRow(Module* module, ChannelState* channel, int y)
{
    if (y == 0) {
        channel->loopRow = module->row;
        return -1;
    }
    // A count of 0 means no loop is running on this channel. With y = 2 the first visit stores 2
    // and jumps back, the second lowers it to 1 and jumps back, and the third reaches 0 and goes
    // on, so the section plays three times.
    if (channel->loopCount == 0) {
        channel->loopCount = y;
    } else if (--channel->loopCount == 0) {
        // The next loop without its own start begins after this one, not at its start again.
        if (Rules(module).loopStartMovesPastLoop)
            channel->loopRow = module->row + 1;
        return -1;
    }
    return channel->loopRow;
}

void PatternLoop(Module* module, ChannelState* channel, int y)
{
    int row = PatternLoopRow(module, channel, y);
    // On -1 nextRow is left alone, so a break or jump made earlier in the row still counts.
    if (row >= 0)
        module->nextRow = row;
}

const Instrument* InstrumentAt(const Module* module, int number)
{
    return number < module->instrumentCount ? &module->instruments[number] : nullptr;
}

SampleRecord* SampleAt(const Module* module, int number)
{
    // An empty slot within the count also gives InvalidSample, so callers get a usable pointer
    // either way.
    if (number < module->sampleCount && module->samples[number])
        return module->samples[number];
    return &InvalidSample;
}

int PeriodAt(int index)
{
    return PeriodTable[ClampInt(index, 0, 131)];
}

int NotePeriod(int note, const SampleRecord* sample)
{
    uint32_t rate = sample->middleCRate ? sample->middleCRate : 8363;
    // The period falls as the rate rises: a rate of 16726, twice 8363, halves it. The product is
    // formed in 64 bits before the division.
    return static_cast<int>(static_cast<int64_t>(PeriodAt(note)) * 8363 / rate);
}

void ResetWavePositions(ChannelState* channel)
{
    // waveControl holds the vibrato waveform in its low nibble and the tremolo waveform in its
    // high one. With 0x42 the vibrato position restarts and the tremolo position is kept.
    if ((channel->waveControl & 15) < 4)
        channel->vibratoPos = 0;
    if ((channel->waveControl >> 4) < 4)
        channel->tremoloPos = 0;
}

void SetVibratoWaveform(ChannelState* channel, int y)
{
    // y has to lie in 0..15; a larger value would spill into the tremolo nibble.
    channel->waveControl = static_cast<uint8_t>((channel->waveControl & 0xF0) | y);
}

void SetTremoloWaveform(ChannelState* channel, int y)
{
    channel->waveControl = static_cast<uint8_t>((channel->waveControl & 0x0F) | y << 4);
}

bool ModStyleExtendedRow(Module* module, ChannelState* channel, VoiceLink* link, int x, int y)
{
    switch (x) {
    case E_FINE_PORTA_UP: link->period -= y * 4; return true;
    case E_FINE_PORTA_DOWN: link->period += y * 4; return true;
    case E_VIBRATO_WAVEFORM: SetVibratoWaveform(channel, y); return true;
    case E_TREMOLO_WAVEFORM: SetTremoloWaveform(channel, y); return true;
    case E_PAN:
        link->pan = y * 16;
        link->updateFlags |= LINK_PAN;
        return true;
    // The delay takes effect on a later tick 0, in RepeatDelayedRow or RunTickFrame, not in this
    // row's handler.
    case E_PATTERN_DELAY: module->patternDelay = y; return true;
    default: return false;
    }
}

void ModStyleExtendedTick(VoiceLink* link, int tick, int x, int y)
{
    // y is tested before the modulo, which would otherwise divide by zero. With y = 3 the note
    // restarts on ticks 3, 6 and so on; a tick of 0 passes the test as well.
    if (x == E_RETRIGGER && y != 0 && tick % y == 0) {
        link->updateFlags |= LINK_START;
    } else if (x == E_NOTE_CUT && tick == y) {
        link->volume = 0;
        link->updateFlags |= LINK_VOLUME;
    }
}

void SetModFinetune(SampleRecord* sample, int y)
{
    if (sample != &InvalidSample)
        sample->middleCRate = FinetuneToRate(y);
}

// The caller saves volume and period before the row changes them and calls this after the row has
// set its flags. Other flags, such as LINK_PAN, stay set.
void HoldForNoteDelay(VoiceLink* link, int volume, int period)
{
    link->volume = volume;
    link->period = period;
    link->updateFlags &= static_cast<uint8_t>(~(LINK_FREQ | LINK_VOLUME | LINK_START));
}

void ModStyleSampleOffset(VoiceLink* link, const SampleRecord* sample, uint32_t offset)
{
    if (!link->voice)
        return;
    if (offset < sample->length) {
        link->voice->startOffset = offset;
    } else {
        // The start request is withdrawn before the stop is asked for, so the link does not carry
        // both.
        link->updateFlags &= static_cast<uint8_t>(~LINK_START);
        link->updateFlags |= LINK_STOP;
    }
}

void LetterPortamentoRow(ChannelState* channel, VoiceLink* link, uint8_t param, bool down, int unit)
{
    if (param)
        channel->portaMemory = param;
    int m = channel->portaMemory;
    // With unit 1, memory 0xF3 moves the period by 12 and 0xE3 by 3. Anything below 0xE0, such as
    // 0x23, gives 0 here and is left to LetterPortamentoTick.
    int amount = (m >= 0xF0 ? (m & 15) * 4 : m >= 0xE0 ? (m & 15) : 0) * unit;
    link->period += down ? amount : -amount;
}

void LetterPortamentoTick(ChannelState* channel, VoiceLink* link, bool down, int unit)
{
    // Memories from 0xE0 up are fine slides that LetterPortamentoRow has already applied once.
    if (channel->portaMemory >= 0xE0)
        return;
    if (down) {
        link->period += channel->portaMemory * 4 * unit;
        link->updateFlags |= LINK_FREQ;
    } else {
        link->period -= channel->portaMemory * 4 * unit;
        link->updateFlags |= link->period > 0 ? LINK_FREQ : LINK_STOP;
    }
}

void TakeVibratoParameter(ChannelState* channel, uint8_t param)
{
    // The nibbles are remembered separately: 0x40 sets the speed to 4 and keeps the depth.
    if (param >> 4)
        channel->vibratoSpeed = static_cast<uint8_t>(param >> 4);
    if (param & 15)
        channel->vibratoDepth = static_cast<uint8_t>(param & 15);
}

void TakeTremoloParameter(ChannelState* channel, uint8_t param)
{
    if (param >> 4)
        channel->tremoloSpeed = static_cast<uint8_t>(param >> 4);
    if (param & 15)
        channel->tremoloDepth = static_cast<uint8_t>(param & 15);
}

int ArpeggioSemitones(int tick, uint8_t param)
{
    // For 0x47 the ticks 0, 1, 2, 3 add 0, 4, 7, 0 semitones.
    int step = tick % 3;
    return step == 1 ? param >> 4 : step == 2 ? param & 15 : 0;
}

void ModStyleVibrato(ChannelState* channel, VoiceLink* link, bool fine, int unit)
{
    int w = WaveformValue(channel->waveControl & 15, channel->vibratoPos, false);
    // With depth 4 and w = 255 the product is 1020: the normal form gives 31, cut to 28, and the
    // fine form gives 7, a quarter of that.
    int delta = fine ? ((w * channel->vibratoDepth) >> 7) & 511 : ((channel->vibratoDepth * w) >> 5) & ~3;
    // The sign of the position picks the half of the wave, so the second half mirrors the first.
    if (channel->vibratoPos < 0)
        delta = -delta;
    // The result goes to periodDelta, so the vibrato swings around the period without shifting it
    // for good.
    link->periodDelta = delta * unit;
    int pos = channel->vibratoPos + channel->vibratoSpeed;
    // Positions wrap within -32..31: position 30 with speed 4 gives 34, which becomes -30.
    while (pos > 31)
        pos -= 64;
    channel->vibratoPos = static_cast<int8_t>(pos);
    link->updateFlags |= LINK_FREQ;
}

void ModStyleTremolo(ChannelState* channel, VoiceLink* link, bool randomWave)
{
    int waveform = channel->waveControl >> 4;
    int w = WaveformValue(waveform, channel->tremoloPos, !randomWave);
    int delta = (channel->tremoloDepth * w) >> 6;
    // The offset is trimmed so that volume plus volumeDelta stays within 0..64, which also holds
    // when BeginRowLink later adds it to the volume. Depth 8 with w = 255 gives 31, but at volume
    // 50 only 14 is applied.
    if (channel->tremoloPos >= 0) {
        if (link->volume + delta > 64)
            delta = 64 - link->volume;
        link->volumeDelta = delta;
    } else {
        if (link->volume - delta < 0)
            delta = link->volume;
        link->volumeDelta = -delta;
    }
    int pos = channel->tremoloPos + channel->tremoloSpeed;
    while (pos > 31)
        pos -= 64;
    channel->tremoloPos = static_cast<int8_t>(pos);
    link->updateFlags |= LINK_VOLUME;
}

void ModStylePortamentoUp(VoiceLink* link, int speed)
{
    link->period -= speed * 4;
    if (link->period < 56)
        link->period = 56;
    link->updateFlags |= LINK_FREQ;
}

void ModStylePortamentoDown(VoiceLink* link, int speed)
{
    link->period += speed * 4;
    link->updateFlags |= LINK_FREQ;
}

void ModStyleVolumeSlide(VoiceLink* link, uint8_t param)
{
    int x = param >> 4;
    int y = param & 15;
    // The up nibble wins when both are set: 0x52 raises the volume by 5 and ignores the 2.
    if (x)
        link->volume = RaisedVolume(link->volume, x);
    else if (y)
        link->volume = LoweredVolume(link->volume, y);
    link->updateFlags |= LINK_VOLUME;
}

void ModStyleGlideRow(ChannelState* channel, VoiceLink* link)
{
    // channel->period must already hold the new note's period. Clearing the two flags keeps the
    // old note sounding at its old pitch until ModStyleTonePortamento moves it.
    channel->portaTarget = channel->period;
    link->updateFlags &= static_cast<uint8_t>(~(LINK_FREQ | LINK_START));
}

void ModStyleTonePortamento(ChannelState* channel, VoiceLink* link, int unit)
{
    int step = channel->portaSpeed * 4 * unit;
    int target = channel->portaTarget;
    // Each direction stops exactly on the target, so the second test does nothing after an upward
    // step has been cut. From 400 toward 430 with portaSpeed 4 and unit 1, the period goes to 416
    // and then 430.
    if (link->period < target) {
        link->period += step;
        if (link->period > target)
            link->period = target;
    }
    if (link->period > target) {
        link->period -= step;
        if (link->period < target)
            link->period = target;
    }
    link->updateFlags |= LINK_FREQ;
}

void TremorStep(ChannelState* channel, VoiceLink* link)
{
    // Silence is made with volumeDelta, so the volume itself survives for the next on phase. With
    // tremorOn 2 and tremorOff 2, counts 0 and 1 sound and 2 and 3 are silent.
    if (channel->effectCounter >= channel->tremorOn)
        link->volumeDelta = -link->volume;
    channel->effectCounter = static_cast<uint8_t>(channel->effectCounter + 1);
    if (channel->effectCounter >= channel->tremorOn + channel->tremorOff)
        channel->effectCounter = 0;
    link->updateFlags |= LINK_VOLUME;
}

bool PhaseTremorStep(ChannelState* channel, VoiceLink* link, int onTicks, int offTicks)
{
    // A phase of 0 reads as an off phase that has run out, so the first step switches on. With
    // onTicks 2 and offTicks 1 the phase then goes 0x81, 0x80, 0x00 and round again: two ticks of
    // sound, one of silence.
    bool on = channel->tremorPhase & 0x80;
    int left = (channel->tremorPhase & 0x7F) - 1;
    if (left < 0) {
        on = !on;
        left = (on ? onTicks : offTicks) - 1;
        left = left < 0 ? 0 : left;
    }
    channel->tremorPhase = static_cast<uint8_t>((on ? 0x80 : 0) | left);
    if (!on)
        link->volumeDelta = -link->volume;
    link->updateFlags |= LINK_VOLUME;
    return on;
}

void TremorRow(ChannelState* channel, VoiceLink* link, uint8_t param)
{
    // 0x31 gives 4 ticks on and 2 off. effectCounter is not reset, so the cycle runs on under the
    // new times.
    if (param) {
        channel->tremorOn = static_cast<uint8_t>((param >> 4) + 1);
        channel->tremorOff = static_cast<uint8_t>((param & 15) + 1);
    }
    TremorStep(channel, link);
}

// The result is not limited here and may fall below 0 or pass 64; RetrigTick clamps it. From
// volume 40 the scaled mode 6 gives 26 and mode 14 gives 60, while mode 15 gives 80. Modes 0 and 8
// change nothing.
int RetrigVolume(int mode, int volume, bool scaledModes)
{
    switch (mode) {
    case 1: return volume - 1;
    case 2: return volume - 2;
    case 3: return volume - 4;
    case 4: return volume - 8;
    case 5: return volume - 16;
    case 6: return scaledModes ? volume * 2 / 3 : 0;
    case 7: return volume / 2;
    case 9: return volume + 1;
    case 10: return volume + 2;
    case 11: return volume + 4;
    case 12: return volume + 8;
    case 13: return volume + 16;
    case 14: return scaledModes ? volume * 3 / 2 : volume;
    case 15: return volume * 2;
    default: return volume;
    }
}

void RetrigRow(ChannelState* channel, uint8_t param)
{
    // Both nibbles are replaced together, unlike the vibrato parameter: 0x93 sets mode 9 and
    // interval 3, and 0x90 sets interval 0, which turns the retrigger off.
    if (param) {
        channel->retrigMode = static_cast<uint8_t>(param >> 4);
        channel->retrigInterval = static_cast<uint8_t>(param & 15);
    }
}

void RetrigTick(ChannelState* channel, VoiceLink* link, int tick, bool scaledModes)
{
    // The zero test also guards the modulo.
    if (!channel->retrigInterval || tick % channel->retrigInterval != 0)
        return;
    if (channel->retrigMode == 0) {
        link->updateFlags |= LINK_START;
    } else {
        // Each retrigger works on the volume left by the one before, so the change builds up: mode
        // 9 from volume 40 gives 41, then 42. Mode 13 from 60 reaches 76 and is held at 64.
        link->volume = ClampInt(RetrigVolume(channel->retrigMode, link->volume, scaledModes), 0, 64);
        link->updateFlags |= LINK_VOLUME | LINK_START;
    }
}

}  // namespace brix
