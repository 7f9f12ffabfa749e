// window_backend.h -- inside the platform layer: the window record and the record of calls each backend supplies.
#pragma once

#include "platform/facade/ddraw.h"
#include "platform/headless/headless_window.h"
#include "platform/facade/window.h"

#include <string>
#include <vector>

namespace brix {

struct WindowRecord {
    std::string className;
    std::string title;
    WNDPROC procedure = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, width = 0, height = 0;  // outer rectangle, screen pixels
    bool visible = false;
    bool shownOnce = false;
    bool fullScreen = false;  // an exclusive display mode is set for it
};

// Frame of a window with a caption: a border on every side and the caption above the client area.
constexpr int FRAME_BORDER = 3;
constexpr int FRAME_CAPTION = 22;

// What a backend does for the common window, message and display layer.
struct WindowBackend {
    // The desktop's size and bits per pixel, and the 5-5-5 format instead of 5-6-5.
    void (*Desktop)(int* width, int* height, int* bitsPerPixel, bool* format555);
    // The window was created, moved or resized, shown, switched to an exclusive mode, or destroyed.
    bool (*OpenWindow)(WindowRecord* window);
    void (*UpdateWindow)(WindowRecord* window);
    void (*CloseWindow)(WindowRecord* window);
    // Turns the backend's pending events into posted messages; with wait, first waits for one.
    void (*GatherEvents)(bool wait);
    // Shows the client area's picture (clientWidth × clientHeight native pixels) and paces the display.
    void (*Present)(WindowRecord* window, const WORD* pixels, int clientWidth, int clientHeight);
    // Moves the system cursor to client pixels; reports whether the backend itself will deliver the
    // resulting WM_MOUSEMOVE.
    bool (*WarpCursor)(WindowRecord* window, int x, int y);
    void (*ShowSystemCursor)(bool show);
};

extern const WindowBackend SdlWindowBackend;
extern const WindowBackend HeadlessWindowBackend;
#ifdef __EMSCRIPTEN__
extern const WindowBackend WebWindowBackend;
#endif
// The record in force (window.cpp), chosen by PlatformSelect.
const WindowBackend& CurrentWindowBackend();
void SelectWindowBackend(const WindowBackend& backend);

// ---- the common layer, for the backends ----
// The one window, or null.
WindowRecord* TheWindow();
// The client area's size and its top-left corner on the screen.
void ClientGeometry(const WindowRecord* window, int* x, int* y, int* width, int* height);
// Queues a message for the window with the given time (ms).
void QueueMessage(UINT message, WPARAM wParam, LPARAM lParam, DWORD time);
// A key message as the system builds it (WM_SYSKEYDOWN with Alt or F10), with the held-key state updated.
void QueueKey(int virtualKey, int scan, bool extended, bool down, DWORD time);
// The US-layout scan code and extended flag of a virtual key.
int ScanCodeOfKey(int virtualKey, bool* extended);
// Mouse messages carry the buttons held in wParam.
void QueueMouse(UINT message, int x, int y, DWORD time);
void QueueActivation(bool active, DWORD time);
// The primary surface's memory (screen-sized) for the presentation and tests.
std::vector<WORD>& PrimaryPixels(int* width, int* height);
// Called by the DirectDraw layer when the primary surface's pixels changed: shown at the next look
// at the queue.
void PrimaryChanged();
// A switch to / from an exclusive display mode of width × height.
void SetExclusiveMode(bool on, int width, int height);

// The code a headless fault makes the call return, DD_OK when none (always DD_OK on SDL).
HRESULT FaultOf(HeadlessFault fault);
// Reset the window layer and the display objects for a new run.
void ResetWindowLayer();
void ResetDirectDrawLayer();
void RecordBlit(const RECT& clientRect);

}  // namespace brix
