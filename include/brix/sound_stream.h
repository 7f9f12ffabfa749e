/// \file sound_stream.h
/// A stream of sound to the platform's sound device, filled by the program's own callback: how a
/// program plays what a brix::ModulePlayer (or anything else) renders.
#pragma once

#include "brix/export.h"

#include <cstddef>
#include <cstdint>

namespace brix {

/// Fills out with frames frames of interleaved 16-bit stereo. It runs on the device's own thread
/// (not the program's), so what it shares with the program needs a lock.
using SoundStreamFill = void (*)(void* context, int16_t* out, size_t frames);

/// Opens the default sound device of the backend in force (brix/platform.h) for 16-bit stereo
/// at rate Hz (8000..192000) and starts calling fill with context. Returns the stream's number,
/// 0 when there is no device to open (the sound system's own messages are kept off stderr).
BRIX_API int OpenSoundStream(int rate, SoundStreamFill fill, void* context);

/// Stops and closes a stream; once it returns, its fill runs no more.
BRIX_API void CloseSoundStream(int stream);

}  // namespace brix
