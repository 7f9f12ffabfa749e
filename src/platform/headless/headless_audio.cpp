// headless_audio.cpp -- the headless backend's sound: sinks that consume at the virtual clock's
// pace, DirectSound cursors that follow it, the device lists, fault switches, record of calls and
// the recording of what was played.
#include "platform/facade/audio_backend.h"
#include "platform/facade/headless_clock.h"
#include "platform/facade/thread_signal.h"
#include "brix/initial_values.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace brix {

namespace {

struct Sink {
    int id;
    AudioPull pull;
    void* context;
    WAVEFORMATEX format;
    DWORD startMs = 0;          // virtual time the frame count starts from
    DWORD lastMs = 0;           // virtual time of the last pull
    uint64_t framesPulled = 0;  // frames taken so far
    int busy = 0;               // pulls in progress
    bool closing = false;
};

std::mutex SinkLock;    // guards Sinks, each sink's busy/closing, the recording
ThreadSignal SinkIdle;  // a pull ended
std::vector<Sink*> Sinks;
int NextSinkId = 1;
int ListenerId = 0;

bool Recording = false;
std::vector<uint8_t> Recorded;

std::mutex FaultLock;  // guards everything below; the devices are called from several threads
int DsDevices = 2;
int WaveDevices = 1;
HRESULT DsFaults[DS_STEP_COUNT] = {};
int LockFaults = 0;
MMRESULT WaveOpenFault = MMSYSERR_NOERROR;
HeadlessDsRecord Record{};
const InitialValues AudioDevicesStart(DsDevices, WaveDevices, DsFaults, LockFaults, WaveOpenFault);

// At every virtual millisecond: each sink takes the frames due by now. The lists are kept
// from one millisecond to the next (the listener runs on one thread at a time).
void HeadlessTick(void*, DWORD now)
{
    static std::vector<Sink*> due;
    static std::vector<uint8_t> buffer;
    due.clear();
    {
        std::lock_guard<std::mutex> held(SinkLock);
        for (Sink* sink : Sinks) {
            if (sink->closing)
                continue;
            ++sink->busy;
            due.push_back(sink);
        }
    }
    for (Sink* sink : due) {
        // A clock set by hand (not advanced a millisecond at a time) restarts the count.
        if (static_cast<DWORD>(now - sink->lastMs) != 1) {
            sink->startMs = now - 1;
            sink->framesPulled = 0;
        }
        sink->lastMs = now;
        const uint64_t elapsed = static_cast<DWORD>(now - sink->startMs);
        const uint64_t target = elapsed * sink->format.nSamplesPerSec / 1000;
        const uint32_t bytes = static_cast<uint32_t>((target - sink->framesPulled) * sink->format.nBlockAlign);
        sink->framesPulled = target;
        buffer.resize(bytes);
        if (bytes)
            sink->pull(sink->context, buffer.data(), bytes);
        std::lock_guard<std::mutex> held(SinkLock);
        if (Recording)
            Recorded.insert(Recorded.end(), buffer.begin(), buffer.end());
        --sink->busy;
        SinkIdle.notify_all();
    }
}

int DirectSoundDevices()
{
    std::lock_guard<std::mutex> held(FaultLock);
    return DsDevices;
}

void DirectSoundDescription(int device, char* out, size_t size)
{
    if (device == 1)
        std::snprintf(out, size, "Headless Sound Device");
    else
        std::snprintf(out, size, "Headless Sound Device %d", device);
}

UINT WaveOutDevices()
{
    std::lock_guard<std::mutex> held(FaultLock);
    return static_cast<UINT>(WaveDevices);
}

void WaveOutName(UINT device, char* out, size_t size)
{
    if (device == 0)
        std::snprintf(out, size, "Headless Wave Out");
    else
        std::snprintf(out, size, "Headless Wave Out %u", device + 1);
}

// Every headless wave-output device plays through the one clock.
int WaveOutSinkDevice(UINT)
{
    return 0;
}

HRESULT DirectSoundFault(HeadlessDsStep step)
{
    std::lock_guard<std::mutex> held(FaultLock);
    return DsFaults[step];
}

bool TakeLockFault()
{
    std::lock_guard<std::mutex> held(FaultLock);
    if (LockFaults <= 0)
        return false;
    --LockFaults;
    return true;
}

MMRESULT WaveOutOpenFault()
{
    std::lock_guard<std::mutex> held(FaultLock);
    return WaveOpenFault;
}

int OpenSink(const WAVEFORMATEX& format, int, AudioPull pull, void* context)
{
    auto* sink = new Sink{0, pull, context, format};
    std::lock_guard<std::mutex> held(SinkLock);
    sink->id = NextSinkId++;
    sink->startMs = HeadlessNow();
    sink->lastMs = sink->startMs;
    Sinks.push_back(sink);
    if (!ListenerId) {
        // The listener is added under SinkLock; the clock takes its own lock, never ours.
        ListenerId = HeadlessAddClockListener(HeadlessTick, nullptr);
    }
    return sink->id;
}

void CloseSink(int id)
{
    Sink* sink = nullptr;
    {
        std::unique_lock<std::mutex> held(SinkLock);
        for (Sink* s : Sinks)
            if (s->id == id)
                sink = s;
        if (!sink)
            return;
        sink->closing = true;
        SinkIdle.wait(held, [sink] { return sink->busy == 0; });
        std::erase(Sinks, sink);
    }
    delete sink;
}

uint32_t Lead(const WAVEFORMATEX& format)
{
    return format.nSamplesPerSec * HEADLESS_WRITE_LEAD_MS / 1000 * format.nBlockAlign;
}

// A buffer's play cursor is a function of the virtual clock (rate x elapsed ms / 1000 frames
// since its start): nothing needs opening and nothing runs per millisecond.
bool StartCursor(BufferCursor&, const WAVEFORMATEX&, int, AudioPull, AudioReady, void*)
{
    return true;
}

void RestartCursor(BufferCursor& cursor)
{
    cursor.baseMs = HeadlessNow();
    cursor.framesSinceBase = 0;
}

uint64_t CursorDue(BufferCursor& cursor, const WAVEFORMATEX& format)
{
    const DWORD now = HeadlessNow();
    // A clock set back by hand starts the count again.
    if (static_cast<int32_t>(now - cursor.baseMs) < 0)
        RestartCursor(cursor);
    const uint64_t due = static_cast<uint64_t>(now - cursor.baseMs) * format.nSamplesPerSec / 1000;
    const uint64_t bytes = (due - cursor.framesSinceBase) * format.nBlockAlign;
    cursor.framesSinceBase = due;
    return bytes;
}

void Played(const uint8_t* bytes, size_t count)
{
    std::lock_guard<std::mutex> held(SinkLock);
    if (Recording)
        Recorded.insert(Recorded.end(), bytes, bytes + count);
}

void PlayedUnwritten(uint64_t count)
{
    HeadlessDsNote([count](HeadlessDsRecord& r) { r.unwrittenBytesPlayed += count; });
}

}  // namespace

