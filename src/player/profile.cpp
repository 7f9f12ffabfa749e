// profile.cpp -- the rules of the original and tracker playback profiles.
#include "player/profile.h"

#include "player/module.h"

#include <cmath>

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
constexpr PlaybackRules TrackerXm = {.delayRepeatsRow = true, .roundedVoiceVolumes = true, .fullScaleXmVolumes = true};
// Impulse Tracker's mix volume for a new song, 0..128: the level the other formats play at.
constexpr int IT_DEFAULT_MIX_VOLUME = 48;
// Impulse Tracker's Amiga slides keep the same precision (its linear slides have units of their own).
constexpr PlaybackRules TrackerIt = {.periodClock = PERIOD_CLOCK * S3M_PERIOD_UNIT,
                                     .periodUnit = S3M_PERIOD_UNIT,
                                     .delayRepeatsRow = true,
                                     .samplePanInSampleMode = true,
                                     .mixVolumeUnity = IT_DEFAULT_MIX_VOLUME};

}  // namespace

const PlaybackRules* ProfileRules(uint8_t profile, uint8_t format)
{
    if (profile != PROFILE_TRACKER)
        return &Original;
    switch (format) {
    case FORMAT_MOD: return &TrackerMod;
    case FORMAT_S3M: return &TrackerS3m;
    case FORMAT_XM: return &TrackerXm;
    case FORMAT_IT: return &TrackerIt;
    default: return &Original;
    }
}

const PlaybackRules& Rules(const Module* module)
{
    return module->rules ? *module->rules : Original;
}

double ModuleLevelDb(const Module* module)
{
    const int unity = Rules(module).mixVolumeUnity;
    if (!unity)
        return 0;
    // A silent mix volume of 0 is taken as 1 of 128 rather than minus infinity.
    const int mixVolume = module->mixVolume < 1 ? 1 : module->mixVolume;
    return 20.0 * std::log10(static_cast<double>(mixVolume) / unity);
}
