/// \file primitives.h
/// The clipped fill and line primitives that draw native pixels into the locked back buffer.
#pragma once

#include <cstdint>

namespace brix {

/// Filled box between two corners, any order; nothing when x0 == x1 or y0 == y1.
void Box(int x0, int y0, int x1, int y1, uint16_t pixel);
/// Filled inclusive rectangle, x0 <= x1 and y0 <= y1, clipped.
///@{
void FillBoxOrdered(int x0, int y0, int x1, int y1, uint16_t pixel);
void Plot(int x, int y, uint16_t pixel);
///@}
/// Inclusive runs, x0 <= x1 and y0 <= y1.
///@{
void HLine(int x0, int x1, int y, uint16_t pixel);
void VLine(int x, int y0, int y1, uint16_t pixel);
///@}
/// Outline between two corners, any order; RectOrdered expects x0 <= x1 and y0 <= y1.
///@{
void Rect(int x0, int y0, int x1, int y1, uint16_t pixel);
void RectOrdered(int x0, int y0, int x1, int y1, uint16_t pixel);
///@}
/// Every pixel p of the inclusive rectangle becomes 0xFFFF - p.
void InvertBox(int x0, int y0, int x1, int y1);
/// Clipped line, both end points drawn.
void Line(int x0, int y0, int x1, int y1, uint16_t pixel);
/// One 8 × 8 glyph of the current character set at (x, y).
void DrawGlyph8(int x, int y, int code);
/// A box shaded between four corner pixels (through the primitive renderer).
void BoxGradient(int x0, int y0, int x1, int y1, uint16_t topLeft, uint16_t topRight, uint16_t bottomLeft,
                 uint16_t bottomRight);

/// The current character set as DrawGlyph8 reads it; the interface toolkit sets it when it selects a set.
///@{
constexpr int GLYPH8_TRANSPARENT = 1;  ///< bit of Glyph8Flags: clear bits leave the pixel alone
extern const uint8_t* Glyph8Font;      ///< 256 glyphs of 8 rows, bit 7 leftmost; null draws nothing
extern uint16_t Glyph8Ink;             ///< native pixel of set bits
extern uint16_t Glyph8Paper;           ///< native pixel of clear bits
extern int Glyph8Flags;
///@}

}  // namespace brix
