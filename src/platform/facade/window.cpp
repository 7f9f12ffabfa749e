// window.cpp -- the common window layer: the one window, the message queue, key state, cursor and presentation.
#include "platform/facade/clock.h"
#include "platform/headless/headless_window.h"
#include "brix/initial_values.h"
#include "platform/facade/message_box.h"
#include "platform/platform.h"
#include "platform/facade/window.h"
#include "platform/facade/window_backend.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <string>

namespace brix {

namespace {

// Emulates a small, single-window subset of the Windows windowing calls on top of a replaceable
// backend. Input arrives through QueueKey, QueueMouse and QueueActivation, which update the key,
// button and cursor state and append messages to one queue; PeekMessageA and GetMessageA take them
// out, and DispatchMessageA passes them to the window procedure. Drawing goes into a screen-sized
// 16-bit surface obtained from PrimaryPixels, and PrimaryChanged marks it for presentation at the
// next look at the queue. A class has to be registered before CreateWindowExA can succeed, and
// calls that take a window handle mostly refuse one that is not the current window.
std::map<std::string, WNDCLASSA> Classes;
WindowRecord* Window = nullptr;
std::deque<MSG> Queue;
LONG LastMessageTime = 0;
// Indexed by virtual key code. It changes when an event is queued, not when its message is read,
// so GetAsyncKeyState can run ahead of the message loop.
bool AsyncDown[256];
int CursorCount = 0;
POINT CursorPosition{0, 0};
int HeldButtons = 0;        // MK_ bits of the buttons held, from the queued messages
std::vector<WORD> Primary;  // the visible screen, screen-sized
int PrimaryWidth = 0, PrimaryHeight = 0;
// Set by PrimaryChanged and cleared by FlushPresentation, so several changes between two looks at
// the queue cost one presentation.
bool PrimaryDirty = false;
bool ExclusiveMode = false;
int ModeWidth = 0, ModeHeight = 0;
std::map<UINT, int> DefaultCounts;
// Takes the plain variables that ResetWindowLayer later restores. It has to stand after them, and
// a new plain state variable has to be added to this list or it will survive a reset. The
// containers and the window pointer are cleared by hand there.
const InitialValues WindowLayerStart(LastMessageTime, AsyncDown, CursorCount, CursorPosition, HeldButtons, PrimaryWidth,
                                     PrimaryHeight, PrimaryDirty, ExclusiveMode, ModeWidth, ModeHeight);

// WS_CAPTION is made of two style bits, so the masked value is compared with the whole constant; a
// window with just one of them has no caption. A full-screen window counts as bare whatever its
// style says.
bool HasCaption(const WindowRecord* w)
{
    return (w->style & WS_CAPTION) == WS_CAPTION && !w->fullScreen;
}

// In exclusive mode the screen is the mode that was set; otherwise it is the backend's desktop.
// The surface size in PrimaryPixels and the answers of GetSystemMetrics both come from here, so
// they agree.
void ScreenSize(int* width, int* height)
{
    if (ExclusiveMode) {
        *width = ModeWidth;
        *height = ModeHeight;
        return;
    }
    int bits;
    bool format555;
    CurrentWindowBackend().Desktop(width, height, &bits, &format555);
}

// Shows the picture once per frame: at the first look at the queue after a change.
void FlushPresentation()
{
    if (!PrimaryDirty || !Window)
        return;
    PrimaryDirty = false;
    int cx, cy, cw, ch;
    ClientGeometry(Window, &cx, &cy, &cw, &ch);
    // ClientGeometry can give zero or negative sizes for a window smaller than its frame; such
    // sizes must not reach the buffer arithmetic below.
    if (cw <= 0 || ch <= 0)
        return;
    // The client area's view of the primary surface, row by row; what lies outside the surface
    // is black. The buffer is kept from one presentation to the next: this runs for every
    // presented picture.
    static std::vector<WORD> client;
    // x0 and x1 bound the client columns that lie on the surface. With cx = -10, cw = 100 and a
    // surface 640 wide, x0 is 10 and x1 is min(100, 650) = 100, so columns 0 to 9 stay black and
    // 90 pixels are copied per row, starting at surface column 0.
    const int x0 = std::max(0, -cx), x1 = std::min(cw, PrimaryWidth - cx);
    const bool inside = x0 == 0 && x1 == cw && cy >= 0 && cy + ch <= PrimaryHeight;
    // A client area as wide as the surface (full-screen, as the show runs) is a run of whole
    // surface rows: shown in place, without a copy.
    if (inside && cx == 0 && cw == PrimaryWidth) {
        // This passes a pointer into the surface itself. It works because the rows are contiguous
        // and the inside test has shown that cy to cy + ch lies within the surface.
        CurrentWindowBackend().Present(Window, &Primary[static_cast<size_t>(cy) * PrimaryWidth], cw, ch);
        return;
    }
    // When the view is wholly inside, every pixel is overwritten below, so old contents may remain
    // after the resize. Otherwise the buffer is blacked first, because the copy skips the parts
    // off the surface.
    if (inside)
        client.resize(static_cast<size_t>(cw) * ch);
    else
        client.assign(static_cast<size_t>(cw) * ch, 0);
    // The x1 > x0 test covers a window wholly to the left or right of the surface; without it the
    // negative difference would become a huge size_t in the memcpy.
    for (int y = 0; y < ch && x1 > x0; ++y) {
        const int sy = cy + y;
        if (sy < 0 || sy >= PrimaryHeight)
            continue;
        std::memcpy(&client[static_cast<size_t>(y) * cw + x0],
                    &Primary[static_cast<size_t>(sy) * PrimaryWidth + cx + x0],
                    static_cast<size_t>(x1 - x0) * sizeof(WORD));
    }
    CurrentWindowBackend().Present(Window, client.data(), cw, ch);
}

}  // namespace

// ---- for the backends ----

namespace {
// Holds an address and owns nothing; the SDL backend is the default until SelectWindowBackend
// replaces it.
const WindowBackend* Backend = &SdlWindowBackend;
}  // namespace

// The object passed in must outlive its use, since only its address is kept. A window that is
// already open is not moved over to the new backend.
void SelectWindowBackend(const WindowBackend& backend)
{
    Backend = &backend;
}

const WindowBackend& CurrentWindowBackend()
{
    return *Backend;
}

// Null before CreateWindowExA succeeds and after DestroyWindow. During the backend's OpenWindow
// call the new window is not yet returned here.
WindowRecord* TheWindow()
{
    return Window;
}

// Gives the client area in screen coordinates. With a caption, the border is taken off on both
// sides but the caption height once, at the top; without one, the client area is the whole window.
// Presentation, mouse positions and the coordinate calls all rely on this one mapping.
void ClientGeometry(const WindowRecord* w, int* x, int* y, int* width, int* height)
{
    if (HasCaption(w)) {
        *x = w->x + FRAME_BORDER;
        *y = w->y + FRAME_BORDER + FRAME_CAPTION;
        *width = w->width - 2 * FRAME_BORDER;
        *height = w->height - 2 * FRAME_BORDER - FRAME_CAPTION;
        return;
    }
    *x = w->x;
    *y = w->y;
    *width = w->width;
    *height = w->height;
}

void QueueMessage(UINT message, WPARAM wParam, LPARAM lParam, DWORD time)
{
    MSG m{};
    m.hwnd = Window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = time;
    // Records where the cursor is at queueing time, which is why QueueMouse updates CursorPosition
    // before it calls here.
    m.pt = CursorPosition;
    Queue.push_back(m);
}

// Maps a virtual key to its keyboard scan code, or to 0 with extended false when the key is
// unknown. GetKeyNameTextA searches this same mapping backwards, so a change here also changes key
// names.
int ScanCodeOfKey(int vk, bool* extended)
{
    *extended = false;
    static const char* const Row1 = "QWERTYUIOP";
    static const char* const Row2 = "ASDFGHJKL";
    static const char* const Row3 = "ZXCVBNM";
    if (vk >= 'A' && vk <= 'Z') {
        // The scan codes run along each keyboard row, so the offset in the row string gives the
        // code: 'E' is at offset 2 of the first row, giving 0x10 + 2 = 0x12.
        if (const char* p = std::strchr(Row1, vk))
            return 0x10 + static_cast<int>(p - Row1);
        if (const char* p = std::strchr(Row2, vk))
            return 0x1E + static_cast<int>(p - Row2);
        if (const char* p = std::strchr(Row3, vk))
            return 0x2C + static_cast<int>(p - Row3);
    }
    // '3' gives 0x02 + 2 = 0x04. Zero follows nine on the keyboard, so it has its own case below.
    if (vk >= '1' && vk <= '9')
        return 0x02 + (vk - '1');
    // Covers F1 to F10 only, F10 being 0x3B + 9 = 0x44; the codes of F11 and F12 do not continue
    // the run and are listed singly.
    if (vk >= VK_F1 && vk <= VK_F1 + 9)
        return 0x3B + (vk - VK_F1);
    switch (vk) {
    case '0': return 0x0B;
    case VK_ESCAPE: return 0x01;
    case VK_OEM_MINUS: return 0x0C;
    case VK_OEM_PLUS: return 0x0D;
    case VK_BACK: return 0x0E;
    case VK_TAB: return 0x0F;
    case VK_OEM_4: return 0x1A;
    case VK_OEM_6: return 0x1B;
    case VK_RETURN: return 0x1C;
    case VK_CONTROL: return 0x1D;
    case VK_OEM_1: return 0x27;
    case VK_OEM_7: return 0x28;
    case VK_OEM_3: return 0x29;
    case VK_SHIFT: return 0x2A;
    case VK_OEM_5: return 0x2B;
    case VK_OEM_COMMA: return 0x33;
    case VK_OEM_PERIOD: return 0x34;
    case VK_OEM_2: return 0x35;
    case VK_MULTIPLY: return 0x37;
    case VK_MENU: return 0x38;
    case VK_SPACE: return 0x39;
    case VK_CAPITAL: return 0x3A;
    case VK_NUMLOCK: return 0x45;
    case VK_SCROLL: return 0x46;
    case VK_SUBTRACT: return 0x4A;
    case VK_ADD: return 0x4E;
    case VK_DECIMAL: return 0x53;
    case VK_OEM_102: return 0x56;
    case 0x7A: return 0x57;  // F11
    case VK_F12: return 0x58;
    default: break;
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) {
        // Indexed by digit, since the pad's codes follow its physical layout and not the digits: 7
        // gives 0x47 and 0 gives 0x52.
        static const int Pad[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
        return Pad[vk - VK_NUMPAD0];
    }
    *extended = true;
    // These keys share scan codes with others and differ by the extended flag alone: Home and
    // numpad 7 are both 0x47, and numpad divide and VK_OEM_2 are both 0x35.
    switch (vk) {
    case VK_DIVIDE: return 0x35;
    case VK_HOME: return 0x47;
    case VK_UP: return 0x48;
    case VK_PRIOR: return 0x49;
    case VK_LEFT: return 0x4B;
    case VK_RIGHT: return 0x4D;
    case VK_END: return 0x4F;
    case VK_DOWN: return 0x50;
    case VK_NEXT: return 0x51;
    case VK_INSERT: return 0x52;
    case VK_DELETE: return 0x53;
    case VK_LWIN: return 0x5B;
    case VK_RWIN: return 0x5C;
    case VK_APPS: return 0x5D;
    default: break;
    }
    *extended = false;
    return 0;
}

// Records the key's new state and queues the matching message with Windows-style lParam bits:
// repeat count 1 in the low word, the scan code in bits 16 to 23, then the flags. A first press of
// 'A' (scan 0x1E) without Alt gives 0x001E0001.
void QueueKey(int vk, int scan, bool extended, bool down, DWORD time)
{
    // Keeps the code within the 256 entries of AsyncDown.
    vk &= 255;
    const bool wasDown = AsyncDown[vk];
    AsyncDown[vk] = down;
    // Read after the new state is stored, so pressing Alt already carries the context flag, while
    // releasing it does not.
    const bool alt = AsyncDown[VK_MENU];
    LPARAM lParam = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16);
    if (extended)
        lParam |= KEY_LPARAM_EXTENDED;
    if (alt)
        lParam |= KEY_LPARAM_CONTEXT;
    // A press of a key already down is an auto-repeat and carries the previous-state flag; a
    // release carries it in every case.
    if (wasDown || !down)
        lParam |= KEY_LPARAM_PREVIOUS;
    if (!down)
        lParam |= KEY_LPARAM_RELEASED;
    // The system sends the "system" key messages while Alt is held, and for F10.
    const bool system = alt || vk == VK_MENU || vk == VK_F10;
    const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    QueueMessage(message, static_cast<WPARAM>(vk), lParam, time);
}

// Takes client coordinates. The button state is updated first, so wParam includes the button on
// its press and no longer on its release.
void QueueMouse(UINT message, int x, int y, DWORD time)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: HeldButtons |= MK_LBUTTON; break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: HeldButtons |= MK_RBUTTON; break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: HeldButtons |= MK_MBUTTON; break;
    case WM_LBUTTONUP: HeldButtons &= ~MK_LBUTTON; break;
    case WM_RBUTTONUP: HeldButtons &= ~MK_RBUTTON; break;
    case WM_MBUTTONUP: HeldButtons &= ~MK_MBUTTON; break;
    default: break;
    }
    if (Window) {
        int cx, cy, cw, ch;
        ClientGeometry(Window, &cx, &cy, &cw, &ch);
        // CursorPosition is kept in screen coordinates, hence the client origin is added. Without
        // a window there is no origin and the old position stays.
        CursorPosition = {cx + x, cy + y};
    }
    // Packs y into the high and x into the low 16 bits: (10, 20) gives 0x0014000A. The uint16_t
    // casts keep a negative x from spilling its sign bits into y.
    const LPARAM lParam =
        static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x));
    QueueMessage(message, static_cast<WPARAM>(HeldButtons), lParam, time);
}

