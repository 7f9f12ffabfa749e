// profile.h -- playback profiles: the rules an engine follows where the trackers differ from the
// player's own design.
//
// `original` is the player as the show needs it; `tracker` plays each format as its own tracker
// does. A module's rules are chosen once (SetPlaybackProfile) and read by the engines on the
// output thread; each field is one behaviour, so an engine asks one question at one place.
#pragma once

#include "player/period_tables.h"

#include "brix/player.h"

#include <cstdint>

namespace brix {

struct Module;

// Module::profile values: PROFILE_ORIGINAL and PROFILE_TRACKER (brix/player.h).

// Every field's default is the original behaviour.
struct PlaybackRules {
    int periodClock = PERIOD_CLOCK;  // Hz x period; the PAL Amiga's for MOD; times periodUnit
    int periodUnit = 1;              // period units per quarter-Amiga unit: 1, or 16 (S3M; IT Amiga slides)
    bool finetunedPeriods = false;   // MOD: ProTracker's finetuned periods instead of 8363 / middleCRate
    int minPeriod = 0;               // MOD: portamento limits in quarter-Amiga periods (0 = the engine's)
    int maxPeriod = 0;
    bool zeroTickCutAndDelay = false;         // MOD EC0 cuts at once and ED0 plays the note at once
    bool pansPersist = false;                 // MOD 8xx/E8x, S3M S8x/SAx/Xxx set the channel's pan for later notes
    bool newVoiceTakesChannelVolume = false;  // a note without instrument on a voice the channel takes afresh
                                              // (after a cut, or when its sample ended) keeps the channel's volume
    bool delayRepeatsRow = false;             // a pattern delay repeats its own row's tick effects, not the next row's
    bool repeatedRowFirstTick = false;        // MOD, XM: tick 0 of a row a pattern delay repeats runs the tick effects,
                                              // fine slides and tick-0 cuts and delays among them, as ProTracker does
                                              // (XM: the envelopes and Rxy's count too, as FastTracker 2 does)
    bool delayedNoteVolume = false;           // MOD: a delayed note's sample number sets the volume at once, as
                                              // ProTracker does (the note itself waits)
    bool delayedNotePeriod = false;           // MOD: a delayed note's period is the channel's at once, as
                                              // ProTracker does (a delay past the row leaves it on the old sample)
    bool samplePanInSampleMode = false;       // IT: a sample's default pan applies without instruments too
    bool songEndsAtEndMarker = false;         // S3M: the order list ends at its first 255, not its last entry
    bool skipMissingPatterns = false;         // S3M, XM, IT: an order naming a pattern the file lacks is passed over
    bool st3FirstTickSlides = false;          // S3M: D0F and DF0 slide on the row's first tick too
    bool st3AmigaLimits = false;              // S3M: a file's Amiga limits flag holds its slides within Amiga periods
                                              // 113..856
    bool st3PortaSkipsEmptySample = false;    // S3M: an instrument without sample data on a tone portamento is
                                              // passed over (its volume too), as Scream Tracker does
    bool st3RetrigModes = false;              // S3M Q modes 6 and 14 scale the volume by 2/3 and 3/2
    bool ft2EnvelopeOrder = false;            // XM: an envelope loops before it holds, as FastTracker 2
    bool ft2Finetune = false;                 // XM: finetune in FastTracker 2's 1/16 semitones, and its Amiga periods
    bool roundedVoiceVolumes = false;         // XM: voice volumes rounded, not cut, to the voice's 0..255 steps
    bool sharedEffectMemory = false;          // S3M: one parameter memory for D, E, F, I, J, K, L, Q, R and S
    bool equalTemperedNotes = false;          // S3M saved by Impulse Tracker, IT Amiga slides: exact semitones
    bool exactLinearRates = false;            // IT linear slides: a sample's C-5 rate in full, not to 1/768 octave
    bool envelopeLoopEndTick = false;         // IT: an envelope loop plays its end node's tick before going back
    bool loopStartMovesPastLoop = false;      // S3M, IT: a finished loop moves its channel's loop start to the
                                              // row after it
    bool sharedPatternLoop = false;           // S3M: one loop start and count for all channels, as Scream Tracker
    bool loopBeatsJumps = false;              // S3M: an SBx going back wins over every jump and break on its row
    bool st3LoopStartResets = false;          // S3M: a new pattern's loops start at its row 0, as Scream Tracker's
    bool loopBeatsBreak = false;              // IT: an SBx going back wins over a break or earlier jump on its row
    bool portaStartsEndedNote = false;        // IT: a tone portamento onto a note whose sample has ended starts it anew
    bool cutIsLastNote = false;               // IT: after a note cut an instrument number alone starts no note
    bool itTremor = false;                    // IT: tremor Ixy as Impulse Tracker runs it (ItTremorStep)
    bool itVolumeColumnSlides = false;        // IT: volume-column pitch slides on the ticks after the first, as E/F
                                              // of 4x with their memory, a slide up held at period 1
    bool loopStartPastLoop = false;           // IT: a loop that has run its count moves the loop start past its row
    bool itGlobalVolume = false;              // IT: V above 128 is ignored and each channel keeps its own W memory
    bool itRowDelays = false;                 // IT: a row a pattern delay repeats plays its first-tick effects again
                                              // each time (not its notes, loops or delays); the row's first SEx wins
                                              // and its S6x add up
    bool itRetrigger = false;                 // IT: Qxy counts down across rows, tick 0 of a row without a note
                                              // too; a note on the row restarts the count
    bool itPortaInstrumentRestarts = false;   // IT, compatible Gxx: a portamento restarts the envelopes and
                                              // fadeout for its instrument number (with a note or alone) only;
                                              // a fade under way goes on from full
    bool itNoteFade = false;                  // IT: note values 120..253 fade the note out
    bool itOffWithInstrumentOldEffects = false;  // IT, old effects: a note-off beside an instrument number, the
                                                 // volume column empty and no portamento, keys the note on
                                                 // again, its envelopes and fadeout from the start
    bool fullScaleXmVolumes = false;             // XM: full volume reaches the voice's 255, as MOD and IT do, not 127
    int mixVolumeUnity = 0;                      // S3M, IT: the header's master or mix volume scales the output,
                                                 // unity at this value (0: it is ignored)
    // IT sample and instrument switching as Impulse Tracker plays it:
    bool itInstrumentAloneStartsNote = false;    // an instrument number alone naming another instrument than the
                                                 // held note's starts the channel's last note with it (new-note
                                                 // action, envelopes, sample from its start)
    bool itPortaSwitchesSample = false;          // without compatible Gxx, a portamento's instrument number naming
                                                 // another sample starts that sample from its start on the same
                                                 // voice, the pitch sliding on and the envelopes running on
    bool itVolumeColumnPortaSpeeds = false;      // volume-column Gx at Impulse Tracker's speeds 0, 1, 4, 8, 16, 32,
                                                 // 64, 96, 128, 255 instead of 2x
    bool itBackgroundChannelVolume = false;      // a note a new-note action pushes to the background keeps the
                                                 // channel volume it had (M and N change the new note's only)
    bool itInstrumentRestartsEnvelopes = false;  // old effects: an instrument number alone (no portamento)
                                                 // starts the note's envelopes and fadeout again, a
                                                 // released note staying released
    bool itInstrumentAloneNeedsNote = false;     // an instrument number alone on a channel that has had no
                                                 // note yet starts nothing
    bool itFadedNoteIsCut = false;  // a note whose fadeout ran out ends as a cut does: an instrument number
                                    // alone starts nothing after it (after a sample's end it still does)
    // XM as FastTracker 2 plays it:
    bool ft2NoteTriggers = false;   // a cell's note and instrument act as FastTracker 2's: an instrument
                                    // alone restores the playing sample's volume and pan and restarts its
                                    // envelopes, a note alone keeps the volume, a channel that never had an
                                    // instrument plays nothing, a portamento keeps the playing sample
    bool ft2KeyOff = false;         // a key-off without a volume envelope cuts the volume once (a later
                                    // volume brings the note back); K00 releases on the row, Kxx on tick xx
    bool ft2SlideMemories = false;  // E1x, E2x, EAx and EBx each remember their own parameter
    bool ft2NoteDelay = false;      // EDx: the row's note, key-off, instrument and volume all wait for tick x;
                                    // with no note the last one starts again
    bool ft2Retrigger = false;      // E9x and Rxy restart the instrument too; Rxy counts ticks across rows and
                                    // counts tick 0 of a row without a note
    bool ft2Tremor = false;         // tremor on the ticks after the first, its phase kept across rows
    bool ft2EnvPosition = false;    // Lxx onto the volume envelope's first point starts from that point
                                    // (a sustain there holds), as FastTracker 2 sets it
    bool ft2RetrigOnNote = false;   // Rxy counts tick 0 of a row with a note too, unless the volume
                                    // column sets something there
    bool ft2VolumeRamp = false;     // the ramping mixers ramp an XM voice as FastTracker 2's mixer does: a
                                    // change over the tick, a volume set at once, a note's start and the
                                    // note it cuts over 5 ms
    bool ft2EnvelopesLast = false;  // on ticks after the first the envelopes and fadeout step after the effects
                                    // (a Kxx there releases on its tick), as FastTracker 2 does
    bool ft2RetrigFirst = false;    // Rxy's first tick on a row without a note or with a key-off counts
                                    // unless the volume column sets a volume above 0
    bool ft2VolColSlides = false;   // the volume column's volume and pan slides (6y, 7y, Dy, Ey) act on the
                                    // ticks after the first only
    bool ft2EmptyOffset = false;    // a note whose instrument has no sample takes a 9xx's memory too
    bool ft2DelayRestarts = false;  // a delayed note or key-off restarts the playing instrument (envelopes,
                                    // fadeout, release), with an instrument number or without
    bool mptFineDelay = false;      // an XM OpenMPT saved: X6x adds x ticks to its row, each pass of it (OpenMPT's
                                    // fine pattern delay; FastTracker 2 has none), the channels' X6x added up
    bool ft2Arpeggio = false;       // arpeggio steps by the ticks left in the row, as FastTracker 2 counts
                                    // them: at speed 6 the note, y, x, the note, y, x
    bool ft2LoopBreakRow = false;   // a pattern ending by itself after an E6x went back starts the next one at
                                    // the loop's row: FastTracker 2's break row stays set
    bool openMptTuning = false;     // an XM OpenMPT saved keeps its linear finetune in full, as OpenMPT plays
                                    // it (its test songs are tuned to it), not FT2's sixteenths
    bool modplugLevels = false;     // XM, IT: a file ModPlug Tracker wrote plays at its levels: IT mix
                                    // volume unity at 48, quieter the more channels the song has
    // IT's resonant filters:
    bool itFilters = false;     // a note takes its instrument's cutoff and resonance, the pitch envelope
                                // with the filter flag moves the cutoff; a channel once filtered stays
                                // filtered until a note starts with the cutoff full and no resonance;
                                // a file ModPlug saved with its wide range filters as ModPlug does
    bool itMidiMacros = false;  // Zxx runs the file's MIDI macros (Z00..Z7F the one SFx chose), whose
                                // filter messages set the channel's cutoff and resonance; OpenMPT's \xx
                                // slides them there over the row
    // IT envelopes and sample loops as Impulse Tracker plays them:
    bool itEnvelopeCarry = false;             // an envelope with the carry flag goes on for a new note from where the
                                              // channel's last note had it
    bool itSustainLoops = false;              // a sample's sustain loop plays while its note is held; note-off goes on
                                              // into the sample's loop from where the voice is
    bool itOldEffectsVibrato = false;         // old effects: H, K, U and the volume column's vibrato swing the other
                                              // way first and hold their offset on a row's first tick
    bool pingPongStartOnce = false;           // a ping-pong loop turns at its start playing the start frame once (one
                                              // frame less a turn); SetPlaybackProfile marks the samples
    bool itVolumeColumnVibratoDepth = false;  // a row's volume-column vibrato depth wins over its H or U
                                              // depth (both vibratos still run)
    int itCutFadeMs = 0;  // the ramping mixers fade a note cut (^^^, SCx) over this many ms, as Impulse
                          // Tracker's output dies away after one (0: their own ramp)

    // S3M as Scream Tracker 3 plays it:
    bool st3WholePeriods = false;   // note periods in whole quarter-Amiga units, cut, as Scream Tracker
                                    // computes them from its octave table
    int highestPitchPeriod = 0;     // a period below this one (quarter-Amiga units) plays at its pitch;
                                    // the channel keeps its own (0: no limit)
    bool st3RowSlideStops = false;  // a fine slide up to period 0 stops the note on the row, as on ticks
    // Every format:
    bool exactCentrePan = false;  // a voice panned to the middle (128) is as loud on both sides, so that
                                  // centred channels give two equal sides
};

// The rules of each profile for a module format (FORMAT_*); an S3M file's tracker word
// (Module::createdWith) tells Impulse Tracker's from Scream Tracker's.
const PlaybackRules* ProfileRules(uint8_t profile, uint8_t format, uint16_t createdWith = 0);
// A module's rules (the original ones for a module that chose none).
const PlaybackRules& Rules(const Module* module);
// The module's own output level, dB, on top of the mixers' pre-amplification for its channel
// count: what its tracker's levels make of it (0 where the rules leave it alone; minus infinity
// for a song its tracker plays silent).
double ModuleLevelDb(const Module* module);

}  // namespace brix
