// typewriter.h -- part 8: a page of text typed one character per step over a small picture.
#pragma once

#include "show/part_common.h"

#include <cstdint>

extern const PartHandlers TypewriterPart;

extern int TextIndex;           // next entry of TypewriterTexts, never reset
extern const uint8_t* TypePos;  // next byte to type
extern int TypeColumn;          // character cell of the cursor (8 pixels wide)
extern int TypeLine;            // canvas line of the top of the current text line
extern uint32_t LastTypeMs;     // FrameClockMs when the last character was typed

constexpr int TypeLineHeight = 14;  // canvas lines per text line

// Blank canvas with the picture at pixel (80, 52), all line offsets 0.
void PrepareTypeCanvas();
// Draws glyph g of TextFont into the canvas with its top-left at pixel (x, y); pixels of value 0
// leave the canvas alone.
void TypeGlyph(int g, int x, int y);
// One step: a line end, one character (at most one per 10 ms) or nothing at the end mark, then
// the canvas. 0 once the end mark is reached.
int TypewriterRun();

// Puts the typewriter's state back to its program-start values.
void ResetTypewriter();
