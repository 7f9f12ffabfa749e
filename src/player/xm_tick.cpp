// xm_tick.cpp -- the FastTracker 2 playback engine: instruments, envelopes, fadeout, volume column, XM effects.
#include "player/xm_tick.h"

#include "player/format_tick.h"
#include "player/period_tables.h"
#include "player/profile.h"
#include "player/voice.h"
#include "player/xm_loader.h"
#include "audio/sound_driver.h"

#include <algorithm>
#include <cmath>

namespace brix {

namespace {

constexpr int XM_FULL_FADEOUT = 65536;
constexpr int ENVELOPE_TOP = 64 << 16;   // envelope values are 0..64 (x 65536 while stepping)
constexpr int FT2_QUICK_RAMP_MS = 5;     // FastTracker 2's ramp of a note's start and of a volume set at once
constexpr int FT2_LONGEST_RAMP_MS = 46;  // and its longest ramp of a change over a tick (slow tempos)

// The note picks one of the instrument's 16 sample slots through the 96-entry map; here
// channel->note counts from 0. A missing instrument, a note past the map or an empty slot gives
// InvalidSample, so callers need no null test.
SampleRecord* ChannelSample(Module* module, const ChannelState* channel)
{
    const Instrument* instrument = InstrumentAt(module, channel->instrumentNumber);
    if (!instrument || channel->note >= 96)
        return &InvalidSample;
    int index = instrument->noteSample[channel->note];
    return index < 16 && instrument->samples[index] ? instrument->samples[index] : &InvalidSample;
}

bool LinearMode(const Module* module)
{
    return module->flags & 1;
}

void SendVoices(Module* module, ChannelState* channel, SampleRecord* sample)
{
    RememberVolume(channel);
    const bool ft2Ramp = Rules(module).ft2VolumeRamp;
    // FastTracker 2 ramps a change over the tick it is heard in, what is set at once quickly.
    const int rate = OutputRate > 0 ? OutputRate : 0;
    const uint32_t quick = static_cast<uint32_t>(rate * FT2_QUICK_RAMP_MS / 1000);
    const uint32_t tick =
        static_cast<uint32_t>(std::clamp(module->tickLength / 4, 0, rate * FT2_LONGEST_RAMP_MS / 1000));
    VoiceLink* head = &channel->links;
    for (VoiceLink* link = head->next; link != head; link = link->next) {
        int v = LinkVoiceNumber(link);
        uint8_t flags = link->updateFlags;
        if (ft2Ramp && (flags & (LINK_VOLUME | LINK_PAN | LINK_START)))
            VoiceSetRamp(v, (flags & LINK_QUICK) ? quick : tick, quick);
        if (flags & LINK_VOLUME)
            VoiceSetVolume(v, XmVoiceVolume(module, link));
        if (flags & LINK_PAN)
            SendVoicePan(module, v, XmVoicePan(link));
        if (flags & LINK_FREQ) {
            int hz = XmFrequency(module, link->period, link->periodDelta);
            if (hz > 0)
                VoiceSetFrequency(v, hz);
        }
        if (flags & LINK_START)
            VoicePlay(v, sample);
        if (flags & LINK_STOP)
            VoiceStop(v);
    }
}

// What a cell instrument resets: volumes, pan, envelopes, fadeout (and the auto-vibrato).
void InstrumentReset(ChannelState* channel, VoiceLink* link, const SampleRecord* sample, bool autoVibrato)
{
    link->volume = sample->volume;
    link->pan = sample->panning;
    // 64 and 32 are the neutral values: full volume and no pan shift. They stay in force when the
    // instrument's envelopes are off.
    link->envVolume = 64;
    link->envPan = 32;
    // Tick and point go back to 0, so an envelope whose first point lies at tick 0 loads that
    // point at the next step.
    link->volEnvTick = link->volEnvPoint = link->volEnvSlope = 0;
    link->panEnvTick = link->panEnvPoint = link->panEnvSlope = 0;
    link->volEnvDone = link->panEnvDone = 0;
    link->keyOff = 0;
    link->fadeoutVolume = XM_FULL_FADEOUT;
    // A delayed note passes false here, so its auto-vibrato goes on from where it was.
    if (autoVibrato) {
        link->autoVibratoSweep = 0;
        link->autoVibratoPos = 0;
    }
    ResetWavePositions(channel);
    channel->effectCounter = 0;
    link->updateFlags |= LINK_VOLUME | LINK_PAN;
}

void XmVibrato(ChannelState* channel, VoiceLink* link, bool advance)
{
    int w = WaveformValue(channel->waveControl & 15, channel->vibratoPos, false);
    // Masking the low two bits keeps the offset a multiple of 4 period units. Depth 15 at the peak
    // of 255 gives 3825 >> 5 = 119, which becomes 116; in linear mode, with 64 units to a
    // semitone, that is about 1.8 semitones.
    int delta = ((channel->vibratoDepth * w) >> 5) & ~3;
    link->periodDelta = channel->vibratoPos >= 0 ? -delta : delta;
    link->updateFlags |= LINK_FREQ;
    // The row shows the current position without moving it; only the ticks pass true.
    if (advance) {
        int pos = channel->vibratoPos + channel->vibratoSpeed;
        // Wraps into -32..31: position 30 with speed 5 gives 35, which becomes -29.
        while (pos > 31)
            pos -= 64;
        channel->vibratoPos = static_cast<int8_t>(pos);
    }
}

void AutoVibrato(const Instrument* instrument, VoiceLink* link)
{
    int pos = link->autoVibratoPos & 255;
    int w;
    switch (instrument->vibratoType) {
    case 0: w = FineSineTable[pos]; break;
    case 1: w = pos < 128 ? 64 : -64; break;
    // A falling ramp: 0 at position 0, down to -64 at 127, then a jump to 64 at 128 and down
    // again. Type 3 below is the rising counterpart, with its jump down just after position 128.
    case 2: w = (128 - ((pos + 128) % 256)) >> 1; break;
    case 3: w = (128 - ((384 - pos) % 256)) >> 1; break;
    default: w = 0; break;
    }
    int sweep = instrument->vibratoSweep;
    int a = w * instrument->vibratoDepth;
    // The depth grows with the sweep count: with a sweep of 20 and a count of 5, a quarter of the
    // depth applies. A sweep of 0 means full depth from the start and must skip the division.
    if (sweep != 0)
        a = a * link->autoVibratoSweep / sweep;
    // Added, not assigned, so it lies on top of a vibrato or arpeggio. It therefore has to run
    // after the effect, which sets periodDelta afresh.
    link->periodDelta += a >> 6;
    link->autoVibratoSweep = link->autoVibratoSweep + 1 < sweep ? link->autoVibratoSweep + 1 : sweep;
    link->autoVibratoPos = (pos + instrument->vibratoRate) & 255;
    link->updateFlags |= LINK_FREQ;
}

void Envelopes(const Module* module, const Instrument* instrument, VoiceLink* link, bool row)
{
    const bool ft2Order = Rules(module).ft2EnvelopeOrder;
    const Envelope& vol = instrument->volumeEnvelope;
    if (vol.flags & ENVELOPE_ON) {
        if (!link->volEnvDone)
            XmEnvelopeStep(vol, link, false, ft2Order);
    } else if (row && link->keyOff && !Rules(module).ft2KeyOff) {
        link->envVolume = 0;
    }
    const Envelope& pan = instrument->panningEnvelope;
    if ((pan.flags & ENVELOPE_ON) && !link->panEnvDone)
        XmEnvelopeStep(pan, link, true, ft2Order);
}

void Fadeout(const Instrument* instrument, VoiceLink* link)
{
    if (!link->keyOff)
        return;
    // Runs once per row and tick while the key is off: a fadeout of 2048 takes 65536 to 0 in 32
    // calls. A fadeout of 0 leaves the volume where it is.
    link->fadeoutVolume -= instrument->fadeout;
    if (link->fadeoutVolume < 0)
        link->fadeoutVolume = 0;
    link->updateFlags |= LINK_VOLUME;
}

void SetEnvelopePosition(const Instrument* instrument, VoiceLink* link, int position, bool ontoFirstPoint)
{
    const Envelope& env = instrument->volumeEnvelope;
    if (!(env.flags & ENVELOPE_ON))
        return;
    if (ontoFirstPoint && env.pointCount > 0 && position == XmEnvelopeTick(env, 0)) {
        // FastTracker 2 lands on the first point itself: the next step takes it, its sustain too.
        link->volEnvTick = position;
        link->volEnvPoint = 0;
        link->volEnvDone = 0;
        return;
    }
    for (int p = 1; p < env.pointCount; ++p) {
        int endTick = XmEnvelopeTick(env, p);
        if (endTick < position)
            continue;
        int startTick = XmEnvelopeTick(env, p - 1);
        int startValue = ClampInt(XmEnvelopeValue(env, p - 1), 0, 64);
        int span = endTick - startTick;
        int slope = span > 0 ? (ClampInt(XmEnvelopeValue(env, p), 0, 64) - startValue) * 65536 / span : 0;
        int64_t value = int64_t(startValue) * 65536 + int64_t(position - startTick) * slope;
        link->volEnvTick = position;
        link->volEnvSlope = slope;
        link->volEnvValue = static_cast<int>(value < 0 ? 0 : value > ENVELOPE_TOP ? ENVELOPE_TOP : value);
        link->envVolume = link->volEnvValue >> 16;
        link->volEnvPoint = p;
        link->volEnvDone = 0;
        return;
    }
    link->volEnvDone = 1;
    link->envVolume = env.pointCount ? ClampInt(XmEnvelopeValue(env, env.pointCount - 1), 0, 64) : 64;
}

// The volume-column commands that act alike on the row and on ticks (v = the stored byte): 6y
// and 8y slide the volume down, 7y and 9y up (0..64), Dy and Ey move the pan left and right.
void VolumeColumnSlide(VoiceLink* link, uint8_t v)
{
    int y = v & 15;
    switch (v >> 4) {
    case 6:
    case 8:
        link->volume = LoweredVolume(link->volume, y);
        link->updateFlags |= LINK_VOLUME;
        break;
    case 7:
    case 9:
        link->volume = RaisedVolume(link->volume, y);
        link->updateFlags |= LINK_VOLUME;
        break;
    case 0xD:
        link->pan -= y;
        link->updateFlags |= LINK_PAN;
        break;
    case 0xE:
        link->pan += y;
        link->updateFlags |= LINK_PAN;
        break;
    default: break;
    }
}

// The volume column's row part (v = the stored byte).
void VolumeColumnRow(ChannelState* channel, VoiceLink* link, uint8_t v)
{
    int y = v & 15;
    switch (v >> 4) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
        if (v <= 0x50) {
            link->volume = v - 16;
            link->updateFlags |= LINK_VOLUME | LINK_QUICK;
        }
        break;
    case 6:
    case 7:
    case 8:
    case 9: VolumeColumnSlide(link, v); break;
    case 0xA: channel->vibratoSpeed = static_cast<uint8_t>(y); break;
    case 0xB: channel->vibratoDepth = static_cast<uint8_t>(y); break;
    case 0xC:
        link->pan = y * 16;
        link->updateFlags |= LINK_PAN;
        break;
    case 0xD:
    case 0xE: VolumeColumnSlide(link, v); break;
    case 0xF:
        if (y)
            channel->portaSpeed = static_cast<uint8_t>(y * 16);
        channel->portaTarget = channel->period;
        link->updateFlags &= static_cast<uint8_t>(~LINK_START);
        break;
    default: break;
    }
}

// The fine slides 8 and 9 are left out, so they act once per row, while 6, 7, D and E slide again
// on every tick.
void VolumeColumnTick(ChannelState* channel, VoiceLink* link, uint8_t v)
{
    int y = v & 15;
    switch (v >> 4) {
    case 6:
    case 7:
    case 0xD:
    case 0xE: VolumeColumnSlide(link, v); break;
    case 0xB:
        channel->vibratoDepth = static_cast<uint8_t>(y);
        XmVibrato(channel, link, true);
        break;
    case 0xF: ModStyleTonePortamento(channel, link); break;
    default: break;
    }
}

// FastTracker 2's note triggers (PlaybackRules::ft2NoteTriggers and the rules beside it).

// The instrument and sample of the note the channel plays: the last note started where the
// rules keep them, else those the cell instrument and note name.
const Instrument* PlayingInstrument(const Module* module, const ChannelState* channel)
{
    if (Rules(module).ft2NoteTriggers)
        return channel->noteInstrument;
    return InstrumentAt(module, channel->instrumentNumber);
}

SampleRecord* PlayingSample(Module* module, const ChannelState* channel)
{
    if (Rules(module).ft2NoteTriggers)
        return channel->noteSample ? channel->noteSample : &InvalidSample;
    return ChannelSample(module, channel);
}

// Key-off: the note is released; without a volume envelope its volume drops to 0 at once.
void Ft2KeyOff(const Module* module, const ChannelState* channel, VoiceLink* link)
{
    link->keyOff = 1;
    const Instrument* instrument = channel->noteInstrument;
    if (Rules(module).ft2KeyOff && !(instrument && (instrument->volumeEnvelope.flags & ENVELOPE_ON))) {
        link->volume = 0;
        link->updateFlags |= LINK_VOLUME | LINK_QUICK;
    }
}

// An instrument number restores the volume and pan of the playing note's sample.
void Ft2ResetVolumes(const ChannelState* channel, VoiceLink* link)
{
    link->volume = channel->noteVolume;
    link->pan = channel->notePan;
    link->updateFlags |= LINK_VOLUME | LINK_PAN | LINK_QUICK;
}

// ... and restarts the playing instrument: envelopes, fadeout, auto-vibrato, waveforms, tremor.
void Ft2TriggerInstrument(ChannelState* channel, VoiceLink* link)
{
    link->envVolume = 64;
    link->envPan = 32;
    link->volEnvTick = link->volEnvPoint = link->volEnvSlope = 0;
    link->panEnvTick = link->panEnvPoint = link->panEnvSlope = 0;
    link->volEnvDone = link->panEnvDone = 0;
    link->keyOff = 0;
    link->fadeoutVolume = XM_FULL_FADEOUT;
    link->autoVibratoSweep = 0;
    link->autoVibratoPos = 0;
    ResetWavePositions(channel);
    channel->effectCounter = 0;
    channel->tremorPhase = 0;
    channel->retrigCount = 0;
}

// A note starts: the instrument the channel names (none: nothing plays) gives the sample, its
// volume and pan are kept for the instrument resets; note 0 starts the last note again.
void Ft2TriggerNote(Module* module, ChannelState* channel, VoiceLink*& link, uint8_t note, const Cell& cell)
{
    if (note == NOTE_OFF) {
        Ft2KeyOff(module, channel, link);
        return;
    }
    if (note == 0) {
        if (!channel->noteSample)
            return;
    } else {
        channel->note = static_cast<uint8_t>(note - 1);
    }
    if (link == &ScratchLink)
        link = AcquireVoice(module, channel);
    const Instrument* instrument = channel->hadInstrument ? InstrumentAt(module, channel->instrumentNumber) : nullptr;
    SampleRecord* sample = instrument ? ChannelSample(module, channel) : &InvalidSample;
    channel->noteInstrument = instrument;
    channel->noteSample = sample;
    channel->noteVolume = sample->volume;
    channel->notePan = sample->panning;
    channel->realNote = static_cast<uint8_t>(sample->relativeNote + channel->note);
    int finetune = sample->finetune;
    if (cell.effect == MODFX_E && (cell.param >> 4) == E_FINETUNE)
        finetune = ((cell.param & 15) - 8) * 16;
    channel->period = XmNotePeriod(module, channel->realNote, finetune);
    link->period = channel->period;
    link->updateFlags |= LINK_START | LINK_FREQ | LINK_VOLUME | LINK_PAN;
    if (sample == &InvalidSample)
        link->updateFlags = static_cast<uint8_t>((link->updateFlags & ~LINK_START) | LINK_STOP);
}

// The volume column's set volume and set pan, which a delayed note takes on its tick.
void Ft2DelayedVolumeColumn(VoiceLink* link, uint8_t v)
{
    if (v >= 0x10 && v <= 0x50) {
        link->volume = v - 16;
        link->updateFlags |= LINK_VOLUME | LINK_QUICK;
    } else if ((v >> 4) == 0xC) {
        link->pan = (v & 15) * 16;
        link->updateFlags |= LINK_PAN;
    }
}

// Multi-retrigger as FastTracker 2 counts it: every retrigInterval ticks, across rows, the
// volume changes by the mode (a volume-column volume or pan then wins) and the note starts again.
void Ft2MultiRetrig(Module* module, ChannelState* channel, VoiceLink* link, const Cell& cell)
{
    const int count = channel->retrigCount + 1;
    if (count < channel->retrigInterval) {
        channel->retrigCount = static_cast<uint8_t>(count);
        return;
    }
    channel->retrigCount = 0;
    // FastTracker 2's two thirds are 11/16.
    const int v = link->volume;
    const int changed =
        channel->retrigMode == 6 ? (v >> 1) + (v >> 3) + (v >> 4) : RetrigVolume(channel->retrigMode, v, true);
    link->volume = ClampInt(changed, 0, 64);
    link->updateFlags |= LINK_VOLUME;
    Ft2DelayedVolumeColumn(link, cell.volume);
    Ft2TriggerNote(module, channel, link, 0, cell);
}

// Tremor as FastTracker 2 steps it: x + 1 ticks on, y + 1 off, the phase kept across rows.
void Ft2TremorStep(ChannelState* channel, VoiceLink* link)
{
    channel->tremorSilenced = !PhaseTremorStep(channel, link, channel->tremorOn + 1, channel->tremorOff + 1);
    link->updateFlags |= LINK_QUICK;
}

// Whether the cell sets the played volume on the row (row = true) or on its ticks.
bool SetsVolume(const Cell& cell, bool row)
{
    const int v = cell.volume >> 4, x = cell.param >> 4;
    if (row && (cell.instrument || (cell.volume >= 0x10 && cell.volume <= 0x50) || v == 8 || v == 9))
        return true;
    if (v == 6 || v == 7)
        return true;
    switch (cell.effect) {
    case MODFX_C: return row;
    case MODFX_E: return row ? x == E_FINE_VOLUME_UP || x == E_FINE_VOLUME_DOWN : x == E_NOTE_CUT;
    case MODFX_5:
    case MODFX_6:
    case MODFX_7:
    case MODFX_A:
    case MODFX_R: return !row;
    default: return false;
    }
}

// A tremor that ended silent keeps the note silent until a volume command sets it again.
void Ft2TremorHold(ChannelState* channel, VoiceLink* link, const Cell& cell, bool row)
{
    if (!channel->tremorSilenced || (!row && cell.effect == MODFX_T))
        return;
    if (SetsVolume(cell, row)) {
        channel->tremorSilenced = 0;
        return;
    }
    link->volumeDelta = -link->volume;
    link->updateFlags |= LINK_VOLUME;
}

// FastTracker 2 steps an arpeggio by its tick counter, which counts down from the speed: at a
// speed of 6 the row's ticks play the note, y, x, the note, y, x. Its table has 16 entries; at
// higher speeds it reads on into the vibrato table, whose first entry is 0 and the rest large.
int Ft2ArpeggioSemitones(const Module* module, uint8_t param)
{
    constexpr int FT2_ARPEGGIO_ENTRIES = 16;
    const int timer = module->speed - module->tick;
    const int step = timer < FT2_ARPEGGIO_ENTRIES ? timer % 3 : timer == FT2_ARPEGGIO_ENTRIES ? 0 : 2;
    return step == 1 ? param >> 4 : step == 2 ? param & 15 : 0;
}

// The link's values from before the row touched them; a note delay puts them back until the
// delayed note starts.
struct Remembered {
    int period, pan, volume;
};

// E6x; a jump back also becomes the row the next pattern starts at under ft2LoopBreakRow.
void XmPatternLoop(Module* module, ChannelState* channel, int y)
{
    const int row = PatternLoopRow(module, channel, y);
    if (row >= 0) {
        module->nextRow = row;
        module->loopBackRow = row;
    }
}

void RowEffect(Module* module, ChannelState* channel, VoiceLink* link, const Cell& cell, SampleRecord* sample,
               const Instrument* instrument, const Remembered& saved)
{
    uint8_t param = cell.param;
    int x = param >> 4, y = param & 15;
    switch (cell.effect) {
    case MODFX_1:
        if (param)
            channel->portaUpMemory = param;
        break;
    case MODFX_2:
        if (param)
            channel->portaDownMemory = param;
        break;
    case MODFX_3:
        if (param)
            channel->portaSpeed = param;
        ModStyleGlideRow(channel, link);
        break;
    case MODFX_4:
        TakeVibratoParameter(channel, param);
        XmVibrato(channel, link, false);
        break;
    case MODFX_5:
        if (param)
            channel->volumeSlideMemory = param;
        ModStyleGlideRow(channel, link);
        break;
    case MODFX_6:
        if (param)
            channel->volumeSlideMemory = param;
        XmVibrato(channel, link, false);
        break;
    case MODFX_7: TakeTremoloParameter(channel, param); break;
    case MODFX_8:
        link->pan = param;
        link->updateFlags |= LINK_PAN;
        break;
    case MODFX_9:
        // FastTracker 2 takes an offset (and its memory) only with a note that starts, also one
        // whose instrument has no sample and plays nothing.
        if (Rules(module).ft2NoteTriggers &&
            !(link->updateFlags & (Rules(module).ft2EmptyOffset ? LINK_START | LINK_STOP : LINK_START)))
            break;
        if (param)
            channel->offsetMemory = param;
        ModStyleSampleOffset(link, sample, static_cast<uint32_t>(channel->offsetMemory) * 256u);
        break;
    case MODFX_A:
        if (param)
            channel->volumeSlideMemory = param;
        break;
    case MODFX_B: PositionJump(module, param); break;
    case MODFX_C:
        link->volume = param;
        link->updateFlags |= LINK_VOLUME | LINK_QUICK;
        break;
    case MODFX_D: DecimalPatternBreak(module, param); break;
    case MODFX_F: SetSpeedOrTempo(module, param); break;
    case MODFX_G:
        module->globalVolume = param > 64 ? 64 : param;
        link->updateFlags |= LINK_VOLUME;
        break;
    case MODFX_H:
        if (param)
            module->globalVolumeSlideMemory = param;
        break;
    case MODFX_K:
        if (!Rules(module).ft2KeyOff)
            link->keyOff = 1;
        break;
    case MODFX_L:
        if (instrument)
            SetEnvelopePosition(instrument, link, param, Rules(module).ft2EnvPosition);
        break;
    case MODFX_P:
        if (param)
            channel->panSlideMemory = param;
        link->updateFlags |= LINK_PAN;
        break;
    case MODFX_R:
        if (Rules(module).ft2Retrigger) {
            if (x)
                channel->retrigMode = static_cast<uint8_t>(x);
            if (y)
                channel->retrigInterval = static_cast<uint8_t>(y);
            const bool noNote = cell.note == 0 || (Rules(module).ft2RetrigFirst && cell.note == NOTE_OFF);
            // FastTracker 2 does not count a first tick whose volume column sets a volume above 0.
            const bool setsVolume = cell.volume > 0x10 && cell.volume <= 0x50;
            if (noNote && !(Rules(module).ft2RetrigFirst && setsVolume))
                Ft2MultiRetrig(module, channel, link, cell);
            else if (!noNote && Rules(module).ft2RetrigOnNote && cell.volume == 0 &&
                     channel->retrigCount + 1 < channel->retrigInterval)
                ++channel->retrigCount;  // the note's own tick counts, though it starts nothing more
        } else {
            RetrigRow(channel, param);
        }
        break;
    case MODFX_T:
        if (!Rules(module).ft2Tremor) {
            TremorRow(channel, link, param);
        } else if (param) {
            channel->tremorOn = static_cast<uint8_t>(x);
            channel->tremorOff = static_cast<uint8_t>(y);
        }
        break;
    case MODFX_X:
        if (x == 1) {
            if (y)
                channel->extraFineUpMemory = static_cast<uint8_t>(y);
            link->period -= channel->extraFineUpMemory;
        } else if (x == 2) {
            if (y)
                channel->extraFineDownMemory = static_cast<uint8_t>(y);
            link->period += channel->extraFineDownMemory;
        } else if (x == 6 && module->writtenByOpenMpt && Rules(module).mptFineDelay) {
            module->extraTicks = module->extraTicks + y;  // OpenMPT's X6x: the channels' ticks add up
        }
        break;
    case MODFX_Z:
        if (module->effectHook)
            module->effectHook(module, param);
        break;
    case MODFX_E:
        if (Rules(module).ft2SlideMemories && (x == E_FINE_PORTA_UP || x == E_FINE_PORTA_DOWN)) {
            uint8_t& memory = x == E_FINE_PORTA_UP ? channel->finePortaUpMemory : channel->finePortaDownMemory;
            if (y)
                memory = static_cast<uint8_t>(y);
            link->period += (x == E_FINE_PORTA_UP ? -4 : 4) * memory;
            break;
        }
        if (ModStyleExtendedRow(module, channel, link, x, y))
            break;
        switch (x) {
        case E_FINETUNE:
            // Finetune nibble 8 is the centre: -128..112 in steps of 16.
            if (sample != &InvalidSample)
                sample->finetune = static_cast<int8_t>((y - 8) * 16);
            break;
        case E_PATTERN_LOOP: XmPatternLoop(module, channel, y); break;
        case E_FINE_VOLUME_UP:
        case E_FINE_VOLUME_DOWN: {
            uint8_t& memory = Rules(module).ft2SlideMemories && x == E_FINE_VOLUME_DOWN ? channel->fineVolumeDownMemory
                                                                                        : channel->fineVolumeMemory;
            if (y)
                memory = static_cast<uint8_t>(y);
            link->volume =
                x == E_FINE_VOLUME_UP ? RaisedVolume(link->volume, memory) : LoweredVolume(link->volume, memory);
            link->updateFlags |= LINK_VOLUME;
            break;
        }
        case E_NOTE_DELAY:
            if (Rules(module).ft2NoteDelay)
                break;  // the row has left the link alone
            // XM holds back the pan as well.
            HoldForNoteDelay(link, saved.volume, saved.period);
            link->pan = saved.pan;
            link->updateFlags &= static_cast<uint8_t>(~LINK_PAN);
            break;
        default: break;
        }
        break;
    default: break;
    }
}

void TickEffect(Module* module, ChannelState* channel, VoiceLink*& link, const Cell& cell, SampleRecord* sample)
{
    uint8_t param = cell.param;
    int x = param >> 4, y = param & 15;
    int tick = module->tick;
    switch (cell.effect) {
    case MODFX_0:
        if (param) {
            int n = Rules(module).ft2Arpeggio ? Ft2ArpeggioSemitones(module, param) : ArpeggioSemitones(tick, param);
            if (LinearMode(module))
                link->periodDelta = n * 64;
            else
                link->periodDelta = XmNotePeriod(module, channel->realNote + n, sample->finetune) -
                                    XmNotePeriod(module, channel->realNote, sample->finetune);
            link->updateFlags |= LINK_FREQ;
        }
        break;
    case MODFX_1: ModStylePortamentoUp(link, channel->portaUpMemory); break;
    case MODFX_2: ModStylePortamentoDown(link, channel->portaDownMemory); break;
    case MODFX_3: ModStyleTonePortamento(channel, link); break;
    case MODFX_4: XmVibrato(channel, link, true); break;
    case MODFX_5:
        ModStyleTonePortamento(channel, link);
        ModStyleVolumeSlide(link, channel->volumeSlideMemory);
        break;
    case MODFX_6:
        XmVibrato(channel, link, true);
        ModStyleVolumeSlide(link, channel->volumeSlideMemory);
        break;
    case MODFX_7: ModStyleTremolo(channel, link, false); break;
    case MODFX_A: ModStyleVolumeSlide(link, channel->volumeSlideMemory); break;
    case MODFX_H: {
        int m = module->globalVolumeSlideMemory;
        int global = module->globalVolume;
        if (m > 15)
            global = RaisedVolume(global, m >> 4);
        else if (m & 15)
            global = LoweredVolume(global, m & 15);
        module->globalVolume = global;
        break;
    }
    case MODFX_P: {
        int m = channel->panSlideMemory;
        if (m < 16)
            link->pan = link->pan - (m & 15) < 0 ? 0 : link->pan - (m & 15);
        else
            link->pan = link->pan + (m >> 4) > 255 ? 255 : link->pan + (m >> 4);
        link->updateFlags |= LINK_PAN;
        break;
    }
    case MODFX_K:
        if (Rules(module).ft2KeyOff && tick == (param & 31))
            Ft2KeyOff(module, channel, link);
        break;
    case MODFX_R:
        if (Rules(module).ft2Retrigger)
            Ft2MultiRetrig(module, channel, link, cell);
        else
            RetrigTick(channel, link, tick, true);
        break;
    case MODFX_T:
        if (Rules(module).ft2Tremor)
            Ft2TremorStep(channel, link);
        else
            TremorStep(channel, link);
        break;
    case MODFX_X:
        // The first tick of a row a pattern delay repeats: OpenMPT adds X6x's ticks to each pass.
        if (x == 6 && tick == 0 && module->writtenByOpenMpt && Rules(module).mptFineDelay)
            module->extraTicks = module->extraTicks + y;
        break;
    case MODFX_E:
        ModStyleExtendedTick(link, tick, x, y);
        if (x == E_NOTE_CUT && tick == y)
            link->updateFlags |= LINK_QUICK;
        if (Rules(module).ft2Retrigger && x == E_RETRIGGER && y != 0 && tick % y == 0) {
            Ft2TriggerNote(module, channel, link, 0, cell);
            Ft2TriggerInstrument(channel, link);
        }
        if (Rules(module).ft2NoteDelay && x == E_NOTE_DELAY) {
            if (tick == y && cell.note == NOTE_OFF) {
                // A delayed key-off only silences a note without volume envelope: it is not
                // released (no fadeout).
                const Instrument* playing = channel->noteInstrument;
                if (playing && (playing->volumeEnvelope.flags & ENVELOPE_ON)) {
                    Ft2KeyOff(module, channel, link);
                } else {
                    link->volume = 0;
                    link->updateFlags |= LINK_VOLUME | LINK_QUICK;
                }
                if (cell.instrument)
                    Ft2ResetVolumes(channel, link);
                // FastTracker 2 restarts the instrument after a delayed note or key-off, which
                // undoes the release: the envelopes start again, the fadeout stops.
                if (cell.instrument || Rules(module).ft2DelayRestarts)
                    Ft2TriggerInstrument(channel, link);
                Ft2DelayedVolumeColumn(link, cell.volume);
            } else if (tick == y) {
                Ft2TriggerNote(module, channel, link, cell.note, cell);
                if (cell.instrument)
                    Ft2ResetVolumes(channel, link);
                if (cell.instrument || Rules(module).ft2DelayRestarts)
                    Ft2TriggerInstrument(channel, link);
                Ft2DelayedVolumeColumn(link, cell.volume);
            }
        } else if (x == E_NOTE_DELAY && tick == y) {
            if (link == &ScratchLink)
                link = AcquireVoice(module, channel);
            if (cell.instrument)
                InstrumentReset(channel, link, sample, false);
            link->period = channel->period;
            link->updateFlags |= LINK_FREQ;
            if (cell.volume)
                VolumeColumnRow(channel, link, cell.volume);
            link->updateFlags |= LINK_START;
        }
        break;
    default: break;
    }
}

bool IsTonePortamento(const Cell& cell)
{
    // Volume bytes from 0xF0 up are the volume column's own portamento.
    return cell.effect == MODFX_3 || cell.effect == MODFX_5 || cell.volume >= 0xF0;
}

// A tone portamento's note sets the target from the playing sample; key-off releases.
void Ft2PreparePortamento(Module* module, ChannelState* channel, VoiceLink* link, const Cell& cell)
{
    if (cell.note == NOTE_OFF) {
        Ft2KeyOff(module, channel, link);
    } else if (cell.note) {
        channel->note = static_cast<uint8_t>(cell.note - 1);
        const SampleRecord* sample = PlayingSample(module, channel);
        channel->realNote = static_cast<uint8_t>(sample->relativeNote + channel->note);
        channel->period = XmNotePeriod(module, channel->realNote, sample->finetune);
    }
    if (cell.instrument) {
        Ft2ResetVolumes(channel, link);
        if (cell.note != NOTE_OFF)
            Ft2TriggerInstrument(channel, link);
    }
}

bool IsNoteDelay(const Cell& cell)
{
    return cell.effect == MODFX_E && (cell.param >> 4) == E_NOTE_DELAY && (cell.param & 15) != 0;
}

void Ft2RowChannel(Module* module, ChannelState* channel, const Cell& cell)
{
    const PlaybackRules& rules = Rules(module);
    VoiceLink* link = FirstLinkOrScratch(channel);
    if (cell.instrument) {
        channel->instrumentNumber = static_cast<uint8_t>(cell.instrument - 1);
        channel->hadInstrument = 1;
    }
    Remembered saved{link->period, link->pan, link->volume};
    BeginRowLink(channel, link, cell.effect, MODFX_7);
    link->periodDelta = 0;
    link->updateFlags |= LINK_FREQ | LINK_VOLUME;

    const bool delayed = rules.ft2NoteDelay && IsNoteDelay(cell);
    if (delayed) {
        // The note, instrument and volume column wait for the delay's tick.
    } else if (IsTonePortamento(cell)) {
        Ft2PreparePortamento(module, channel, link, cell);
    } else if (rules.ft2KeyOff && cell.effect == MODFX_K && cell.param == 0) {
        Ft2KeyOff(module, channel, link);
        if (cell.instrument)
            Ft2ResetVolumes(channel, link);
    } else if (cell.note == 0) {
        if (cell.instrument) {
            Ft2ResetVolumes(channel, link);
            Ft2TriggerInstrument(channel, link);
        }
    } else if (cell.note == NOTE_OFF) {
        Ft2KeyOff(module, channel, link);
        if (cell.instrument)
            Ft2ResetVolumes(channel, link);
    } else {
        Ft2TriggerNote(module, channel, link, cell.note, cell);
        if (cell.instrument) {
            Ft2ResetVolumes(channel, link);
            Ft2TriggerInstrument(channel, link);
        }
    }
    // FastTracker 2 slides with the volume column's 6y, 7y, Dy and Ey on the ticks after the first only.
    const int command = cell.volume >> 4;
    const bool tickSlide = command == 6 || command == 7 || command == 0xD || command == 0xE;
    if (cell.volume && !delayed && !(rules.ft2VolColSlides && tickSlide))
        VolumeColumnRow(channel, link, cell.volume);
    const Instrument* instrument = channel->noteInstrument;
    SampleRecord* sample = PlayingSample(module, channel);
    if (instrument) {
        Envelopes(module, instrument, link, true);
        Fadeout(instrument, link);
    }
    RowEffect(module, channel, link, cell, sample, instrument, saved);
    if (rules.ft2Tremor)
        Ft2TremorHold(channel, link, cell, true);
    if (instrument)
        AutoVibrato(instrument, link);
    SendVoices(module, channel, sample);
}

void XmRowChannel(Module* module, int, ChannelState* channel, const Cell& cell)
{
    if (Rules(module).ft2NoteTriggers) {
        Ft2RowChannel(module, channel, cell);
        return;
    }
    VoiceLink* link = FirstLinkOrScratch(channel);
    if (cell.instrument)
        channel->instrumentNumber = static_cast<uint8_t>(cell.instrument - 1);
    bool realNote = cell.note != 0 && cell.note != NOTE_OFF;
    if (realNote)
        channel->note = static_cast<uint8_t>(cell.note - 1);
    const Instrument* instrument = InstrumentAt(module, channel->instrumentNumber);
    SampleRecord* sample = ChannelSample(module, channel);

    Remembered saved{link->period, link->pan, link->volume};
    BeginRowLink(channel, link, cell.effect, MODFX_7);

    if (realNote) {
        if (link == &ScratchLink)
            link = AcquireVoice(module, channel);
        channel->realNote = static_cast<uint8_t>(sample->relativeNote + channel->note);
        channel->period = XmNotePeriod(module, channel->realNote, sample->finetune);
        // A glide (effects 3, 5 or the volume column's portamento) keeps the playing pitch.
        if (!IsTonePortamento(cell))
            link->period = channel->period;
        link->updateFlags = LINK_START;
    }
    link->periodDelta = 0;
    link->updateFlags |= LINK_FREQ | LINK_VOLUME;
    if (cell.instrument)
        InstrumentReset(channel, link, sample, true);
    if (cell.volume)
        VolumeColumnRow(channel, link, cell.volume);
    if (cell.note == NOTE_OFF || cell.effect == MODFX_K)
        link->keyOff = 1;
    if (instrument) {
        Envelopes(module, instrument, link, true);
        Fadeout(instrument, link);
    }
    RowEffect(module, channel, link, cell, sample, instrument, saved);
    if (instrument)
        AutoVibrato(instrument, link);
    SendVoices(module, channel, sample);
}

void XmRow(Module* module)
{
    ForEachChannel(module, XmRowChannel);
    if (!Rules(module).ft2LoopBreakRow)
        return;
    if (module->nextOrder >= 0) {
        module->loopBackRow = 0;  // a break or jump takes FastTracker 2's break row and clears it
    } else if (module->nextRow < 0 && module->row + 1 >= CurrentPatternRows(module)) {
        const int order = module->orderPos + 1;
        module->nextOrder = order >= module->songLength ? int(module->restartPosition) : order;
        module->nextRow = module->loopBackRow;
        module->loopBackRow = 0;
    }
}

void XmTickChannel(Module* module, int, ChannelState* channel, const Cell& cell)
{
    VoiceLink* link = FirstLinkOrScratch(channel);
    const Instrument* instrument = PlayingInstrument(module, channel);
    SampleRecord* sample = PlayingSample(module, channel);
    BeginTickLink(link);
    // FastTracker 2 steps the envelopes after the tick's effects: a key-off there is heard at once.
    const bool envelopesLast = Rules(module).ft2EnvelopesLast;
    if (instrument && !envelopesLast) {
        Envelopes(module, instrument, link, false);
        Fadeout(instrument, link);
    }
    if (cell.volume)
        VolumeColumnTick(channel, link, cell.volume);
    TickEffect(module, channel, link, cell, sample);
    // A delayed note or a retrigger may have started another instrument's sample.
    instrument = PlayingInstrument(module, channel);
    sample = PlayingSample(module, channel);
    if (Rules(module).ft2Tremor)
        Ft2TremorHold(channel, link, cell, false);
    if (instrument && envelopesLast) {
        Envelopes(module, instrument, link, false);
        Fadeout(instrument, link);
    }
    if (instrument)
        AutoVibrato(instrument, link);
    SendVoices(module, channel, sample);
}

void XmTickEffects(Module* module)
{
    ForEachChannel(module, XmTickChannel);
}

}  // namespace

