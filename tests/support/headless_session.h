// headless_session.h -- for tests: a fresh framework on the headless backend, with a window, surfaces and tables.
#pragma once

#include "core/framework.h"
#include "framework/reset.h"
#include "input/keyboard_mouse.h"
#include "platform/platform.h"

using namespace brix;

// The library back at program start on the headless backend, with what WinMain and the show's
// AppInit set before FrameworkInit: the repeats and blink, the control panel and interface
// resources off.
inline void StartHeadlessLibrary()
{
    FrameworkReset(PLATFORM_HEADLESS);
    StartRepeatsAndBlink();
    ControlPanelEnabled = 0;
    GuiResourcesEnabled = 0;
}

// A fresh run up to the first activation: the library back at program start on the headless
// backend, WinMain's repeats and blink, the show's AppInit (control panel and interface resources
// off, FrameworkInit without the single instance), then one pump so that the window's activation
// has arrived.
inline void StartHeadlessSession(int flags = INIT_FULLSCREEN, int width = 640, int height = 480)
{
    StartHeadlessLibrary();
    FrameworkInit(width, height, flags, "ZephyrineTest", "ZephyrineTest", 600000);
    PumpMessages();
}

// The window and surfaces go; the library is back at program start on the SDL backend, as a new
// process has it.
inline void EndHeadlessSession()
{
    FrameworkReset(PLATFORM_SDL);
}
