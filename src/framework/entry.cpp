// entry.cpp -- WinMain's start-up order and main loop, and the frame that calls the application.
//
// The only file of the library that calls the application's callbacks, and only through the
// record the program gives (Run passes its own by address): the library never names them, so a
// program that uses it without its entry need not define them, and a shared library links alone.
#include "core/framework.h"

#include "display/flipbox.h"
#include "core/hooks.h"
#include "core/paths.h"
#include "input/keyboard_mouse.h"
#include "framework/reset.h"
#include "platform/facade/window.h"
#include "platform/platform.h"

namespace brix {

namespace {

void NoInit() {}
void NoFirstFrame() {}
void NoFrameStart() {}
int NoFrame()
{
    return 1;
}
void NoExit() {}

constexpr AppCallbacks NoCallbacks = {NoInit, NoFirstFrame, NoFrameStart, NoFrame, NoExit};

AppCallbacks Application = NoCallbacks;

}  // namespace

void SetAppCallbacks(const AppCallbacks& callbacks)
{
    Application = callbacks;
}

void ResetAppCallbacks()
{
    Application = NoCallbacks;
}

void RunApplication(int argc, char** argv, PlatformBackend backend, const AppCallbacks& callbacks)
{
    PlatformSelect(backend);
    PlatformSetArguments(argc, argv);
    SetAppCallbacks(callbacks);
    WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWNORMAL);
}

void StartApplication(int argc, char** argv, const AppCallbacks& callbacks)
{
    PlatformSetArguments(argc, argv);
    SetAppCallbacks(callbacks);
    FrameworkStartUp(GetModuleHandleA(nullptr), GetCommandLineA(), SW_SHOWNORMAL);
}

void FrameworkStartUp(HINSTANCE instance, char* commandLine, int showCommand)
{
    SetArgv(commandLine);
    AppInstance = instance;
    AppShowCommand = showCommand;
    SaveWorkingDirectory();
    UpdateFrameClock();
    StartRepeatsAndBlink();
    RegisterLibraryFunctions();
    Application.init();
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
    Application.exit();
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
        Application.firstFrame();
        FirstFramePending = 0;
    }
    Application.frameStart();
    ToolkitHandleMenus();
    const int result = Application.frame();
    EndFrame();
    return result;
}

}  // namespace brix
