// web_audio.cpp -- the web backend's sound: a pump thread pulls the open devices' PCM into a ring,
// and the page's AudioWorklet (web/shell/sound_worklet.js) plays from that ring: from shared memory
// in the threaded build; in the build without it, each chunk is also handed to the page, which
// posts it to the worklet, and the worklet tells the page how far it has played.
#include "platform/facade/audio_backend.h"
#include "platform/facade/clock.h"
#include "platform/facade/pulled_audio.h"
#include "platform/facade/thread_signal.h"
#include "platform/facade/threads.h"
#include "platform/web/web_page.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <mutex>
#include <vector>

namespace brix {

namespace {

// Frames pulled from a device at a time, as SDL's callback asks for them: the DirectSound play
// cursor moves in steps of this.
constexpr uint32_t PUMP_CHUNK_FRAMES = 256;
// The worklet plays this many ms behind the pump: room for its and the pump's wake-ups on a
// machine whose every core is busy, little enough to keep the sound with the picture.
constexpr uint32_t PUMP_TARGET_MS = 150;
constexpr int PUMP_SLEEP_MS = 4;  // between two looks at the clock, ms (a chunk is 5.3 ms at 48000 Hz)
// A sound of the program's own renders its frames when pulled and never holds the pump: it needs
// the pump only as the ring's lead runs down, so fewer wake-ups do (the player page's CPU).
constexpr int PUMP_SOUND_SLEEP_MS = 20;
// The pace moves by a chunk when the ring is this many chunks off the lead, at most this often.
constexpr uint32_t PUMP_DRIFT_CHUNKS = 3;
constexpr int PUMP_CORRECTION_MS = 250;
// Woken late, or held by a device whose data are late, the pump catches up with the pace at
// most this much faster than it: the mixing thread then sees the cursor move by at most half a
// block more than a block in each of its 30 ms periods, and the ring's lead covers the delay.
// Further behind than PUMP_MAX_BEHIND_MS, it leaps instead and pulls on whether the data are
// there or not: a device's program that late is counted, and its old sound with it.
constexpr double PUMP_CATCH_UP = 1.5;
constexpr uint32_t PUMP_MAX_BEHIND_MS = 120;
constexpr int MAX_SINKS = 4;  // devices mixed at once (the show opens two: primary, secondary)

struct Sink {
    int id = 0;
    AudioPull pull = nullptr;
    AudioReady ready = nullptr;  // asked before each pull; none: always ready
    void* context = nullptr;
    WAVEFORMATEX format{};
    int sleepMs = PUMP_SLEEP_MS;  // the longest the pump may sleep while it is open
    bool busy = false;
};

WebSoundRing Ring;      // what the worklet plays; its address is in WebPageLayout
std::mutex SinkLock;    // guards Sinks, their busy flags and PumpStop
ThreadSignal SinkIdle;  // a pull ended
Sink Sinks[MAX_SINKS];  // the open devices; a free slot has id 0
int NextSinkId = 1;
HANDLE Pump = nullptr;  // runs while at least one device is open
bool PumpStop = false;  // asks the pump to end after its current chunk

// One device's chunk as 16-bit stereo, added into mix; the sum is clamped once every device is in.
void MixInto(const Sink& sink, std::vector<uint8_t>& bytes, int32_t* mix)
{
    const WAVEFORMATEX& f = sink.format;
    bytes.resize(PUMP_CHUNK_FRAMES * f.nBlockAlign);
    sink.pull(sink.context, bytes.data(), static_cast<uint32_t>(bytes.size()));
    for (uint32_t i = 0; i < PUMP_CHUNK_FRAMES; ++i) {
        for (int c = 0; c < 2; ++c) {
            const int channel = f.nChannels == 2 ? c : 0;
            int32_t v;
            if (f.wBitsPerSample == 16) {
                const uint8_t* p = &bytes[i * f.nBlockAlign + channel * 2];
                v = static_cast<int16_t>(p[0] | (p[1] << 8));
            } else {
                v = (static_cast<int32_t>(bytes[i * f.nBlockAlign + channel]) - 128) << 8;
            }
            mix[2 * i + c] += v;
        }
    }
}

// The frames just written to the ring, for a worklet that cannot read the program's memory.
void HandOver(uint32_t at, uint32_t frames)
{
#if defined(BRIX_COOPERATIVE_THREADS)
    EM_ASM(
        {
            if (Module.zephyrineSound)
                Module.zephyrineSound($0, $1, $2, $3);
        },
        Ring.samples, at, frames, Ring.rate.load());
#else
    (void)at, (void)frames;
#endif
}

// One chunk from every open device, added together, into the ring. Unless forced, nothing is
// pulled while a device's data for the chunk are not all written: false then.
bool PumpChunk(std::vector<uint8_t>& bytes, std::vector<int32_t>& mix, bool force)
{
    std::fill(mix.begin(), mix.end(), 0);
    Sink due[MAX_SINKS];
    int count = 0;
    {
        std::lock_guard<std::mutex> held(SinkLock);
        for (Sink& s : Sinks)
            if (s.id) {
                s.busy = true;
                due[count++] = s;
            }
    }
    bool ready = true;
    for (int i = 0; i < count && ready && !force; ++i)
        if (due[i].ready)
            ready = due[i].ready(due[i].context, PUMP_CHUNK_FRAMES * due[i].format.nBlockAlign);
    for (int i = 0; i < count && ready; ++i)
        MixInto(due[i], bytes, mix.data());
    {
        std::lock_guard<std::mutex> held(SinkLock);
        for (Sink& s : Sinks)
            s.busy = false;
    }
    SinkIdle.notify_all();
    if (!ready)
        return false;
    const uint32_t at = Ring.written.load();
    for (uint32_t i = 0; i < PUMP_CHUNK_FRAMES; ++i) {
        const uint32_t slot = (at + i) & (WEB_SOUND_RING_FRAMES - 1);
        for (int c = 0; c < 2; ++c)
            Ring.samples[2 * slot + c] = static_cast<int16_t>(std::clamp(mix[2 * i + c], -32768, 32767));
    }
    Ring.written.store(at + PUMP_CHUNK_FRAMES);
    HandOver(at, PUMP_CHUNK_FRAMES);
    return true;
}

// The devices are pulled as a sound card plays, at a steady pace by the clock: the mixing
// thread writes a block ahead of the play cursor at its own period and takes a cursor that
// leaps (as refilling the ring whenever the worklet has drained it would make it) for a lost
// buffer, skipping sound. The ring in front of the worklet starts with the lead in silence and
// absorbs the worklet's and the pump's uneven wake-ups, and a mixing thread woken late (a Web
// Worker on a busy machine): the pump then waits for its data rather than play a buffer's old
// sound. The pace follows the worklet's clock by a chunk now and then, when the ring drifts
// away from the lead.
DWORD PumpLoop(void*)
{
    using Clock = std::chrono::steady_clock;
    std::vector<uint8_t> bytes;
    std::vector<int32_t> mix(PUMP_CHUNK_FRAMES * 2);
    const uint32_t rate = Ring.rate.load();
    const uint32_t lead =
        std::min(WEB_SOUND_RING_FRAMES / 2, rate * PUMP_TARGET_MS / 1000) / PUMP_CHUNK_FRAMES * PUMP_CHUNK_FRAMES;
    {
        const uint32_t at = Ring.written.load();
        for (uint32_t i = 0; i < lead; ++i)
            Ring.samples[2 * ((at + i) & (WEB_SOUND_RING_FRAMES - 1))] =
                Ring.samples[2 * ((at + i) & (WEB_SOUND_RING_FRAMES - 1)) + 1] = 0;
        Ring.written.store(at + lead);
        HandOver(at, lead);
    }
    const auto framesTime = [rate](double frames) {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frames / rate));
    };
    const uint64_t maxBehind = static_cast<uint64_t>(rate) * PUMP_MAX_BEHIND_MS / 1000;
    Clock::time_point start = Clock::now();
    Clock::time_point lastCorrection = start;
    Clock::time_point lastLook = start;
    uint64_t pulled = 0;
    double budget = PUMP_CHUNK_FRAMES;  // frames the catch-up may still pull
    for (;;) {
        int sleepMs = 0;
        {
            std::lock_guard<std::mutex> held(SinkLock);
            if (PumpStop)
                return 0;
            for (const Sink& s : Sinks)
                if (s.id)
                    sleepMs = sleepMs ? std::min(sleepMs, s.sleepMs) : s.sleepMs;
        }
        sleepMs = sleepMs ? sleepMs : PUMP_SLEEP_MS;
        const Clock::time_point now = Clock::now();
        const auto dueBy = [&] {
            return static_cast<uint64_t>(std::chrono::duration<double>(now - start).count() * rate);
        };
        // What the ring will hold once the pump has pulled what it owes (waking late, or held).
        const uint64_t owed = dueBy() > pulled ? dueBy() - pulled : 0;
        const uint64_t level = Ring.written.load() - Ring.read.load() + owed;
        if (now - lastCorrection > std::chrono::milliseconds(PUMP_CORRECTION_MS)) {
            if (level > lead + PUMP_DRIFT_CHUNKS * PUMP_CHUNK_FRAMES) {
                start += framesTime(PUMP_CHUNK_FRAMES);
                lastCorrection = now;
            } else if (level + PUMP_DRIFT_CHUNKS * PUMP_CHUNK_FRAMES < lead) {
                start -= framesTime(PUMP_CHUNK_FRAMES);
                lastCorrection = now;
            }
        }
        const uint64_t due = dueBy();
        bool force = false;
        if (due > pulled + maxBehind) {
            Ring.late.fetch_add(1);
            pulled = due - PUMP_CHUNK_FRAMES;
            force = true;
        }
        // At most two chunks a look at the shortest sleep, more for a longer one.
        budget = std::min(budget + std::chrono::duration<double>(now - lastLook).count() * rate * PUMP_CATCH_UP,
                          2.0 * PUMP_CHUNK_FRAMES * sleepMs / PUMP_SLEEP_MS);
        lastLook = now;
        while (pulled + PUMP_CHUNK_FRAMES <= due && budget >= PUMP_CHUNK_FRAMES) {
            if (Ring.written.load() - Ring.read.load() + PUMP_CHUNK_FRAMES > 2 * lead) {
                // The worklet takes nothing (its context suspended): the pace waits with it.
                pulled = due;
                break;
            }
            if (!PumpChunk(bytes, mix, force))
                break;  // a device's data are late: the ring plays on meanwhile
            force = false;
            budget -= PUMP_CHUNK_FRAMES;
            pulled += PUMP_CHUNK_FRAMES;
        }
        Sleep(sleepMs);
    }
}