const AudioBackend HeadlessAudioBackend = {
    DirectSoundDevices,
    DirectSoundDescription,
    WaveOutDevices,
    WaveOutName,
    WaveOutSinkDevice,
    DirectSoundFault,
    TakeLockFault,
    WaveOutOpenFault,
    OpenSink,
    CloseSink,
    Lead,
    StartCursor,
    RestartCursor,
    CursorDue,
    Played,
    PlayedUnwritten,
};

void HeadlessAudioReset()
{
    {
        std::lock_guard<std::mutex> held(FaultLock);
        AudioDevicesStart.Restore();
        const int objects = Record.liveObjects;
        const int buffers = Record.liveBuffers;
        Record = HeadlessDsRecord{};
        Record.liveObjects = objects;
        Record.liveBuffers = buffers;
    }
    std::lock_guard<std::mutex> held(SinkLock);
    Recording = false;
    Recorded.clear();
}

void HeadlessRecordAudio(bool on)
{
    std::lock_guard<std::mutex> held(SinkLock);
    Recording = on;
}

std::vector<uint8_t> HeadlessTakeRecording()
{
    std::lock_guard<std::mutex> held(SinkLock);
    // The next recording starts with the room this one needed, so that appends do not regrow it.
    std::vector<uint8_t> taken;
    taken.reserve(Recorded.capacity());
    taken.swap(Recorded);
    return taken;
}

void HeadlessSetDirectSoundDevices(int count)
{
    std::lock_guard<std::mutex> held(FaultLock);
    DsDevices = count < 0 ? 0 : count;
}

void HeadlessSetWaveOutDevices(int count)
{
    std::lock_guard<std::mutex> held(FaultLock);
    WaveDevices = count < 0 ? 0 : count;
}

void HeadlessFailDirectSound(HeadlessDsStep step, HRESULT code)
{
    std::lock_guard<std::mutex> held(FaultLock);
    if (step >= 0 && step < DS_STEP_COUNT)
        DsFaults[step] = code;
}

void HeadlessFailNextLocks(int count)
{
    std::lock_guard<std::mutex> held(FaultLock);
    LockFaults = count;
}

void HeadlessFailWaveOutOpen(MMRESULT code)
{
    std::lock_guard<std::mutex> held(FaultLock);
    WaveOpenFault = code;
}

HeadlessDsRecord HeadlessDirectSoundRecord()
{
    std::lock_guard<std::mutex> held(FaultLock);
    return Record;
}

void HeadlessDsNote(const std::function<void(HeadlessDsRecord&)>& change)
{
    std::lock_guard<std::mutex> held(FaultLock);
    change(Record);
}

}  // namespace brix
