// platform.h -- chooses the backend behind the platform layer: the SDL2 desktop, the headless peer or
// the web page. The choice is public, in brix/platform.h; the program's instance and command line
// are the library's own.
#pragma once

#include "brix/platform.h"
#include "platform/facade/win_types.h"

namespace brix {

// The program instance (WinMain's first argument).
HINSTANCE GetModuleHandleA(const char* name);
// The command line after the program name, joined from main's arguments with the quoting rules
// that SetArgv undoes (WinMain's third argument). Set once by PlatformSetArguments.
char* GetCommandLineA();

}  // namespace brix
