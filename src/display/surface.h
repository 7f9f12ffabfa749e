// surface.h -- the DirectDraw surfaces in 16-bit colour, the screen geometry, the pixel-format tables
// and the lock of the back buffer.
#pragma once

#include "brix/surface.h"
#include "platform/facade/ddraw.h"

#include <cstdint>

namespace brix {

// ---- display objects (null when absent) ----
extern IDirectDraw* DirectDrawObject;
extern IDirectDrawSurface* PrimarySurface;  // the visible screen
extern IDirectDrawSurface* BackSurface;     // system-memory back buffer, ScreenWidth × ScreenHeight
extern IDirectDrawClipper* Clipper;         // bound to the application window

// Puts the state above and that of brix/surface.h back to its program-start values (after
// ReleaseDirectDraw, which frees the surfaces).
void ResetSurfaces();

}  // namespace brix