void QueueActivation(bool active, DWORD time)
{
    // Losing activation forgets all held keys and buttons, since their releases may go to another
    // application and would leave them stuck down. No release messages are queued for them.
    if (!active) {
        for (bool& k : AsyncDown)
            k = false;
        HeldButtons = 0;
    }
    QueueMessage(WM_ACTIVATEAPP, active ? 1 : 0, 0, time);
    QueueMessage(active ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0, time);
}

// Returns the surface for drawing and reallocates it, blacked, when the screen size has changed.
// Pointers into the pixels must therefore not be kept across a call, and the caller has to report
// its drawing through PrimaryChanged.
std::vector<WORD>& PrimaryPixels(int* width, int* height)
{
    int w, h;
    ScreenSize(&w, &h);
    if (w != PrimaryWidth || h != PrimaryHeight) {
        PrimaryWidth = w;
        PrimaryHeight = h;
        Primary.assign(static_cast<size_t>(w) * h, 0);
    }
    *width = PrimaryWidth;
    *height = PrimaryHeight;
    return Primary;
}

void PrimaryChanged()
{
    PrimaryDirty = true;
}

// The mode is stored before the window test, so it governs ScreenSize even with no window yet.
// Switching on moves the window to the origin at mode size; switching off leaves its position and
// size as they are. The surface itself is resized at the next PrimaryPixels call.
void SetExclusiveMode(bool on, int width, int height)
{
    ExclusiveMode = on;
    ModeWidth = width;
    ModeHeight = height;
    if (!Window)
        return;
    Window->fullScreen = on;
    if (on) {
        Window->x = 0;
        Window->y = 0;
        Window->width = width;
        Window->height = height;
    }
    CurrentWindowBackend().UpdateWindow(Window);
}

