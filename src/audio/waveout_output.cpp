// waveout_output.cpp -- WaveOut output: eight blocks of BytesPerBlock bytes in the device's queue;
// each completion notification has the output thread mix and queue the next block in turn.
#include "audio/waveout_output.h"

#include "audio/software_driver.h"
#include "brix/initial_values.h"
#include "platform/facade/message_box.h"

#include <cstring>
#include <mutex>
#include <new>

namespace brix {

// Plays the software mixer's output through the Windows wave-output functions. Opening starts a
// worker thread and primes the whole queue. From then on WaveNotify counts finished blocks and
// wakes the worker, which calls RefillBlock to mix a stretch of the ring, convert it to 16-bit
// stereo and queue it again. RingPos and NextBlock move on together, once per refill, and
// RefillLock guards both during refills. Closing sets WaveClosing first, so that refills stop
// before the device gives up its blocks and their memory is freed.
HWAVEOUT WaveHandle = nullptr;
WaveBlock WaveBlocks[WAVE_BLOCKS];
int NextBlock = 0;
std::atomic<bool> WaveClosing{false};
HANDLE RefillThread = nullptr;

namespace {
// State added above that a reset must cover has to be listed here too. The lock, event, counter
// and stop flag below are left out, because WaveOpenDevice and StopRefillThread set them up and
// clear them.
const InitialValues WaveOutOutputStart(WaveHandle, WaveBlocks, NextBlock, WaveClosing, RefillThread);
}  // namespace

// Restores values only: it closes no handle and frees no block, so calling it on an open device
// would lose both.
void ResetWaveOutOutput()
{
    WaveOutOutputStart.Restore();
}

namespace {

std::mutex RefillLock;                // held by every refill and by the priming of the queue
HANDLE RefillEvent = nullptr;         // signalled for each notification handed to the thread
std::atomic<int> PendingRefills{0};   // notifications not yet refilled
std::atomic<bool> RefillStop{false};  // ends the output thread

// A sample frame is 2 channels of 2 bytes, hence the alignment of 4 and r * 4 bytes per second:
// 44100 Hz gives 176400.
WAVEFORMATEX OutputFormat(int rate)
{
    const DWORD r = static_cast<DWORD>(rate);
    return WAVEFORMATEX{WAVE_FORMAT_PCM, 2, r, r * 4, 4, 16, 0};
}

const char* OpenErrorText(MMRESULT code)
{
    switch (code) {
    case MMSYSERR_BADDEVICEID: return "Specified device ID is out of range.";
    case MMSYSERR_ALLOCATED: return "Specified resource is already allocated.";
    case MMSYSERR_NOMEM: return "Unable to allocate or lock memory.";
    case WAVERR_BADFORMAT: return "Attempted to open with an unsupported wave format.";
    case WAVERR_SYNC: return "Attempted to open a synchronous driver without specifying the WAVE_ALLOWSYNC flag.";
    default: return "Unknown Error trying to open wave device!.";
    }
}

int WaveScanDevices()
{
    const UINT count = waveOutGetNumDevs();
    // Capped so that the loop stays inside DeviceNames however many devices the system reports.
    DeviceCount = static_cast<int>(count < MAX_OUTPUT_DEVICES ? count : MAX_OUTPUT_DEVICES);
    for (int i = 0; i < DeviceCount; ++i) {
        WAVEOUTCAPSA caps{};
        waveOutGetDevCapsA(static_cast<UINT>(i), &caps, sizeof caps);
        std::memcpy(DeviceNames[i], caps.szPname, sizeof caps.szPname);
        // Ends the name at the last copied byte, even if the device's name fills the whole field.
        DeviceNames[i][sizeof caps.szPname - 1] = 0;
    }
    return DeviceCount;
}

// Refills block NextBlock; RefillLock is held.
void RefillBlock()
{
    // During priming the blocks go out in order 0 to 7, and the device finishes them in that
    // order, so NextBlock is the one that has been idle longest.
    WaveBlock& block = WaveBlocks[NextBlock];
    if (WaveClosing.load() || !block.data)
        return;
    // The device's hold on the old header has to end before its fields are rewritten. During
    // priming the header was never prepared, and the call then has no effect.
    waveOutUnprepareHeader(WaveHandle, &block.header, sizeof(WAVEHDR));
    block.header.dwFlags &= ~WHDR_PREPARED;

    // The ring holds wider accumulator data: each output byte takes 1 << AccumShift ring bytes, so
    // a block uses up that many times its own length.
    const uint32_t stretch = static_cast<uint32_t>(BytesPerBlock) << AccumShift;
    const uint32_t ringBytes = static_cast<uint32_t>(RingBytes);
    const uint32_t start = static_cast<uint32_t>(RingPos);
    // The stretch runs over the end of the ring and is handled in two parts. With a ring of 32768
    // bytes, start 28672 and stretch 8192, first is 4096: the tail is mixed and converted, then
    // 4096 bytes from the ring's beginning. With AccumShift 1 the second part lands 2048 bytes
    // into the block.
    if (start + stretch > ringBytes) {
        const uint32_t first = ringBytes - start;
        MixPass(MixRing + start, first);
        MixPass(MixRing, stretch - first);
        ConvertMix(MixRing + start, block.data, first);
        ConvertMix(MixRing, block.data + (first >> AccumShift), stretch - first);
    } else {
        MixPass(MixRing + start, stretch);
        ConvertMix(MixRing + start, block.data, stretch);
    }

    block.header.lpData = reinterpret_cast<char*>(block.data);
    block.header.dwBufferLength = static_cast<DWORD>(BytesPerBlock);
    block.header.dwBytesRecorded = 0;
    block.header.dwUser = static_cast<DWORD_PTR>(NextBlock);
    block.header.dwLoops = 0;
    waveOutPrepareHeader(WaveHandle, &block.header, sizeof(WAVEHDR));
    // Drops what the last round left in the flags, such as the done mark, while keeping the
    // prepared mark that waveOutWrite requires.
    block.header.dwFlags = WHDR_PREPARED;
    waveOutWrite(WaveHandle, &block.header, sizeof(WAVEHDR));

    // In the example above the position becomes 36864 % 32768 = 4096. A stretch that ends exactly
    // at the ring's end takes the unsplit path and wraps to 0 here.
    RingPos = static_cast<int>((start + stretch) % ringBytes);
    NextBlock = (NextBlock + 1) % WAVE_BLOCKS;
}

void WaveFillDevice()
{
    std::lock_guard<std::mutex> held(RefillLock);
    RefillBlock();
}

// The device's notification routine: may not call the wave-output functions, so each finished
// block is handed to the output thread.
void WaveNotify(HWAVEOUT, UINT message, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    if (message != WOM_DONE || WaveClosing.load())
        return;
    // Counted before the signal: several signals to an auto-reset event can merge into one
    // wake-up, and the count keeps the refills that would otherwise be lost.
    PendingRefills.fetch_add(1);
    SetEvent(RefillEvent);
}

// The thread refills in the context of the call that opened the device.
DWORD RefillThreadMain(void* context)
{
    ActiveSound = static_cast<SoundContext*>(context);
    for (;;) {
        WaitForSingleObject(RefillEvent, INFINITE);
        if (RefillStop.load())
            return 0;
        // One wake-up may stand for several finished blocks, so the count is worked down to zero
        // before waiting again.
        while (PendingRefills.load() > 0) {
            PendingRefills.fetch_sub(1);
            WaveFillDevice();
        }
    }
}

// Joins the worker, so the caller must not hold RefillLock: a worker waiting for it in
// WaveFillDevice would never end. It also copes with a start that got only as far as the event.
void StopRefillThread()
{
    // Set before the event, so that the woken worker sees it and leaves.
    RefillStop = true;
    if (RefillThread) {
        SetEvent(RefillEvent);
        WaitForSingleObject(RefillThread, INFINITE);
        CloseHandle(RefillThread);
        RefillThread = nullptr;
    }
    if (RefillEvent)
        CloseHandle(RefillEvent);
    RefillEvent = nullptr;
}

void FreeBlocks()
{
    for (WaveBlock& block : WaveBlocks) {
        delete[] block.data;
        block.data = nullptr;
        block.header = WAVEHDR{};
    }
}

bool WaveOpenDevice(int rate)
{
    WaveScanDevices();
    RingPos = 0;
    WaveClosing = false;
    const WAVEFORMATEX format = OutputFormat(rate);
    const MMRESULT result = waveOutOpen(&WaveHandle, static_cast<UINT>(OutputDevice), &format,
                                        reinterpret_cast<DWORD_PTR>(WaveNotify), 0, CALLBACK_FUNCTION);
    if (result != MMSYSERR_NOERROR) {
        WaveHandle = nullptr;
        MessageBoxA(GetForegroundWindow(), OpenErrorText(result), "Error", MB_OK);
        DriverError = PLAYER_DEVICE_FORMAT;
        return false;
    }

    // Reset before the thread exists, since it reads both as soon as it runs.
    PendingRefills = 0;
    RefillStop = false;
    RefillEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    RefillThread = RefillEvent ? CreateThread(nullptr, 0, RefillThreadMain, ActiveSound, 0, nullptr) : nullptr;
    // Once the thread or one block fails, this stays false and the remaining blocks get null,
    // which FreeBlocks accepts.
    bool allocated = RefillThread != nullptr;
    for (WaveBlock& block : WaveBlocks) {
        block.header = WAVEHDR{};
        block.data = allocated ? new (std::nothrow) uint8_t[BytesPerBlock]() : nullptr;
        allocated = allocated && block.data;
    }
    if (!allocated) {
        StopRefillThread();
        FreeBlocks();
        waveOutClose(WaveHandle);
        WaveHandle = nullptr;
        DriverError = PLAYER_DEVICE_FORMAT;
        return false;
    }

    // The first eight blocks, in order; a notification meanwhile waits for the lock.
    std::lock_guard<std::mutex> held(RefillLock);
    NextBlock = 0;
    for (int i = 0; i < WAVE_BLOCKS; ++i)
        RefillBlock();
    return true;
}

void WaveCloseDevice()
{
    if (!WaveHandle)
        return;
    // Set before taking the lock: a refill that gets the lock afterwards sees the flag and leaves
    // the blocks alone.
    WaveClosing = true;
    {
        // Waits for a refill in progress.
        std::lock_guard<std::mutex> held(RefillLock);
    }
    // Takes back the blocks still queued, since a queued header can't be unprepared nor its memory
    // freed. The resulting notifications are ignored because WaveClosing is set.
    waveOutReset(WaveHandle);
    for (WaveBlock& block : WaveBlocks)
        waveOutUnprepareHeader(WaveHandle, &block.header, sizeof(WAVEHDR));
    FreeBlocks();
    waveOutClose(WaveHandle);
    WaveHandle = nullptr;
    // Comes after the device is closed, so the event outlives every notification that might signal
    // it.
    StopRefillThread();
}

}  // namespace

const OutputRoutines WaveOutOutput = {WaveScanDevices, WaveOpenDevice, WaveCloseDevice, WaveFillDevice};

}  // namespace brix
