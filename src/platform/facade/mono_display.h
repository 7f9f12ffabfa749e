// mono_display.h -- the 80 x 25 monochrome text screen: its 4000-byte memory and where it is shown.
#pragma once

#include "brix/charset.h"

#include <cstdint>

namespace brix {

constexpr int MONO_TEXT_COLUMNS = 80;
constexpr int MONO_TEXT_ROWS = 25;
constexpr int MONO_TEXT_BYTES = MONO_TEXT_COLUMNS * MONO_TEXT_ROWS * 2;

// The text memory: per cell a code page 437 character, then its attribute byte (bit 3 bright,
// 0x70 reverse background, bit 7 blink; 0 blank). Always valid, on every backend.
uint8_t* MonoDisplayMemory();

// Shows the memory's current contents. The SDL backend opens a second small window the first
// time and redraws it; the headless backend only counts the calls (the memory is what tests read).
void MonoDisplayPresent();
// 1 once MonoDisplayPresent has shown the memory somewhere (the window exists, or headless).
int MonoDisplayShown();
// Closes the window if one was opened.
void MonoDisplayClose();
// Number of MonoDisplayPresent calls since start (headless and SDL alike).
int MonoDisplayPresentCount();

// MonoFontGlyph, the characters' 8 x 8 patterns: brix/charset.h.

}  // namespace brix
