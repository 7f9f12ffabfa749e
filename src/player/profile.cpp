// profile.cpp -- the rules of the original and tracker playback profiles.
#include "player/profile.h"

#include "player/module.h"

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
                                      .delayRepeatsRow = true};
// Scream Tracker keeps its periods 16 times finer than the quarter-Amiga units.
constexpr int S3M_PERIOD_UNIT = 16;
constexpr PlaybackRules TrackerS3m = {.periodClock = PERIOD_CLOCK * S3M_PERIOD_UNIT,
                                      .periodUnit = S3M_PERIOD_UNIT,
                                      .pansPersist = true,
                                      .delayRepeatsRow = true,
                                      .songEndsAtEndMarker = true,
                                      .st3RetrigModes = true,
                                      .sharedEffectMemory = true};
// An S3M that Impulse Tracker saved plays as Impulse Tracker plays it: exact semitones.
constexpr PlaybackRules TrackerS3mByIt = {.periodClock = PERIOD_CLOCK * S3M_PERIOD_UNIT,
                                          .periodUnit = S3M_PERIOD_UNIT,
                                          .pansPersist = true,
                                          .delayRepeatsRow = true,
                                          .songEndsAtEndMarker = true,
                                          .st3RetrigModes = true,
                                          .sharedEffectMemory = true,
                                          .equalTemperedNotes = true};
// The tracker word's top nibble: 1 Scream Tracker, 3 Impulse Tracker.
constexpr int IMPULSE_TRACKER_ID = 3;
constexpr PlaybackRules TrackerXm = {
    .delayRepeatsRow = true, .ft2EnvelopeOrder = true, .ft2Finetune = true, .roundedVoiceVolumes = true};
// Impulse Tracker's Amiga slides keep the same precision (its linear slides have units of their own).
constexpr PlaybackRules TrackerIt = {.periodClock = PERIOD_CLOCK * S3M_PERIOD_UNIT,
                                     .periodUnit = S3M_PERIOD_UNIT,
                                     .delayRepeatsRow = true,
                                     .samplePanInSampleMode = true,
                                     .equalTemperedNotes = true,
                                     .exactLinearRates = true,
                                     .envelopeLoopEndTick = true,
                                     .loopBeatsBreak = true};

}  // namespace

const PlaybackRules* ProfileRules(uint8_t profile, uint8_t format, uint16_t createdWith)
{
    if (profile != PROFILE_TRACKER)
        return &Original;
    switch (format) {
    case FORMAT_MOD: return &TrackerMod;
    case FORMAT_S3M: return (createdWith >> 12) == IMPULSE_TRACKER_ID ? &TrackerS3mByIt : &TrackerS3m;
    case FORMAT_XM: return &TrackerXm;
    case FORMAT_IT: return &TrackerIt;
    default: return &Original;
    }
}

const PlaybackRules& Rules(const Module* module)
{
    return module->rules ? *module->rules : Original;
}
