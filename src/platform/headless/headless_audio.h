// headless_audio.h -- the headless sound devices: what they played, the devices they list, and
// the faults a test can make them show.
//
// Headless devices consume their buffers at the virtual clock's pace: at every virtual millisecond
// each playing DirectSound secondary buffer and each open wave-output device takes the frames due
// by then (rate x elapsed ms / 1000). A DirectSound write cursor runs HEADLESS_WRITE_LEAD_MS ahead
// of the play cursor.
#pragma once

#include "brix/testing/headless_audio.h"
#include "platform/facade/dsound.h"
#include "platform/facade/waveout.h"

#include <cstdint>
#include <vector>

namespace brix {

constexpr DWORD HEADLESS_WRITE_LEAD_MS = 10;

// Back to the defaults: two DirectSound devices ("Primary Sound Driver" without a guid, then
// "Headless Sound Device"), one wave-output device ("Headless Wave Out"), no faults, no recording.
void HeadlessAudioReset();

// HeadlessRecordAudio and HeadlessTakePlayedAudio: brix/headless_audio.h.

// Device lists: count DirectSound devices (the first always the guid-less default), count
// wave-output devices.
void HeadlessSetDirectSoundDevices(int count);
void HeadlessSetWaveOutDevices(int count);

// Steps of the DirectSound calls that can be made to fail.
enum HeadlessDsStep {
    DS_STEP_CREATE,             // DirectSoundCreate
    DS_STEP_COOPERATIVE_LEVEL,  // SetCooperativeLevel
    DS_STEP_CREATE_PRIMARY,     // CreateSoundBuffer of the primary buffer
    DS_STEP_CREATE_SECONDARY,   // CreateSoundBuffer of a secondary buffer
    DS_STEP_SET_FORMAT,         // SetFormat of the primary buffer
    DS_STEP_PLAY_PRIMARY,       // Play of the primary buffer
    DS_STEP_PLAY_SECONDARY,     // Play of a secondary buffer
    DS_STEP_COUNT
};
// Every later call of that step fails with code (DS_OK: succeeds again).
void HeadlessFailDirectSound(HeadlessDsStep step, HRESULT code);
// The next count Lock calls fail with DSERR_INVALIDCALL.
void HeadlessFailNextLocks(int count);
// Every secondary buffer now existing is lost: it stops, GetStatus reports DSBSTATUS_BUFFERLOST
// and Lock fails with DSERR_BUFFERLOST until Restore.
void HeadlessLoseSoundBuffers();
// waveOutOpen fails with code (MMSYSERR_NOERROR: succeeds again).
void HeadlessFailWaveOutOpen(MMRESULT code);

// What the DirectSound calls were last asked, for tests.
struct HeadlessDsRecord {
    int liveObjects;                 // device objects not yet released
    int liveBuffers;                 // buffers not yet released
    bool lastCreateHadGuid;          // whether the last DirectSoundCreate named a device
    GUID lastCreateGuid;             // the device it named
    HWND lastWindow;                 // the last SetCooperativeLevel's window
    DWORD lastCooperativeLevel;      // and level
    bool primaryFormatSet;           // a SetFormat succeeded since the reset
    WAVEFORMATEX lastPrimaryFormat;  // the format it set
    bool primaryPlaying;             // a primary buffer was started and is alive
    uint64_t unwrittenBytesPlayed;   // bytes played that nothing had written since last played
};
HeadlessDsRecord HeadlessDirectSoundRecord();

// The user values (dwUser) of the blocks queued on the open wave-output device, in play order.
std::vector<DWORD_PTR> HeadlessWaveOutQueue();

}  // namespace brix
