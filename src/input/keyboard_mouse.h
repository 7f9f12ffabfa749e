// keyboard_mouse.h -- keyboard and mouse state built from the window messages, finished at every pump.
// The declarations are public, in brix/keyboard_mouse.h.
#pragma once

#include "brix/keyboard_mouse.h"
#include "platform/facade/win_types.h"

namespace brix {

// The window procedure's key-down, key-up and character handlers, with the message's lParam.
void OnKeyDown(int virtualKey, LPARAM lParam);
void OnKeyUp(int virtualKey, LPARAM lParam);
void OnChar(int character, LPARAM lParam);

// Puts the key, character, mouse, pad and cursor-shape state of brix/keyboard_mouse.h back to its
// program-start values.
void ResetKeyboardMouse();
// WinMain's key and click repeats (500 ms, then every 125 ms) and the 500 ms blink period, from
// FrameClockMs on.
void StartRepeatsAndBlink();
// Pumps until no key is recorded (LastKey 0), sleeping until the next message while a key stays
// held instead of pumping round and round.
void WaitKeysReleased();

}  // namespace brix
