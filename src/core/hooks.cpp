// hooks.cpp -- stand-ins for the subsystems the framework calls, one group per subsystem, until each lands.
#include "core/hooks.h"

namespace brix {

// ---- primitive renderer: stands in until the renderer exists; it needs no memory yet ----
int PrimitiveRendererInit(int, int)
{
    return 1;
}

void PrimitiveRendererSetDither(int) {}

void PrimitiveRendererSetScreenType(int) {}

void PrimitiveRendererRebase(uint32_t) {}

void PrimitiveRendererBoxGradient(int, int, int, int, uint16_t, uint16_t, uint16_t, uint16_t) {}

// ---- memory cards: stand in until the memory-card subsystem exists ----
void MemoryCardOpen(int, int, const char*) {}

// ---- calls back up: what they do before FrameworkInit installs the real ones ----
namespace {

void NoPump() {}

int NoAlert(const char*)
{
    return 0;
}

int NoToolkit()
{
    return 0;
}

void NoToolkitStep() {}

void NoCursorSize(int, int* width, int* height)
{
    *width = 0;
    *height = 0;
}

void NoCursor(int, int, int) {}

}  // namespace

UpwardCalls Upward = {
    NoPump,        NoAlert,      NoAlert,  NoToolkit,     NoToolkitStep, NoToolkit,
    NoToolkitStep, NoCursorSize, NoCursor, NoToolkitStep, NoToolkitStep,
};

}  // namespace brix
