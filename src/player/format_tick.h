// format_tick.h -- the row sequencing and effect steps the MOD, S3M, XM and IT engines share.
#pragma once

#include "player/module.h"
#include "player/tick.h"

namespace brix {

// Effect commands, named by the character each format's tracker shows for them.
// S3M and IT cells number their letters 1 = A ... 26 = Z:
constexpr uint8_t FX_A = 1,  // set speed
    FX_B = 2,                // position jump
    FX_C = 3,                // pattern break
    FX_D = 4,                // volume slide
    FX_E = 5,                // portamento down
    FX_F = 6,                // portamento up
    FX_G = 7,                // tone portamento
    FX_H = 8,                // vibrato
    FX_I = 9,                // tremor
    FX_J = 10,               // arpeggio
    FX_K = 11,               // vibrato + volume slide
    FX_L = 12,               // tone portamento + volume slide
    FX_M = 13,               // channel volume (IT)
    FX_N = 14,               // channel volume slide (IT)
    FX_O = 15,               // sample offset
    FX_P = 16,               // pan slide (IT)
    FX_Q = 17,               // retrigger + volume change
    FX_R = 18,               // tremolo
    FX_S = 19,               // special, by the high nibble (S_* below)
    FX_T = 20,               // tempo
    FX_U = 21,               // fine vibrato
    FX_V = 22,               // global volume
    FX_W = 23,               // global volume slide (IT)
    FX_X = 24,               // set pan
    FX_Y = 25,               // panbrello (IT)
    FX_Z = 26;               // hook
// MOD and XM cells keep ProTracker's numbers 0..15, shown 0..9, A..F; XM goes on with letters,
// G = 16 ... Z = 35:
constexpr uint8_t MODFX_0 = 0,  // arpeggio
    MODFX_1 = 1,                // portamento up
    MODFX_2 = 2,                // portamento down
    MODFX_3 = 3,                // tone portamento
    MODFX_4 = 4,                // vibrato
    MODFX_5 = 5,                // tone portamento + volume slide
    MODFX_6 = 6,                // vibrato + volume slide
    MODFX_7 = 7,                // tremolo
    MODFX_8 = 8,                // set pan
    MODFX_9 = 9,                // sample offset
    MODFX_A = 10,               // volume slide
    MODFX_B = 11,               // position jump
    MODFX_C = 12,               // set volume
    MODFX_D = 13,               // pattern break
    MODFX_E = 14,               // extended, by the high nibble
    MODFX_F = 15,               // speed or tempo
    MODFX_G = 16,               // XM: global volume
    MODFX_H = 17,               // XM: global volume slide
    MODFX_K = 20,               // XM: key off
    MODFX_L = 21,               // XM: envelope position
    MODFX_P = 25,               // XM: pan slide
    MODFX_R = 27,               // XM: retrigger + volume change
    MODFX_T = 29,               // XM: tremor
    MODFX_X = 33,               // XM: extra fine portamento
    MODFX_Z = 35;               // XM: hook

// E sub-commands of MOD and XM (the high nibble of the parameter).
constexpr int E_FINE_PORTA_UP = 1;
constexpr int E_FINE_PORTA_DOWN = 2;
constexpr int E_VIBRATO_WAVEFORM = 4;
constexpr int E_FINETUNE = 5;
constexpr int E_PATTERN_LOOP = 6;
constexpr int E_TREMOLO_WAVEFORM = 7;
constexpr int E_PAN = 8;
constexpr int E_RETRIGGER = 9;
constexpr int E_FINE_VOLUME_UP = 10;
constexpr int E_FINE_VOLUME_DOWN = 11;
constexpr int E_NOTE_CUT = 12;
constexpr int E_NOTE_DELAY = 13;
constexpr int E_PATTERN_DELAY = 14;

// S sub-commands of S3M and IT (the high nibble of the parameter).
constexpr int S_FINETUNE = 2;  // S3M: the sample's finetune
constexpr int S_VIBRATO_WAVEFORM = 3;
constexpr int S_TREMOLO_WAVEFORM = 4;
constexpr int S_PANBRELLO_WAVEFORM = 5;  // IT
constexpr int S_EXTRA_TICKS = 6;         // IT: fine pattern delay
constexpr int S_NOTE_ACTIONS = 7;        // IT: background notes and new-note actions
constexpr int S_PAN = 8;
constexpr int S_SURROUND = 9;         // IT
constexpr int S_STEREO_CONTROL = 10;  // S3M (IT: S_HIGH_OFFSET)
constexpr int S_HIGH_OFFSET = 10;     // IT
constexpr int S_PATTERN_LOOP = 11;
constexpr int S_NOTE_CUT = 12;
constexpr int S_NOTE_DELAY = 13;
constexpr int S_PATTERN_DELAY = 14;

// The current pattern of the song position, or null when the order names no pattern.
Pattern* CurrentPattern(Module* module);
// The cells of the current row, channelCount of them; a row of empty cells when the position
// holds none.
const Cell* CurrentRow(Module* module);

// The channel's first link, or ScratchLink when it drives no voice: the link a row or tick
// writes its values to.
VoiceLink* FirstLinkOrScratch(ChannelState* channel);
// Runs a channel handler on every channel with its cell of the current row; the S3M and XM row
// and tick passes and MOD's tick pass walk the channels alike.
void ForEachChannel(Module* module, void (*handler)(Module* module, int c, ChannelState* channel, const Cell& cell));

// Row start of a channel's link in every engine: a tremolo (tremoloEffect) that ends with this
// row leaves its offset in the volume for good; the row's effect becomes lastEffect; the volume
// offset and the update flags start afresh.
void BeginRowLink(ChannelState* channel, VoiceLink* link, uint8_t effect, uint8_t tremoloEffect);
// Tick start of a channel's link in the MOD, S3M and XM engines: the tremolo, vibrato and
// arpeggio offsets and the update flags start afresh.
void BeginTickLink(VoiceLink* link);

// Tick 0 of the MOD, S3M and XM frame and of IT: move to the order and row that the last row chose
// (-1 = keep).
void TakePendingPosition(Module* module);
// Where the rules say so, moves past the orders whose patterns the file lacks (Pattern::missing),
// to row 0 of the next order that has one.
void SkipMissingPatterns(Module* module);
// Rows of the current pattern, 64 when the position holds none.
int CurrentPatternRows(Module* module);
// After a row that chose no next row: the row after it, or once the pattern's rows are done
// row 0 of the next order (restartPosition past the song's end). The MOD, S3M and XM frame and
// IT end a row alike.
void ChooseNextRow(Module* module, int rows);

// Tick 0 of a row repeated by a pattern delay, where the profile keeps the position on the
// delayed row (so its tick effects run again): counts the delay down and says true. False when
// the delay is over or the profile takes the next row's position first.
bool RepeatDelayedRow(Module* module);
// The frame of the MOD, S3M and XM handlers: tick effects on ticks 1..speed-1; on tick 0 the
// pending position is taken, a pattern delay counts down or the row is processed and the next row
// chosen (a row beyond a shorter pattern's end starts it from row 0); then the tick advances.
void RunTickFrame(Module* module, void (*row)(Module*), void (*tickEffects)(Module*));

// Steps the tick counter: past the row's last tick back to 0 for the next row, unless a fine pattern
// delay still holds the row.
void NextTick(Module* module);

// Effect F of MOD and XM: a parameter below 32 sets the speed (ticks per row), any other the
// tempo.
void SetSpeedOrTempo(Module* module, uint8_t param);
// Pattern break target as MOD effect 13: nextRow := row, nextOrder := the order after this one
// unless a jump of this row chose one; an order past the song wraps to 0.
void PatternBreak(Module* module, int row);
// Pattern break of MOD D, S3M C and XM D: the row is the decimal xy (x x 10 + y), 0 past row 63.
void DecimalPatternBreak(Module* module, uint8_t param);
// Position jump: nextOrder := order (0 past the song), nextRow := 0.
void PositionJump(Module* module, int order);
// Pattern loop as MOD E6 with the loop's repeat count y (0 = set the loop start): the row to
// repeat from, or -1 when the loop was only set or has run its count.
int PatternLoopRow(Module* module, ChannelState* channel, int y);
// The same, the row taken at once as nextRow (S3M SB, XM E6, IT SB).
void PatternLoop(Module* module, ChannelState* channel, int y);

// The module's instrument number (0-based), or null past its instruments.
const Instrument* InstrumentAt(const Module* module, int number);
// The module's sample number (0-based), or InvalidSample when it has none there.
SampleRecord* SampleAt(const Module* module, int number);
// PeriodTable entry with the index held inside the table.
int PeriodAt(int index);
// Period of a PeriodTable note (0-based) for a sample's middle-C rate (8363 Hz when it has none):
// how the MOD and S3M engines tune a note.
int NotePeriod(int note, const SampleRecord* sample);

// A MOD note or an S3M or XM instrument restarts the vibrato and tremolo positions, except where
// the waveform number (4..7) asks to keep them.
void ResetWavePositions(ChannelState* channel);
// Waveform commands of MOD and XM E4 and E7 and S3M S3 and S4: y becomes the vibrato or the
// tremolo waveform (0 sine, 1 ramp, 2 square, 3 random; 4..7 the same, kept at a new note).
void SetVibratoWaveform(ChannelState* channel, int y);
void SetTremoloWaveform(ChannelState* channel, int y);
// Row part of the E commands that MOD and XM play alike: E1 and E2 (fine portamento up and down
// by y x 4), E4 and E7 (waveforms), E8 (pan y x 16) and EE (a pattern delay of y rows). False for
// any other x, which the engine plays itself.
bool ModStyleExtendedRow(Module* module, ChannelState* channel, VoiceLink* link, int x, int y);
// Tick part of the E commands that MOD and XM play alike: E9 (the note starts again every y
// ticks) and EC (the volume drops to 0 on tick y).
void ModStyleExtendedTick(VoiceLink* link, int tick, int x, int y);
// Set finetune of MOD E5 and S3M S2: the sample's middleCRate becomes that of finetune y (0..15).
// The finetune stays with the sample; InvalidSample, which stands in for every missing one, is
// never changed.
void SetModFinetune(SampleRecord* sample, int y);
// Row part of a note delay (MOD and XM ED, S3M SD): the link takes back the volume and period it
// had before the row and sends neither them nor the note, which starts on the delay's tick.
void HoldForNoteDelay(VoiceLink* link, int volume, int period);
// Sample offset of MOD 9, S3M O and XM 9: the voice starts offset frames in, or stops when that
// is at or past the sample's length (the loop is not considered here: MOD first folds an offset
// past the loop's end back into the loop); nothing on a channel without a voice.
void ModStyleSampleOffset(VoiceLink* link, const SampleRecord* sample, uint32_t offset);

// Periods of the slides and vibratos below are in quarter-Amiga units times unit: 1, or the
// finer units of an engine that keeps more precision (PlaybackRules::periodUnit).

// Row part of the S3M and IT portamentos E (down) and F (up): a non-zero parameter becomes
// portaMemory; memory EFx or FFx slides the period once by 4x, EEx or FEx by x (extra fine).
void LetterPortamentoRow(ChannelState* channel, VoiceLink* link, uint8_t param, bool down, int unit = 1);
// Tick part of E and F: a memory below 0xE0 slides the period by 4 x memory; F stops the voice
// once the period is no longer above 0.
void LetterPortamentoTick(ChannelState* channel, VoiceLink* link, bool down, int unit = 1);

// Vibrato parameter of MOD and XM 4 and S3M and IT H and U: non-zero nibbles set vibratoSpeed
// (x) and vibratoDepth (y); a zero nibble keeps the last one.
void TakeVibratoParameter(ChannelState* channel, uint8_t param);
// Tremolo parameter of MOD and XM 7 and S3M and IT R: non-zero nibbles set tremoloSpeed (x) and
// tremoloDepth (y).
void TakeTremoloParameter(ChannelState* channel, uint8_t param);

// Semitones an arpeggio xy adds on this tick: 0, x, y in turn by tick mod 3.
int ArpeggioSemitones(int tick, uint8_t param);

// Vibrato of MOD effect 4 (delta = (depth x w >> 5) with the low 2 bits cleared); fine = U, four
// times finer. Sets periodDelta and advances the position.
void ModStyleVibrato(ChannelState* channel, VoiceLink* link, bool fine, int unit = 1);
// Tremolo of MOD effect 7 with the given waveform (3 = random when randomWave, else sine).
void ModStyleTremolo(ChannelState* channel, VoiceLink* link, bool randomWave);
// Portamento up of MOD and XM effect 1 on one tick: the period falls by speed x 4, to 56 at the
// least (PeriodTable entry 107).
void ModStylePortamentoUp(VoiceLink* link, int speed);
// Portamento down of MOD and XM effect 2 on one tick: the period rises by speed x 4.
void ModStylePortamentoDown(VoiceLink* link, int speed);
// Volume slide xy of MOD A, 5 and 6 and XM A, 5 and 6 on one tick: up by x when x is set, else
// down by y.
void ModStyleVolumeSlide(VoiceLink* link, uint8_t param);
// Row part of a MOD-style tone portamento (MOD and XM 3 and 5, S3M G and L): the channel's period
// becomes the target and the playing note glides to it instead of restarting.
void ModStyleGlideRow(ChannelState* channel, VoiceLink* link);
// Tone portamento of MOD effect 3 toward portaTarget at portaSpeed x 4 per tick.
void ModStyleTonePortamento(ChannelState* channel, VoiceLink* link, int unit = 1);
// The tremor step: silent from tick tremorOn of each on+off cycle.
void TremorStep(ChannelState* channel, VoiceLink* link);
// Tremor as a phase that runs on across rows (channel->tremorPhase: bit 7 on, the low bits the
// ticks left): onTicks on, offTicks off (each at least 1); returns whether it is on now.
bool PhaseTremorStep(ChannelState* channel, VoiceLink* link, int onTicks, int offTicks);
// Row part of tremor (S3M and IT I, XM T): a non-zero parameter sets the on and off times to
// x + 1 and y + 1 ticks, then the tremor steps.
void TremorRow(ChannelState* channel, VoiceLink* link, uint8_t param);
// The retrigger volume change of S3M Q for mode 0..15; scaledModes: modes 6 and 14 scale the
// volume by 2/3 and 3/2 (XM's R, and Q as Scream Tracker plays it) instead of 0 and unchanged.
int RetrigVolume(int mode, int volume, bool scaledModes);
// Row part of S3M Q and XM R: a non-zero parameter sets retrigMode (x) and retrigInterval (y,
// ticks).
void RetrigRow(ChannelState* channel, uint8_t param);
// Tick part of S3M Q and XM R: every retrigInterval ticks the note starts again, its volume
// changed by retrigMode (mode 0 sends no volume); scaledModes as RetrigVolume.
void RetrigTick(ChannelState* channel, VoiceLink* link, int tick, bool scaledModes);

// A volume slid up by amount, at most 64 (one already above 64 comes down to 64); the step of
// the MOD and XM volume slides.
inline int RaisedVolume(int volume, int amount)
{
    return volume + amount > 64 ? 64 : volume + amount;
}
// A volume slid down by amount, at least 0.
inline int LoweredVolume(int volume, int amount)
{
    return volume - amount < 0 ? 0 : volume - amount;
}

// v held within lo..hi.
inline int ClampInt(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

}  // namespace brix
