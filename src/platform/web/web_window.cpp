// web_window.cpp -- the web window backend: the page's canvas, its events, and the rings and blocks
// the page's script shares with the program (web_page.h).
#include "platform/facade/clock.h"
#include "platform/web/web_page.h"
#include "platform/facade/window_backend.h"

#include <emscripten.h>
#include <emscripten/threading.h>

#include <cstring>
#include <vector>

namespace brix {

namespace {

WebEventRing WindowEvents;  // keys, pointer, wheel and visibility, for GatherEvents
WebEventRing PageCommands;  // the player page's controls, for the page's own entry code

// The picture: a seqlock (odd while being written) over a buffer the page copies from.
std::atomic<int32_t> PictureSerial{0};
std::vector<WORD> Picture;
std::atomic<int32_t> PicturePixels{0};
std::atomic<int32_t> PictureWidth{0};
std::atomic<int32_t> PictureHeight{0};
// Bumped by the page at every display frame (requestAnimationFrame); presents wait on it.
std::atomic<int32_t> DisplayFrames{0};

int32_t LastDisplayFrame = -1;  // the display frame of the last present
LPARAM LastKeyLParam = 0;       // scan code of the latest key-down, carried by WM_CHAR

// A present never waits longer than this for the page's display frame: a hidden page draws none.
constexpr int DISPLAY_WAIT_MS = 50;

void WebDesktop(int* width, int* height, int* bits, bool* format555)
{
    // The canvas is the desktop: an exclusive mode of the program's size always fits it.
    *width = 640;
    *height = 480;
    *bits = 16;
    *format555 = false;
}

bool WebOpenWindow(WindowRecord*)
{
    return true;
}

void WebUpdateWindow(WindowRecord*)
{
    // The page scales the canvas to its own size with the aspect kept; full screen is the
    // visitor's request (browsers grant it only on a click or key).
}

void WebCloseWindow(WindowRecord*) {}

UINT ButtonMessage(int button, bool down)
{
    switch (button) {
    case 0: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case 1: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    case 2: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    default: return 0;
    }
}

void Translate(const int32_t* e)
{
    const DWORD now = GetTickCount();
    switch (e[0]) {
    case WEB_KEY_DOWN:
    case WEB_KEY_UP: {
        // The page's key codes are the system's virtual keys (KeyboardEvent.keyCode).
        const int vk = e[1];
        if (vk <= 0 || vk > 255)
            break;
        bool extended;
        const int scan = ScanCodeOfKey(vk, &extended);
        const bool down = e[0] == WEB_KEY_DOWN;
        QueueKey(vk, scan, extended, down, now);
        if (down) {
            LastKeyLParam = 1 | (static_cast<LPARAM>(scan) << 16);
            const int character = e[2];
            if (character > 0 && character < 256)
                QueueMessage(WM_CHAR, static_cast<WPARAM>(character), LastKeyLParam, now);
        }
        break;
    }
    case WEB_MOUSE_MOVE: QueueMouse(WM_MOUSEMOVE, e[1], e[2], now); break;
    case WEB_BUTTON_DOWN:
    case WEB_BUTTON_UP:
        if (UINT m = ButtonMessage(e[1], e[0] == WEB_BUTTON_DOWN))
            QueueMouse(m, e[2], e[3], now);
        break;
    case WEB_WHEEL: {
        const WPARAM w = static_cast<WPARAM>(static_cast<uint16_t>(static_cast<int16_t>(e[1] * WHEEL_DELTA))) << 16;
        QueueMessage(WM_MOUSEWHEEL, w, 0, now);
        break;
    }
    case WEB_ACTIVATE: QueueActivation(e[1] != 0, now); break;
    default: break;
    }
}

void WebGatherEvents(bool wait)
{
    int32_t e[WEB_EVENT_WORDS];
    if (wait) {
        while (!WebTakeEvent(&WindowEvents, e))
            WebWaitEvent(&WindowEvents, 1000);
        Translate(e);
    }
    while (WebTakeEvent(&WindowEvents, e))
        Translate(e);
}

void WebPresent(WindowRecord*, const WORD* pixels, int width, int height)
{
    WebShowPicture(pixels, width, height);
    // One picture per display frame of the page, as vsync paces the SDL window.
    int32_t frame = DisplayFrames.load();
    if (frame == LastDisplayFrame) {
        emscripten_futex_wait(&DisplayFrames, static_cast<uint32_t>(frame), DISPLAY_WAIT_MS);
        frame = DisplayFrames.load();
    }
    LastDisplayFrame = frame;
}

bool WebWarpCursor(WindowRecord*, int, int)
{
    return false;  // a page cannot move the visitor's pointer
}

void WebShowSystemCursor(bool show)
{
    MAIN_THREAD_ASYNC_EM_ASM(
        {
            if (Module.zephyrineCursor)
                Module.zephyrineCursor($0);
        },
        show ? 1 : 0);
}

}  // namespace

const WindowBackend WebWindowBackend = {
    WebDesktop,      WebOpenWindow, WebUpdateWindow, WebCloseWindow,
    WebGatherEvents, WebPresent,    WebWarpCursor,   WebShowSystemCursor,
};

bool WebTakeEvent(WebEventRing* ring, int32_t entry[WEB_EVENT_WORDS])
{
    const int32_t tail = ring->tail.load();
    if (ring->head.load() == tail)
        return false;
    std::memcpy(entry, ring->slots[tail & (WEB_RING_SLOTS - 1)], sizeof ring->slots[0]);
    ring->tail.store(tail + 1);
    return true;
}

void WebWaitEvent(WebEventRing* ring, int ms)
{
    const int32_t tail = ring->tail.load();
    const int32_t head = ring->head.load();
    if (head == tail)
        emscripten_futex_wait(&ring->head, static_cast<uint32_t>(head), ms);
}

WebEventRing* WebCommands()
{
    return &PageCommands;
}

void WebShowPicture(const WORD* pixels, int width, int height)
{
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    PictureSerial.fetch_add(1);
    if (Picture.size() < count) {
        // The page must not copy from a buffer being moved: it checks the serial, still odd.
        Picture.resize(count);
    }
    std::memcpy(Picture.data(), pixels, count * sizeof(WORD));
    PicturePixels.store(static_cast<int32_t>(reinterpret_cast<uintptr_t>(Picture.data())));
    PictureWidth.store(width);
    PictureHeight.store(height);
    PictureSerial.fetch_add(1);
}

void WebHandOverRendered(int step, const uint8_t* sound, size_t bytes)
{
    MAIN_THREAD_EM_ASM({ Module.zephyrineRendered($0, $1, $2); }, step, sound, static_cast<int>(bytes));
}

void WebShowMessage(const char* caption, const char* text)
{
    MAIN_THREAD_EM_ASM(
        {
            if (Module.zephyrineMessage)
                Module.zephyrineMessage(UTF8ToString($0), UTF8ToString($1));
        },
        caption, text);
}

extern "C" EMSCRIPTEN_KEEPALIVE const int32_t* WebPageLayout()
{
    static int32_t layout[8];
    layout[0] = static_cast<int32_t>(reinterpret_cast<uintptr_t>(&WindowEvents));
    layout[1] = static_cast<int32_t>(reinterpret_cast<uintptr_t>(&PageCommands));
    layout[2] = static_cast<int32_t>(reinterpret_cast<uintptr_t>(&PictureSerial));
    layout[3] = static_cast<int32_t>(reinterpret_cast<uintptr_t>(&PicturePixels));
    layout[4] = static_cast<int32_t>(reinterpret_cast<uintptr_t>(&PictureWidth));
    layout[5] = static_cast<int32_t>(reinterpret_cast<uintptr_t>(&PictureHeight));
    layout[6] = static_cast<int32_t>(reinterpret_cast<uintptr_t>(&DisplayFrames));
    layout[7] = static_cast<int32_t>(reinterpret_cast<uintptr_t>(WebSoundRingOf()));
    return layout;
}

}  // namespace brix