namespace {

// 32 x ProTracker's octave-1 period of a semitone at finetune -8..8; 8 is the next semitone's 0,
// except after B, where FastTracker 2's table repeats B's finetune 7.
int Ft2OctaveZeroPeriod(int semitone, int finetune)
{
    // Finetune 8 has no table row of its own; it is reached only as the upper neighbour of step
    // 15.
    if (finetune == 8)
        return 32 * (semitone == 11 ? ProTrackerOctaveOne[15][11] : ProTrackerOctaveOne[8][semitone + 1]);
    return 32 * ProTrackerOctaveOne[finetune + 8][semitone];
}

}  // namespace

int XmNotePeriod(const Module* module, int realNote, int finetune)
{
    const bool ft2 = Rules(module).ft2Finetune;
    if (LinearMode(module)) {  // FastTracker 2 keeps finetune / 8 steps of 4 units
        const bool sixteenths = ft2 && !(module->writtenByOpenMpt && Rules(module).openMptTuning);
        return 7680 - realNote * 64 - (sixteenths ? (finetune >> 3) * 4 : finetune / 2);
    }
    int r = ClampInt(realNote, 0, 131);
    if (ft2) {
        // FastTracker 2 tunes in sixteenths of a semitone (finetune / 8): ProTracker's octave-1
        // periods on the even steps, the mean of two of them on the odd ones, kept 32 times finer
        // (octave 0, C-0 = 27392) and halved per octave.
        const int step = finetune >> 3;  // -16..15
        const int semitone = r % 12;
        const int fine =
            step % 2 == 0
                ? Ft2OctaveZeroPeriod(semitone, step / 2)
                : (Ft2OctaveZeroPeriod(semitone, (step - 1) / 2) + Ft2OctaveZeroPeriod(semitone, (step + 1) / 2)) / 2;
        return fine >> (r / 12);
    }
    int base = PeriodTable[r];
    if (finetune < 0 && r != 0)
        return base + (-finetune * (PeriodTable[r - 1] - base)) / 128;
    return base + ((PeriodAt(r + 1) - base) * finetune) / 128;
}

