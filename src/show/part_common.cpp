// part_common.cpp -- the state and helpers every part of the show shares.
#include "show/part_common.h"

#include "brix/initial_values.h"
#include "show/ste_convert.h"

#include <cstring>

// Keeps the state that the parts' handlers share, and fades a copy of a part's palette in
// WorkPalette.
int ShifterMode = 2;
uint16_t* ShowOrigin;
int PartCountdown;
int16_t FadeLevel;
uint16_t WorkPalette[16];

namespace {
const brix::InitialValues PartCommonStart(ShifterMode, ShowOrigin, PartCountdown, FadeLevel, WorkPalette);
}  // namespace

void ResetPartCommon()
{
    PartCommonStart.Restore();
}

int EmptyHandler()
{
    return 0;
}

void FadeWorkPalette(const uint16_t* palette)
{
    std::memcpy(WorkPalette, palette, sizeof WorkPalette);
    // Multiplying first lets level 16 reach 255; 255 / 16 first would stop at 240.
    FadePalette(WorkPalette, FadeLevel * 255 / 16);
}
