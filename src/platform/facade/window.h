// window.h -- the window, message queue, cursor and keyboard calls of the user interface layer.
#pragma once

#include "platform/facade/windows.h"
#include "platform/facade/win_types.h"

namespace brix {

// One wheel notch, in the units of WM_MOUSEWHEEL's signed high word of wParam.
constexpr int WHEEL_DELTA = 120;

// Key message lParam layout: repeat count in bits 0-15, scan code in bits 16-23, extended key in
// bit 24, Alt held (context) in bit 29, previous key state in bit 30, key being released in bit 31.
constexpr LPARAM KEY_LPARAM_EXTENDED = 1 << 24;
constexpr LPARAM KEY_LPARAM_CONTEXT = 1 << 29;
constexpr LPARAM KEY_LPARAM_PREVIOUS = 1 << 30;
constexpr LPARAM KEY_LPARAM_RELEASED = static_cast<LPARAM>(1u << 31);

// Mouse message wParam bits.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// System command of the keyboard menu (what F10 and Alt alone would open).
constexpr WPARAM SC_KEYMENU = 0xF100;

// ---- window classes and windows ----
using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
using HICON = void*;
using HCURSOR = void*;
using HBRUSH = void*;
using HMENU = void*;
using HDC = void*;
using ATOM = WORD;

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_SAVEBITS = 0x0800;

constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// A resource identifier in the place of a name.
inline const char* MAKEINTRESOURCEA(uintptr_t id)
{
    return reinterpret_cast<const char*>(id);
}
inline const char* const IDC_ARROW = MAKEINTRESOURCEA(32512);

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char* lpszMenuName;
    const char* lpszClassName;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;  // virtual or real milliseconds, the GetTickCount clock
    POINT pt;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

// Registers a window class; returns a non-zero atom, 0 when the class name is missing or taken.
ATOM RegisterClassA(const WNDCLASSA* windowClass);
// The program's icon resource (always the default icon here) and the system's arrow cursor.
HICON LoadIconA(HINSTANCE instance, const char* name);
HCURSOR LoadCursorA(HINSTANCE instance, const char* name);
// Creates the application window of a registered class. Only one window exists at a time; a
// second creation while one exists fails. x, y, width and height are the outer window rectangle
// in screen pixels. Sends WM_CREATE. Returns nullptr on failure.
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
// Sends WM_DESTROY to the window procedure, then destroys the window. TRUE when it existed.
BOOL DestroyWindow(HWND window);
// Shows the window; the first show activates the application (WM_ACTIVATEAPP 1, WM_SETFOCUS).
BOOL ShowWindow(HWND window, int command);
// Posts WM_PAINT for the whole client area if it needs painting.
BOOL UpdateWindow(HWND window);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// The client rectangle: (0, 0) to its width and height.
BOOL GetClientRect(HWND window, RECT* rect);
// The outer window rectangle in screen pixels.
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL ClientToScreen(HWND window, POINT* point);
// SM_CXSCREEN / SM_CYSCREEN: the desktop's size, or the display mode's while one is set.
int GetSystemMetrics(int index);
// The window of a class (and title when given) in this process; windows of other processes are
// never visible, so a second instance finds nothing.
HWND FindWindowA(const char* className, const char* title);
BOOL SetForegroundWindow(HWND window);

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure at once, on the calling thread.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Posts WM_QUIT with the exit code in wParam.
void PostQuitMessage(int exitCode);
// Looks at the queue (after gathering the backend's events). TRUE when a message is there; with
// PM_REMOVE it is taken. window and the filter range are accepted for shape: every message matches.
BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
// Takes the next message, waiting for one. Returns 0 for WM_QUIT, otherwise non-zero.
BOOL GetMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax);
// Returns when a message is in the queue, waiting for one if needed.
BOOL WaitMessage();
// Key messages already carry their characters (WM_CHAR comes from text input): nothing to do.
BOOL TranslateMessage(const MSG* message);
// The character the system makes of a key going down with Ctrl held and Alt not: Ctrl+A to
// Ctrl+Z give 1 to 26 (a text field's select all 1, copy 3, paste 22, cut 24); 0 for any other
// key or modifiers. Text input reports no character for these keys, so the backend queues it.
int ControlCharacterOf(int virtualKey, bool ctrl, bool alt);
LRESULT DispatchMessageA(const MSG* message);
// The time of the message last taken from the queue, GetTickCount milliseconds.
LONG GetMessageTime();

HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

// ---- cursor and keyboard ----
// Moves the system cursor to screen pixels (x, y); a move inside the client area produces
// WM_MOUSEMOVE at the new position.
BOOL SetCursorPos(int x, int y);
// Shows (TRUE) or hides (FALSE) the system cursor; returns the display count (shown when >= 0).
int ShowCursor(BOOL show);
// High bit set while the key is held (by the messages the queue has delivered).
short GetAsyncKeyState(int virtualKey);
// The display name of the key in a key message's lParam; returns its length, 0 when unknown.
int GetKeyNameTextA(LONG lParam, char* buffer, int size);

}  // namespace brix