int OpenSinkWaiting(const WAVEFORMATEX& format, AudioPull pull, AudioReady ready, void* context,
                    int sleepMs = PUMP_SLEEP_MS)
{
    std::unique_lock<std::mutex> held(SinkLock);
    const uint32_t rate = Ring.rate.load();
    // One rate for every device: the worklet plays the ring at one rate.
    if (rate && rate != format.nSamplesPerSec)
        return 0;
    Sink* free = nullptr;
    for (Sink& s : Sinks)
        if (!s.id && !free)
            free = &s;
    if (!free)
        return 0;
    free->id = NextSinkId++;
    free->pull = pull;
    free->ready = ready;
    free->context = context;
    free->format = format;
    free->sleepMs = sleepMs;
    if (!Pump) {
        // What the last device left unplayed is dropped; the worklet reads nothing while the
        // rate is 0, so the ring is the pump's alone here.
        Ring.written.store(Ring.read.load());
        Ring.rate.store(format.nSamplesPerSec);
        PumpStop = false;
        Pump = CreateThread(nullptr, 0, PumpLoop, nullptr, 0, nullptr);
    }
    return free->id;
}

int OpenSink(const WAVEFORMATEX& format, int, AudioPull pull, void* context)
{
    return OpenSinkWaiting(format, pull, nullptr, context);
}

