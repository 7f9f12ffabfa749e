// message_box.cpp -- message boxes: stderr always, an SDL box on a display, the page on the web, a record when headless.
#include "platform/message_box.h"
#include "platform/platform.h"

#include "platform/sdl_api.h"

#ifdef __EMSCRIPTEN__
#include "platform/web_page.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {
std::mutex BoxLock;  // boxes come from the main thread and from the output thread's device failures
std::vector<RecordedMessageBox> Boxes;
}  // namespace

HWND ForegroundWindow = nullptr;

int MessageBoxA(HWND, const char* text, const char* caption, UINT type)
{
    const char* t = text ? text : "";
    const char* c = caption ? caption : "";
    std::fprintf(stderr, "%s: %s\n", c, t);
    if (CurrentBackend == PLATFORM_HEADLESS) {
        std::lock_guard<std::mutex> held(BoxLock);
        Boxes.push_back({t, c, type});
        return IDOK;
    }
#ifdef __EMSCRIPTEN__
    if (CurrentBackend == PLATFORM_WEB) {
        WebShowMessage(c, t);
        return IDOK;
    }
#endif
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (((display && *display) || (wayland && *wayland)) && SdlLoad())
        SdlLib.SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, c, t, nullptr);
    return IDOK;
}

HWND GetForegroundWindow()
{
    return ForegroundWindow;
}

const std::vector<RecordedMessageBox>& HeadlessMessageBoxes()
{
    return Boxes;
}

void HeadlessClearMessageBoxes()
{
    std::lock_guard<std::mutex> held(BoxLock);
    Boxes.clear();
}
