// framework.h -- the program entry, start-up order, main loop, frame clock, shared sine table and fatal errors.
// The declarations are public, in brix/framework.h.
#pragma once

#include "brix/framework.h"
#include "platform/facade/win_types.h"

namespace brix {

// ---- framework state inside the library (main thread only) ----
extern HINSTANCE AppInstance;  // WinMain's instance handle
extern int AppShowCommand;     // WinMain's show command (SW_ value)
extern HWND MainWindow;        // the application window, or null
extern HANDLE InstanceMutex;   // held while INIT_SINGLE_INSTANCE is in force, else null

// The program entry: start-up, then the main loop; ends the process (exit code 0 after an orderly
// end, 1 after a fatal error or for a second instance).
[[noreturn]] int WinMain(HINSTANCE instance, HINSTANCE previous, char* commandLine, int showCommand);
// WinMain's start-up, everything before its main loop (for drivers that run the loop themselves,
// such as an offline renderer).
void FrameworkStartUp(HINSTANCE instance, char* commandLine, int showCommand);
// The application window's procedure.
LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Puts the state of brix/framework.h back to its program-start values (the window and mutex
// are not released).
void ResetFrameworkCore();

}  // namespace brix
