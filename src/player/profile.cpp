// profile.cpp -- the rules of the original and tracker playback profiles.
#include "player/profile.h"

#include "player/module.h"
#include "player/period_tables.h"

namespace {

// 4 x the PAL Amiga's colour clock (3546895 Hz): ProTracker's note frequencies.
constexpr int PAL_PERIOD_CLOCK = 4 * 3546895;
// ProTracker's period range, Amiga periods 113..856, in quarter periods.
constexpr int PROTRACKER_MIN_PERIOD = 4 * 113;
constexpr int PROTRACKER_MAX_PERIOD = 4 * 856;

constexpr PlaybackRules Original = {PERIOD_CLOCK, false, 0, 0, false, false, false, false, false, false, false, false};

constexpr PlaybackRules TrackerMod = {
    PAL_PERIOD_CLOCK, true, PROTRACKER_MIN_PERIOD, PROTRACKER_MAX_PERIOD, true, true, true, false, false, false, false, false};
constexpr PlaybackRules TrackerS3m = {PERIOD_CLOCK, false, 0, 0, false, true, true, false, true, true, false, true};
constexpr PlaybackRules TrackerXm = {PERIOD_CLOCK, false, 0, 0, false, false, true, false, false, false, true, false};
constexpr PlaybackRules TrackerIt = {PERIOD_CLOCK, false, 0, 0, false, false, true, true, false, false, false, false};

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
