// audio_sink.cpp -- sound sinks: SDL's audio device, or the headless clock consuming at its pace.
#include "platform/audio_sink.h"
#include "platform/headless_clock.h"
#include "platform/platform.h"

#include "platform/sdl_api.h"

#ifdef __EMSCRIPTEN__
#include "platform/web_audio.h"
#endif

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Frames SDL asks for per callback: small, so that a DirectSound play cursor moves in steps well
// under the write-ahead tolerance (256 frames = 1 KiB of 16-bit stereo).
constexpr Uint16 SDL_CHUNK_FRAMES = 256;

struct Sink {
    int id;
    AudioPull pull;
    void* context;
    WAVEFORMATEX format;
    SDL_AudioDeviceID device = 0;  // SDL backend
    DWORD startMs = 0;             // headless: virtual time the frame count starts from
    DWORD lastMs = 0;              // headless: virtual time of the last pull
    uint64_t framesPulled = 0;     // headless: frames taken so far
    int busy = 0;                  // headless: pulls in progress
    bool closing = false;
};

std::mutex SinkLock;                // guards Sinks, each sink's busy/closing, the recording
std::condition_variable SinkIdle;   // a pull ended
std::vector<Sink*> Sinks;
int NextSinkId = 1;
int ListenerId = 0;
bool SdlAudioStarted = false;

bool Recording = false;
std::vector<uint8_t> Recorded;

void SdlCallback(void* userdata, Uint8* stream, int len)
{
    auto* sink = static_cast<Sink*>(userdata);
    sink->pull(sink->context, stream, static_cast<uint32_t>(len));
}

bool StartSdlAudio()
{
    if (!SdlAudioStarted)
        SdlAudioStarted = SdlLoad() && SdlLib.SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return SdlAudioStarted;
}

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

}  // namespace

int AudioSinkOpen(const WAVEFORMATEX& format, int device, AudioPull pull, void* context)
{
#ifdef __EMSCRIPTEN__
    if (CurrentBackend == PLATFORM_WEB)
        return WebAudioOpen(format, device, pull, context);
#endif
    auto* sink = new Sink{0, pull, context, format};
    if (CurrentBackend == PLATFORM_HEADLESS) {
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
    if (!StartSdlAudio()) {
        delete sink;
        return 0;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(format.nSamplesPerSec);
    want.format = format.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(format.nChannels);
    want.samples = SDL_CHUNK_FRAMES;
    want.callback = SdlCallback;
    want.userdata = sink;
    SDL_AudioSpec have{};
    const char* name = device > 0 ? SdlLib.SDL_GetAudioDeviceName(device - 1, 0) : nullptr;
    sink->device = SdlLib.SDL_OpenAudioDevice(name, 0, &want, &have, 0);
    if (!sink->device) {
        delete sink;
        return 0;
    }
    {
        std::lock_guard<std::mutex> held(SinkLock);
        sink->id = NextSinkId++;
        Sinks.push_back(sink);
    }
    SdlLib.SDL_PauseAudioDevice(sink->device, 0);
    return sink->id;
}

void AudioSinkClose(int id)
{
#ifdef __EMSCRIPTEN__
    if (CurrentBackend == PLATFORM_WEB) {
        WebAudioClose(id);
        return;
    }
#endif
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
    if (sink->device)
        SdlLib.SDL_CloseAudioDevice(sink->device);
    delete sink;
}

uint32_t AudioSinkLead(const WAVEFORMATEX& format)
{
#ifdef __EMSCRIPTEN__
    if (CurrentBackend == PLATFORM_WEB)
        return WebAudioLead(format);
#endif
    if (CurrentBackend == PLATFORM_HEADLESS)
        return format.nSamplesPerSec * HEADLESS_WRITE_LEAD_MS / 1000 * format.nBlockAlign;
    return SDL_CHUNK_FRAMES * format.nBlockAlign;
}

bool AudioSinksAvailable()
{
    // The page always has its worklet; until a click or key lets it sound, it plays silence.
    return CurrentBackend == PLATFORM_HEADLESS || CurrentBackend == PLATFORM_WEB || StartSdlAudio();
}

int AudioSinkDeviceCount()
{
    if (CurrentBackend != PLATFORM_SDL || !AudioSinksAvailable())
        return 0;
    const int count = SdlLib.SDL_GetNumAudioDevices(0);
    return count > 0 ? count : 0;
}

const char* AudioSinkDeviceName(int device)
{
    if (CurrentBackend != PLATFORM_SDL || device < 1 || !AudioSinksAvailable())
        return "";
    const char* name = SdlLib.SDL_GetAudioDeviceName(device - 1, 0);
    return name ? name : "";
}

void HeadlessRecordAudio(bool on)
{
    std::lock_guard<std::mutex> held(SinkLock);
    Recording = on;
}

bool HeadlessRecording()
{
    std::lock_guard<std::mutex> held(SinkLock);
    return Recording;
}

void HeadlessRecordPlayed(const uint8_t* bytes, size_t count)
{
    std::lock_guard<std::mutex> held(SinkLock);
    if (Recording)
        Recorded.insert(Recorded.end(), bytes, bytes + count);
}

std::vector<uint8_t> HeadlessTakePlayedAudio()
{
    // With the clock in lockstep nothing else runs now: the buffers can be brought up to date.
    if (!HeadlessFreeRunning())
        HeadlessCatchUpSoundBuffers();
    std::lock_guard<std::mutex> held(SinkLock);
    // The next recording starts with the room this one needed, so that appends do not regrow it.
    std::vector<uint8_t> taken;
    taken.reserve(Recorded.capacity());
    taken.swap(Recorded);
    return taken;
}
