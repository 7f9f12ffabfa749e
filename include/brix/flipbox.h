/// \file flipbox.h
/// The frame bracket, flip boxes and presentation to the screen.
#pragma once

#include "brix/export.h"
#include <cstdint>

namespace brix {

constexpr int MAX_FLIP_BOXES = 100;  ///< boxes a frame may add
/// A rectangle to present at the end of the frame.
struct FlipBox {
    /// back-buffer (client) pixels
    ///@{
    int16_t x, y, width, height;
    ///@}
};
BRIX_API extern FlipBox FlipBoxes[MAX_FLIP_BOXES];  ///< the boxes pending, FlipBoxCount of them
BRIX_API extern int FlipBoxCount;                   ///< boxes pending, 0..100
BRIX_API extern int BoxesPresented;                 ///< boxes copied by the last EndFrame (0 for a whole-screen copy)
BRIX_API extern int FullPresentThisFrame;           ///< 0/1: this frame follows a full-refresh request
BRIX_API extern int NoBoxPresent;                   ///< 0/1: present the whole screen unless boxes are added
BRIX_API extern int CursorHiddenThisFrame;          ///< 0/1: set by the application for the current frame
BRIX_API extern int CursorHiddenLastFrame;          ///< 0/1: its value at the end of the last frame

/// Starts a frame: locks the back buffer, clears it on a full refresh.
BRIX_API void BeginFrame();
/// Ends it: software cursor, unlock, then the flip boxes or the whole screen to the display.
BRIX_API void EndFrame();
/// Marks a rectangle (pixels) for presentation at the end of the frame; clipped to the screen,
/// merged by containment. Fatal "AddFlipBox: Too many FlipBox defined" when 100 are pending.
BRIX_API void AddFlipBox(int x, int y, int width, int height);
/// Copies a rectangle from the back surface to the screen (x, y, width, height in pixels).
BRIX_API void PresentBox(int x, int y, int width, int height);
/// The same for edges (right and bottom exclusive), without clamping to the screen.
///@{
BRIX_API void PresentRect(int left, int top, int right, int bottom);
/// Copies the whole back surface to the screen.
BRIX_API void PresentScreen();
///@}
/// Clips a box to the screen; width and height become 0 when it lies wholly outside.
BRIX_API void ClipBoxToScreen(int* x, int* y, int* width, int* height);
/// Halves the brightness of the whole locked back buffer and asks for a whole-screen presentation.
BRIX_API void DimScreen();

}  // namespace brix
