/// \file clip.h
/// The one clip rectangle, its save stack and the table of back-buffer line offsets.
#pragma once

#include "brix/export.h"
#include <cstdint>

namespace brix {

/// An inclusive rectangle: (0, 0)-(639, 479) covers a 640 × 480 screen.
struct ClipRect {
    /// pixels, inclusive
    ///@{
    int32_t left, top, right, bottom;
    ///@}
};

constexpr int CLIP_STACK_DEPTH = 50;  ///< rectangles ClipMemorise can save
/// Entry ClipDepth is the current rectangle; entries below it are the saved ones.
///@{
BRIX_API extern ClipRect ClipStack[CLIP_STACK_DEPTH + 1];
BRIX_API extern int ClipDepth;  ///< 0..50
///@}
/// The current rectangle again, as the primitives read it.
///@{
BRIX_API extern int32_t ClipLeft, ClipTop, ClipRight, ClipBottom;
///@}
/// Byte offset of each back-buffer line from LogScreen (y × ScreenWidth × 2); ScreenHeight entries.
BRIX_API extern int32_t* LineOffset;

/// Push: fatal "ClipMemorise: Stack overflow" when 50 are saved.
BRIX_API void ClipMemorise();
/// Pop: fatal "ClipRestore: Stack underflow" when none is saved.
BRIX_API void ClipRestore();
/// Current := the rectangle limited to the screen (left/top raised to 0, right/bottom lowered to
/// the screen's last pixel; an empty rectangle makes every primitive draw nothing).
BRIX_API void SetClip(int left, int top, int right, int bottom);
/// Current := the whole screen.
BRIX_API void ResetClip();
/// Current := the intersection of the edges with rect.
BRIX_API void IntersectClip(int left, int top, int right, int bottom, const ClipRect* rect);
/// Fills LineOffset for the current screen size.
BRIX_API void BuildLineOffsets();

}  // namespace brix
