// starter.h -- what the starter program shares between its window (main.cpp) and its headless test
// (starter_test.cpp): the name of its music and what it last drew.
#pragma once

#include <cstdint>

// The module played while the demo runs, looked up in the current folder; without it the demo is
// silent, as a demo without its music file would be.
constexpr const char* STARTER_MODULE_FILE = "music.mod";

// The 50 Hz step the last frame drew (0 at the first frame). The demo moves by steps of the frame
// clock, not by frames, so it runs at the same speed on any machine.
extern int StarterStep;

// Where the moving picture's top-left corner is at a step, in screen pixels, and its size.
constexpr int PICTURE_WIDTH = 192;
constexpr int PICTURE_HEIGHT = 128;
void PicturePosition(int step, int* x, int* y);

// The scroller's band on screen (pixel rows, inclusive) and its ink on a row of that band.
constexpr int SCROLLER_TOP = 330;
constexpr int SCROLLER_BOTTOM = 470;
uint16_t ScrollerInk(int y);