int XmFrequency(const Module* module, int period, int periodDelta)
{
    if (LinearMode(module)) {
        // 768 units make an octave. A larger period lowers the pitch, but periodDelta counts
        // upwards here: an arpeggio of 12 semitones adds 768 and doubles the frequency.
        double hz = std::floor(8363.0 * std::exp2((4608 - period + periodDelta) / 768.0));
        // Capped while still a double, because converting a value beyond the int range is
        // undefined.
        return hz > 1e9 ? 1000000000 : static_cast<int>(hz);
    }
    int sum = period + periodDelta;
    // A sum of 0 or less gives 0, which SendVoices takes as no change of frequency.
    return sum > 0 ? PERIOD_CLOCK / sum : 0;
}

int XmVoiceVolume(const Module* module, const VoiceLink* link)
{
    int64_t volume = link->volumeDelta + link->volume;
    // A tremolo offset can push the sum below 0, which counts as silence.
    if (volume <= 0)
        return 0;
    // Needs 64 bits: the full product is 255 x 2^42. Volume 32 with the rest at full gives 127.5,
    // which becomes 127, or 128 where the rules ask for rounding.
    int64_t product =
        volume * link->envVolume * link->fadeoutVolume * int64_t(module->globalVolume) * module->volumeScale * 255;
    // Full volume is 255 x 2^42, or 127 where the voices get half of it.
    const int shift = Rules(module).fullScaleXmVolumes ? 42 : 43;
    if (Rules(module).roundedVoiceVolumes)
        product += int64_t(1) << (shift - 1);
    return product <= 0 ? 0 : static_cast<int>(product >> shift);
}

