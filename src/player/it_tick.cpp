// it_tick.cpp -- the Impulse Tracker playback engine: two passes, new-note actions, envelopes, channel volume.
#include "player/it_tick.h"

#include "player/format_tick.h"
#include "player/it_loader.h"
#include "player/it_macros.h"
#include "player/period_tables.h"
#include "player/player_state.h"
#include "player/profile.h"
#include "player/tick.h"
#include "player/voice.h"
#include "audio/sound_driver.h"

#include <cmath>

namespace brix {

namespace {

// Module flags of an IT file.
constexpr uint16_t IT_INSTRUMENT_MODE = 4;
// With this flag a period is a linear pitch number, 64 units to a semitone. Without it a period is
// inversely proportional to the frequency. In both forms a larger period sounds lower, so slides
// up subtract.
constexpr uint16_t IT_LINEAR_SLIDES = 8;
// Doubles the depth of both vibratos and leaves them out on the row's first tick.
constexpr uint16_t IT_OLD_EFFECTS = 16;
constexpr uint16_t IT_SEPARATE_PORTA = 32;  // G keeps its own speed, apart from E and F

// Link flags of IT besides LINK_*: surround on and off, sent before the start.
constexpr uint8_t LINK_SURROUND_ON = 0x10;
constexpr uint8_t LINK_SURROUND_OFF = 0x40;
constexpr uint8_t LINK_CUT = 0x80;  // the stop is a note cut (^^^ or SCx)

constexpr int IT_FULL_FADEOUT = 1024;
constexpr int IT_MAX_NOTE = 119;
constexpr int CHANNEL_DISABLED = 0x80;
constexpr int PAN_SURROUND = 100;
constexpr int S_MIDI_MACRO = 15;         // SFx: the macro Z00..Z7F run
constexpr uint8_t FX_SMOOTH_MACRO = 28;  // \xx, which OpenMPT writes into IT files: Zxx sliding over its row

// The filter envelope's nodes (-32..32) in the cutoff's modifier units (-256..256).
constexpr int FILTER_MODIFIER_PER_NODE = 8;

bool Filtering(const Module* module)
{
    return Rules(module).itFilters || Rules(module).itMidiMacros;
}

// A file ModPlug Tracker saved with its wide filter range, which Impulse Tracker never sets.
constexpr uint16_t IT_WIDE_FILTER_RANGE = 0x1000;

bool WideFilterRange(const Module* module)
{
    return module->flags & IT_WIDE_FILTER_RANGE;
}

// T parameters below 0x20 slide the tempo (T0x down, T1x up by x per tick) within these bounds.
constexpr int IT_TEMPO_SLIDE_END = 0x20;
constexpr int IT_MIN_TEMPO = 32;
constexpr int IT_MAX_TEMPO = 255;

// Volume-column ranges (v = stored byte - 1). Each command range holds ten values, its base plus
// a parameter 0..9 (0 = use the memory).
constexpr int VOLCOL_VOLUME_END = 64;  // 0..64 set the volume
// The stored byte is one higher because 0 marks an empty column: byte 70 gives v = 69, a fine
// slide up by 4.
constexpr int VOLCOL_FINE_UP = 65;
constexpr int VOLCOL_FINE_DOWN = 75;
constexpr int VOLCOL_SLIDE_UP = 85;
constexpr int VOLCOL_SLIDE_DOWN = 95;
constexpr int VOLCOL_PORTA_DOWN = 105;
constexpr int VOLCOL_PORTA_UP = 115;
// Values 125 to 127 and those from 213 up belong to no range, and VolumeColumn ignores them.
constexpr int VOLCOL_PAN = 128;  // 128..192 set the pan 0..64
constexpr int VOLCOL_PAN_END = 192;
constexpr int VOLCOL_TONE_PORTA = 193;
constexpr int VOLCOL_VIBRATO = 203;
constexpr int VOLCOL_RANGE = 10;

// Impulse Tracker's speeds of the volume column's G1..G9 (G0 takes the memory).
constexpr uint8_t ItVolumePortaSpeeds[VOLCOL_RANGE] = {0, 1, 4, 8, 16, 32, 64, 96, 128, 255};

// An empty column arrives from HasPortamento as -1 and fails the lower bound.
bool IsVolumeColumnPortamento(int v)
{
    return v >= VOLCOL_TONE_PORTA && v < VOLCOL_TONE_PORTA + VOLCOL_RANGE;
}

// The depth a cell's volume-column vibrato sets (0: none, or its memory).
int VolumeColumnVibratoDepth(const Cell& cell)
{
    const int v = cell.volume - 1;
    return v >= VOLCOL_VIBRATO && v < VOLCOL_VIBRATO + VOLCOL_RANGE ? v - VOLCOL_VIBRATO : 0;
}

bool InstrumentMode(const Module* module)
{
    return module->flags & IT_INSTRUMENT_MODE;
}

bool OldEffects(const Module* module)
{
    return module->flags & IT_OLD_EFFECTS;
}

// Period units per quarter-Amiga unit: the profile's finer units under Amiga slides; linear
// slides keep theirs (1/64 semitone).
int AmigaUnit(const Module* module)
{
    // Factor for every slide and offset written in quarter-Amiga units. It is 1 for linear slides,
    // so callers can multiply without asking which mode is on.
    return (module->flags & IT_LINEAR_SLIDES) ? 1 : Rules(module).periodUnit;
}

// IT notes reach one octave below the MOD period table: that octave's periods are twice the
// table's first octave.
int TablePeriod(int note)
{
    // The clamp keeps sums such as note + arpeggio inside the table. Note 12 reads entry 0, and
    // note 0 gives twice that same entry, one octave lower.
    note = ClampInt(note, 0, 143);
    return note < 12 ? 2 * PeriodTable[note] : PeriodTable[note - 12];
}

// Amiga slides: how much the period of note + n differs from that of note, for the arpeggio and
// the pitch envelope; in the profile's finer units, also at the sample's own C-5 rate.
int NoteSpan(const Module* module, int note, int n, const SampleRecord* sample)
{
    // Periods fall as notes rise, so the result is negative for a positive n: adding it to a
    // period raises the pitch.
    const int unit = AmigaUnit(module);
    if (unit == 1)
        return TablePeriod(note + n) - TablePeriod(note);
    // Without a sample the neutral rate of 8363 Hz is used, the same one ItNotePeriod takes for a
    // rate of 0.
    uint32_t rate = sample ? sample->middleCRate : 8363;
    const bool exact = Rules(module).equalTemperedNotes;
    // FinePeriod counts from the first note of the MOD table, hence the 12 taken off both notes.
    // Clamping happens before that, so the lowest octave reaches it as -12 to -1.
    return FinePeriod(ClampInt(note + n, 0, 143) - 12, rate, unit, exact) -
           FinePeriod(ClampInt(note, 0, 143) - 12, rate, unit, exact);
}

// What a link's voice starts: while the note is held, its sample with the sustain loop.
SampleRecord* StartedRecord(const Module* module, const VoiceLink* link)
{
    SampleRecord* sample = link->sample;
    return Rules(module).itSustainLoops && !link->keyOff && sample->sustainView ? sample->sustainView : sample;
}

// A voice in its sample's sustain loop goes on into the sample's loop, from where it is.
void ReleaseSustainLoop(VoiceLink* link)
{
    if (link->voice && link->sample && link->sample->sustainView && link->voice->sample == link->sample->sustainView)
        VoiceSwitchSample(LinkVoiceNumber(link), link->sample);
}

// Releases a link as note-off does: key off, and the fadeout when its envelope cannot end the
// note by itself (off, or looping); the sample leaves its sustain loop.
void NoteOffLink(const Module* module, VoiceLink* link)
{
    ReleaseSustainLoop(link);
    link->keyOff = 1;
    const Instrument* instrument = InstrumentAt(module, link->instrumentNumber);
    if (!(link->envelopeFlags & ENVELOPE_ON) || (instrument && (instrument->volumeEnvelope.flags & ENVELOPE_LOOP)))
        link->fading = 1;
}

// A duplicate-check action, or S70 to S72 on a background note: 0 cut, 1 note off, 2 fade.
void ApplyAction(const Module* module, VoiceLink* link, int action)
{
    // The stop is only flagged; the voice falls silent when SendLink handles the link in pass 2.
    // Other action numbers change nothing.
    if (action == 0)
        link->updateFlags |= LINK_STOP;
    else if (action == 1)
        NoteOffLink(module, link);
    else if (action == 2)
        link->fading = 1;
}

// ---- Generators ----

bool OldEffectsVibrato(const Module* module)
{
    return OldEffects(module) && Rules(module).itOldEffectsVibrato;
}

// Impulse Tracker's vibrato tables under old effects as period offsets, at a position of the
// cycle's 64: the sine lowers the pitch in its first half, the ramp falls from its top across the
// whole cycle, the square lowers it in the first half only and leaves it in the second.
int OldEffectsWave(int waveform, int position)
{
    const int p = position & 63;
    const bool first = p < 32;
    switch (waveform & 3) {
    case 0: return first ? SineTable[p & 31] : -SineTable[p & 31];
    case 1: return 255 - 8 * p;
    case 2: return first ? 255 : 0;
    default: return first ? RandomByte() : -RandomByte();
    }
}

void Vibrato(Module* module, ChannelState* channel, VoiceLink* link, bool fine)
{
    int w = WaveformValue(channel->vibratoWaveform, channel->vibratoPos, false);
    int offset = 0;
    if (OldEffectsVibrato(module)) {
        // The offset of the position reached, doubled; then the position moves on.
        const int t = OldEffectsWave(channel->vibratoWaveform, channel->vibratoPos);
        const int magnitude = t < 0 ? -t : t;
        const int b =
            2 * AmigaUnit(module) *
            (fine ? ((magnitude * channel->vibratoDepth) >> 7) & 511 : ((magnitude * channel->vibratoDepth) >> 6) & ~1);
        offset = t < 0 ? -b : b;
        int pos = channel->vibratoPos + channel->vibratoSpeed;
        while (pos > 31)
            pos -= 64;
        channel->vibratoPos = static_cast<int8_t>(pos);
        channel->vibratoOffset = offset;
        link->periodDelta += offset;
        link->updateFlags |= LINK_FREQ;
        return;
    }
    if (fine) {
        int b = (((w * channel->vibratoDepth) >> 7) & 511) * AmigaUnit(module);
        if (OldEffects(module))
            b *= 2;
        offset = channel->vibratoPos < 0 ? -b : b;
    }
    int pos = channel->vibratoPos + channel->vibratoSpeed;
    while (pos > 31)
        pos -= 64;
    channel->vibratoPos = static_cast<int8_t>(pos);
    if (!fine) {
        int b = (((w * channel->vibratoDepth) >> 6) & ~1) * AmigaUnit(module);
        if (OldEffects(module))
            b *= 2;
        offset = channel->vibratoPos < 0 ? b : -b;
    }
    link->periodDelta += offset;
    link->updateFlags |= LINK_FREQ;
}

// A row's first tick under old effects: the vibrato stays where the last tick left it.
void HoldVibrato(Module* module, ChannelState* channel, VoiceLink* link)
{
    if (!OldEffectsVibrato(module))
        return;
    link->periodDelta += channel->vibratoOffset;
    link->updateFlags |= LINK_FREQ;
}

void VibratoStep(Module* module, ChannelState* channel, VoiceLink* link)
{
    // K, the volume column and the later ticks of H go on with the kind last chosen, so a vibrato
    // begun with U stays fine.
    Vibrato(module, channel, link, channel->vibratoKind == FX_U);
}

void Tremolo(ChannelState* channel, VoiceLink* link)
{
    // Works out an offset for this tick and leaves link->volume alone, so the note's own volume is
    // intact when tremolo stops.
    int w = WaveformValue(channel->tremoloWaveform, channel->tremoloPos, true);
    int delta = (channel->tremoloDepth * w) >> 6;
    if (channel->tremoloPos < 0)
        delta = -delta;
    // The two limits keep volume plus offset within 0..64: at volume 60 an offset of 10 becomes 4.
    if (link->volume + delta > 64)
        delta = 64 - link->volume;
    if (link->volume + delta < 0)
        delta = -link->volume;
    // This is set, not added as in Vibrato, so a second call on the same tick would replace the
    // first.
    link->volumeDelta = delta;
    int pos = channel->tremoloPos + channel->tremoloSpeed;
    while (pos > 31)
        pos -= 64;
    channel->tremoloPos = static_cast<int8_t>(pos);
    link->updateFlags |= LINK_VOLUME;
}

void Panbrello(ChannelState* channel, VoiceLink* link)
{
    // The position runs over 0..255. The ramp falls from 64 at position 0 through 0 at 128 to -64
    // at 255, and waveform 3 uses the sine like 0.
    int pos = channel->panbrelloPos & 255;
    int w;
    switch (channel->panbrelloWaveform & 3) {
    case 1: w = (128 - pos) >> 1; break;
    case 2: w = pos < 128 ? 64 : -64; break;
    default: w = FineSineTable[pos]; break;
    }
    // Depth 15 at the peak of 64 gives 960 >> 5 = 30 pan steps. The offset is kept apart from
    // link->pan, as tremolo's is from the volume.
    int delta = (channel->panbrelloDepth * w) >> 5;
    if (link->pan + delta > 64)
        delta = 64 - link->pan;
    link->panDelta = delta;
    channel->panbrelloPos = (pos + channel->panbrelloSpeed) & 255;
    link->updateFlags |= LINK_PAN;
}

void TonePortamento(Module* module, ChannelState* channel, VoiceLink* link)
{
    // Once the target is reached, further G or L rows do nothing until a row with a note clears
    // this flag.
    if (channel->portaDone)
        return;
    // The same choice of memory as in SetPortaSpeed; the two must agree or a slide would run at a
    // speed that was never set.
    int speed = (module->flags & IT_SEPARATE_PORTA) ? channel->portaSpeed : channel->portaMemory;
    // Speed 2 under linear slides moves 8 units per tick, an eighth of a semitone.
    int step = speed * 4 * AmigaUnit(module);
    int target = channel->portaTarget;
    if (link->period < target) {
        link->period += step;
        if (link->period >= target) {
            // Landing exactly on the target stops the period from swinging around it when the
            // distance is no multiple of the step.
            link->period = target;
            channel->portaDone = 1;
        }
    } else if (link->period > target) {
        link->period -= step;
        if (link->period <= target) {
            link->period = target;
            channel->portaDone = 1;
        }
    } else {
        channel->portaDone = 1;
    }
    link->updateFlags |= LINK_FREQ;
}

// Impulse Tracker's tremor: x ticks on and y off (0 as 1), x + 1 and y + 1 with old effects, on
// every tick, the first of the row too, its phase running on across rows.
void ItTremorStep(Module* module, ChannelState* channel, VoiceLink* link)
{
    const int extra = OldEffects(module) ? 1 : 0;
    PhaseTremorStep(channel, link, channel->tremorOn + extra, channel->tremorOff + extra);
}

void RestartNote(VoiceLink* link);

// Impulse Tracker's Qxy: a count down from y that runs on across rows; the note starts again
// each time it runs out (at once when it is 0).
void ItRetrigStep(ChannelState* channel, VoiceLink* link)
{
    if (channel->retrigCounter != 0 && --channel->retrigCounter != 0)
        return;
    channel->retrigCounter = channel->retrigInterval;
    link->volume = ClampInt(RetrigVolume(channel->retrigMode, link->volume, true), 0, 64);
    link->updateFlags |= LINK_VOLUME | LINK_START;
    RestartNote(link);
}

// The W memory: Impulse Tracker keeps one per channel.
uint8_t& GlobalSlideMemory(Module* module, ChannelState* channel)
{
    return Rules(module).itGlobalVolume ? channel->globalVolumeSlideMemory : module->globalVolumeSlideMemory;
}

void SetPortaSpeed(Module* module, ChannelState* channel, int speed)
{
    // Without the flag the speed goes into portaMemory, which the pitch slides of the volume
    // column also read and write.
    if (module->flags & IT_SEPARATE_PORTA)
        channel->portaSpeed = static_cast<uint8_t>(speed);
    else
        channel->portaMemory = static_cast<uint8_t>(speed);
}

// The slides of D, K, L, N and W on a value held within 0..top, from the slide memory m = xy.
// Row part: the fine forms xF (+x) and Fy (-y); any other parameter leaves the value.
int RowSlide(int value, int m, int top)
{
    // 3F adds 3 and F3 takes off 3. FF meets the first test and adds 15. 0F and F0 are left to
    // TickSlide, where they slide by 15 per tick.
    int x = m >> 4, y = m & 15;
    if (y == 15 && x != 0)
        return ClampInt(value + x, 0, top);
    if (x == 15 && y != 0)
        return ClampInt(value - y, 0, top);
    return value;
}

// Tick part: x0 (+x), else 0y (-y); any other parameter leaves the value.
int TickSlide(int value, int m, int top)
{
    // Run on the ticks after the first: 30 at speed 6 adds 3 five times, 15 in all. 00 adds
    // nothing, and a parameter with both digits set, the fine forms included, falls through
    // unchanged.
    int x = m >> 4, y = m & 15;
    if (y == 0)
        return ClampInt(value + x, 0, top);
    if (x == 0)
        return ClampInt(value - y, 0, top);
    return value;
}

void RowVolumeSlide(ChannelState* channel, VoiceLink* link)
{
    // No update flag is needed, because PassOne has already set LINK_VOLUME for this tick.
    link->volume = RowSlide(link->volume, channel->volumeSlideMemory, 64);
}

void TickVolumeSlide(ChannelState* channel, VoiceLink* link)
{
    link->volume = TickSlide(link->volume, channel->volumeSlideMemory, 64);
    link->updateFlags |= LINK_VOLUME;
}

// ---- Volume column (v = stored byte - 1) ----

void VolumeColumn(Module* module, ChannelState* channel, VoiceLink* link, int v, bool row, bool cellNote)
{
    if (v <= VOLCOL_VOLUME_END) {
        if (row)
            link->volume = v;
    } else if (v < VOLCOL_FINE_DOWN) {
        if (row) {
            if (v - VOLCOL_FINE_UP)
                channel->volumeColumnMemory = static_cast<uint8_t>(v - VOLCOL_FINE_UP);
            link->volume = ClampInt(link->volume + channel->volumeColumnMemory, 0, 64);
        }
    } else if (v < VOLCOL_SLIDE_UP) {
        if (row) {
            if (v - VOLCOL_FINE_DOWN)
                channel->volumeColumnMemory = static_cast<uint8_t>(v - VOLCOL_FINE_DOWN);
            link->volume = ClampInt(link->volume - channel->volumeColumnMemory, 0, 64);
        }
    } else if (v < VOLCOL_SLIDE_DOWN) {
        if (row && v - VOLCOL_SLIDE_UP)
            channel->volumeColumnMemory = static_cast<uint8_t>(v - VOLCOL_SLIDE_UP);
        if (!row)
            link->volume = ClampInt(link->volume + channel->volumeColumnMemory, 0, 64);
    } else if (v < VOLCOL_PORTA_DOWN) {
        if (row && v - VOLCOL_SLIDE_DOWN)
            channel->volumeColumnMemory = static_cast<uint8_t>(v - VOLCOL_SLIDE_DOWN);
        if (!row)
            link->volume = ClampInt(link->volume - channel->volumeColumnMemory, 0, 64);
    } else if (v < VOLCOL_PORTA_UP + VOLCOL_RANGE && Rules(module).itVolumeColumnSlides) {
        // Impulse Tracker: ex and fx are E and F of 4x, sharing their memory, on the ticks after
        // the row's first; a slide up stops at period 1 without cutting the note.
        const bool down = v < VOLCOL_PORTA_UP;
        const int x = v - (down ? VOLCOL_PORTA_DOWN : VOLCOL_PORTA_UP);
        if (row && x)
            channel->portaMemory = static_cast<uint8_t>(4 * x);
        if (!row) {
            const int step = channel->portaMemory * 4 * AmigaUnit(module);
            link->period = down ? link->period + step : (link->period - step < 1 ? 1 : link->period - step);
            link->updateFlags |= LINK_FREQ;
        }
    } else if (v < VOLCOL_PORTA_UP) {
        if (row && v - VOLCOL_PORTA_DOWN)
            channel->portaMemory = static_cast<uint8_t>(v - VOLCOL_PORTA_DOWN);
        link->period += channel->portaMemory * 16 * AmigaUnit(module);
    } else if (v < VOLCOL_PORTA_UP + VOLCOL_RANGE) {
        if (row && v - VOLCOL_PORTA_UP)
            channel->portaMemory = static_cast<uint8_t>(v - VOLCOL_PORTA_UP);
        link->period -= channel->portaMemory * 16 * AmigaUnit(module);
        if (link->period < 1)
            link->updateFlags |= LINK_STOP;
    } else if (v >= VOLCOL_PAN && v <= VOLCOL_PAN_END) {
        if (row) {
            channel->pan = static_cast<uint8_t>(v - VOLCOL_PAN);
            link->pan = v - VOLCOL_PAN;
            link->updateFlags |= LINK_PAN;
        }
    } else if (IsVolumeColumnPortamento(v)) {
        if (row) {
            const int x = v - VOLCOL_TONE_PORTA;
            if (x)
                SetPortaSpeed(module, channel,
                              Rules(module).itVolumeColumnPortaSpeeds ? ItVolumePortaSpeeds[x] : 2 * x);
            channel->portaTarget = channel->period;
            if (cellNote)
                channel->portaDone = 0;
        } else {
            TonePortamento(module, channel, link);
        }
    } else if (v >= VOLCOL_VIBRATO && v < VOLCOL_VIBRATO + VOLCOL_RANGE) {
        if (row) {
            if (v - VOLCOL_VIBRATO) {
                channel->vibratoDepth = static_cast<uint8_t>(v - VOLCOL_VIBRATO);
                channel->vibratoKind = FX_H;
            }
            if (!OldEffects(module))
                VibratoStep(module, channel, link);
            else
                HoldVibrato(module, channel, link);
        } else {
            VibratoStep(module, channel, link);
        }
    }
}

// ---- Effects ----

// SBy. A loop going back stays in this pattern, as Impulse Tracker does, whatever break or jump an
// earlier channel named (a jump on a later channel still leaves); only the loop row is set otherwise.
void ItPatternLoop(Module* module, ChannelState* channel, int y)
{
    int row = PatternLoopRow(module, channel, y);
    // Impulse Tracker starts the next loop after a finished one.
    if (row < 0 && y != 0 && Rules(module).loopStartPastLoop)
        channel->loopRow = module->row + 1;
    if (row < 0)
        return;
    module->nextRow = row;
    if (Rules(module).loopBeatsBreak)
        module->nextOrder = -1;
}

// repeat: the row is played again by a pattern delay.
void SpecialRow(Module* module, ChannelState* channel, VoiceLink* link, VoiceLink* first, int s, bool repeat)
{
    int x = s >> 4, y = s & 15;
    switch (x) {
    case S_VIBRATO_WAVEFORM: channel->vibratoWaveform = static_cast<uint8_t>(y & 3); break;
    case S_TREMOLO_WAVEFORM: channel->tremoloWaveform = static_cast<uint8_t>(y & 3); break;
    case S_PANBRELLO_WAVEFORM: channel->panbrelloWaveform = static_cast<uint8_t>(y & 3); break;
    case S_EXTRA_TICKS: module->extraTicks = Rules(module).itRowDelays ? module->extraTicks + y : y; break;
    case S_NOTE_ACTIONS:
        if (!InstrumentMode(module))
            break;
        if (y <= 2) {
            VoiceLink* head = &channel->links;
            for (VoiceLink* l = head->next; l != head; l = l->next) {
                if (l->background)
                    ApplyAction(module, l, y);
            }
        } else if (first) {
            if (y <= 6)
                first->newNoteAction = static_cast<uint8_t>(y - 3);
            else if (y == 7)
                first->envelopeFlags &= static_cast<uint8_t>(~ENVELOPE_ON);
            else if (y == 8)
                first->envelopeFlags |= ENVELOPE_ON;
        }
        break;
    case S_PAN:
        channel->pan = static_cast<uint8_t>(y * 4);
        link->pan = y * 4;
        link->updateFlags |= LINK_PAN | LINK_SURROUND_OFF;
        break;
    case S_SURROUND: link->updateFlags |= LINK_SURROUND_ON; break;
    case S_HIGH_OFFSET: channel->highOffset = static_cast<uint8_t>(y); break;
    case S_PATTERN_LOOP:
        if (!repeat)
            ItPatternLoop(module, channel, y);
        break;
    case S_MIDI_MACRO:
        if (Rules(module).itMidiMacros)
            channel->activeMacro = static_cast<uint8_t>(y);
        break;
    case S_PATTERN_DELAY:
        if (!Rules(module).itRowDelays) {
            module->patternDelay = y;
        } else if (!repeat && !module->rowDelaySet) {
            module->patternDelay = y;
            module->rowDelaySet = 1;
        }
        break;
    default: break;
    }
}

void EffectRow(Module* module, ChannelState* channel, VoiceLink* link, VoiceLink* first, const Cell& cell,
               bool cellNote, int s, bool repeat)
{
    uint8_t param = cell.param;
    int x = param >> 4, y = param & 15;
    switch (cell.effect) {
    case FX_A:
        if (param)
            module->speed = param;
        break;
    case FX_B: PositionJump(module, param); break;
    case FX_C: {
        // Impulse Tracker: a loop going back on this row keeps the break from leaving the pattern.
        if (Rules(module).loopBeatsBreak && module->nextRow >= 0 && module->nextOrder < 0)
            break;
        Pattern* pattern = CurrentPattern(module);
        PatternBreak(module, pattern && param >= pattern->rows ? 0 : param);
        break;
    }
    case FX_D:
        if (param)
            channel->volumeSlideMemory = param;
        RowVolumeSlide(channel, link);
        break;
    case FX_E:
    case FX_F: LetterPortamentoRow(channel, link, param, cell.effect == FX_E, AmigaUnit(module)); break;
    case FX_G:
        if (param)
            SetPortaSpeed(module, channel, param);
        channel->portaTarget = channel->period;
        if (cellNote)
            channel->portaDone = 0;
        break;
    case FX_H:
    case FX_U:
        // Impulse Tracker: a depth in the volume column's vibrato wins over the letter's.
        if (Rules(module).itVolumeColumnVibratoDepth && VolumeColumnVibratoDepth(cell) != 0)
            TakeVibratoParameter(channel, static_cast<uint8_t>(param & 0xF0));
        else
            TakeVibratoParameter(channel, param);
        if (y)
            channel->vibratoKind = cell.effect == FX_H ? FX_H : FX_U;
        if (!OldEffects(module))
            Vibrato(module, channel, link, cell.effect == FX_U);
        else
            HoldVibrato(module, channel, link);
        break;
    case FX_I:
        if (!Rules(module).itTremor) {
            TremorRow(channel, link, param);
            break;
        }
        if (param) {
            channel->tremorOn = static_cast<uint8_t>(x);
            channel->tremorOff = static_cast<uint8_t>(y);
        }
        ItTremorStep(module, channel, link);
        break;
    case FX_J:
        if (param)
            channel->arpeggioMemory = param;
        break;
    case FX_K:
        if (param)
            channel->volumeSlideMemory = param;
        RowVolumeSlide(channel, link);
        if (!OldEffects(module))
            VibratoStep(module, channel, link);
        else
            HoldVibrato(module, channel, link);
        break;
    case FX_L:
        if (param)
            channel->volumeSlideMemory = param;
        channel->portaTarget = channel->period;
        if (cellNote)
            channel->portaDone = 0;
        RowVolumeSlide(channel, link);
        break;
    case FX_M: channel->channelVolume = static_cast<uint8_t>(param > 64 ? 64 : param); break;
    case FX_N:
        if (param)
            channel->channelVolumeSlideMemory = param;
        channel->channelVolume =
            static_cast<uint8_t>(RowSlide(channel->channelVolume, channel->channelVolumeSlideMemory, 64));
        break;
    case FX_O:
        if (link->sample && link->voice) {
            if (param)
                channel->offsetMemory = param;
            uint32_t offset = (static_cast<uint32_t>(channel->offsetMemory) + channel->highOffset * 256u) * 256u;
            if (offset >= link->sample->length)
                offset = link->sample->length ? link->sample->length - 1 : 0;
            link->voice->startOffset = offset;
        }
        break;
    case FX_Q:
        if (Rules(module).itRetrigger) {
            if (param) {
                channel->retrigMode = static_cast<uint8_t>(x);
                channel->retrigInterval = static_cast<uint8_t>(y);
            }
            if (cellNote)
                channel->retrigCounter = channel->retrigInterval;
            else
                ItRetrigStep(channel, link);
            break;
        }
        if (channel->retrigCounter == 0 && param) {
            channel->retrigMode = static_cast<uint8_t>(x);
            channel->retrigInterval = static_cast<uint8_t>(y);
        }
        channel->retrigCounter = 1;
        break;
    case FX_R:
        TakeTremoloParameter(channel, param);
        Tremolo(channel, link);
        break;
    case FX_S: SpecialRow(module, channel, link, first, s, repeat); break;
    case FX_T:
        // T0x and T1x are slides, run on the row's other ticks; T00 goes on with the last one.
        if (param)
            channel->tempoMemory = param;
        if (param >= IT_TEMPO_SLIDE_END)
            SetTempo(module, param);
        break;
    case FX_V:
        // Impulse Tracker leaves the global volume alone for V above 128.
        if (param <= 128)
            module->globalVolume = param;
        else if (!Rules(module).itGlobalVolume)
            module->globalVolume = 128;
        break;
    case FX_W:
        if (param)
            GlobalSlideMemory(module, channel) = param;
        module->globalVolume = RowSlide(module->globalVolume, GlobalSlideMemory(module, channel), 128);
        break;
    case FX_X:
        channel->pan = static_cast<uint8_t>(param / 4);
        link->pan = param / 4;
        link->updateFlags |= LINK_PAN | LINK_SURROUND_OFF;
        break;
    case FX_Y:
        if (x)
            channel->panbrelloSpeed = static_cast<uint8_t>(x);
        if (y)
            channel->panbrelloDepth = static_cast<uint8_t>(y);
        Panbrello(channel, link);
        break;
    case FX_SMOOTH_MACRO:
        if (Rules(module).itMidiMacros)
            RunSmoothMidiMacro(module, channel, link, param, module->speed - module->tick);
        break;
    case FX_Z:
        if (Rules(module).itMidiMacros)
            RunMidiMacro(module, channel, link, param);
        if (module->effectHook)
            module->effectHook(module, param);
        break;
    default: break;
    }
}

void EffectTick(Module* module, ChannelState* channel, VoiceLink* link, const Cell& cell, int s)
{
    int tick = module->tick;
    switch (cell.effect) {
    case FX_T:
        if (channel->tempoMemory < IT_TEMPO_SLIDE_END) {
            int step = channel->tempoMemory & 15;
            int tempo = (channel->tempoMemory >> 4) ? module->tempo + step : module->tempo - step;
            SetTempo(module, ClampInt(tempo, IT_MIN_TEMPO, IT_MAX_TEMPO));
        }
        break;
    case FX_D: TickVolumeSlide(channel, link); break;
    case FX_E:
    case FX_F: LetterPortamentoTick(channel, link, cell.effect == FX_E, AmigaUnit(module)); break;
    case FX_G: TonePortamento(module, channel, link); break;
    case FX_H: VibratoStep(module, channel, link); break;
    case FX_U: Vibrato(module, channel, link, true); break;
    case FX_I:
        if (Rules(module).itTremor)
            ItTremorStep(module, channel, link);
        else
            TremorStep(channel, link);
        break;
    case FX_J: {
        int n = ArpeggioSemitones(tick, channel->arpeggioMemory);
        if (module->flags & IT_LINEAR_SLIDES)
            link->periodDelta -= 64 * n;
        else
            link->periodDelta += NoteSpan(module, channel->realNote, n, link->sample);
        link->updateFlags |= LINK_FREQ;
        break;
    }
    case FX_K:
        VibratoStep(module, channel, link);
        TickVolumeSlide(channel, link);
        break;
    case FX_L:
        TonePortamento(module, channel, link);
        TickVolumeSlide(channel, link);
        break;
    case FX_N:
        channel->channelVolume =
            static_cast<uint8_t>(TickSlide(channel->channelVolume, channel->channelVolumeSlideMemory, 64));
        break;
    case FX_Q:
        if (Rules(module).itRetrigger) {
            ItRetrigStep(channel, link);
            break;
        }
        if (channel->retrigInterval && channel->retrigCounter % channel->retrigInterval == 0) {
            link->volume = ClampInt(RetrigVolume(channel->retrigMode, link->volume, false), 0, 64);
            link->updateFlags |= LINK_VOLUME | LINK_START;
        }
        channel->retrigCounter = static_cast<uint8_t>(channel->retrigCounter + 1);
        break;
    case FX_R: Tremolo(channel, link); break;
    case FX_S:
        if ((s >> 4) == S_NOTE_CUT && tick == ((s & 15) ? (s & 15) : 1)) {
            link->volume = 0;
            link->updateFlags |= LINK_STOP | LINK_CUT;
        }
        break;
    case FX_W: module->globalVolume = TickSlide(module->globalVolume, GlobalSlideMemory(module, channel), 128); break;
    case FX_Y: Panbrello(channel, link); break;
    case FX_SMOOTH_MACRO:
        if (Rules(module).itMidiMacros)
            RunSmoothMidiMacro(module, channel, link, cell.param, module->speed - tick);
        break;
    default: break;
    }
}

// ---- Pass 1: the trigger ----

bool HasPortamento(const Cell& cell)
{
    int v = cell.volume - 1;
    return cell.effect == FX_G || cell.effect == FX_L || IsVolumeColumnPortamento(v);
}

// A note starting: key on, envelopes, fadeout and auto-vibrato from their beginnings.
void RestartNote(VoiceLink* link)
{
    link->keyOff = 0;
    link->envVolume = 64;
    link->envPan = 0;
    link->envPitch = 0;
    link->volEnvTick = link->volEnvPoint = link->volEnvValue = link->volEnvSlope = 0;
    link->panEnvTick = link->panEnvPoint = link->panEnvValue = link->panEnvSlope = 0;
    link->pitchEnvTick = link->pitchEnvPoint = link->pitchEnvValue = link->pitchEnvSlope = 0;
    link->volEnvDone = link->panEnvDone = link->pitchEnvDone = 0;
    link->fading = 0;
    link->fadeoutVolume = IT_FULL_FADEOUT;
    link->autoVibratoSweep = 0;
    link->autoVibratoPos = 0;
}

// An instrument's envelopes with the carry flag go on from where the channel's last note had them.
void CarryEnvelopes(const Instrument* instrument, const VoiceLink& from, VoiceLink* link)
{
    if (instrument->volumeEnvelope.flags & ENVELOPE_CARRY) {
        link->volEnvTick = from.volEnvTick;
        link->volEnvPoint = from.volEnvPoint;
        link->volEnvValue = from.volEnvValue;
        link->volEnvSlope = from.volEnvSlope;
        link->volEnvDone = from.volEnvDone;
        link->envVolume = from.envVolume;
    }
    if (instrument->panningEnvelope.flags & ENVELOPE_CARRY) {
        link->panEnvTick = from.panEnvTick;
        link->panEnvPoint = from.panEnvPoint;
        link->panEnvValue = from.panEnvValue;
        link->panEnvSlope = from.panEnvSlope;
        link->panEnvDone = from.panEnvDone;
        link->envPan = from.envPan;
    }
    // A filter envelope runs on the pitch envelope's fields.
    if ((instrument->pitchEnvelope.flags | instrument->filterEnvelope.flags) & ENVELOPE_CARRY) {
        link->pitchEnvTick = from.pitchEnvTick;
        link->pitchEnvPoint = from.pitchEnvPoint;
        link->pitchEnvValue = from.pitchEnvValue;
        link->pitchEnvSlope = from.pitchEnvSlope;
        link->pitchEnvDone = from.pitchEnvDone;
        link->envPitch = from.envPitch;
    }
}

// Starts the channel's note (steps a to e of a trigger); returns the link that plays it. A tone
// portamento starts the envelopes again with portaRestarts only; with portaSwitches a sample other
// than the playing one starts from its beginning, at the sliding pitch.
VoiceLink* Trigger(Module* module, ChannelState* channel, VoiceLink* link, bool tonePorta, bool portaRestarts,
                   bool portaSwitches)
{
    bool instrumentMode = InstrumentMode(module);
    const Instrument* instrument = instrumentMode ? InstrumentAt(module, channel->instrumentNumber) : nullptr;
    int note = channel->note;
    int sampleNumber;
    if (instrumentMode)
        sampleNumber = instrument ? instrument->keyboard[note * 2 + 1] : 0;
    else
        sampleNumber = channel->instrumentNumber + 1;
    if (sampleNumber == 0)
        return link;
    channel->sampleNumber = static_cast<uint8_t>(sampleNumber - 1);
    SampleRecord* sample = SampleAt(module, channel->sampleNumber);
    VoiceLink* head = &channel->links;
    // The channel's last note, whose envelopes a carry flag continues when it played the same
    // instrument (another instrument's envelopes start afresh).
    VoiceLink* previous = FirstLink(channel);
    const bool carry = Rules(module).itEnvelopeCarry && instrument && previous && !previous->background &&
                       previous->instrumentNumber == channel->instrumentNumber;
    const VoiceLink before = carry ? *previous : VoiceLink{};

    if (instrument && instrument->duplicateCheckType != 0 && !tonePorta) {
        for (VoiceLink* l = head->next; l != head; l = l->next) {
            bool same = instrument->duplicateCheckType == 1   ? l->note == note
                        : instrument->duplicateCheckType == 2 ? l->sampleNumber == channel->sampleNumber
                                                              : l->instrumentNumber == channel->instrumentNumber;
            if (same)
                ApplyAction(module, l, instrument->duplicateCheckAction);
        }
    }

    if (!tonePorta) {
        VoiceLink* first = FirstLink(channel);
        if (!first) {
            link = AcquireVoice(module, channel);
        } else {
            link = first;
            int action = first->newNoteAction;
            if (action != 0) {
                first->background = 1;
                first->channelVolume = channel->channelVolume;
                if (action == 2)
                    NoteOffLink(module, first);
                else if (action == 3)
                    first->fading = 1;
                if (first->volume == 0)
                    first->updateFlags |= LINK_STOP;
                VoiceLink* fresh = AcquireVoice(module, channel);
                if (fresh != &ScratchLink) {
                    // A link keeps what its last user left: the note goes on at the volume the
                    // channel had, as it would on the old voice.
                    fresh->volume = first->volume;
                    link = fresh;
                }
            }
        }
        link->background = 0;
        link->panDelta = 0;
        link->newNoteAction = instrument ? instrument->newNoteAction : 0;
        link->envelopeFlags = instrument ? instrument->volumeEnvelope.flags : 0;
    }

    const SampleRecord* playing = link->sample;
    link->sampleNumber = channel->sampleNumber;
    link->instrumentNumber = channel->instrumentNumber;
    link->note = static_cast<uint8_t>(note);
    link->sample = sample;
    int realNote = instrumentMode && instrument ? instrument->keyboard[note * 2] : note;
    channel->realNote = static_cast<uint8_t>(realNote > IT_MAX_NOTE ? IT_MAX_NOTE : realNote);
    channel->period = ItNotePeriod(module, channel->realNote, sample->middleCRate);

    if (!tonePorta) {
        channel->vibratoPos = channel->tremoloPos = 0;
        channel->vibratoOffset = 0;
        channel->panbrelloPos = 0;
        channel->effectCounter = 0;
        channel->retrigCounter = 0;
        link->period = channel->period;
        uint8_t flags = LINK_START | LINK_PAN;
        if (channel->pan == PAN_SURROUND)
            flags |= LINK_SURROUND_ON;
        else
            link->pan = channel->pan;
        if (instrument && !(instrument->defaultPan & 0x80))
            link->pan = instrument->defaultPan;
        if ((instrumentMode || Rules(module).samplePanInSampleMode) && (sample->panning & 0x80))
            link->pan = sample->panning & 0x7F;
        if (instrument)
            link->pan += ((note - instrument->pitchPanCentre) * instrument->pitchPanSeparation) / 8;
        link->sampleVolume = instrument ? sample->globalVolume * instrument->globalVolume / 128 : sample->globalVolume;
        link->updateFlags = flags;
        if (Filtering(module))
            ItFilterNoteStart(channel, link, Rules(module).itFilters ? instrument : nullptr);
    } else if (portaSwitches && sample != playing) {
        link->sampleVolume = instrument ? sample->globalVolume * instrument->globalVolume / 128 : sample->globalVolume;
        link->updateFlags |= LINK_START;
        return link;
    } else if (!portaRestarts) {
        return link;
    }
    RestartNote(link);
    if (carry)
        CarryEnvelopes(instrument, before, link);
    return link;
}

// repeat: tick 0 of a row a pattern delay plays again, whose notes do not start again.
void PassOne(Module* module, int c, const Cell& cell, bool repeat)
{
    ChannelState* channel = &module->channels[c];
    int tick = module->tick;
    if (tick == 0 && cell.effect == FX_S && cell.param)
        channel->specialMemory = cell.param;
    int s = cell.effect == FX_S ? (cell.param ? cell.param : channel->specialMemory) : 0;
    int rowTick = 0;
    if (cell.effect == FX_S && (s >> 4) == S_NOTE_DELAY)
        rowTick = (s & 15) ? (s & 15) : 1;
    if (tick < rowTick)
        return;
    bool row = tick == rowTick;

    VoiceLink* first = FirstLink(channel);
    bool hasVoice = first && !first->background;
    VoiceLink* link = hasVoice ? first : &ScratchLink;
    // The scratch link serves every channel without a voice, in every module: the sample it
    // last named may belong to a module freed since.
    if (link == &ScratchLink)
        ScratchLink.sample = nullptr;
    bool cellNote = cell.note >= 1 && cell.note <= IT_MAX_NOTE + 1;

    if (row && repeat && rowTick == 0) {
        BeginRowLink(channel, link, cell.effect, FX_R);
        link->panDelta = 0;
    } else if (row) {
        BeginRowLink(channel, link, cell.effect, FX_R);
        link->panDelta = 0;
        bool trigger = false;
        if (cellNote) {
            channel->note = static_cast<uint8_t>(cell.note - 1);
            channel->lastNoteCut = 0;
            channel->hadNote = 1;
            trigger = true;
        } else if (cell.note == NOTE_CUT) {
            channel->lastNoteCut = 1;
        }
        if (cell.instrument) {
            channel->instrumentNumber = static_cast<uint8_t>(cell.instrument - 1);
            // After a cut the channel's last note is the cut: an instrument alone starts nothing;
            // nor before the channel's first note.
            if (!first && !(Rules(module).cutIsLastNote && channel->lastNoteCut) &&
                !(Rules(module).itInstrumentAloneNeedsNote && !channel->hadNote))
                trigger = true;
            // Impulse Tracker plays the held note again with another instrument named alone.
            if (!cell.note && hasVoice && Rules(module).itInstrumentAloneStartsNote && !first->keyOff &&
                !first->fading && first->instrumentNumber != channel->instrumentNumber)
                trigger = true;
        }
        bool tonePorta = HasPortamento(cell) && hasVoice &&
                         !(Rules(module).portaStartsEndedNote && !VoiceIsPlaying(LinkVoiceNumber(first)));
        const bool portaInstrumentRestarts =
            Rules(module).itPortaInstrumentRestarts && InstrumentMode(module) && (module->flags & IT_SEPARATE_PORTA);
        // Impulse Tracker, Gxx not compatible: a portamento's instrument number switches the sample.
        const bool portaSwitches =
            Rules(module).itPortaSwitchesSample && cell.instrument && !(module->flags & IT_SEPARATE_PORTA);
        if (trigger && !(module->channelPan[c] & CHANNEL_DISABLED)) {
            link = Trigger(module, channel, link, tonePorta,
                           (module->flags & IT_SEPARATE_PORTA) && !portaInstrumentRestarts, portaSwitches);
            first = FirstLink(channel);
        }
        if (cell.instrument && link->sample)
            link->volume = link->sample->volume;
        // Impulse Tracker's compatible Gxx: the instrument number of a portamento, with a note or
        // alone, starts the playing note's envelopes and fadeout again, keyed on; a fade under way
        // goes on from full.
        if (tonePorta && portaInstrumentRestarts && cell.instrument) {
            const uint8_t fading = link->fading;
            RestartNote(link);
            link->fading = fading;
        } else if (!cell.note && cell.instrument && hasVoice && !HasPortamento(cell) && OldEffects(module) &&
                   InstrumentMode(module) && Rules(module).itInstrumentRestartsEnvelopes) {
            // Impulse Tracker, old effects: an instrument alone (not beside a portamento) starts the
            // note's envelopes and fadeout again; a released note stays released.
            const uint8_t keyOff = link->keyOff;
            const uint8_t fading = link->fading;
            RestartNote(link);
            link->keyOff = keyOff;
            link->fading = fading;
        }
    }

    link->periodDelta = 0;
    link->volumeDelta = 0;
    link->updateFlags |= LINK_FREQ | LINK_VOLUME;
    // The volume column goes with the note: a repeated row leaves its first-tick part out.
    if (cell.volume && !(row && repeat && rowTick == 0))
        VolumeColumn(module, channel, link, cell.volume - 1, row, cellNote);
    if (row && !(repeat && rowTick == 0)) {
        const PlaybackRules& rules = Rules(module);
        // Impulse Tracker, old effects: a note-off beside an instrument number, nothing in the
        // volume column and no portamento keys the note on again, its envelopes and fadeout from
        // the start.
        const bool offRestarts = rules.itOffWithInstrumentOldEffects && OldEffects(module) && cell.instrument &&
                                 !cell.volume && hasVoice && !HasPortamento(cell);
        if (cell.note == NOTE_OFF && InstrumentMode(module) && offRestarts) {
            // The envelopes are keyed on again; the sample is released all the same.
            ReleaseSustainLoop(link);
            RestartNote(link);
        } else if (cell.note == NOTE_OFF && InstrumentMode(module))
            NoteOffLink(module, link);
        else if (cell.note == NOTE_OFF && rules.itSustainLoops) {
            // Without instruments a note-off only releases the sample's sustain loop.
            ReleaseSustainLoop(link);
            link->keyOff = 1;
        } else if (cell.note > IT_MAX_NOTE + 1 && cell.note < NOTE_CUT && InstrumentMode(module) && rules.itNoteFade)
            link->fading = 1;
        else if (cell.note == NOTE_CUT)
            link->updateFlags |= LINK_STOP | LINK_CUT;
    }
    if (tick == 0)
        EffectRow(module, channel, link, first, cell, cellNote, s, repeat);
    else
        EffectTick(module, channel, link, cell, s);
}

// ---- Pass 2: envelopes, fadeout, auto-vibrato and the voice update ----

// One step of an IT envelope; returns its current node value. With loopEndTick a loop plays its
// end node's tick before going back, as Impulse Tracker does (the loop lasts one tick longer).
int EnvelopeStep(const Envelope& env, bool released, bool loopEndTick, int& tick, int& point, int& value, int& slope,
                 uint8_t& done)
{
    // point is the next node to reach and tick the envelope's own clock; value and slope are in
    // 1/65536 steps. From 64 at tick 0 to 32 at tick 8 the slope is -4 per tick: 64, 60, 56 and so
    // on. Taking the exact value at each node removes what rounding the slope has lost.
    int count = env.pointCount;
    if (point < count && tick == ItEnvelopeTick(env, point)) {
        // A jump can land on a node that ends the other loop, so the test is made again. Two turns
        // at most keep loops that point at each other from running forever.
        for (int turns = 0; turns < 2; ++turns) {
            int start, end;
            // The sustain loop goes before the normal loop until the key is released.
            if ((env.flags & ENVELOPE_SUSTAIN) && !released && point >= env.sustainEnd) {
                start = env.sustainStart;
                end = env.sustainEnd;
            } else if ((env.flags & ENVELOPE_LOOP) && point >= env.loopEnd) {
                start = env.loopStart;
                end = env.loopEnd;
            } else {
                break;
            }
            // A loop of one node holds its value. The clock stands still, so each call comes back
            // here until a release ends a sustain hold.
            if (start == end) {
                value = ItEnvelopeValue(env, point) * 65536;
                return value >> 16;
            }
            if (loopEndTick) {
                // This tick shows the end node; the next one enters the start node.
                value = ItEnvelopeValue(env, point) * 65536;
                slope = 0;
                point = start;
                tick = ItEnvelopeTick(env, start);
                return value >> 16;
            }
            point = start;
            tick = ItEnvelopeTick(env, point);
        }
        // The last node sets done and the caller stops stepping; the value then stays as it is.
        if (point >= count - 1) {
            point = count - 1;
            value = ItEnvelopeValue(env, point) * 65536;
            done = 1;
            return value >> 16;
        }
        int span = ItEnvelopeTick(env, point + 1) - ItEnvelopeTick(env, point);
        value = ItEnvelopeValue(env, point) * 65536;
        // Two nodes on the same tick would divide by zero; the slope is 0 instead.
        slope = span == 0 ? 0 : (ItEnvelopeValue(env, point + 1) - ItEnvelopeValue(env, point)) * 65536 / span;
        ++point;
    } else {
        // Between nodes the value moves along the slope, held to the range of a signed byte.
        value = ClampInt(value + slope, -128 * 65536, 127 * 65536);
    }
    ++tick;
    return value >> 16;
}

void AutoVibrato(const Module* module, const SampleRecord* sample, VoiceLink* link)
{
    // Without depth the pitch never moves: nothing to step or send.
    if (sample->vibratoDepth == 0)
        return;
    // The position runs over 0..255. Type 1 is a falling ramp that starts in the middle: 0 at
    // position 0, -64 at 127, then 64 at 128. Types above 2 give no swing.
    int pos = link->autoVibratoPos & 255;
    int w;
    switch (sample->vibratoType) {
    case 0: w = FineSineTable[pos]; break;
    case 1: w = (128 - ((pos + 128) % 256)) >> 1; break;
    case 2: w = pos < 128 ? 64 : -64; break;
    default: w = 0; break;
    }
    // At full sweep, a waveform value of 64 with depth 32 gives 2^27 >> 23 = 16 units, a quarter
    // semitone under linear slides.
    int swing = static_cast<int>((static_cast<int64_t>(w) * sample->vibratoDepth * link->autoVibratoSweep) >> 23);
    link->periodDelta -= swing * AmigaUnit(module);
    // The sweep fades the vibrato in, growing by twice the rate per tick up to 65536: rate 64
    // takes 512 ticks. A rate of 0 keeps it at 0, with no vibrato at all.
    link->autoVibratoSweep = link->autoVibratoSweep + sample->vibratoRate * 2 > 65536
                                 ? 65536
                                 : link->autoVibratoSweep + sample->vibratoRate * 2;
    link->autoVibratoPos = (pos + sample->vibratoSpeed) & 255;
    link->updateFlags |= LINK_FREQ;
}

void StepLink(Module* module, VoiceLink* link)
{
    const Instrument* instrument = InstrumentAt(module, link->instrumentNumber);
    if (!instrument)
        return;
    bool released = link->keyOff;
    const bool loopEndTick = Rules(module).envelopeLoopEndTick;
    if (link->envelopeFlags & ENVELOPE_ON) {
        if (link->volEnvDone) {
            link->fading = 1;
            if (link->envVolume == 0)
                link->updateFlags |= LINK_STOP;
        } else {
            int v = EnvelopeStep(instrument->volumeEnvelope, released, loopEndTick, link->volEnvTick, link->volEnvPoint,
                                 link->volEnvValue, link->volEnvSlope, link->volEnvDone);
            link->envVolume = ClampInt(v, 0, 64);
            link->updateFlags |= LINK_VOLUME;
        }
    }
    if ((instrument->panningEnvelope.flags & ENVELOPE_ON) && !link->panEnvDone) {
        link->envPan = ClampInt(EnvelopeStep(instrument->panningEnvelope, released, loopEndTick, link->panEnvTick,
                                             link->panEnvPoint, link->panEnvValue, link->panEnvSlope, link->panEnvDone),
                                -32, 32);
        link->updateFlags |= LINK_PAN;
    }
    if ((instrument->pitchEnvelope.flags & ENVELOPE_ON) && !link->pitchEnvDone) {
        int node =
            ClampInt(EnvelopeStep(instrument->pitchEnvelope, released, loopEndTick, link->pitchEnvTick,
                                  link->pitchEnvPoint, link->pitchEnvValue, link->pitchEnvSlope, link->pitchEnvDone),
                     -32, 32);
        if (module->flags & IT_LINEAR_SLIDES) {
            link->envPitch = node * 32;
        } else {
            int half = node >= 0 ? node / 2 : -((1 - node) / 2);
            link->envPitch = -NoteSpan(module, link->note, half, link->sample);
        }
        link->updateFlags |= LINK_FREQ;
    }
    // The filter envelope runs on the pitch envelope's fields, which it has to itself.
    if (Rules(module).itFilters && (instrument->filterEnvelope.flags & ENVELOPE_ON) && !link->pitchEnvDone) {
        EnvelopeStep(instrument->filterEnvelope, released, loopEndTick, link->pitchEnvTick, link->pitchEnvPoint,
                     link->pitchEnvValue, link->pitchEnvSlope, link->pitchEnvDone);
        link->filter.modifier = ClampInt(
            static_cast<int>((static_cast<int64_t>(link->pitchEnvValue) * FILTER_MODIFIER_PER_NODE) >> 16), -256, 256);
    }
    if (link->fading) {
        link->fadeoutVolume -= instrument->fadeout;
        if (link->fadeoutVolume <= 0) {
            link->fadeoutVolume = 0;
            link->updateFlags |= LINK_STOP;
        } else {
            link->updateFlags |= LINK_VOLUME;
        }
    }
    if (link->sample)
        AutoVibrato(module, link->sample, link);
}

void SendLink(Module* module, ChannelState* channel, VoiceLink* link)
{
    int v = LinkVoiceNumber(link);
    uint8_t flags = link->updateFlags;
    if (!link->sample)
        flags &= static_cast<uint8_t>(~LINK_START);
    if (link->period + link->periodDelta == 0)
        flags &= static_cast<uint8_t>(~LINK_FREQ);
    if (flags & LINK_VOLUME) {
        int64_t volume = link->volumeDelta + link->volume;
        const int channelVolume =
            link->background && Rules(module).itBackgroundChannelVolume ? link->channelVolume : channel->channelVolume;
        int64_t product = volume * link->envVolume * link->fadeoutVolume * link->sampleVolume * channelVolume *
                          int64_t(module->globalVolume) * module->volumeScale * 255;
        VoiceSetVolume(v, product <= 0 ? 0 : static_cast<int>(product >> 49));
    }
    if (flags & LINK_PAN)
        SendVoicePan(module, v, (link->envPan + link->panDelta + link->pan) * 4);
    if (flags & LINK_FREQ) {
        int hz = ItFrequency(module, link->period + link->periodDelta - link->envPitch,
                             link->sample ? link->sample->middleCRate : 8363);
        if (hz > 0)
            VoiceSetFrequency(v, hz);
    }
    if (flags & LINK_SURROUND_ON)
        VoiceSetSurround(v, 1);
    if (flags & LINK_SURROUND_OFF)
        VoiceSetSurround(v, 0);
    if (flags & LINK_START) {
        if (Rules(module).itCutFadeMs && link->voice)
            VoiceSetRamp(v, 0, 0);
        VoicePlay(v, StartedRecord(module, link));
    }
    if (Filtering(module)) {
        ItFilter& f = link->filter;
        VoiceSetFilter(v, f.on, f.runCutoff, f.runResonance, f.reset, WideFilterRange(module));
        f.reset = 0;
    }
    if (flags & LINK_STOP) {
        // Impulse Tracker's output dies away after a note cut rather than stopping dead.
        if (Rules(module).itCutFadeMs && (flags & LINK_CUT) && link->voice)
            VoiceSetRamp(v, 0,
                         static_cast<uint32_t>((OutputRate > 0 ? OutputRate : 0) * Rules(module).itCutFadeMs / 1000));
        VoiceStop(v);
    }
}

void PassTwo(Module* module, int c)
{
    if (module->channelPan[c] & CHANNEL_DISABLED)
        return;
    ChannelState* channel = &module->channels[c];
    bool instrumentMode = InstrumentMode(module);
    VoiceLink* head = &channel->links;
    for (VoiceLink* link = head->next; link != head; link = link->next) {
        // Pass 1 starts only the channel's current link afresh; a background note's offset is
        // its auto-vibrato of this tick alone, not the sum of every tick's.
        if (link->background)
            link->periodDelta = 0;
        if (instrumentMode) {
            StepLink(module, link);
            // Impulse Tracker ends the channel's note as a cut when its fadeout runs out.
            if (!link->background && link->fading && link->fadeoutVolume == 0 && Rules(module).itFadedNoteIsCut)
                channel->lastNoteCut = 1;
        }
        const bool current = !link->background && link == FirstLink(channel);
        if (Filtering(module))
            ItFilterTick(link, WideFilterRange(module));
        SendLink(module, channel, link);
        if (current && Filtering(module))
            channel->filter = link->filter;
        link->updateFlags = 0;
        link = ReleaseIdleVoice(link);
    }
}

// How a row tick goes: the row is played, played again by a pattern delay, or not at all.
enum RowStart { ROW_NONE, ROW_FRESH, ROW_REPEATED };

// The IT row start: pending position, order markers, pattern delay.
RowStart StartRow(Module* module)
{
    if (RepeatDelayedRow(module))
        return Rules(module).itRowDelays ? ROW_REPEATED : ROW_NONE;
    TakePendingPosition(module);
    int order = ItPlayableOrder(module, module->orderPos);
    if (order < 0) {
        module->playing = 0;
        return ROW_NONE;
    }
    module->orderPos = order;
    // The orders naming patterns the file lacks are passed over as the skip markers are.
    for (int steps = 0; Rules(module).skipMissingPatterns && steps < module->songLength; ++steps) {
        const Pattern* named = CurrentPattern(module);
        const int next = named && named->missing ? ItPlayableOrder(module, module->orderPos + 1) : -1;
        if (next < 0)
            break;
        module->orderPos = next;
        module->row = 0;
    }
    Pattern* pattern = CurrentPattern(module);
    if (!pattern || module->row >= pattern->rows)
        module->row = 0;
    if (module->patternDelay != 0) {
        module->patternDelay = module->patternDelay - 1;
        return ROW_NONE;
    }
    module->nextOrder = -1;
    module->nextRow = -1;
    module->rowDelaySet = 0;
    return ROW_FRESH;
}

// Both passes over the channels. Most of the 64 channels are silent and empty: a channel without
// a voice whose cell is empty has nothing that could reach a voice, and is passed over at once.
void RunPasses(Module* module, bool repeat)
{
    const Cell* cells = CurrentRow(module);
    bool rowTick = module->tick == 0;
    int count = module->channelCount;
    for (int c = 0; c < count; ++c) {
        ChannelState* channel = &module->channels[c];
        const Cell& cell = cells[c];
        if (channel->links.next == &channel->links && !cell.note && !cell.instrument && !cell.volume && !cell.effect) {
            if (rowTick)
                channel->lastEffect = 0;
            continue;
        }
        PassOne(module, c, cell, repeat);
        RememberVolume(channel);
    }
    for (int c = 0; c < count; ++c) {
        if (module->channels[c].links.next != &module->channels[c].links)
            PassTwo(module, c);
    }
}

}  // namespace

int ItNotePeriod(const Module* module, int note, uint32_t c5)
{
    // A rate of 0 would break both the logarithm and the division.
    uint32_t rate = c5 ? c5 : 8363;
    // An octave is 768 units. Note 60 at 8363 Hz gives 7680 - 3840 = 3840, which ItFrequency turns
    // back into 8363 Hz; at twice that rate the period is 768 lower.
    if (module->flags & IT_LINEAR_SLIDES)
        return 7680 - 64 * note - static_cast<int>(768.0 * std::log2(rate / 8363.0));
    if (AmigaUnit(module) != 1)
        return FinePeriod(ClampInt(note, 0, 143) - 12, rate, AmigaUnit(module), Rules(module).equalTemperedNotes);
    // A higher rate shortens the period in proportion. The product is formed in 64 bits before the
    // division.
    return static_cast<int>(static_cast<int64_t>(TablePeriod(note)) * 8363 / rate);
}

int ItFrequency(const Module* module, int f, uint32_t c5)
{
    if (module->flags & IT_LINEAR_SLIDES) {
        double hz;
        if (Rules(module).exactLinearRates && c5) {
            // ItNotePeriod cut the rate's pitch to whole 1/768 octaves: reckoned from the rate
            // itself, past what it cut, the sample's C-5 plays at exactly its rate (8363 x 2^log2
            // would fall a hair below it, and a whole hertz with the floor).
            const int cut = static_cast<int>(768.0 * std::log2(c5 / 8363.0));
            hz = std::floor(c5 * std::exp2((3840 - f - cut) / 768.0));
        } else {
            hz = std::floor(8363.0 * std::exp2((3840 - f) / 768.0));
        }
        return hz > 1e9 ? 1000000000 : static_cast<int>(hz);
    }
    return f > 0 ? Rules(module).periodClock / f : 0;
}

void ItTick(Module* module)
{
    const RowStart start = module->tick != 0 ? ROW_NONE : StartRow(module);
    if (module->tick != 0 || start != ROW_NONE) {
        RunPasses(module, start == ROW_REPEATED);
        if (start == ROW_FRESH)
            ChooseNextRow(module, CurrentPatternRows(module));
    } else if (ItPlayableOrder(module, module->orderPos) < 0) {
        return;  // StartRow found nothing left to play and stopped the module
    }
    NextTick(module);
}

}  // namespace brix
