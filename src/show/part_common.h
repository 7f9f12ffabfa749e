// part_common.h -- what every part of the show shares: the handler record and the show-wide state a
// part reads and steps (screen mode, origin, countdown, fade level, the faded working palette).
#pragma once

#include <cstdint>

// The four handlers of a part; each returns non-zero to be called again at the next step, 0 when
// its phase is over (partInit: 0 when set-up is done).
struct PartHandlers {
    int (*partInit)();
    int (*partFadeIn)();
    int (*partRun)();
    int (*partFadeOut)();
};

// A handler with nothing to do: returns 0 at once (its step is still taken).
int EmptyHandler();

extern int ShifterMode;           // screen mode of the current part: 1 overscan 416 x 274, 2 low resolution 320 x 200
extern uint16_t* ShowOrigin;      // back-buffer pixel (0, 0) of the current mode's area, set before every step
extern int PartCountdown;         // step countdown, used by each part in its own way
extern int16_t FadeLevel;         // fade or reveal level of the part being played
extern uint16_t WorkPalette[16];  // the part's palette faded for this step (text pages, span shapes)

// The common countdown: decrements PartCountdown and returns 1 unless it was 0.
inline int CountDownPart()
{
    int old = PartCountdown;
    PartCountdown = old - 1;
    return old != 0;
}

// WorkPalette := palette faded to FadeLevel (0-16 give levels 0, 15, 31, ... 255).
void FadeWorkPalette(const uint16_t* palette);

// Puts the shared part state back to its program-start values.
void ResetPartCommon();
