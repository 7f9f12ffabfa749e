// primitives.h -- the clipped fill and line primitives that draw native pixels into the locked back buffer.
// The declarations are public, in brix/primitives.h.
#pragma once

#include "brix/primitives.h"

namespace brix {

// Puts the character set of brix/primitives.h back to its program-start values (none).
void ResetPrimitives();

}  // namespace brix
