// profile.h -- playback profiles: the rules an engine follows where the trackers differ from the
// player's own design.
//
// `original` is the player as the show needs it; `tracker` plays each format as its own tracker
// does. A module's rules are chosen once (SetPlaybackProfile) and read by the engines on the
// output thread; each field is one behaviour, so an engine asks one question at one place.
#pragma once

#include <cstdint>

struct Module;

// Module::profile values.
constexpr uint8_t PROFILE_ORIGINAL = 0;
constexpr uint8_t PROFILE_TRACKER = 1;

struct PlaybackRules {
    int periodClock;          // Hz x quarter-Amiga period: PERIOD_CLOCK, or the PAL Amiga's for MOD
    bool finetunedPeriods;    // MOD: ProTracker's finetuned periods instead of 8363 / middleCRate
    int minPeriod, maxPeriod; // MOD: portamento limits, quarter-Amiga periods (0 = the engine's own)
    bool zeroTickCutAndDelay; // MOD EC0 cuts at once and ED0 plays the note at once
    bool pansPersist;         // MOD 8xx/E8x, S3M S8x/SAx/Xxx set the channel's pan, kept by later notes
    bool delayRepeatsRow;     // a pattern delay repeats its own row's tick effects, not the next row's
    bool samplePanInSampleMode;  // IT: a sample's default pan applies without instruments too
    bool songEndsAtEndMarker; // S3M: the order list ends at its first 255, not at its last entry
    bool st3RetrigModes;      // S3M Q modes 6 and 14 scale the volume by 2/3 and 3/2
    bool roundedVoiceVolumes; // XM: voice volumes rounded, not cut, to the voice's 0..255 steps
    bool sharedEffectMemory;  // S3M: one parameter memory for D, E, F, I, J, K, L, Q, R and S
};

// The rules of each profile for a module format (FORMAT_*).
const PlaybackRules* ProfileRules(uint8_t profile, uint8_t format);
// A module's rules (the original ones for a module that chose none).
const PlaybackRules& Rules(const Module* module);
