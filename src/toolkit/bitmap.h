// bitmap.h -- the interface's bitmaps: PCX loading, the clipped blitter, frame strips, saved
// screen boxes, the resource files and the software cursor.
// The declarations are public, in brix/bitmap.h; here the Reset calls of the tests.
#pragma once

#include "brix/bitmap.h"

namespace brix {

// Frees the interface resources and the saved screen boxes and puts the state of brix/bitmap.h back to its
// program-start values (nothing loaded).
void ResetBitmaps();

}  // namespace brix
