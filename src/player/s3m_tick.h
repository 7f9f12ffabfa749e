// s3m_tick.h -- the Scream Tracker 3 playback engine.
#pragma once

#include "player/module.h"

namespace brix {

// The S3M tick handler: row processing on tick 0 (notes, instruments, volume column, row
// effects), tick effects on the others; voices get (volume x global volume) and the period.
void S3mTick(Module* module);

}  // namespace brix
