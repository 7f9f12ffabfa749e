// it_tick.h -- the Impulse Tracker playback engine.
#pragma once

#include "player/module.h"

#include <cstdint>

namespace brix {

// The IT tick handler. Pass 1 reads every channel's cell (the trigger with new-note actions and
// duplicate checks, the volume column and the effect); pass 2 steps every link's envelopes,
// fadeout and auto-vibrato and sends it to its voice, returning idle voices to the pool. A song
// position with no pattern to reach stops the module.
void ItTick(Module* module);

// Period of IT note u (0..119) for a sample's C-5 rate in the module's slide mode.
int ItNotePeriod(const Module* module, int note, uint32_t c5);
// Frequency in Hz of a period f (period + delta - pitch envelope) in the module's slide mode;
// c5 is the playing sample's C-5 rate, whose part finer than a linear period unit the
// profile may keep.
int ItFrequency(const Module* module, int f, uint32_t c5 = 8363);

}  // namespace brix
