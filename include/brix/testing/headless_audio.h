/// \file testing/headless_audio.h
/// What the headless sound devices played, for a program's own tests.
///
/// Headless devices consume their buffers at the virtual clock's pace (brix/headless_clock.h): at
/// every virtual millisecond each playing device takes the frames due by then.
#pragma once

#include "brix/export.h"
#include <cstdint>
#include <vector>

namespace brix {

/// While on, every byte a headless device plays is appended to the recording (16-bit stereo as
/// the device was opened). Off by default.
BRIX_API void HeadlessRecordAudio(bool on);
/// The bytes played since the last take, in play order; the recording is emptied.
BRIX_API std::vector<uint8_t> HeadlessTakePlayedAudio();
/// For offline renders: while on (set before the output opens), the player's sound output mixes
/// each block on the thread that moves the virtual clock, when the clock reaches it, instead of on
/// an output thread of its own: the same sound, without a hand-over between two threads per block.
BRIX_API void HeadlessMixOffline(bool on);
/// Moves the virtual clock forward by ms, as HeadlessAdvance does, running on the way the mixing
/// that falls due when the output was opened with HeadlessMixOffline on.
BRIX_API void MixingAdvance(uint32_t ms);

}  // namespace brix