// A DirectSound buffer's sink waits for its program's data.
bool StartCursor(BufferCursor& cursor, const WAVEFORMATEX& format, int, AudioPull pull, AudioReady ready, void* context)
{
    if (!cursor.sink)
        cursor.sink = OpenSinkWaiting(format, pull, ready, context);
    return cursor.sink != 0;
}

void CloseSink(int id)
{
    bool last = true;
    {
        std::unique_lock<std::mutex> held(SinkLock);
        for (Sink& s : Sinks) {
            if (s.id != id)
                continue;
            SinkIdle.wait(held, [&s] { return !s.busy; });
            s = Sink{};
        }
        for (const Sink& s : Sinks)
            if (s.id)
                last = false;
        if (last)
            PumpStop = true;
    }
    if (last && Pump) {
        WaitForSingleObject(Pump, INFINITE);
        CloseHandle(Pump);
        Pump = nullptr;
        Ring.rate.store(0);
        HandOver(Ring.written.load(), 0);
    }
}

uint32_t Lead(const WAVEFORMATEX& format)
{
    return PUMP_CHUNK_FRAMES * format.nBlockAlign;
}

// A device's chunk held old sound, its program (the mixing thread) late with the data: a chunk
// skipped as surely as a leap of the pump, and counted with them.
void PlayedUnwritten(uint64_t)
{
    Ring.late.fetch_add(1);
}

// The page has one output: Web Audio's.
int DirectSoundDevices()
{
    return 1;
}

void DeviceName(int, char* out, size_t size)
{
    std::snprintf(out, size, "Web Audio");
}

UINT WaveOutDevices()
{
    return 1;
}

void WaveOutName(UINT, char* out, size_t size)
{
    std::snprintf(out, size, "Web Audio");
}

int WaveOutSinkDevice(UINT)
{
    return 0;
}

}  // namespace

WebSoundRing* WebSoundRingOf()
{
    return &Ring;
}

int WebOpenSound(int rate, void (*pull)(void* context, uint8_t* out, uint32_t bytes), void* context)
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = static_cast<DWORD>(rate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    return OpenSinkWaiting(format, pull, nullptr, context, PUMP_SOUND_SLEEP_MS);
}

void WebCloseSound(int sink)
{
    CloseSink(sink);
}

const AudioBackend WebAudioBackend = {
    DirectSoundDevices,
    DeviceName,
    WaveOutDevices,
    WaveOutName,
    WaveOutSinkDevice,
    NoDirectSoundFault,
    NoLockFault,
    NoWaveOutOpenFault,
    OpenSink,
    CloseSink,
    Lead,
    StartCursor,
    RestartPulledCursor,
    PulledCursorDue,
    PulledPlayed,
    PlayedUnwritten,
};

}  // namespace brix
