// keyboard_mouse.h -- keyboard and mouse state built from the window messages, finished at every pump.
// The declarations are public, in brix/keyboard_mouse.h.
#pragma once

#include "brix/keyboard_mouse.h"
