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

// \xx, OpenMPT's smooth macro, on each tick of its row: as Zxx, but the filter values it sets move
// from where they stand toward the macro's, an equal step each tick, to reach them on the row's last
// (ticksLeft: this tick and those after it on the row).
void RunSmoothMidiMacro(const Module* module, ChannelState* channel, VoiceLink* link, uint8_t param, int ticksLeft);

// What a macro's letters send (each 0..127 but z, the Zxx parameter).
struct MacroValues {
    uint8_t z;            // z: the parameter
    uint8_t note;         // n: the channel's note, 0..119
    uint8_t velocity;     // v: the note's volume at its sample's, channel's and the song's volumes
    uint8_t volume;       // u: that with its envelope and fadeout
    uint8_t pan;          // x: the note's pan
    uint8_t computedPan;  // y: that with its envelope and panbrello
    uint8_t channel;      // h: the pattern channel, 0-based
};

// The bytes a macro sends, at most capacity; the count. Letters naming what reaches no device here
// (the MIDI channel, program, bank) send 0.
int MacroBytes(const char* macro, const MacroValues& values, uint8_t* bytes, int capacity);

// A note starting on link (not a tone portamento): the channel's filter, the instrument's initial
// cutoff and resonance over it; the history starts afresh.
void ItFilterNoteStart(ChannelState* channel, VoiceLink* link, const Instrument* instrument);

// A tick's filter for link: on, off or unchanged by IT's rule (a cutoff that is full without
// resonance leaves a running filter as it was, and turns it off only at a note's start), then what
// the voice runs at. In ModPlug's wide range (wide) the cutoff steps by 1/20 octave, not 1/24.
void ItFilterTick(VoiceLink* link, bool wide);

}  // namespace brix
