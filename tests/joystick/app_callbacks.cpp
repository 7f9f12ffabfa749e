// app_callbacks.cpp -- the application callbacks the framework links against, for a test program
// that drives frames itself. Weak, so that an application's own callbacks take their place.
#include "core/framework.h"

using namespace brix;

__attribute__((weak)) void AppInit() {}
__attribute__((weak)) void AppFirstFrame() {}
__attribute__((weak)) void AppFrameStart() {}
__attribute__((weak)) int AppFrame()
{
    return 1;
}
__attribute__((weak)) void AppExit() {}
