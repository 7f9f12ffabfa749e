// message_box.cpp -- message boxes: stderr always, an SDL box on a display, the page on the web, a record when
// headless.
#include "platform/facade/message_box.h"
#include "platform/facade/backend_choice.h"

#include "platform/sdl/sdl_api.h"

#ifdef __EMSCRIPTEN__
#include "platform/web/web_page.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <dlfcn.h>
#include <signal.h>

namespace brix {

namespace {
std::mutex BoxLock;  // boxes come from the main thread and from the output thread's device failures
std::vector<RecordedMessageBox> Boxes;
}  // namespace

HWND ForegroundWindow = nullptr;

namespace {

// SDL turns SIGTERM and SIGINT into a quit event that nobody reads while a box waits for its
// button, so an unattended process would never end: during the box, a stop signal that SDL's own
// handler holds ends the process as by default. A handler of the program's own stays.
class DefaultStopSignals {
public:
    DefaultStopSignals()
    {
        for (Saved& s : saved_) {
            sigaction(s.signal, nullptr, &s.action);
            if (!IsSdlHandler(s.action))
                continue;
            struct sigaction byDefault {};
            byDefault.sa_handler = SIG_DFL;
            sigemptyset(&byDefault.sa_mask);
            s.replaced = sigaction(s.signal, &byDefault, nullptr) == 0;
        }
    }
    ~DefaultStopSignals()
    {
        for (const Saved& s : saved_)
            if (s.replaced)
                sigaction(s.signal, &s.action, nullptr);
    }
    DefaultStopSignals(const DefaultStopSignals&) = delete;
    DefaultStopSignals& operator=(const DefaultStopSignals&) = delete;

private:
    struct Saved {
        int signal;
        struct sigaction action;
        bool replaced;
    };
    Saved saved_[2] = {{SIGTERM, {}, false}, {SIGINT, {}, false}};

    // True for a handler that lies in the SDL library.
    static bool IsSdlHandler(const struct sigaction& action)
    {
        const void* code = (action.sa_flags & SA_SIGINFO) ? reinterpret_cast<const void*>(action.sa_sigaction)
                                                          : reinterpret_cast<const void*>(action.sa_handler);
        if (action.sa_handler == SIG_DFL || action.sa_handler == SIG_IGN)
            return false;
        Dl_info where;
        return dladdr(code, &where) && where.dli_fname && std::strstr(where.dli_fname, "libSDL2");
    }
};

// An SDL box where there is a display to show it on.
void SdlShow(const char* text, const char* caption, UINT)
{
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (((display && *display) || (wayland && *wayland)) && SdlLoad()) {
        DefaultStopSignals stoppable;
        SdlLib.SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr);
    }
}

void HeadlessShow(const char* text, const char* caption, UINT type)
{
    std::lock_guard<std::mutex> held(BoxLock);
    Boxes.push_back({text, caption, type});
}

}  // namespace

// How a backend shows a box (after it went to stderr).
struct MessageBoxBackend {
    void (*Show)(const char* text, const char* caption, UINT type);
};

const MessageBoxBackend SdlBoxes = {SdlShow};
const MessageBoxBackend HeadlessBoxes = {HeadlessShow};
#ifdef __EMSCRIPTEN__
// The page shows the box over its picture.
const MessageBoxBackend WebBoxes = {[](const char* text, const char* caption, UINT) { WebShowMessage(caption, text); }};
#endif

namespace {
const MessageBoxBackend* Shower = &SdlBoxes;
}  // namespace

void SelectMessageBoxes(const MessageBoxBackend& backend)
{
    Shower = &backend;
}

int MessageBoxA(HWND, const char* text, const char* caption, UINT type)
{
    const char* t = text ? text : "";
    const char* c = caption ? caption : "";
    std::fprintf(stderr, "%s: %s\n", c, t);
    Shower->Show(t, c, type);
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

}  // namespace brix
