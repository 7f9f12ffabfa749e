// playback.h -- starting, stopping and repositioning a module in the mixing, from the control thread.
// Below the module model (freeing a module stops it) and above the voice layer.
#pragma once

#include "player/module.h"

// (Re)starts a module from its beginning. False for null or when the channel states cannot be
// allocated.
bool PlayModule(Module* module);
// Withdraws a module from the mixing, gives its voices back to the idle list and drops its
// channel states. Null does nothing.
void StopModule(Module* module);
// Moves a playing module to the start of the given order (clamped to the song), from the control
// thread: the module is withdrawn from mixing for the change and resumes at once.
void JumpToOrder(Module* module, int order);
