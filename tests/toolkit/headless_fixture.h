// headless_fixture.h -- brings the framework up once per test program on the headless backend,
// and small helpers to read and draw the back buffer.
#pragma once

#include "core/framework.h"
#include "core/paths.h"
#include "framework/reset.h"
#include "display/clip.h"
#include "display/flipbox.h"
#include "display/primitives.h"
#include "display/surface.h"
#include "platform/facade/headless_clock.h"
#include "platform/headless/headless_window.h"
#include "platform/platform.h"
#include "platform/facade/window.h"
#include "toolkit/charset.h"
#include "toolkit/menu.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace brix;

// The resource pictures drawn by toolkitres at build time.
inline std::string ResourceFolder()
{
    return std::string(ZEPHYRINE_BINARY_DIR) + "/toolkit_resources/";
}

// The library back at program start, then a 640 x 480 headless framework with the absolute
// mouse, control panel and resources off (the library folder is empty); the first pump delivers
// the window's activation.
inline void StartHeadlessFramework()
{
    FrameworkReset(PLATFORM_HEADLESS);
    ControlPanelEnabled = 0;
    GuiResourcesEnabled = 0;
    FrameworkInit(640, 480, INIT_MOUSE_ABSOLUTE, "ToolkitTest", "ToolkitTest", 30000);
    PumpMessages();
}

// Points the library folder at the generated resources.
inline void UseGeneratedResources()
{
    std::snprintf(LibraryFolder, sizeof LibraryFolder, "%s", ResourceFolder().c_str());
}

inline uint16_t PixelAt(int x, int y)
{
    return LogScreen[y * LogPitch + x];
}

// Fills the whole back buffer (inside a frame).
inline void ClearScreen(uint16_t pixel)
{
    ClipMemorise();
    ResetClip();
    Box(0, 0, ScreenWidth, ScreenHeight, pixel);
    ClipRestore();
}

// Scripted input, in virtual milliseconds from now; each presentation moves the clock by
// FRAME_MS so that modal loops meet their script.
constexpr DWORD FRAME_MS = 10;
inline void KeyAt(DWORD at, int virtualKey)
{
    HeadlessKeyAt(HeadlessNow() + at, virtualKey, true);
    HeadlessKeyAt(HeadlessNow() + at + FRAME_MS, virtualKey, false);
}
inline void ClickAt(DWORD at, int x, int y, bool right = false)
{
    HeadlessMouseMoveAt(HeadlessNow() + at - 2, x, y);
    HeadlessMouseButtonAt(HeadlessNow() + at, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, x, y);
    HeadlessMouseButtonAt(HeadlessNow() + at + FRAME_MS, right ? WM_RBUTTONUP : WM_LBUTTONUP, x, y);
}
