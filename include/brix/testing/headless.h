/// \file testing/headless.h
/// A program's tests on the headless backend, in brix's terms: the virtual clock, keys, characters
/// and the mouse posted at a time, the picture presented and the sound played. Everything of
/// brix/testing/headless_clock.h, headless_window.h and headless_audio.h, and short names for the
/// common steps in brix::headless (a namespace named after GoogleTest's would be ambiguous
/// beside it under `using namespace brix;`).
#pragma once

#include "brix/testing/headless_audio.h"
#include "brix/testing/headless_clock.h"
#include "brix/testing/headless_window.h"
#include "brix/types.h"

#include <cstdint>
#include <vector>

namespace brix::headless {

/// Virtual milliseconds since the backend was selected.
inline uint32_t Now()
{
    return HeadlessNow();
}

/// Moves the virtual clock on by ms, running every thread and device due meanwhile.
inline void AdvanceClock(uint32_t ms)
{
    HeadlessAdvance(ms);
}

/// A key goes down (or up) at virtual time atMs (now unless given).
inline void PostKey(Key key, bool down, uint32_t atMs = HeadlessNow())
{
    HeadlessKeyAt(atMs, key, down);
}

/// A key goes down and, a millisecond later, up.
inline void TapKey(Key key, uint32_t atMs = HeadlessNow())
{
    HeadlessKeyAt(atMs, key, true);
    HeadlessKeyAt(atMs + 1, key, false);
}

/// A typed character at atMs.
inline void PostCharacter(int character, uint32_t atMs = HeadlessNow())
{
    HeadlessCharAt(atMs, character);
}

/// The mouse to client pixels (x, y) at atMs.
inline void MoveMouse(int x, int y, uint32_t atMs = HeadlessNow())
{
    HeadlessMouseMoveAt(atMs, x, y);
}

/// A click (down, then up a millisecond later) of button at client pixels (x, y).
inline void Click(MouseButton button, int x, int y, uint32_t atMs = HeadlessNow())
{
    HeadlessClickAt(atMs, button, true, x, y);
    HeadlessClickAt(atMs + 1, button, false, x, y);
}

/// The picture presented last: width × height native 16-bit pixels, row after row.
inline const std::vector<uint16_t>& Screen(int* width, int* height)
{
    return HeadlessPrimary(width, height);
}

/// Keeps (on) what the sound devices play, or stops keeping it.
inline void RecordSound(bool on)
{
    HeadlessRecordAudio(on);
}

/// The sound played since the last call, in play order (16-bit stereo, as the device was opened).
inline std::vector<uint8_t> TakeSound()
{
    return HeadlessTakePlayedAudio();
}

}  // namespace brix::headless
