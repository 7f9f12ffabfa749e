// mod_tick.h -- the ProTracker MOD playback engine.
#pragma once

#include "player/module.h"

namespace brix {

// The MOD tick handler: row processing on tick 0, tick effects on the others.
void ModTick(Module* module);

}  // namespace brix
