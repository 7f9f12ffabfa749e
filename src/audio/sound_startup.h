// sound_startup.h -- the library's own claim on the sound device for the life of the main window.
#pragma once

#include "platform/facade/win_types.h"

namespace brix {

// Creates the library's DirectSound object for the default device. Mode 1: priority level for
// window and a primary buffer set to PCM of rate Hz, bits per sample and channels; any other mode:
// normal level only. Returns 0 on success, -1 on failure (also when the object already exists).
int SoundStartup(int mode, int rate, int bits, int channels, HWND window);
// Releases the primary buffer and then the object. Returns 0 on success, -1 when either does not
// exist (after a start-up in a mode other than 1 the object stays) or a release fails.
int SoundShutdown();

}  // namespace brix
