// sound_stream.cpp -- brix::OpenSoundStream: a sink of the backend in force that pulls 16-bit
// stereo from the program's callback.
#include "brix/sound_stream.h"

#include "platform/facade/audio_backend.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace brix {

namespace {

// Opens sound streams that the program fills itself. OpenSoundStream wraps the callback in a
// Stream and gives its address to the backend's sink, which gets its bytes through PullStream; the
// sink's number doubles as the stream's number for CloseSoundStream. A stream stays in the shared
// list until it is closed.
constexpr int MIN_STREAM_RATE = 8000;
constexpr int MAX_STREAM_RATE = 192000;
constexpr int STREAM_CHANNELS = 2;
constexpr int STREAM_BYTES_PER_FRAME = STREAM_CHANNELS * 2;

struct Stream {
    int sink = 0;
    SoundStreamFill fill;
    void* context;
};

std::mutex StreamLock;  // guards Streams
std::vector<Stream*> Streams;

void PullStream(void* context, uint8_t* out, uint32_t bytes)
{
    auto* stream = static_cast<Stream*>(context);
    // A frame is two 16-bit samples, so a request for 4096 bytes asks the callback for 1024
    // frames.
    stream->fill(stream->context, reinterpret_cast<int16_t*>(out), bytes / STREAM_BYTES_PER_FRAME);
}

}  // namespace

int OpenSoundStream(int rate, SoundStreamFill fill, void* context)
{
    if (!fill || rate < MIN_STREAM_RATE || rate > MAX_STREAM_RATE)
        return 0;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = STREAM_CHANNELS;
    format.nSamplesPerSec = static_cast<DWORD>(rate);
    format.nBlockAlign = STREAM_BYTES_PER_FRAME;
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    format.wBitsPerSample = 16;
    // The callback and its context are in place before the sink opens, because PullStream reads
    // them.
    auto* stream = new Stream{0, fill, context};
    stream->sink = CurrentAudioBackend().OpenSink(format, 0, PullStream, stream);
    if (!stream->sink) {
        delete stream;
        return 0;
    }
    std::lock_guard<std::mutex> held(StreamLock);
    Streams.push_back(stream);
    return stream->sink;
}

void CloseSoundStream(int number)
{
    Stream* stream = nullptr;
    {
        std::lock_guard<std::mutex> held(StreamLock);
        const auto found = std::find_if(Streams.begin(), Streams.end(), [&](Stream* s) { return s->sink == number; });
        if (found == Streams.end())
            return;
        stream = *found;
        Streams.erase(found);
    }
    // The sink is closed before the delete, since PullStream reads the stream through its context
    // pointer.
    CurrentAudioBackend().CloseSink(stream->sink);
    delete stream;
}

}  // namespace brix
