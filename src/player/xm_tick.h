// xm_tick.h -- the FastTracker 2 playback engine.
#pragma once

#include "player/module.h"
#include "player/tick.h"

#include <cstdint>

namespace brix {

// The XM tick handler: instruments with note-to-sample maps, envelopes, fadeout, auto-vibrato,
// the volume column and the XM effects.
void XmTick(Module* module);

// Period of the module's frequency mode for a realNote (0-based PeriodTable index) and finetune.
int XmNotePeriod(const Module* module, int realNote, int finetune);
// Frequency in Hz of a period and its delta in the module's frequency mode (0 = do not send).
int XmFrequency(const Module* module, int period, int periodDelta);
// Voice volume 0..127 from the link's volumes and the module's global volume.
int XmVoiceVolume(const Module* module, const VoiceLink* link);
// Voice pan from the link's pan and envelope pan.
int XmVoicePan(const VoiceLink* link);
// One step of a volume (panning = false) or panning envelope of an XM instrument; ft2Order takes
// loop and sustain in FastTracker 2's order.
void XmEnvelopeStep(const Envelope& envelope, VoiceLink* link, bool panning, bool ft2Order = false);

}  // namespace brix
