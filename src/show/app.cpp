// app.cpp -- the show as the framework's application: its five callbacks.
#include "display/flipbox.h"
#include "framework/framework.h"
#include "framework/paths.h"
#include "show/show.h"

void AppInit()
{
    ControlPanelEnabled = 0;
    GuiResourcesEnabled = 0;
    FrameworkInit(640, 480, INIT_FULLSCREEN | INIT_SINGLE_INSTANCE, "Zephyrine", "Zephyrine", 600000);
}

void AppFirstFrame()
{
    ShowStartUp();
}

// The show never shows the mouse cursor.
void AppFrameStart()
{
    CursorHiddenThisFrame = 1;
}

int AppFrame()
{
    return ShowFrame();
}

void AppExit()
{
    RestoreWorkingDirectory();
}
