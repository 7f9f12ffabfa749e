// dsound_output.cpp -- DirectSound output: a looping secondary buffer of 16-bit stereo and a
// time-critical thread that, every BufferMs, mixes one block and writes it a fixed distance ahead
// of the write cursor, softly correcting drift and restarting after underruns or a lost buffer.
#include "audio/dsound_output.h"

#include "audio/software_driver.h"
#include "brix/testing/headless_audio.h"
#include "platform/facade/clock.h"
#include "platform/facade/headless_clock.h"
#include "brix/initial_values.h"
#include "platform/facade/message_box.h"

#include <cstring>

namespace brix {

IDirectSound* DsObject = nullptr;
IDirectSoundBuffer* DsPrimary = nullptr;
IDirectSoundBuffer* DsBuffer = nullptr;
uint32_t DsBufferBytes = 0;
uint32_t LatencyBytes = 0;
uint32_t WriteOffset = 0;
bool Resync = true;
std::atomic<bool> StopRequest{false};
HANDLE MixThread = nullptr;
bool OfflineMixing = false;
#ifdef __EMSCRIPTEN__
bool DriftCatchUp = true;
#else
bool DriftCatchUp = false;
#endif

namespace {
const InitialValues DirectSoundOutputStart(DsObject, DsPrimary, DsBuffer, DsBufferBytes, LatencyBytes, WriteOffset,
                                           Resync, StopRequest, MixThread, OfflineMixing, DriftCatchUp);
}  // namespace

void ResetDirectSoundOutput()
{
    DirectSoundOutputStart.Restore();
}

namespace {

// Drift of the written data from LatencyBytes that is corrected softly, bytes.
constexpr int DRIFT_TOLERANCE = 2048;

DWORD ThreadPeriodMs = 40;  // BufferMs when the device opened
bool FillsOffline = false;  // the open device is filled by MixingAdvance, not by MixThread
DWORD NextFillMs = 0;       // offline: virtual time of the next fill

WAVEFORMATEX OutputFormat(int rate)
{
    const DWORD r = static_cast<DWORD>(rate);
    return WAVEFORMATEX{WAVE_FORMAT_PCM, 2, r, r * 4, 4, 16, 0};
}

BOOL EnumerateOne(GUID* guid, const char* description, const char*, void*)
{
    if (DeviceCount >= MAX_OUTPUT_DEVICES)
        return FALSE;
    std::strncpy(DeviceNames[DeviceCount], description ? description : "", 255);
    DeviceNames[DeviceCount][255] = 0;
    if (guid)
        DeviceGuids[DeviceCount] = *guid;
    ++DeviceCount;
    return DeviceCount < MAX_OUTPUT_DEVICES;
}

int DsScanDevices()
{
    DeviceCount = 0;
    DirectSoundEnumerateA(EnumerateOne, nullptr);
    return DeviceCount;
}

const char* FormatErrorName(HRESULT code)
{
    switch (code) {
    case DSERR_INVALIDPARAM: return "DSERR_INVALIDPARAM";
    case DSERR_OUTOFMEMORY: return "DSERR_OUTOFMEMORY";
    case DSERR_UNSUPPORTED: return "DSERR_UNSUPPORTED";
    case DSERR_INVALIDCALL: return "DSERR_INVALIDCALL";
    case DSERR_PRIOLEVELNEEDED: return "DSERR_PRIOLEVELNEEDED";
    case DSERR_BADFORMAT: return "DSERR_BADFORMAT";
    default: return nullptr;
    }
}

// A failed open gives back what it had made: the caller does not close after a failure.
bool OpenFailed(uint8_t code)
{
    DriverError = code;
    if (DsObject)
        DsObject->Release();
    DsObject = nullptr;
    DsPrimary = nullptr;
    DsBuffer = nullptr;
    return false;
}

// The thread mixes in the context of the call that opened the device.
DWORD MixThreadMain(void* context)
{
    ActiveSound = static_cast<SoundContext*>(context);
    while (!StopRequest.load()) {
        const DWORD started = timeGetTime();
        DirectSoundOutput.FillDevice();
        const int took = static_cast<int>(timeGetTime() - started);
        const int rest = static_cast<int>(ThreadPeriodMs) - took;
        Sleep(static_cast<DWORD>(rest < 1 ? 1 : rest));
    }
    return 0;
}

void DsFillDevice();

bool DsOpenDevice(int rate)
{
    DsScanDevices();
    LatencyBytes = LatencyBytesFor(LatencyMs, rate);
    RingPos = 0;

    const GUID* device = OutputDevice == 0 ? nullptr : &DeviceGuids[OutputDevice];
    if (DirectSoundCreate(device, &DsObject, nullptr) != DS_OK) {
        DsObject = nullptr;
        return OpenFailed(PLAYER_DSOUND_CREATE);
    }
    if (DsObject->SetCooperativeLevel(GetForegroundWindow(), DSSCL_PRIORITY) != DS_OK)
        return OpenFailed(PLAYER_DSOUND_COOPERATIVE);

    DSBUFFERDESC primary{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER | DSBCAPS_STICKYFOCUS, 0, 0, nullptr};
    if (DsObject->CreateSoundBuffer(&primary, &DsPrimary, nullptr) != DS_OK)
        return OpenFailed(PLAYER_DSOUND_BUFFER);
    WAVEFORMATEX format = OutputFormat(rate);
    const HRESULT formatResult = DsPrimary->SetFormat(&format);
    if (formatResult != DS_OK) {
        if (const char* name = FormatErrorName(formatResult))
            MessageBoxA(GetForegroundWindow(), name, "error", MB_OK);
        return OpenFailed(PLAYER_DEVICE_FORMAT);
    }
    if (DsPrimary->Play(0, 0, DSBPLAY_LOOPING) != DS_OK)
        return OpenFailed(PLAYER_DSOUND_START);

    DSBUFFERDESC secondary{sizeof(DSBUFFERDESC),
                           DSBCAPS_STATIC | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME |
                               DSBCAPS_STICKYFOCUS | DSBCAPS_GETCURRENTPOSITION2,
                           (static_cast<DWORD>(BytesPerBlock) + LatencyBytes) * 2, 0, &format};
    if (DsObject->CreateSoundBuffer(&secondary, &DsBuffer, nullptr) != DS_OK)
        return OpenFailed(PLAYER_DSOUND_BUFFER);
    DSBCAPS caps{sizeof(DSBCAPS), 0, 0, 0, 0};
    DsBuffer->GetCaps(&caps);
    DsBufferBytes = caps.dwBufferBytes;
    // The first pass measures its drift from where the last open left off; a buffer smaller than
    // the last one must not leave that offset outside it, where every Lock would fail.
    WriteOffset = (WriteOffset % DsBufferBytes) & ~3u;
    if (DsBuffer->Play(0, 0, DSBPLAY_LOOPING) != DS_OK)
        return OpenFailed(PLAYER_DSOUND_START);

    StopRequest = false;
    ThreadPeriodMs = static_cast<DWORD>(BufferMs);
    if (OfflineMixing) {
        // The thread's first pass runs before CreateThread returns, then one every period.
        FillsOffline = true;
        DsFillDevice();
        NextFillMs = HeadlessNow() + ThreadPeriodMs;
        return true;
    }
    MixThread = CreateThread(nullptr, 0, MixThreadMain, ActiveSound, 0, nullptr);
    if (!MixThread)
        return OpenFailed(PLAYER_DSOUND_START);
    SetThreadPriority(MixThread, THREAD_PRIORITY_TIME_CRITICAL);
    return true;
}

void DsCloseDevice()
{
    if (FillsOffline) {
        // Waiting for the mixing thread to end lets the virtual clock run on to its next wake-up;
        // the clock moves there here too, so that what the device plays meanwhile stays the same.
        const DWORD now = HeadlessNow();
        if (static_cast<int32_t>(NextFillMs - now) > 0)
            HeadlessAdvance(NextFillMs - now);
        FillsOffline = false;
    }
    StopRequest = true;
    if (MixThread) {
        WaitForSingleObject(MixThread, INFINITE);
        CloseHandle(MixThread);
        MixThread = nullptr;
    }
    if (DsObject)
        DsObject->Release();
    DsObject = nullptr;
    DsPrimary = nullptr;
    DsBuffer = nullptr;
}

void DsFillDevice()
{
    DWORD status = 0;
    DsBuffer->GetStatus(&status);
    if (status & DSBSTATUS_BUFFERLOST) {
        DsBuffer->Restore();
        WriteOffset = 0;
        DsBuffer->Play(0, 0, DSBPLAY_LOOPING);
        Resync = true;
    }
    DWORD playCursor = 0, writeCursor = 0;
    DsBuffer->GetCurrentPosition(&playCursor, &writeCursor);

    int amount = BytesPerBlock;
    if (Resync) {
        WriteOffset = (writeCursor + LatencyBytes) % DsBufferBytes;
        Resync = false;
    } else {
        const uint32_t ahead = (WriteOffset + DsBufferBytes - writeCursor % DsBufferBytes) % DsBufferBytes;
        const int deviation = static_cast<int>(ahead) - static_cast<int>(LatencyBytes);
        // Catching up, the data stay whole as long as they are still ahead of the write cursor
        // (ahead is never negative) and no more than the block one pass adds beyond the latency.
        const bool soft =
            DriftCatchUp ? deviation <= BytesPerBlock : deviation > -DRIFT_TOLERANCE && deviation < DRIFT_TOLERANCE;
        if (soft)
            amount = BytesPerBlock - deviation;
        else
            WriteOffset = ((writeCursor + LatencyBytes) % DsBufferBytes) & ~3u;
        amount &= ~3;
    }
    // Written data far enough ahead to cover a whole block: nothing to add in this pass.
    if (amount <= 0)
        return;

    void* region[2] = {nullptr, nullptr};
    DWORD regionBytes[2] = {0, 0};
    if (DsBuffer->Lock(WriteOffset, static_cast<DWORD>(amount), &region[0], &regionBytes[0], &region[1],
                       &regionBytes[1], 0) != DS_OK)
        return;

    const uint32_t stretch = static_cast<uint32_t>(amount) << AccumShift;
    const uint32_t ringBytes = static_cast<uint32_t>(RingBytes);
    const uint32_t start = static_cast<uint32_t>(RingPos);
    const uint32_t firstPart = stretch < ringBytes - start ? stretch : ringBytes - start;
    MixPass(MixRing + start, firstPart);
    if (firstPart < stretch)
        MixPass(MixRing, stretch - firstPart);

    // Ring parts (accumulator bytes) and regions (output bytes) meet in up to three conversions.
    uint32_t ringOffset = start;
    uint32_t ringLeft = firstPart;
    for (int r = 0; r < 2; ++r) {
        auto* out = static_cast<uint8_t*>(region[r]);
        uint32_t outLeft = region[r] ? regionBytes[r] : 0;
        while (outLeft > 0) {
            if (ringLeft == 0) {
                ringOffset = 0;
                ringLeft = stretch - firstPart;
            }
            const uint32_t outChunk = (ringLeft >> AccumShift) < outLeft ? ringLeft >> AccumShift : outLeft;
            ConvertMix(MixRing + ringOffset, out, outChunk << AccumShift);
            out += outChunk;
            outLeft -= outChunk;
            ringOffset += outChunk << AccumShift;
            ringLeft -= outChunk << AccumShift;
        }
    }
    DsBuffer->Unlock(region[0], regionBytes[0], region[1], regionBytes[1]);

    RingPos = static_cast<int>((start + stretch) % ringBytes);
    WriteOffset = (WriteOffset + static_cast<uint32_t>(amount)) % DsBufferBytes;
}

}  // namespace

void HeadlessMixOffline(bool on)
{
    OfflineMixing = on;
}

void MixingAdvance(uint32_t ms)
{
    const DWORD end = HeadlessNow() + ms;
    while (FillsOffline && static_cast<int32_t>(NextFillMs - end) <= 0) {
        const DWORD now = HeadlessNow();
        if (static_cast<int32_t>(NextFillMs - now) > 0)
            HeadlessAdvance(NextFillMs - now);
        DsFillDevice();
        NextFillMs += ThreadPeriodMs;
    }
    const DWORD now = HeadlessNow();
    if (static_cast<int32_t>(end - now) > 0)
        HeadlessAdvance(end - now);
}

uint32_t LatencyBytesFor(int latencyMs, int rate)
{
    const uint64_t bytes = static_cast<uint64_t>(latencyMs) * static_cast<uint64_t>(rate) * 4 / 1000 + 3;
    return static_cast<uint32_t>(bytes) & ~3u;
}

const OutputRoutines DirectSoundOutput = {DsScanDevices, DsOpenDevice, DsCloseDevice, DsFillDevice};

}  // namespace brix
