// rock_scroller.h -- part 0: a big-font text strip repeated down the overscan area, waving, scrolling and bouncing.
#pragma once

#include "show/part_common.h"

#include <cstdint>

extern const PartHandlers RockScrollerPart;

extern uint8_t* RockStrip;  // 16 rows of 32 x RockStripChars packed pixels, built at start-up
extern int RockStripChars;  // characters of RockText (227)
extern int ScrollX;         // scroll in strip pixels, +2 per step, wrapped at the strip width
extern int WaveA;           // phase of the first offset wave, +4 per step
extern int WaveB;           // phase of the second offset wave, +7 per step
extern int BouncePhase;     // phase of the vertical bounce, +28 per step

// Turns RockText to upper case and lays its glyphs side by side into RockStrip (once).
void BuildRockStrip();
// The line palettes of the scroller: raster bars on colours 1-8, shades on 9-15.
void SetRockPalettes();
// One step: offsets, scroll, bounce, then the picture. Returns 1.
int RockScrollerRun();

// Puts the scroller's motion back to its program-start values (the converted strip stays).
void ResetRockScroller();
