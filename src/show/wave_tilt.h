// wave_tilt.h -- parts 6 and 7: one line pattern bent by two waves, or shown straight, swinging or tilted.
#pragma once

#include "show/part_common.h"

#include <cstdint>

extern const PartHandlers WaveDistortPart;
extern const PartHandlers TiltDistortPart;

extern uint8_t WaveCount;  // wave distorter occurrences started
extern int WaveTime;       // +1 per wave distorter step
extern int TiltVariant;    // tilt distorter variant 0-4 (-1 before the first)
extern int TiltPhase;      // sine phase of tilt variants 1-4
extern int FrameCounter;   // frame selector of NextFrame, 20 at start

// The next frame of FrameStrip: 19, 18, ... 0, 19, ...
const uint8_t* NextFrame();
// Visible slots 16i + j := WavePalettes[i] blended toward the next palette (black after the
// ninth) by 16j / 256; writes slots 0-143.
void BuildWaveGradient();
// TiltPalette with its edge fades, and the bands of TiltPalettesA and B in slots 16-111.
void BuildTiltGradient();
int WaveDistortRun();
int TiltDistortRun();

// Puts the wave and tilt distorters' state back to its program-start values.
void ResetWaveTilt();
