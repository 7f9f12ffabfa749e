// headless_window.h -- the headless backend's desktop, scripted input and presented picture. The
// part in brix's own terms is public, in brix/testing/headless_window.h; the window messages and
// the display faults the library's own tests script are here.
#pragma once

#include "brix/testing/headless_window.h"
#include "platform/facade/win_types.h"

namespace brix {

// Posts message (wParam, lParam) to the application window at virtual time atMs. Messages of the
// same time keep their order. Key and mouse messages also update the key state that
// GetAsyncKeyState reports and the cursor position, as the system would.
void HeadlessPostMessageAt(DWORD atMs, UINT message, WPARAM wParam, LPARAM lParam);
// A button message (WM_LBUTTONDOWN and the others) at client pixels (x, y).
void HeadlessMouseButtonAt(DWORD atMs, UINT message, int x, int y);
// ---- faults ----
// The calls HeadlessSetFault can make fail.
enum HeadlessFault {
    // DirectDrawCreate
    FAULT_DIRECTDRAW_CREATE,
    // EnumDisplayModes
    FAULT_ENUM_MODES,
    // SetCooperativeLevel
    FAULT_COOPERATIVE_LEVEL,
    // SetDisplayMode
    FAULT_DISPLAY_MODE,
    // CreateSurface of the primary surface
    FAULT_CREATE_PRIMARY,
    // GetPixelFormat
    FAULT_PIXEL_FORMAT,
    // CreateSurface of an off-screen surface
    FAULT_CREATE_BACK,
    // CreateClipper
    FAULT_CREATE_CLIPPER,
    // the clipper's SetHWnd
    FAULT_CLIPPER_WINDOW,
    // the surface's SetClipper
    FAULT_SET_CLIPPER,
    // Lock of any surface
    FAULT_LOCK,
    // Restore of any surface
    FAULT_RESTORE,
    // CreateWindowExA (returns no window)
    FAULT_CREATE_WINDOW,
    FAULT_COUNT
};
// Makes the call fail with code (a DDERR_ value) from now on; DD_OK clears the fault.
void HeadlessSetFault(HeadlessFault fault, HRESULT code);
// Both surfaces become lost, as when another program took the display.
void HeadlessLoseSurfaces();
// Clears every fault and lost state, the script, the presentation record and the desktop
// settings; called by PlatformSelect.
void HeadlessResetWindowing();
// Messages of a kind that reached DefWindowProcA since the last reset.
int HeadlessDefaultHandled(UINT message);

}  // namespace brix