// ---- for tests ----

const std::vector<WORD>& HeadlessPrimary(int* width, int* height)
{
    *width = PrimaryWidth;
    *height = PrimaryHeight;
    return Primary;
}

// Works out the pixel from the surface with the same mapping as FlushPresentation, black outside
// it, and not from what the backend last received. Changes not yet presented are therefore visible
// here.
WORD HeadlessPresentedPixel(int x, int y)
{
    if (!Window)
        return 0;
    int cx, cy, cw, ch;
    ClientGeometry(Window, &cx, &cy, &cw, &ch);
    const int sx = cx + x, sy = cy + y;
    if (x < 0 || y < 0 || x >= cw || y >= ch || sx < 0 || sy < 0 || sx >= PrimaryWidth || sy >= PrimaryHeight)
        return 0;
    return Primary[static_cast<size_t>(sy) * PrimaryWidth + sx];
}

POINT HeadlessCursorPosition()
{
    return CursorPosition;
}

int HeadlessCursorCount()
{
    return CursorCount;
}

int HeadlessDefaultHandled(UINT message)
{
    // Uses find so that asking about a message does not add an entry for it.
    auto it = DefaultCounts.find(message);
    return it == DefaultCounts.end() ? 0 : it->second;
}

// Clears the common layer's state for a new run (the headless reset calls it).
void ResetWindowLayer()
{
    Classes.clear();
    // The record is deleted directly: no WM_DESTROY is sent and the backend's CloseWindow is not
    // called. The selected backend stays in place.
    delete Window;
    Window = nullptr;
    ForegroundWindow = nullptr;
    Queue.clear();
    Primary.clear();
    DefaultCounts.clear();
    WindowLayerStart.Restore();
}

