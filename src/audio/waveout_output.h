// waveout_output.h -- the WaveOut output device: eight blocks queued on a wave-output device,
// each refilled by the output thread as soon as the device reports it finished.
#pragma once

#include "platform/facade/threads.h"
#include "platform/facade/waveout.h"

#include <atomic>
#include <cstdint>

namespace brix {

constexpr int WAVE_BLOCKS = 8;

struct WaveBlock {
    WAVEHDR header;  // the device's header for the block
    uint8_t* data;   // BytesPerBlock bytes of 16-bit stereo, null while closed
};

extern HWAVEOUT WaveHandle;  // the open device, null while closed
extern WaveBlock WaveBlocks[WAVE_BLOCKS];
extern int NextBlock;                  // 0..7, the block refilled next
extern std::atomic<bool> WaveClosing;  // set while CloseDevice runs: late notifications refill nothing
extern HANDLE RefillThread;            // the output thread, null while closed

// Puts the device state above back to its program-start values (after the device is closed).
void ResetWaveOutOutput();

}  // namespace brix
