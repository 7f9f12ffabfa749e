// framework.h -- the program entry, start-up order, main loop, frame clock, shared sine table and fatal errors.
// The declarations are public, in brix/framework.h.
#pragma once

#include "brix/framework.h"

namespace brix {

// Puts the state of brix/framework.h back to its program-start values (the window and mutex
// are not released).
void ResetFrameworkCore();

}  // namespace brix
