// span_shapes.h -- part 5: a one-colour span shape zooming in and out over twenty scrolling stars.
#pragma once

#include "show/part_common.h"

#include <cstdint>

extern const PartHandlers SpanShapePart;

extern int ShapeIndex;   // shape of the current occurrence (-1 before the first)
extern int ShapeZoom;    // zoom in sixteenths, 0-16
extern int ZoomFalling;  // 1 while ShapeZoom counts down

// One span record: columns left <= x < right of a 320 x 200 frame, dy lines to advance first.
struct Span {
    int left;   // 0-511
    int right;  // 0-511
    int dy;     // 0-63
};
// Decodes the 3-byte record at bytes (bits stored in reverse order).
Span DecodeSpan(const uint8_t* bytes);
// Draws a span list (ended by a record starting 0xFF 0xFF) scaled by zoom / 16 about the area's
// centre, in pixel, into the 320 x 200 area at ShowOrigin; spans outside the area are cut off.
void DrawSpanShape(const uint8_t* shape, int zoom, uint16_t pixel);
// Moves the stars one step left and plots them in WorkPalette.
void MoveStars();
// One step: clear, stars, the shape, the zoom; then the countdown.
int DrawShapes();

// Puts the span shapes' state back to its program-start values.
void ResetSpanShapes();
