// pulled_audio.h -- inside the platform layer: the AudioBackend calls of a backend whose devices
// pull their own bytes (SDL's audio thread, the web page's pump). Such a device shows no faults,
// and its sink moves a buffer's play cursor as it pulls, so the clock never does.
#pragma once

#include "platform/facade/audio_backend.h"

namespace brix {

inline HRESULT NoDirectSoundFault(HeadlessDsStep)
{
    return DS_OK;
}

inline bool NoLockFault()
{
    return false;
}

inline MMRESULT NoWaveOutOpenFault()
{
    return MMSYSERR_NOERROR;
}

// A buffer's sink is opened (by Open, the backend's OpenSink) at its first Play and kept until
// the buffer goes; it pulls whether the data are there or not, as a sound card plays on.
template <int (*Open)(const WAVEFORMATEX& format, int device, AudioPull pull, void* context)>
bool StartPulledCursor(BufferCursor& cursor, const WAVEFORMATEX& format, int device, AudioPull pull, AudioReady,
                       void* context)
{
    if (!cursor.sink)
        cursor.sink = Open(format, device, pull, context);
    return cursor.sink != 0;
}

inline void RestartPulledCursor(BufferCursor&) {}

inline uint64_t PulledCursorDue(BufferCursor&, const WAVEFORMATEX&)
{
    return 0;
}

// Nothing is recorded: the bytes went to the device.
inline void PulledPlayed(const uint8_t*, size_t) {}

// A device that keeps no count of old sound heard.
inline void PulledUnwrittenIgnored(uint64_t) {}

}  // namespace brix
