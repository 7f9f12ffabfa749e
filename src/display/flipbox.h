// flipbox.h -- the frame bracket, flip boxes and presentation to the screen; here the software
// cursor's state, which the frame bracket keeps.
#pragma once

#include "brix/flipbox.h"
#include "display/surface.h"
#include "input/keyboard_mouse.h"

#include <cstdint>

namespace brix {

// The software cursor: where it is drawn this frame and was drawn last frame, and what it covers.
struct CursorRect {
    int x, y, width, height;
};
extern CursorRect CursorBox;
extern CursorRect PreviousCursorBox;
extern uint16_t CursorSave[CURSOR_SAVE_SIZE][CURSOR_SAVE_SIZE];
extern int CursorSaveX, CursorSaveY, CursorSaveWidth, CursorSaveHeight;
// Puts the frame state above back to its program-start values (no frame open, no box).
void ResetFlipBoxes();

}  // namespace brix
