// dsound_output.h -- the DirectSound output device: a looping buffer that the mixing thread
// fills every BufferMs, LatencyMs ahead of the buffer's write cursor.
#pragma once

#include "brix/testing/headless_audio.h"
#include "platform/facade/dsound.h"
#include "platform/facade/threads.h"

#include <atomic>
#include <cstdint>

namespace brix {

extern IDirectSound* DsObject;         // the device object, null while closed
extern IDirectSoundBuffer* DsPrimary;  // its primary buffer, formatted and playing while open
extern IDirectSoundBuffer* DsBuffer;   // the looping secondary buffer the thread writes
extern uint32_t DsBufferBytes;         // DsBuffer's size as the device reports it
extern uint32_t LatencyBytes;          // write-ahead distance, bytes, a multiple of 4
extern uint32_t WriteOffset;           // offset in DsBuffer of the next stretch written
extern bool Resync;                    // the next fill restarts at the write cursor + LatencyBytes
extern std::atomic<bool> StopRequest;  // set by CloseDevice; the mixing thread ends on seeing it
extern HANDLE MixThread;               // the mixing thread, null while closed

// Offline mixing, for renders on the headless backend's lockstep clock: set before the output
// opens, DirectSound output starts no mixing thread; MixingAdvance runs each fill on the calling
// thread at the virtual millisecond the thread would have run it, so the sound is the same byte
// for byte without a hand-over between two threads for every block.
extern bool OfflineMixing;
// MixingAdvance (brix/testing/headless_audio.h) runs those fills.

// Set, a pass writes on from WriteOffset whatever the drift, as long as the written data are still
// ahead of the write cursor and at most a block beyond LatencyBytes; clear, a drift of 2048 bytes
// or more starts the write position over at the write cursor, skipping or repeating a stretch.
// Set in web builds: there the mixing thread is a Web Worker that a busy machine wakes tens of
// milliseconds late, far more often than a time-critical thread on the desktop.
extern bool DriftCatchUp;

// The write-ahead distance for a latency and rate: ((ms x rate x 4) / 1000 + 3) rounded down to 4.
uint32_t LatencyBytesFor(int latencyMs, int rate);

// Puts the device state above back to its program-start values (after the device is closed).
void ResetDirectSoundOutput();

}  // namespace brix
