// message_box.cpp -- message boxes: stderr always, an SDL box on a display, a record when headless.
#include "platform/message_box.h"
#include "platform/backend_choice.h"

#include "platform/sdl_api.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <signal.h>

namespace {
std::mutex BoxLock;  // boxes come from the main thread and from the output thread's device failures
std::vector<RecordedMessageBox> Boxes;
}  // namespace

HWND ForegroundWindow = nullptr;

namespace {

// SDL turns SIGTERM and SIGINT into a quit event that nobody reads while a box waits for its
// button, so an unattended process would never end: during the box they end it as by default.
class DefaultStopSignals {
public:
    DefaultStopSignals()
    {
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        sigemptyset(&byDefault.sa_mask);
        sigaction(SIGTERM, &byDefault, &term_);
        sigaction(SIGINT, &byDefault, &interrupt_);
    }
    ~DefaultStopSignals()
    {
        sigaction(SIGTERM, &term_, nullptr);
        sigaction(SIGINT, &interrupt_, nullptr);
    }
    DefaultStopSignals(const DefaultStopSignals&) = delete;
    DefaultStopSignals& operator=(const DefaultStopSignals&) = delete;

private:
    struct sigaction term_ {};
    struct sigaction interrupt_ {};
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
