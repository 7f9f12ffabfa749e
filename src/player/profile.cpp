// profile.cpp -- the rules of the original and tracker playback profiles.
#include "player/profile.h"

#include "player/module.h"

#include "audio/sound_driver.h"

#include <cmath>
#include <limits>

namespace brix {

namespace {

// 4 x the PAL Amiga's colour clock (3546895 Hz): ProTracker's note frequencies.
constexpr int PAL_PERIOD_CLOCK = 4 * 3546895;
// ProTracker's period range, Amiga periods 113..856, in quarter periods.
constexpr int PROTRACKER_MIN_PERIOD = 4 * 113;
constexpr int PROTRACKER_MAX_PERIOD = 4 * 856;

constexpr PlaybackRules Original = {};

constexpr PlaybackRules TrackerMod = {.periodClock = PAL_PERIOD_CLOCK,
                                      .finetunedPeriods = true,
                                      .minPeriod = PROTRACKER_MIN_PERIOD,
                                      .maxPeriod = PROTRACKER_MAX_PERIOD,
                                      .zeroTickCutAndDelay = true,
                                      .pansPersist = true,
                                      .newVoiceTakesChannelVolume = true,
                                      .delayRepeatsRow = true,
                                      .repeatedRowFirstTick = true,
                                      .delayedNoteVolume = true,
                                      .delayedNotePeriod = true,
                                      .exactCentrePan = true};
// Scream Tracker keeps its periods 16 times finer than the quarter-Amiga units.
constexpr int S3M_PERIOD_UNIT = 16;
// Scream Tracker's master volume for a new song, 0..127: the level the other formats play at.
constexpr int S3M_DEFAULT_MASTER_VOLUME = 48;
// Scream Tracker's highest pitch: period 64 (A-5 of a 65535 Hz sample); notes above it play there.
constexpr int ST3_HIGHEST_PITCH_PERIOD = 64;
constexpr PlaybackRules TrackerS3m = {.periodClock = PERIOD_CLOCK * S3M_PERIOD_UNIT,
                                      .periodUnit = S3M_PERIOD_UNIT,
                                      .pansPersist = true,
                                      .newVoiceTakesChannelVolume = true,
                                      .delayRepeatsRow = true,
                                      .songEndsAtEndMarker = true,
                                      .skipMissingPatterns = true,
                                      .st3FirstTickSlides = true,
                                      .st3AmigaLimits = true,
                                      .st3PortaSkipsEmptySample = true,
                                      .st3RetrigModes = true,
                                      .sharedEffectMemory = true,
                                      .loopStartMovesPastLoop = true,
                                      .sharedPatternLoop = true,
                                      .loopBeatsJumps = true,
                                      .st3LoopStartResets = true,
                                      .mixVolumeUnity = S3M_DEFAULT_MASTER_VOLUME,
                                      .st3WholePeriods = true,
                                      .highestPitchPeriod = ST3_HIGHEST_PITCH_PERIOD,
                                      .st3RowSlideStops = true,
                                      .exactCentrePan = true};
// An S3M that Impulse Tracker saved plays as Impulse Tracker plays it: exact semitones.
constexpr PlaybackRules TrackerS3mByIt = [] {
    PlaybackRules rules = TrackerS3m;
    rules.equalTemperedNotes = true;
    rules.sharedPatternLoop = false;
    rules.st3LoopStartResets = false;
    rules.st3WholePeriods = false;
    rules.highestPitchPeriod = 0;
    return rules;
}();
// Imago Orpheus and Schism Tracker keep a loop per channel, its start where SB0 put it.
constexpr PlaybackRules TrackerS3mByOthers = [] {
    PlaybackRules rules = TrackerS3m;
    rules.loopStartMovesPastLoop = false;
    rules.sharedPatternLoop = false;
    rules.st3LoopStartResets = false;
    return rules;
}();
// Imago Orpheus also starts a new pattern's loops at its row 0, after a break as after its end.
constexpr PlaybackRules TrackerS3mByImago = [] {
    PlaybackRules rules = TrackerS3mByOthers;
    rules.st3LoopStartResets = true;
    return rules;
}();
// The tracker word's top nibble: 1 Scream Tracker, 2 Imago Orpheus, 3 Impulse Tracker, 4 Schism Tracker.
constexpr int IMAGO_ORPHEUS_ID = 2;
constexpr int IMPULSE_TRACKER_ID = 3;
constexpr int SCHISM_TRACKER_ID = 4;
constexpr PlaybackRules TrackerXm = {.newVoiceTakesChannelVolume = true,
                                     .delayRepeatsRow = true,
                                     .repeatedRowFirstTick = true,
                                     .skipMissingPatterns = true,
                                     .ft2EnvelopeOrder = true,
                                     .ft2Finetune = true,
                                     .roundedVoiceVolumes = true,
                                     .fullScaleXmVolumes = true,
                                     .ft2NoteTriggers = true,
                                     .ft2KeyOff = true,
                                     .ft2SlideMemories = true,
                                     .ft2NoteDelay = true,
                                     .ft2Retrigger = true,
                                     .ft2Tremor = true,
                                     .ft2EnvPosition = true,
                                     .ft2RetrigOnNote = true,
                                     .ft2VolumeRamp = true,
                                     .ft2EnvelopesLast = true,
                                     .ft2RetrigFirst = true,
                                     .ft2VolColSlides = true,
                                     .ft2EmptyOffset = true,
                                     .ft2DelayRestarts = true,
                                     .mptFineDelay = true,
                                     .ft2Arpeggio = true,
                                     .ft2LoopBreakRow = true,
                                     .openMptTuning = true,
                                     .modplugLevels = true,
                                     .exactCentrePan = true};
// The mix volume (0..128) at which Impulse Tracker plays a song at the level the other formats
// play at: its default for a new song, 48, is half as loud again.
constexpr int IT_UNITY_MIX_VOLUME = 32;
// Impulse Tracker's recordings die away after a note cut, by half every ~4 ms: a linear fade to
// where they have fallen 30 dB.
constexpr int IT_CUT_FADE_MS = 15;
// Impulse Tracker's Amiga slides keep the same precision (its linear slides have units of their own).
constexpr PlaybackRules TrackerIt = {.periodClock = PERIOD_CLOCK * S3M_PERIOD_UNIT,
                                     .periodUnit = S3M_PERIOD_UNIT,
                                     .newVoiceTakesChannelVolume = true,
                                     .delayRepeatsRow = true,
                                     .samplePanInSampleMode = true,
                                     .skipMissingPatterns = true,
                                     .equalTemperedNotes = true,
                                     .exactLinearRates = true,
                                     .envelopeLoopEndTick = true,
                                     .loopStartMovesPastLoop = true,
                                     .loopBeatsBreak = true,
                                     .portaStartsEndedNote = true,
                                     .cutIsLastNote = true,
                                     .itTremor = true,
                                     .itVolumeColumnSlides = true,
                                     .loopStartPastLoop = true,
                                     .itGlobalVolume = true,
                                     .itRowDelays = true,
                                     .itRetrigger = true,
                                     .itPortaInstrumentRestarts = true,
                                     .itNoteFade = true,
                                     .itOffWithInstrumentOldEffects = true,
                                     .mixVolumeUnity = IT_UNITY_MIX_VOLUME,
                                     .itInstrumentAloneStartsNote = true,
                                     .itPortaSwitchesSample = true,
                                     .itVolumeColumnPortaSpeeds = true,
                                     .itBackgroundChannelVolume = true,
                                     .itInstrumentRestartsEnvelopes = true,
                                     .itInstrumentAloneNeedsNote = true,
                                     .itFadedNoteIsCut = true,
                                     .modplugLevels = true,
                                     .itFilters = true,
                                     .itMidiMacros = true,
                                     .itEnvelopeCarry = true,
                                     .itSustainLoops = true,
                                     .itOldEffectsVibrato = true,
                                     .pingPongStartOnce = true,
                                     .itVolumeColumnVibratoDepth = true,
                                     .itCutFadeMs = IT_CUT_FADE_MS,
                                     .exactCentrePan = true};

}  // namespace

const PlaybackRules* ProfileRules(uint8_t profile, uint8_t format, uint16_t createdWith)
{
    if (profile != PROFILE_TRACKER)
        return &Original;
    switch (format) {
    case FORMAT_MOD: return &TrackerMod;
    case FORMAT_S3M:
        switch (createdWith >> 12) {
        case IMPULSE_TRACKER_ID: return &TrackerS3mByIt;
        case IMAGO_ORPHEUS_ID: return &TrackerS3mByImago;
        case SCHISM_TRACKER_ID: return &TrackerS3mByOthers;
        default: return &TrackerS3m;
        }
    case FORMAT_XM: return &TrackerXm;
    case FORMAT_IT: return &TrackerIt;
    default: return &Original;
    }
}

const PlaybackRules& Rules(const Module* module)
{
    return module->rules ? *module->rules : Original;
}

namespace {

// ModPlug Tracker's level for up to five channels, as a gain (the mixers' pre-amplification for
// 64 channels), its IT mix volume at unity, and its level in 128ths of that by pairs of
// channels (0-1, 2-3, ...; 32 and more as 30-31). Measured on single notes, as it plays them.
constexpr double MODPLUG_GAIN = 0.25;
constexpr int MODPLUG_UNITY_MIX_VOLUME = 48;
constexpr uint8_t MODPLUG_LEVELS[16] = {128, 128, 128, 109, 96, 90, 85, 80, 76, 74, 73, 71, 69, 68, 66, 65};

// IT: channels up to the last one with anything in any pattern (the file has 64); XM: the
// header's count.
int ChannelsUsed(const Module* module)
{
    if (module->format != FORMAT_IT)
        return module->channelCount;
    int used = 0;
    for (int p = 0; p < module->patternCount; ++p) {
        const Pattern& pattern = module->patterns[p];
        if (!pattern.cells)
            continue;
        for (int i = 0; i < pattern.rows * module->channelCount; ++i) {
            const Cell& c = pattern.cells[i];
            if ((c.note || c.instrument || c.volume || c.effect || c.param) && i % module->channelCount >= used)
                used = i % module->channelCount + 1;
        }
    }
    return used;
}

double Db(double gain)
{
    return gain > 0 ? 20.0 * std::log10(gain) : -std::numeric_limits<double>::infinity();
}

// The header's volume as the tracker takes it: Scream Tracker plays a master volume of 0 at its
// default and lifts one below 16 to 16; Impulse Tracker plays a mix volume of 0 silent and one
// above 128 at 128.
double MixVolume(const Module* module)
{
    const int v = module->mixVolume;
    if (module->format == FORMAT_S3M)
        return v == 0 ? S3M_DEFAULT_MASTER_VOLUME : v < 16 ? 16 : v;
    return v > 128 ? 128 : v;
}

}  // namespace

double ModuleLevelDb(const Module* module)
{
    const PlaybackRules& rules = Rules(module);
    const double mixVolume = MixVolume(module);
    if (rules.modplugLevels && module->writtenByModplug) {
        const int pairs = ChannelsUsed(module) / 2;
        double gain = MODPLUG_GAIN * MODPLUG_LEVELS[pairs < 16 ? pairs : 15] / 128.0;
        if (module->format == FORMAT_IT)
            gain *= mixVolume / MODPLUG_UNITY_MIX_VOLUME;
        // In place of the pre-amplification the mixers give the module's channel count.
        return Db(gain) - Db(MixGainFor(module->channelCount, 0) / 65536.0);
    }
    return rules.mixVolumeUnity ? Db(mixVolume / rules.mixVolumeUnity) : 0;
}

}  // namespace brix
