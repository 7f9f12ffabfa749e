// hooks.cpp -- stand-ins for the subsystems the framework calls, one group per subsystem, until each lands.
#include "framework/hooks.h"

// ---- joysticks: stand in until the joystick input exists; the machine then has none ----
int InitDirectInput()
{
    return 0;
}

void ReleaseDirectInput()
{
}

int JoystickCountFound()
{
    return 0;
}

int PollJoystick(int)
{
    return 0;
}

int JoystickInput(int, int)
{
    return 0;
}

// ---- interface toolkit: stand in until the toolkit exists; no menu, bubble or cursor sprite ----
void ToolkitHandleMenus()
{
}

void ToolkitApplyWindowMove()
{
}

void ToolkitControlPanelKeys()
{
}

int ToolkitHoldsMouse()
{
    return 0;
}

void ToolkitEndMouseFrame()
{
}

int ToolkitCursorShape()
{
    return 0;
}

void ToolkitResetCursorState()
{
}

void ToolkitCursorSize(int, int* width, int* height)
{
    *width = 0;
    *height = 0;
}

void ToolkitDrawCursor(int, int, int)
{
}

void ToolkitRestoreInfoBubble()
{
}

void ToolkitDrawInfoBubbles()
{
}

void ToolkitLoadResources()
{
}

void ToolkitSetTextDefaults(uint16_t, uint16_t)
{
}

// Without the alert box, FatalError uses the message box.
int AlerteAvailable()
{
    return 0;
}

int Alerte(int, const char*, int, const char*)
{
    return 0;
}

// ---- debug overlay: stands in until the overlay exists ----
void DrawDebugOverlay()
{
}

// ---- scripting: stands in until the scripting registry exists ----
void RegisterLibraryFunctions()
{
}

// ---- primitive renderer: stands in until the renderer exists; it needs no memory yet ----
int PrimitiveRendererInit(int, int)
{
    return 1;
}

void PrimitiveRendererSetDither(int)
{
}

void PrimitiveRendererSetScreenType(int)
{
}

void PrimitiveRendererRebase(uint32_t)
{
}

void PrimitiveRendererBoxGradient(int, int, int, int, uint16_t, uint16_t, uint16_t, uint16_t)
{
}

// ---- memory cards: stand in until the memory-card subsystem exists ----
void MemoryCardOpen(int, int, const char*)
{
}
