// entry.cpp -- WinMain's start-up order and main loop, and the frame that calls the application.
//
// The only file of the library that calls the application's callbacks, so that a program that
// uses the library without its entry need not define them.
#include "core/framework.h"

#include "display/flipbox.h"
#include "core/hooks.h"
#include "core/paths.h"
#include "input/keyboard_mouse.h"
#include "platform/facade/window.h"

namespace brix {

void FrameworkStartUp(HINSTANCE instance, char* commandLine, int showCommand)
{
    SetArgv(commandLine);
    AppInstance = instance;
    AppShowCommand = showCommand;
    SaveWorkingDirectory();
    UpdateFrameClock();
    StartRepeatsAndBlink();
    RegisterLibraryFunctions();
    AppInit();
    SoundStartup(1, 22050, 16, 2, MainWindow);
    FrameworkStarted = 1;
    if (GuiResourcesEnabled)
        ToolkitLoadResources();
    ShowCursor(FALSE);
}

int MainLoopPass()
{
    if (!AppActive) {
        WaitMessage();
        PumpMessages();
        return 1;
    }
    if (RunFrame())
        return 1;
    AppExit();
    SendMessageA(MainWindow, WM_DESTROY, 0, 0);
    return 0;
}

int WinMain(HINSTANCE instance, HINSTANCE, char* commandLine, int showCommand)
{
    FrameworkStartUp(instance, commandLine, showCommand);
    // The quit message posted by WM_DESTROY ends the process inside a later pump.
    for (;;)
        MainLoopPass();
}

int RunFrame()
{
    PumpMessages();
    BeginFrame();
    if (FirstFramePending) {
        AppFirstFrame();
        FirstFramePending = 0;
    }
    AppFrameStart();
    ToolkitHandleMenus();
    const int result = AppFrame();
    EndFrame();
    return result;
}

}  // namespace brix
