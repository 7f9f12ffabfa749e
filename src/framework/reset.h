// reset.h -- puts the whole library back to program start, for drivers that run it more than once.
#pragma once

#include "platform/platform.h"

namespace brix {

// Frees what the library holds (playing modules, the sound output and device, joysticks, the
// display and window, the instance mutex, menus, interface resources, TimeSync objects, the
// argument vector), puts every subsystem's state back to its program-start values and selects
// backend (which resets the platform layer). Modules stay their owners' to free.
void FrameworkReset(PlatformBackend backend);

// The application's callbacks back to the stand-ins that do nothing (entry.cpp).
void ResetAppCallbacks();

}  // namespace brix
