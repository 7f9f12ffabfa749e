// text_pages.h -- part 3: one line of text fading in and out under a swinging trail of shaded balls.
#pragma once

#include "show/part_common.h"

#include <cstdint>

extern const PartHandlers TextPagePart;

extern int PageIndex;              // next entry of TextPages, never reset
extern uint8_t BallShape[16][16];  // ball pixel values 0-3 (0 transparent), [row][column]
extern int BallPhases[4];          // sine phases x1, x2, y1, y2 of the trail, running on across pages

// Draws text in TextFont on the 8 x 14 cells of one line, cell i at pixel 8i of line, opaque.
void DrawTextLine(uint16_t* line, int pitch, const char* text, const uint16_t* palette);
// One step of the page: clear, text on line 100, the ball trail; then the countdown.
int DrawTextPage();

// Puts the text pages' state back to its program-start values (the converted ball stays).
void ResetTextPages();
