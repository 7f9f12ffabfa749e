// mixer_filter.h -- the resonant two-pole low-pass of Impulse Tracker's instruments and macros,
// run on a voice between its resampling and the mix.
//
// The mixers sum a filtered voice into a buffer of its own (FilterScratch), then the filter runs
// over that buffer, left and right each with its own history, and adds the result into the mix.
// A voice without a filter never comes here.
#pragma once

#include "audio/sound_driver.h"

#include <cstdint>

namespace brix {

// Lowest and highest cutoff frequencies, Hz; at most half the mixing rate, too.
constexpr int FILTER_MIN_HZ = 120;
constexpr int FILTER_MAX_HZ = 20000;

// The cutoff in Hz of a cutoff 0..127 and modifier -256..256 (as Voice::filterCutoff holds their
// product cutoff x (modifier + 256)), at a mixing rate in Hz.
int FilterFrequency(int32_t cutoff, int rate);

// Sets the coefficients for a cutoff (as Voice::filterCutoff) and resonance 0..127 at rate Hz,
// with Impulse Tracker's damping or (wide) ModPlug's for its wide range; the history is kept.
void SetFilterCoefficients(FilterState& filter, int32_t cutoff, int32_t resonance, int rate, bool wide = false);

// Takes the voice's filter settings into the state it is mixed with: new coefficients when the
// parameters or the rate changed, the history cleared when the voice asked for it. Returns whether
// the voice is to be filtered.
bool TakeVoiceFilter(const Voice& v, FilterState& filter, int rate);

// A zeroed buffer of frames stereo 32-bit accumulator frames for one filtered voice.
uint8_t* FilterScratch(uint32_t frames);

// Runs the filter over frames stereo frames of src, a voice summed at gains gainLeft and gainRight
// (65536 = unity), and adds the result into dst.
void FilterInto(FilterState& filter, const uint8_t* src, uint8_t* dst, uint32_t frames, int32_t gainLeft,
                int32_t gainRight);

}  // namespace brix
