// it_macros.h -- Impulse Tracker's MIDI macros and resonant filter as the IT engine steers them:
// Zxx's macros, whose filter messages set a channel's cutoff and resonance, the instrument's
// initial filter, and when a note's filter runs, rests or starts afresh.
#pragma once

#include "player/module.h"
#include "player/tick.h"

#include <cstdint>

namespace brix {

// Zxx on the row: below 0x80 the parametered macro SFx chose, with z = param; from 0x80 the fixed
// macro of param. The filter messages (F0 F0 00 vv cutoff, F0 F0 01 vv resonance) set the channel's
// filter and that of link, the note it plays (unless link is the scratch one).
void RunMidiMacro(const Module* module, ChannelState* channel, VoiceLink* link, uint8_t param);

// The bytes a macro sends for parameter z and note (0..119), at most capacity; the count.
int MacroBytes(const char* macro, uint8_t z, uint8_t note, uint8_t* bytes, int capacity);

// A note starting on link (not a tone portamento): the channel's filter, the instrument's initial
// cutoff and resonance over it; the history starts afresh.
void ItFilterNoteStart(ChannelState* channel, VoiceLink* link, const Instrument* instrument);

// A tick's filter for link: on, off or unchanged by IT's rule (a cutoff that is full without
// resonance leaves a running filter as it was, and turns it off only at a note's start), then what
// the voice runs at.
void ItFilterTick(VoiceLink* link);

}  // namespace brix