// ---- window classes and windows ----

ATOM RegisterClassA(const WNDCLASSA* windowClass)
{
    if (!windowClass || !windowClass->lpszClassName || !*windowClass->lpszClassName)
        return 0;
    // A name can be registered once; a second attempt returns 0 and leaves the first class
    // unchanged.
    if (Classes.count(windowClass->lpszClassName))
        return 0;
    Classes[windowClass->lpszClassName] = *windowClass;
    // The count after insertion serves as the atom, so the first class gets 1 and 0 remains the
    // failure value.
    return static_cast<ATOM>(Classes.size());
}

HICON LoadIconA(HINSTANCE, const char*)
{
    return nullptr;
}

HCURSOR LoadCursorA(HINSTANCE, const char*)
{
    return nullptr;
}

HWND CreateWindowExA(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y, int width,
                     int height, HWND, HMENU, HINSTANCE, void*)
{
    // Only one window can exist at a time, so a second creation fails until the first is
    // destroyed.
    if (Window || !className)
        return nullptr;
    auto cls = Classes.find(className);
    if (cls == Classes.end())
        return nullptr;
    auto* w = new WindowRecord;
    w->className = className;
    w->title = title ? title : "";
    w->procedure = cls->second.lpfnWndProc;
    w->style = style;
    w->exStyle = exStyle;
    w->x = x;
    w->y = y;
    w->width = width;
    w->height = height;
    if (!CurrentWindowBackend().OpenWindow(w)) {
        delete w;
        return nullptr;
    }
    // Must come before WM_CREATE, because SendMessageA ignores a window that is not the current
    // one.
    Window = w;
    SendMessageA(w, WM_CREATE, 0, 0);
    return w;
}

