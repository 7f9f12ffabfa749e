// main.cpp -- the zephyrine program: the SDL backend under a minimal show, a 640 × 480 full-screen window that ends on Escape.
#include "display/flipbox.h"
#include "framework/framework.h"
#include "framework/paths.h"
#include "input/keyboard_mouse.h"
#include "platform/kernel_misc.h"
#include "platform/platform.h"
#include "platform/window.h"

void AppInit()
{
    ControlPanelEnabled = 0;
    GuiResourcesEnabled = 0;
    FrameworkInit(640, 480, INIT_FULLSCREEN | INIT_SINGLE_INSTANCE, "Zephyrine", "Zephyrine", 600000);
}

void AppFirstFrame()
{
}

void AppFrameStart()
{
    CursorHiddenThisFrame = 1;
}

int AppFrame()
{
    return LastKey != VK_ESCAPE;
}

void AppExit()
{
    RestoreWorkingDirectory();
}

int main(int argc, char** argv)
{
    PlatformSelect(PLATFORM_SDL);
    PlatformSetArguments(argc, argv);
    WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWNORMAL);
}
