// web_window.cpp -- the web window backend: the page's canvas, its events, and the rings and blocks
// the page's script shares with the program (web_page.h).
#include "platform/facade/clock.h"
#include "platform/facade/thread_signal.h"
#include "platform/web/web_page.h"
#include "platform/facade/window_backend.h"

#include <emscripten.h>
#if !defined(BRIX_COOPERATIVE_THREADS)
#include <emscripten/threading.h>
#endif

#include <algorithm>
#include <cstring>
#include <vector>

namespace brix {

namespace {

WebEventRing WindowEvents;  // keys, pointer, wheel and visibility, for GatherEvents
WebEventRing PageCommands;  // the player page's controls, for the page's own entry code

// The pictures (web_page.h): the program writes a slot that is neither published nor being copied.
std::atomic<int32_t> PictureSerial{0};
WebPictureSlot PictureSlots[WEB_PICTURE_SLOTS];
std::vector<WORD> PictureStore[WEB_PICTURE_SLOTS];
std::atomic<int32_t> PicturePublished{-1};
std::atomic<int32_t> PictureReading{-1};
std::atomic<int32_t> PictureTaken{0};  // stored by the page after each copy; presents wait on it
std::atomic<int32_t> PageHidden{0};    // the page's tab is hidden: it draws nothing
std::atomic<int32_t> ShowStarted{0};   // the visitor clicked or pressed a key: the window opens

LPARAM LastKeyLParam = 0;  // scan code of the latest key-down, carried by WM_CHAR

// A present waits for the page to copy its picture, as vsync paces the SDL window, but never
// longer than this: a page that draws late must not slow the show's clock down.
constexpr int DISPLAY_WAIT_MS = 50;
// While the tab is hidden the page draws nothing; the show goes on with its music, paced by this.
constexpr int HIDDEN_PASS_MS = 5;
// Without shared memory, how often a wait on the page looks again, ms.
[[maybe_unused]] constexpr double PAGE_LOOK_MS = 2;
[[maybe_unused]] constexpr int RING_LOOK_MS = 20;  // and a wait on an empty ring of events or commands

// Waits until the page changes word from value, or ms milliseconds passed; may return sooner.
void WaitForPage(std::atomic<int32_t>* word, int32_t value, double ms)
{
#if defined(BRIX_COOPERATIVE_THREADS)
    // The page writes without waking anyone: the program looks again after a short turn of the
    // page's (its own thread's) work.
    const double until = emscripten_get_now() + ms;
    for (double left = ms; word->load() == value && left > 0; left = until - emscripten_get_now())
        SleepReal(std::min(left, PAGE_LOOK_MS));
#else
    emscripten_futex_wait(word, static_cast<uint32_t>(value), ms);
#endif
}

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
    // The window opens when the visitor starts the show: what runs before (loading, the
    // window's set-up) is done by then, so the first picture follows the click at once.
    while (!ShowStarted.load())
        WaitForPage(&ShowStarted, 0, 1000);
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
    const int32_t serial = PictureSerial.load();
    if (PageHidden.load()) {
        WaitForPage(&PageHidden, 1, HIDDEN_PASS_MS);
        return;
    }
    // One picture per display frame of the page: the next is written once this one is copied.
    const double until = emscripten_get_now() + DISPLAY_WAIT_MS;
    for (;;) {
        const int32_t taken = PictureTaken.load();
        if (taken - serial >= 0 || PageHidden.load())
            return;
        const double left = until - emscripten_get_now();
        if (left <= 0)
            return;
        WaitForPage(&PictureTaken, taken, left);
    }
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
    if (head == tail) {
#if defined(BRIX_COOPERATIVE_THREADS)
        // Each look unwinds the program on the page's thread; commands and events may wait 20 ms.
        SleepReal(std::min(ms, RING_LOOK_MS));
#else
        WaitForPage(&ring->head, head, ms);
#endif
    }
}

WebEventRing* WebCommands()
{
    return &PageCommands;
}

void WebShowPicture(const uint16_t* pixels, int width, int height)
{
    // A slot the page neither shows next nor copies now; with three there is always one.
    const int32_t published = PicturePublished.load();
    const int32_t reading = PictureReading.load();
    int slot = 0;
    while (slot == published || slot == reading)
        ++slot;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<WORD>& store = PictureStore[slot];
    if (store.size() < count)
        store.resize(count);
    std::memcpy(store.data(), pixels, count * sizeof(WORD));
    WebPictureSlot& s = PictureSlots[slot];
    s.pixels.store(static_cast<int32_t>(reinterpret_cast<uintptr_t>(store.data())));
    s.width.store(width);
    s.height.store(height);
    PicturePublished.store(slot);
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
    static int32_t layout[10];
    const auto address = [](const void* p) { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(p)); };
    layout[0] = address(&WindowEvents);
    layout[1] = address(&PageCommands);
    layout[2] = address(&PictureSerial);
    layout[3] = address(PictureSlots);
    layout[4] = address(&PicturePublished);
    layout[5] = address(&PictureReading);
    layout[6] = address(&PictureTaken);
    layout[7] = address(WebSoundRingOf());
    layout[8] = address(&PageHidden);
    layout[9] = address(&ShowStarted);
    return layout;
}

}  // namespace brix
