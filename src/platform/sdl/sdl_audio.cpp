// sdl_audio.cpp -- the SDL backend's sound: SDL audio devices pull the devices' bytes on SDL's
// audio thread.
#include "platform/facade/audio_backend.h"
#include "platform/facade/pulled_audio.h"

#include "platform/sdl/sdl_api.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

namespace brix {

namespace {

// Frames SDL asks for per callback: small, so that a DirectSound play cursor moves in steps well
// under the write-ahead tolerance (256 frames = 1 KiB of 16-bit stereo).
constexpr Uint16 SDL_CHUNK_FRAMES = 256;

struct Sink {
    int id;
    AudioPull pull;
    void* context;
    SDL_AudioDeviceID device = 0;
};

std::mutex SinkLock;  // guards Sinks and NextSinkId
std::vector<Sink*> Sinks;
int NextSinkId = 1;
bool SdlAudioStarted = false;

void SdlCallback(void* userdata, Uint8* stream, int len)
{
    auto* sink = static_cast<Sink*>(userdata);
    sink->pull(sink->context, stream, static_cast<uint32_t>(len));
}

// Standard error sent to /dev/null while it lives. The sound systems under SDL (ALSA above all)
// write their own lines there when they look for a device or find none; they say nothing a
// program's one line about its sound does not, and they would land in its user's terminal.
class QuietStderr {
public:
    QuietStderr()
    {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0)
            dup2(null, STDERR_FILENO);
        if (null >= 0)
            close(null);
    }
    ~QuietStderr()
    {
        if (saved_ < 0)
            return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

bool StartSdlAudio()
{
    if (!SdlAudioStarted) {
        const QuietStderr quiet;
        SdlAudioStarted = SdlLoad() && SdlLib.SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    return SdlAudioStarted;
}

// Output devices SDL lists besides its default one.
int ListedDevices()
{
    if (!StartSdlAudio())
        return 0;
    const QuietStderr quiet;
    const int count = SdlLib.SDL_GetNumAudioDevices(0);
    return count > 0 ? count : 0;
}

// The name of SDL's n-th listed device (1-based), empty when unknown.
const char* ListedName(int device)
{
    if (device < 1 || !StartSdlAudio())
        return "";
    const char* name = SdlLib.SDL_GetAudioDeviceName(device - 1, 0);
    return name ? name : "";
}

int DirectSoundDevices()
{
    return StartSdlAudio() ? 1 + ListedDevices() : 0;
}

void DirectSoundDescription(int device, char* out, size_t size)
{
    std::snprintf(out, size, "%s", ListedName(device));
}

UINT WaveOutDevices()
{
    if (!StartSdlAudio())
        return 0;
    return static_cast<UINT>(std::max(1, ListedDevices()));
}

void WaveOutName(UINT device, char* out, size_t size)
{
    if (ListedDevices() == 0)
        std::snprintf(out, size, "Default Sound Device");
    else
        std::snprintf(out, size, "%s", ListedName(static_cast<int>(device) + 1));
}

int WaveOutSinkDevice(UINT deviceId)
{
    return deviceId != WAVE_MAPPER && ListedDevices() > 0 ? static_cast<int>(deviceId) + 1 : 0;
}

int OpenSink(const WAVEFORMATEX& format, int device, AudioPull pull, void* context)
{
    if (!StartSdlAudio())
        return 0;
    auto* sink = new Sink{0, pull, context};
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(format.nSamplesPerSec);
    want.format = format.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(format.nChannels);
    want.samples = SDL_CHUNK_FRAMES;
    want.callback = SdlCallback;
    want.userdata = sink;
    SDL_AudioSpec have{};
    const char* name = device > 0 ? SdlLib.SDL_GetAudioDeviceName(device - 1, 0) : nullptr;
    {
        const QuietStderr quiet;
        sink->device = SdlLib.SDL_OpenAudioDevice(name, 0, &want, &have, 0);
    }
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

void CloseSink(int id)
{
    Sink* sink = nullptr;
    {
        std::lock_guard<std::mutex> held(SinkLock);
        for (Sink* s : Sinks)
            if (s->id == id)
                sink = s;
        if (!sink)
            return;
        std::erase(Sinks, sink);
    }
    // Returns once SDL's audio thread has left the callback for good.
    SdlLib.SDL_CloseAudioDevice(sink->device);
    delete sink;
}

uint32_t Lead(const WAVEFORMATEX& format)
{
    return SDL_CHUNK_FRAMES * format.nBlockAlign;
}

}  // namespace

const AudioBackend SdlAudioBackend = {
    DirectSoundDevices,
    DirectSoundDescription,
    WaveOutDevices,
    WaveOutName,
    WaveOutSinkDevice,
    NoDirectSoundFault,
    NoLockFault,
    NoWaveOutOpenFault,
    OpenSink,
    CloseSink,
    Lead,
    StartPulledCursor<OpenSink>,
    RestartPulledCursor,
    PulledCursorDue,
    PulledPlayed,
    PulledUnwrittenIgnored,
};

}  // namespace brix
