// clip.h -- the one clip rectangle, its save stack and the table of back-buffer line offsets.
// The declarations are public, in brix/clip.h.
#pragma once

#include "brix/clip.h"

namespace brix {

// Puts the stack, the rectangle and the line offsets back to their program-start values (none built).
void ResetClipStack();

}  // namespace brix