int XmVoicePan(const VoiceLink* link)
{
    int p = link->pan;
    int distance = p > 128 ? p - 128 : 128 - p;
    // The nearer the pan is to an edge, the less room the envelope gets. At the centre the factor
    // is 4, so an envelope value of 0 gives pan 0 and 64 gives 256, which VoiceSetPan clamps to
    // 255. At pan 64 the factor is 2, and at 0 or 255 the envelope has no effect.
    return p + ((128 - distance) / 32) * (link->envPan - 32);
}

// Moves one envelope on by a tick; the references let the same code serve volume and panning. With
// points (0, 64) and (4, 32), successive calls give 64, 56, 48, 40 and then 32, where the envelope
// is done.
void XmEnvelopeStep(const Envelope& envelope, VoiceLink* link, bool panning, bool ft2Order)
{
    int& tick = panning ? link->panEnvTick : link->volEnvTick;
    int& point = panning ? link->panEnvPoint : link->volEnvPoint;
    int& value = panning ? link->panEnvValue : link->volEnvValue;
    int& slope = panning ? link->panEnvSlope : link->volEnvSlope;
    int& current = panning ? link->envPan : link->envVolume;
    uint8_t& done = panning ? link->panEnvDone : link->volEnvDone;
    uint8_t flag = panning ? LINK_PAN : LINK_VOLUME;
    int count = envelope.pointCount;

    // True only when the tick has reached the point being approached; between points the else
    // branch below just adds the slope.
    if (point < count && tick == XmEnvelopeTick(envelope, point)) {
        const bool held = (envelope.flags & ENVELOPE_SUSTAIN) && point == envelope.sustainPoint;
        if (ft2Order) {
            // FastTracker 2 loops first and holds at the point the loop leads to, so a sustain
            // at the loop end loops while the key is down; released there, it plays on to the end.
            if ((envelope.flags & ENVELOPE_LOOP) && point == envelope.loopEnd && !(held && link->keyOff)) {
                // Jumps back in both point and tick, so the rest of this call treats the loop
                // start as the point just reached.
                point = envelope.loopStart;
                tick = XmEnvelopeTick(envelope, point);
            }
            if ((envelope.flags & ENVELOPE_SUSTAIN) && point == envelope.sustainPoint && !link->keyOff) {
                // Returns without advancing tick or point, so each later call meets the same point
                // again until the key is released.
                current = ClampInt(XmEnvelopeValue(envelope, point), 0, 64);
                link->updateFlags |= flag;
                return;
            }
        } else {
            // A held sustain point comes first, so that a sustain at the loop end holds until the
            // note is released and only then loops.
            if (held && !link->keyOff) {
                current = ClampInt(XmEnvelopeValue(envelope, point), 0, 64);
                link->updateFlags |= flag;
                return;
            }
            if ((envelope.flags & ENVELOPE_LOOP) && point == envelope.loopEnd) {
                point = envelope.loopStart;
                tick = XmEnvelopeTick(envelope, point);
            }
        }
        int p = point;
        // The last point has no segment after it: its value is taken over and done stops further
        // steps.
        if (p >= count - 1) {
            current = ClampInt(XmEnvelopeValue(envelope, p), 0, 64);
            done = 1;
            link->updateFlags |= flag;
            return;
        }
        int v0 = ClampInt(XmEnvelopeValue(envelope, p), 0, 64);
        int v1 = ClampInt(XmEnvelopeValue(envelope, p + 1), 0, 64);
        int span = XmEnvelopeTick(envelope, p + 1) - XmEnvelopeTick(envelope, p);
        value = v0 * 65536;
        // Two points on the same tick would divide by 0, so such a segment gets slope 0.
        slope = span == 0 ? 0 : (v1 - v0) * 65536 / span;
        point = p + 1;
    } else {
        // The slope is rounded towards 0, and the clamp keeps the summed value within 0..64 x
        // 65536.
        value = ClampInt(value + slope, 0, ENVELOPE_TOP);
    }
    current = value >> 16;
    tick += 1;
    link->updateFlags |= flag;
}

// ReadXm installs this as the module's tickHandler. It supplies the two passes, and RunTickFrame
// runs the frame around them.
void XmTick(Module* module)
{
    RunTickFrame(module, XmRow, XmTickEffects);
}

}  // namespace brix
