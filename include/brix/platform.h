/// \file platform.h
/// Chooses the backend behind the platform layer: the SDL2 desktop, the headless peer or
/// the web page (web builds only).
#pragma once

#include "brix/export.h"

namespace brix {

/// The backends PlatformSelect chooses between.
enum PlatformBackend {
    /// real window, display, input and sound through SDL2
    ///@{
    PLATFORM_SDL = 0,
    ///@}
    /// in-memory peers and a virtual clock, for tests and offline rendering
    ///@{
    PLATFORM_HEADLESS = 1,
    ///@}
    /// a page's canvas, events and Web Audio (built with emscripten only)
    ///@{
    PLATFORM_WEB = 2,
    ///@}
};

/// Selects the backend, once, in the program's main before any other platform call (a test may
/// select again between tests), and puts the platform layer back to program start: the window
/// layer, the display objects, the joysticks, the recorded message boxes and the headless sound
/// devices; the headless backend's virtual clock starts again at 0.
BRIX_API void PlatformSelect(PlatformBackend backend);

/// Gives the platform main's arguments, before the program starts (Run does it).
BRIX_API void PlatformSetArguments(int argc, char** argv);

}  // namespace brix
