// hooks.cpp -- stand-ins for the subsystems the framework calls, one group per subsystem, until each lands.
#include "framework/hooks.h"

// ---- library sound start-up: stands in until the audio subsystem's own start-up exists ----
// No device is claimed, which the program entry tolerates (it ignores the result).
int SoundStartup(int, int, int, int, HWND)
{
    return -1;
}

int SoundShutdown()
{
    return -1;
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
