// audio_backend.h -- inside the platform layer: the record of calls each backend supplies to the
// sound devices (dsound.cpp, waveout.cpp), chosen once with the backend.
#pragma once

#include "platform/facade/dsound.h"
#include "platform/headless/headless_audio.h"
#include "platform/facade/waveout.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace brix {

// Fills out with bytes of PCM; runs on the sink's thread (SDL's audio thread, or the driving
// thread of the virtual clock), never while the sink is being closed.
using AudioPull = void (*)(void* context, uint8_t* out, uint32_t bytes);
// Whether a pull of bytes would find them written (a DirectSound buffer whose program is late
// with its data says no); a sink that may wait asks before it pulls.
using AudioReady = bool (*)(void* context, uint32_t bytes);

// What moves a DirectSound buffer's play cursor: a sink pulling the ring (opened at the first
// Play), or the clock, asked how far the cursor went whenever the buffer is touched.
struct BufferCursor {
    int sink = 0;                  // the sink pulling the ring, 0 when none
    DWORD baseMs = 0;              // clock: time of the last start or cursor change, ms
    uint64_t framesSinceBase = 0;  // clock: frames passed since baseMs
};

struct AudioBackend {
    // ---- devices ----
    // DirectSound devices, the guid-less default first; 0 when the backend has no sound at all.
    int (*DirectSoundDevices)();
    // The description of DirectSound device n (n >= 1).
    void (*DirectSoundDescription)(int device, char* out, size_t size);
    // Wave-output devices, and the product name of device n (0-based, below the count).
    UINT (*WaveOutDevices)();
    void (*WaveOutName)(UINT device, char* out, size_t size);
    // The sink device (0 = the default one) that wave-output device number deviceId opens.
    int (*WaveOutSinkDevice)(UINT deviceId);

    // ---- faults a test can make a device show (none on a real device) ----
    HRESULT (*DirectSoundFault)(HeadlessDsStep step);
    // Whether this Lock fails with DSERR_INVALIDCALL.
    bool (*TakeLockFault)();
    MMRESULT (*WaveOutOpenFault)();

    // ---- sinks: consumers of PCM at the device's pace ----
    // Starts pulling in the format from sink device `device` (0 = the default); returns a sink
    // id, 0 when no sink can be opened.
    int (*OpenSink)(const WAVEFORMATEX& format, int device, AudioPull pull, void* context);
    // Stops the sink; when it returns no pull runs or will run.
    void (*CloseSink)(int sink);
    // Bytes a DirectSound write cursor keeps ahead of its play cursor.
    uint32_t (*Lead)(const WAVEFORMATEX& format);

    // ---- DirectSound buffer cursors ----
    // A stopped buffer starts: opens what moves its cursor (outside the buffer's lock, since a
    // sink may pull at once); false when the device cannot be opened. A sink that can wait for
    // late data (the page's pump, ahead of its worklet) asks ready first; the others ignore it.
    bool (*StartCursor)(BufferCursor& cursor, const WAVEFORMATEX& format, int device, AudioPull pull, AudioReady ready,
                        void* context);
    // The cursor starts counting again from now (a start, a cursor set by hand); under the lock.
    void (*RestartCursor)(BufferCursor& cursor);
    // Bytes the clock has moved the play cursor since the last call; under the lock.
    uint64_t (*CursorDue)(BufferCursor& cursor, const WAVEFORMATEX& format);
    // Bytes a play cursor passed over, in play order (the headless recording).
    void (*Played)(const uint8_t* bytes, size_t count);
    // Bytes among those that nothing had written since the cursor last passed them: the program
    // was late with its data and old sound was heard. Once per move of the cursor that met any.
    void (*PlayedUnwritten)(uint64_t count);
};

extern const AudioBackend SdlAudioBackend;
extern const AudioBackend HeadlessAudioBackend;
#ifdef __EMSCRIPTEN__
extern const AudioBackend WebAudioBackend;
#endif
// The record of the backend in force.
const AudioBackend& CurrentAudioBackend();

// A PCM format both sound devices accept: 8 or 16 bits, mono or stereo, 100 to 200000 Hz.
inline bool ValidPcm(const WAVEFORMATEX* f)
{
    return f && f->wFormatTag == WAVE_FORMAT_PCM && (f->nChannels == 1 || f->nChannels == 2) &&
           (f->wBitsPerSample == 8 || f->wBitsPerSample == 16) &&
           f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8 && f->nSamplesPerSec >= 100 &&
           f->nSamplesPerSec <= 200000 && f->nAvgBytesPerSec == f->nSamplesPerSec * f->nBlockAlign;
}

// ---- the headless record's parts that the sound devices reach directly ----
// Notes a change in the record of DirectSound calls that tests read.
void HeadlessDsNote(const std::function<void(HeadlessDsRecord&)>& change);
// Empties the recording and returns what it held (dsound.cpp brings the buffers up to date first).
std::vector<uint8_t> HeadlessTakeRecording();

}  // namespace brix
