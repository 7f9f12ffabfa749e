// charset.h -- the interface's character sets (a stack of drawing states) and its text drawing.
// The declarations are public, in brix/charset.h.
#pragma once

#include "brix/charset.h"

namespace brix {

// Puts the character-set stack back to its program-start values.
void ResetCharSets();

}  // namespace brix
