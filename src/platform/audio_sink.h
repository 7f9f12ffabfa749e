// audio_sink.h -- the platform's sound sinks: something that pulls PCM from a device buffer, the
// SDL audio device or the headless virtual clock. Internal to the platform's sound devices.
#pragma once

#include "platform/dsound.h"
#include "platform/headless_audio.h"
#include "platform/waveout.h"

#include <cstdint>
#include <functional>

// Fills out with bytes of PCM; runs on the sink's thread (SDL's audio thread, or the driving
// thread of the virtual clock), never while the sink is being closed.
using AudioPull = void (*)(void* context, uint8_t* out, uint32_t bytes);

// Starts pulling in the format from output device `device` (0 = the default device, n = the
// backend's n-th device); returns a sink id, 0 when no sink can be opened.
int AudioSinkOpen(const WAVEFORMATEX& format, int device, AudioPull pull, void* context);
// Stops the sink; when it returns no pull runs or will run.
void AudioSinkClose(int sink);
// Bytes a sink may already have taken beyond what it has pulled into the ring's past: a
// DirectSound write cursor keeps this far ahead of its play cursor.
uint32_t AudioSinkLead(const WAVEFORMATEX& format);
// Whether sound devices exist at all (SDL audio could start; always on the headless backend).
bool AudioSinksAvailable();
// Number of output devices the backend offers besides the default one.
int AudioSinkDeviceCount();
// The name of the backend's n-th device (1-based), empty when unknown.
const char* AudioSinkDeviceName(int device);

// The headless recording: whether it is on, and appending bytes played (audio_sink.cpp).
bool HeadlessRecording();
void HeadlessRecordPlayed(const uint8_t* bytes, size_t count);
// Brings every headless DirectSound buffer's record up to the virtual time (dsound.cpp).
void HeadlessCatchUpSoundBuffers();

// The headless devices' fault switches and record (headless_audio.cpp).
HRESULT HeadlessDirectSoundFault(HeadlessDsStep step);
bool HeadlessTakeLockFault();
MMRESULT HeadlessWaveOutOpenFault();
int HeadlessDirectSoundDeviceCount();
int HeadlessWaveOutDeviceCount();
void HeadlessDsNote(const std::function<void(HeadlessDsRecord&)>& change);
