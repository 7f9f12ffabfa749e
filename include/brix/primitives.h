/// \file primitives.h
/// The clipped fill and line primitives that draw native pixels into the locked back buffer.
#pragma once

#include "brix/export.h"
#include <cstdint>

namespace brix {

/// Filled box between two corners, any order; nothing when x0 == x1 or y0 == y1.
BRIX_API void Box(int x0, int y0, int x1, int y1, uint16_t pixel);
/// Filled inclusive rectangle, x0 <= x1 and y0 <= y1, clipped.
///@{
BRIX_API void FillBoxOrdered(int x0, int y0, int x1, int y1, uint16_t pixel);
BRIX_API void Plot(int x, int y, uint16_t pixel);
///@}
/// Inclusive runs, x0 <= x1 and y0 <= y1.
///@{
BRIX_API void HLine(int x0, int x1, int y, uint16_t pixel);
BRIX_API void VLine(int x, int y0, int y1, uint16_t pixel);
///@}
/// Outline between two corners, any order; RectOrdered expects x0 <= x1 and y0 <= y1.
///@{
BRIX_API void Rect(int x0, int y0, int x1, int y1, uint16_t pixel);
BRIX_API void RectOrdered(int x0, int y0, int x1, int y1, uint16_t pixel);
///@}
/// Every pixel p of the inclusive rectangle becomes 0xFFFF - p.
BRIX_API void InvertBox(int x0, int y0, int x1, int y1);
/// Clipped line, both end points drawn.
BRIX_API void Line(int x0, int y0, int x1, int y1, uint16_t pixel);
/// One 8 × 8 glyph of the current character set at (x, y).
BRIX_API void DrawGlyph8(int x, int y, int code);
/// A box shaded between four corner pixels (through the primitive renderer).
BRIX_API void BoxGradient(int x0, int y0, int x1, int y1, uint16_t topLeft, uint16_t topRight, uint16_t bottomLeft,
                          uint16_t bottomRight);

/// The current character set as DrawGlyph8 reads it; the interface toolkit sets it when it selects a set.
///@{
constexpr int GLYPH8_TRANSPARENT = 1;       ///< bit of Glyph8Flags: clear bits leave the pixel alone
BRIX_API extern const uint8_t* Glyph8Font;  ///< 256 glyphs of 8 rows, bit 7 leftmost; null draws nothing
BRIX_API extern uint16_t Glyph8Ink;         ///< native pixel of set bits
BRIX_API extern uint16_t Glyph8Paper;       ///< native pixel of clear bits
BRIX_API extern int Glyph8Flags;
///@}

}  // namespace brix
