// hooks.cpp -- stand-ins for the subsystems the framework calls, one group per subsystem, until each lands.
#include "framework/hooks.h"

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
