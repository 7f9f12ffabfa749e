// platform.h -- chooses the backend behind the platform layer: the SDL2 desktop, the headless peer or
// the web page (web builds only).
#pragma once

enum PlatformBackend {
    PLATFORM_SDL = 0,       // real window, display, input and sound through SDL2
    PLATFORM_HEADLESS = 1,  // in-memory peers and a virtual clock, for tests and offline rendering
    PLATFORM_WEB = 2,       // a page's canvas, events and Web Audio (built with emscripten only)
};

// Selects the backend, once, in the program's main before any other platform call (a test may
// select again between tests). Selecting the headless backend also resets its virtual clock to 0.
void PlatformSelect(PlatformBackend backend);