BOOL DestroyWindow(HWND window)
{
    if (!window || window != Window)
        return FALSE;
    // Sent while the window is still current, or SendMessageA would drop it. No WM_QUIT is queued
    // here; a program that wants its loop to end calls PostQuitMessage itself.
    SendMessageA(window, WM_DESTROY, 0, 0);
    CurrentWindowBackend().CloseWindow(window);
    Window = nullptr;
    ForegroundWindow = nullptr;
    delete window;
    return TRUE;
}

BOOL ShowWindow(HWND window, int command)
{
    if (!window || window != Window)
        return FALSE;
    const BOOL wasVisible = window->visible;
    window->visible = command != SW_HIDE;
    CurrentWindowBackend().UpdateWindow(window);
    // The first show makes the new window the foreground one: the application becomes active.
    if (window->visible && !window->shownOnce) {
        window->shownOnce = true;
        ForegroundWindow = window;
        QueueActivation(true, GetTickCount());
    }
    return wasVisible;
}

BOOL UpdateWindow(HWND window)
{
    if (!window || window != Window)
        return FALSE;
    // The paint message goes straight to the procedure, past the queue, and is sent whether or not
    // anything has changed.
    if (window->visible)
        SendMessageA(window, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags)
{
    if (!window || window != Window)
        return FALSE;
    // The flags are negative: a set bit means that the matching arguments are ignored and the old
    // values stay.
    if (!(flags & SWP_NOMOVE)) {
        window->x = x;
        window->y = y;
    }
    if (!(flags & SWP_NOSIZE)) {
        window->width = width;
        window->height = height;
    }
    CurrentWindowBackend().UpdateWindow(window);
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect)
{
    if (!window || window != Window || !rect)
        return FALSE;
    int cx, cy, cw, ch;
    ClientGeometry(window, &cx, &cy, &cw, &ch);
    *rect = {0, 0, cw, ch};
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect)
{
    if (!window || window != Window || !rect)
        return FALSE;
    *rect = {window->x, window->y, window->x + window->width, window->y + window->height};
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point)
{
    if (!window || window != Window || !point)
        return FALSE;
    int cx, cy, cw, ch;
    ClientGeometry(window, &cx, &cy, &cw, &ch);
    point->x += cx;
    point->y += cy;
    return TRUE;
}

int GetSystemMetrics(int index)
{
    int w, h;
    ScreenSize(&w, &h);
    if (index == SM_CXSCREEN)
        return w;
    if (index == SM_CYSCREEN)
        return h;
    return 0;
}

HWND FindWindowA(const char* className, const char* title)
{
    // The comparison is exact, including letter case. A null title matches any window title.
    if (!Window || !className || Window->className != className)
        return nullptr;
    if (title && Window->title != title)
        return nullptr;
    return Window;
}

BOOL SetForegroundWindow(HWND window)
{
    if (!window || window != Window)
        return FALSE;
    ForegroundWindow = window;
    return TRUE;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Counted before the switch, so every message that reaches the default handler is included in
    // HeadlessDefaultHandled.
    ++DefaultCounts[message];
    switch (message) {
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 closes the window, as the system menu's Close.
        if (wParam == VK_F1 + 3 && (lParam & KEY_LPARAM_CONTEXT))
            SendMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    default: return 0;
    }
}

// Calls the procedure at once and returns its answer; nothing passes through the queue.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!window || window != Window || !window->procedure)
        return 0;
    return window->procedure(window, message, wParam, lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null window is accepted, but QueueMessage still stamps the message with the current
    // window.
    if (window && window != Window)
        return FALSE;
    QueueMessage(message, wParam, lParam, GetTickCount());
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    // Goes to the back of the queue, so messages already waiting are delivered before the quit.
    QueueMessage(WM_QUIT, static_cast<WPARAM>(exitCode), 0, GetTickCount());
}

// Never waits, and ignores the window and message-range filters. WM_QUIT also returns TRUE here,
// so a peeking loop has to check for it itself.
BOOL PeekMessageA(MSG* message, HWND, UINT, UINT, UINT removeFlags)
{
    FlushPresentation();
    CurrentWindowBackend().GatherEvents(false);
    if (Queue.empty())
        return FALSE;
    if (message)
        *message = Queue.front();
    // The message time advances only on removal; a mere look leaves GetMessageTime unchanged.
    if (removeFlags & PM_REMOVE) {
        LastMessageTime = static_cast<LONG>(Queue.front().time);
        Queue.pop_front();
    }
    return TRUE;
}

// Presents any changed picture before it can block, then gathers until a message is there. WM_QUIT
// is still copied out, but the result is FALSE, which ends the usual loop.
BOOL GetMessageA(MSG* message, HWND, UINT, UINT)
{
    FlushPresentation();
    CurrentWindowBackend().GatherEvents(false);
    while (Queue.empty())
        CurrentWindowBackend().GatherEvents(true);
    // Copied before the pop, which destroys the front element.
    const MSG m = Queue.front();
    Queue.pop_front();
    LastMessageTime = static_cast<LONG>(m.time);
    if (message)
        *message = m;
    return m.message != WM_QUIT;
}

// Waits like GetMessageA but leaves the message in the queue for the next call to take.
BOOL WaitMessage()
{
    FlushPresentation();
    CurrentWindowBackend().GatherEvents(false);
    while (Queue.empty())
        CurrentWindowBackend().GatherEvents(true);
    return TRUE;
}

// Produces no character messages; text input cannot rely on it.
BOOL TranslateMessage(const MSG*)
{
    return FALSE;
}

// Ctrl with a letter gives its place in the alphabet: 'C' gives 3. Anything else, including Ctrl
// with Alt, gives 0.
int ControlCharacterOf(int virtualKey, bool ctrl, bool alt)
{
    if (!ctrl || alt || virtualKey < 'A' || virtualKey > 'Z')
        return 0;
    return virtualKey - 'A' + 1;
}

LRESULT DispatchMessageA(const MSG* message)
{
    if (!message)
        return 0;
    // Sends to the current window, not to the handle in the message, so a message left over from a
    // destroyed window never uses its stale handle.
    return SendMessageA(Window, message->message, message->wParam, message->lParam);
}

LONG GetMessageTime()
{
    return LastMessageTime;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    if (!paint)
        return nullptr;
    paint->hdc = nullptr;
    paint->fErase = FALSE;
    // GetClientRect leaves the rectangle untouched when it fails, so this makes it empty for an
    // invalid window.
    paint->rcPaint = {0, 0, 0, 0};
    GetClientRect(window, &paint->rcPaint);
    return nullptr;
}

BOOL EndPaint(HWND, const PAINTSTRUCT*)
{
    return TRUE;
}

// ---- cursor and keyboard ----

BOOL SetCursorPos(int x, int y)
{
    // Stored even when the point lies outside the client area or no window exists; in those cases
    // no mouse message follows.
    CursorPosition = {x, y};
    if (!Window)
        return TRUE;
    int cx, cy, cw, ch;
    ClientGeometry(Window, &cx, &cy, &cw, &ch);
    const int lx = x - cx, ly = y - cy;
    if (lx < 0 || ly < 0 || lx >= cw || ly >= ch)
        return TRUE;
    // When the backend reports that it did not warp the cursor, the move message is queued here
    // instead.
    if (!CurrentWindowBackend().WarpCursor(Window, lx, ly))
        QueueMouse(WM_MOUSEMOVE, lx, ly, GetTickCount());
    return TRUE;
}

// The calls nest: the cursor shows while the count is 0 or more. From 0, two hides give -2, and
// two shows are then needed to bring it back.
int ShowCursor(BOOL show)
{
    CursorCount += show ? 1 : -1;
    CurrentWindowBackend().ShowSystemCursor(CursorCount >= 0);
    return CursorCount;
}

short GetAsyncKeyState(int virtualKey)
{
    if (virtualKey < 0 || virtualKey > 255)
        return 0;
    // Mouse buttons are tracked in HeldButtons and not in AsyncDown, so they are answered
    // separately. The returned 0x8000 is the sign bit of a short, so a held key also tests as
    // negative.
    if (virtualKey == VK_LBUTTON)
        return (HeldButtons & MK_LBUTTON) ? static_cast<short>(0x8000) : 0;
    if (virtualKey == VK_RBUTTON)
        return (HeldButtons & MK_RBUTTON) ? static_cast<short>(0x8000) : 0;
    if (virtualKey == VK_MBUTTON)
        return (HeldButtons & MK_MBUTTON) ? static_cast<short>(0x8000) : 0;
    return AsyncDown[virtualKey] ? static_cast<short>(0x8000) : 0;
}

int GetKeyNameTextA(LONG lParam, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = 0;
    const int scan = (lParam >> 16) & 0xFF;
    const bool extended = (lParam & KEY_LPARAM_EXTENDED) != 0;
    std::string name;
    // Searches the key codes upwards for one whose scan code and extended flag match; the first
    // with a name wins. An lParam of 0x001E0001 holds scan 0x1E, which leads to 'A'. Scan 0 is
    // refused because ScanCodeOfKey uses it for unknown keys.
    for (int vk = 1; vk < 256 && name.empty(); ++vk) {
        bool ext;
        if (ScanCodeOfKey(vk, &ext) != scan || ext != extended || scan == 0)
            continue;
        if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
            name = std::string(1, static_cast<char>(vk));
        else if (vk >= VK_F1 && vk <= VK_F12)
            name = "F" + std::to_string(vk - VK_F1 + 1);
        else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
            name = "Num " + std::to_string(vk - VK_NUMPAD0);
        else {
            static const std::map<int, const char*> Names = {{VK_ESCAPE, "Esc"},
                                                             {VK_BACK, "Backspace"},
                                                             {VK_TAB, "Tab"},
                                                             {VK_RETURN, "Enter"},
                                                             {VK_CONTROL, "Ctrl"},
                                                             {VK_SHIFT, "Shift"},
                                                             {VK_MENU, "Alt"},
                                                             {VK_SPACE, "Space"},
                                                             {VK_CAPITAL, "Caps Lock"},
                                                             {VK_NUMLOCK, "Num Lock"},
                                                             {VK_SCROLL, "Scroll Lock"},
                                                             {VK_HOME, "Home"},
                                                             {VK_UP, "Up"},
                                                             {VK_PRIOR, "Page Up"},
                                                             {VK_LEFT, "Left"},
                                                             {VK_RIGHT, "Right"},
                                                             {VK_END, "End"},
                                                             {VK_DOWN, "Down"},
                                                             {VK_NEXT, "Page Down"},
                                                             {VK_INSERT, "Insert"},
                                                             {VK_DELETE, "Delete"},
                                                             {VK_OEM_MINUS, "-"},
                                                             {VK_OEM_PLUS, "="},
                                                             {VK_OEM_4, "["},
                                                             {VK_OEM_6, "]"},
                                                             {VK_OEM_1, ";"},
                                                             {VK_OEM_7, "'"},
                                                             {VK_OEM_3, "`"},
                                                             {VK_OEM_5, "\\"},
                                                             {VK_OEM_COMMA, ","},
                                                             {VK_OEM_PERIOD, "."},
                                                             {VK_OEM_2, "/"},
                                                             {VK_MULTIPLY, "Num *"},
                                                             {VK_SUBTRACT, "Num -"},
                                                             {VK_ADD, "Num +"},
                                                             {VK_DECIMAL, "Num Del"},
                                                             {VK_DIVIDE, "Num /"},
                                                             {VK_OEM_102, "\\"}};
            // A key that has a scan code but no entry here, such as VK_LWIN, leaves the name
            // empty, and the call returns 0.
            auto it = Names.find(vk);
            if (it != Names.end())
                name = it->second;
        }
    }
    // strncpy adds no terminator when the name fills the space, so the last byte is set by hand. A
    // long name is cut: with size 4, "Space" becomes "Spa" and the result is 3.
    std::strncpy(buffer, name.c_str(), static_cast<size_t>(size) - 1);
    buffer[size - 1] = 0;
    return static_cast<int>(std::strlen(buffer));
}

}  // namespace brix
