// dissolve.h -- part 4: a 416 x 30 picture band revealed and hidden through random 16 x 16 masks.
#pragma once

#include "show/part_common.h"

extern const PartHandlers DissolvePart;

constexpr int BandTopLine = 122;  // area line of band line 0 (the band is centred in 274 lines)

// Draws the band through mask FadeLevel (0-149): revealed pixels from the picture, the others
// black; then the countdown.
int DrawBand();
