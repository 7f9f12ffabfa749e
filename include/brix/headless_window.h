/// \file headless_window.h
/// The headless backend's desktop, scripted input and presented picture, for tests.
#pragma once

#include "brix/export.h"
#include "brix/win_types.h"

#include <cstddef>
#include <vector>

namespace brix {

// ---- scripted input: messages delivered to the queue when the virtual clock reaches their time ----
/// Posts message (wParam, lParam) to the application window at virtual time atMs. Messages of the
/// same time keep their order. Key and mouse messages also update the key state that
/// GetAsyncKeyState reports and the cursor position, as the system would.
BRIX_API void HeadlessPostMessageAt(DWORD atMs, UINT message, WPARAM wParam, LPARAM lParam);
/// Key down (WM_KEYDOWN, or WM_SYSKEYDOWN while Alt is held or for F10) or up, with the scan code
/// of the US layout in lParam; an auto-repeated down sets the previous-state bit.
BRIX_API void HeadlessKeyAt(DWORD atMs, int virtualKey, bool down);
/// A typed character (WM_CHAR).
BRIX_API void HeadlessCharAt(DWORD atMs, int character);
/// The mouse to client pixels (x, y) (WM_MOUSEMOVE).
BRIX_API void HeadlessMouseMoveAt(DWORD atMs, int x, int y);
/// A button message (WM_LBUTTONDOWN and the others) at client pixels (x, y).
BRIX_API void HeadlessMouseButtonAt(DWORD atMs, UINT message, int x, int y);
/// The wheel by notches (each WHEEL_DELTA).
BRIX_API void HeadlessWheelAt(DWORD atMs, int notches);
/// The application gains (true) or loses (false) the foreground: WM_ACTIVATEAPP and the focus messages.
BRIX_API void HeadlessActivateAt(DWORD atMs, bool active);
/// The window is closed by the system (as Alt+F4): WM_CLOSE.
BRIX_API void HeadlessCloseAt(DWORD atMs);
/// Scripted messages not yet delivered.
BRIX_API int HeadlessPendingScript();

/// Virtual milliseconds that pass at each presentation of a picture (the headless peer of waiting
/// for the display's refresh). 0 (the default) leaves the clock to the test.
BRIX_API void HeadlessSetPresentPeriod(DWORD ms);

// ---- the desktop ----
/// The desktop's size in pixels (default 1024 × 768) and bits per pixel (default 16).
BRIX_API void HeadlessSetDesktop(int width, int height, int bitsPerPixel);
/// The desktop's pixel format: 5-6-5 (the default) or 5-5-5.
BRIX_API void HeadlessSetPixelFormat555(bool on);

// ---- faults ----
/// The calls HeadlessSetFault can make fail.
enum HeadlessFault {
    /// DirectDrawCreate
    ///@{
    FAULT_DIRECTDRAW_CREATE,
    ///@}
    /// EnumDisplayModes
    ///@{
    FAULT_ENUM_MODES,
    ///@}
    /// SetCooperativeLevel
    ///@{
    FAULT_COOPERATIVE_LEVEL,
    ///@}
    /// SetDisplayMode
    ///@{
    FAULT_DISPLAY_MODE,
    ///@}
    /// CreateSurface of the primary surface
    ///@{
    FAULT_CREATE_PRIMARY,
    ///@}
    /// GetPixelFormat
    ///@{
    FAULT_PIXEL_FORMAT,
    ///@}
    /// CreateSurface of an off-screen surface
    ///@{
    FAULT_CREATE_BACK,
    ///@}
    /// CreateClipper
    ///@{
    FAULT_CREATE_CLIPPER,
    ///@}
    /// the clipper's SetHWnd
    ///@{
    FAULT_CLIPPER_WINDOW,
    ///@}
    /// the surface's SetClipper
    ///@{
    FAULT_SET_CLIPPER,
    ///@}
    /// Lock of any surface
    ///@{
    FAULT_LOCK,
    ///@}
    /// Restore of any surface
    ///@{
    FAULT_RESTORE,
    ///@}
    /// CreateWindowExA (returns no window)
    ///@{
    FAULT_CREATE_WINDOW,
    ///@}
    FAULT_COUNT
};
/// Makes the call fail with code (a DDERR_ value) from now on; DD_OK clears the fault.
BRIX_API void HeadlessSetFault(HeadlessFault fault, HRESULT code);
/// Both surfaces become lost, as when another program took the display.
BRIX_API void HeadlessLoseSurfaces();
/// Clears every fault and lost state, the script, the presentation record and the desktop
/// settings; called by PlatformSelect.
BRIX_API void HeadlessResetWindowing();

// ---- the presented picture ----
/// The primary surface: width × height native pixels, row after row (the display mode's size in
/// full-screen, the desktop's size in a window). Empty before the surface exists.
BRIX_API const std::vector<WORD>& HeadlessPrimary(int* width, int* height);
/// The client-area pixel (x, y) as presented.
BRIX_API WORD HeadlessPresentedPixel(int x, int y);
/// Rectangles copied to the primary surface since the last clear (client pixels, right/bottom
/// exclusive), oldest first: at least the latest HEADLESS_BLITS_KEPT of them, never more than twice
/// as many.
constexpr std::size_t HEADLESS_BLITS_KEPT = 1024;
/// The rectangles above.
BRIX_API const std::vector<RECT>& HeadlessBlits();
/// Forgets them.
BRIX_API void HeadlessClearBlits();
/// Presentations (pictures shown) since the start.
BRIX_API int HeadlessPresentCount();
/// The system cursor position in screen pixels and its display count.
///@{
BRIX_API POINT HeadlessCursorPosition();
BRIX_API int HeadlessCursorCount();
///@}

/// Messages of a kind that reached DefWindowProcA since the last reset.
BRIX_API int HeadlessDefaultHandled(UINT message);

}  // namespace brix
