// headless_fixture.h -- brings the framework up once per test program on the headless backend,
// and small helpers to read and draw the back buffer.
#pragma once

#include "framework/framework.h"
#include "framework/paths.h"
#include "display/clip.h"
#include "display/flipbox.h"
#include "display/primitives.h"
#include "display/surface.h"
#include "platform/headless_clock.h"
#include "platform/headless_window.h"
#include "platform/platform.h"
#include "toolkit/charset.h"
#include "toolkit/menu.h"

#include <cstdio>
#include <cstring>
#include <string>

// The resource pictures drawn by toolkitres at build time.
inline std::string ResourceFolder()
{
    return std::string(ZEPHYRINE_BINARY_DIR) + "/toolkit_resources/";
}

// 640 x 480 headless framework, control panel and resources off (the library folder is empty);
// the first pump delivers the window's activation.
inline void StartHeadlessFramework()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    PlatformSelect(PLATFORM_HEADLESS);
    ControlPanelEnabled = 0;
    GuiResourcesEnabled = 0;
    FrameworkInit(640, 480, 0, "ToolkitTest", "ToolkitTest", 30000);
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
