// hooks.h -- the framework's calls into subsystems that other parts of the library supply.
//
// Each group below is one subsystem; hooks.cpp holds the stand-in for each group until that
// subsystem's own file defines the same names. The start-up and the main loop (entry.cpp,
// main_loop.cpp) call them by name; the files beneath the toolkit reach the few they need through
// the record of upward calls at the end, so that they never depend on what stands above them.
#pragma once

#include "platform/facade/win_types.h"

#include <cstdint>

// ---- library sound start-up: the audio subsystem ----
#include "audio/sound_startup.h"

namespace brix {

// ---- joysticks ----
// 1 when DirectInput is available (joysticks enumerated and opened), 0 otherwise.
int InitDirectInput();
void ReleaseDirectInput();
// The joysticks' state back to its program-start values (after ReleaseDirectInput).
void ResetJoysticks();
// Joysticks found (0..10).
int JoystickCountFound();
// 1 with joystick n's state refreshed, 0 when it cannot be read.
int PollJoystick(int n);
// Non-zero when input k (0 right, 1 left, 2 down, 3 up, 4..13 buttons 0..9) of joystick n is on.
int JoystickInput(int n, int input);

// ---- interface toolkit ----
// The menu handling of a frame (draws nothing with no menu open).
void ToolkitHandleMenus();
// A window move the toolkit asked for (windowed mode).
void ToolkitApplyWindowMove();
// The control-panel keys (snapshots), run only with ControlPanelEnabled.
void ToolkitControlPanelKeys();
// 1 while the toolkit holds the mouse (a menu or pop-up drag), in this frame or the previous one.
int ToolkitHoldsMouse();
// The end of an input frame: the toolkit forgets having held the mouse in the previous frame.
void ToolkitEndMouseFrame();
// The cursor shape of this frame (0..10) and the reset of the toolkit's per-frame cursor state.
int ToolkitCursorShape();
void ToolkitResetCursorState();
// The software cursor's sprite: its size in pixels, and drawing it at (x, y) of the back buffer.
void ToolkitCursorSize(int shape, int* width, int* height);
void ToolkitDrawCursor(int shape, int x, int y);
// Info bubbles: restore the area under a pending one (BeginFrame) and draw them (EndFrame).
void ToolkitRestoreInfoBubble();
void ToolkitDrawInfoBubbles();
// WinMain's resource loading (interface resources, the eleven cursors, help text, 3-D resources).
void ToolkitLoadResources();
// Text drawing defaults: ink, paper (native pixels) and opaque drawing.
void ToolkitSetTextDefaults(uint16_t ink, uint16_t paper);
// The alert box: 1 when it can be shown; then Alerte runs its own frames until a button is chosen
// and returns the button's number.
int AlerteAvailable();
int Alerte(int icon, const char* text, int defaultButton, const char* buttons);
// A fatal error's text in the alert box with its QUIT button, during a frame: returns 0 at once
// outside a frame or without an alert box, 1 once the box was answered (the display is released).
int ShowFatalAlert(const char* text);

// ---- debug overlay ----
// Refreshes the monochrome text page (called by every pump while bit 0 of BrixConfigHerculesDebug is set).
void DrawDebugOverlay();

// ---- scripting ----
// Enters the library's drawing and TimeSync functions in the scripting registry.
void RegisterLibraryFunctions();

// ---- primitive renderer ----
// Buffers of bufferBytes and an ordering table of orderingEntries; 0 when memory runs out.
int PrimitiveRendererInit(int bufferBytes, int orderingEntries);
void PrimitiveRendererSetDither(int on);
void PrimitiveRendererSetScreenType(int type);
// Re-bases the 50 Hz counters on tick (ms).
void PrimitiveRendererRebase(uint32_t tick);
// A box shaded between four corner pixels, as two shaded triangles.
void PrimitiveRendererBoxGradient(int x0, int y0, int x1, int y1, uint16_t topLeft, uint16_t topRight,
                                  uint16_t bottomLeft, uint16_t bottomRight);

// ---- memory cards ----
// Opens the card file of port (0..1) and slot (0..3).
void MemoryCardOpen(int port, int slot, const char* path);

// ---- calls back up ----
// What FatalError, the frame bracket, the input waits, the toolkit's own modal frames and the
// snapshot writer call above them. Until FrameworkInit installs the real ones, each is a
// stand-in for a program without a toolkit or a pump: it does nothing and answers 0.
struct UpwardCalls {
    void (*Pump)();                       // PumpMessages (main_loop.cpp)
    int (*FatalAlert)(const char* text);  // ShowFatalAlert, above
    int (*AlertOk)(const char* text);     // AlerteOk (toolkit/alert.h)
    int (*HoldsMouse)();                  // ToolkitHoldsMouse and the rest, above
    void (*EndMouseFrame)();
    int (*CursorShapeOfFrame)();
    void (*ResetCursorState)();
    void (*CursorSize)(int shape, int* width, int* height);
    void (*DrawCursor)(int shape, int x, int y);
    void (*RestoreInfoBubble)();
    void (*DrawInfoBubbles)();
};
extern UpwardCalls Upward;
// Puts the real calls into Upward (main_loop.cpp; FrameworkInit calls it first).
void InstallUpwardCalls();

}  // namespace brix
