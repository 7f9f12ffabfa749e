// web_player.cpp -- player.html's program: the module player loop, driven by the page's commands
// and publishing what the page shows (web_player.h).
//
// The song's rows are scanned once at load, without sound, into a table of where each row starts
// in song time; seeks by time and by order start the song at a row of that table with its speed,
// tempo and global volume. While it plays, the module's tick handler is wrapped so that song time
// is counted in the frames the mixer plays, and the rows and channel levels are noted with the
// song time they sound at, for the page to show them when they are heard.
#include "web_player.h"

#include "audio/sound_driver.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/web_page.h"
#include "player/player.h"
#include "player/profile.h"
#include "player/song_length.h"
#include "player/tick.h"

#include "module_info.h"

#include <emscripten.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The player page mixes as modplay plays: band-limited sinc interpolation at the rate most
// sound cards run at, with the headroom for the module's channels; the show keeps its 22050 Hz.
constexpr int PLAYER_RATE = 48000;
constexpr int PLAYER_RAMP_MS = 2;
constexpr int PLAYER_POLL_MS = 10;
constexpr int DEVICE_BUFFER_MS = 30;
constexpr int DEVICE_LATENCY_MS = 35;
// Rows kept in the song's table: beyond it (a song of hours) seeks land on the last row kept.
constexpr size_t MAX_ROW_MARKS = 200000;

struct RowMark {
    uint64_t frames;  // song time of the row's first tick
    int order;
    int row;
    int speed;
    int tempo;
    int globalVolume;
};

WebPlayerStatus Status;
std::vector<RowMark> Rows;  // the song's rows in playing order, one pass
uint64_t SongLengthFrames = 0;

// Shared with the wrapped tick handler, which runs on the mixing thread.
TickHandler FormatTick = nullptr;
std::atomic<uint64_t> PlayedFrames{0};  // song time of the next tick
std::atomic<int> PassesWanted{1};       // 0: for ever
std::atomic<int> PassesPlayed{0};
std::atomic<bool> SongEnded{false};
Module* Playing = nullptr;

int32_t Milliseconds(uint64_t frames)
{
    return static_cast<int32_t>(frames * 1000 / PLAYER_RATE);
}

// The loudest frame of a voice's sample near its position, 0..255, at the voice's volume.
int VoiceLevel(const Voice* voice)
{
    const SampleRecord* sample = voice->sample;
    if (!sample || !sample->data || voice->muted || voice->paused || sample->length == 0)
        return 0;
    constexpr uint32_t WINDOW = 64;
    const uint32_t from = std::min<uint32_t>(voice->position, sample->length - 1);
    const uint32_t to = std::min<uint32_t>(from + WINDOW, sample->length);
    const int channels = sample->channelMode == SAMPLE_STEREO ? 2 : 1;
    int peak = 0;
    for (uint32_t i = from; i < to; ++i) {
        int v;
        if (sample->bits == 16)
            v = static_cast<const int16_t*>(sample->data)[i * channels] >> 8;
        else
            v = static_cast<const int8_t*>(sample->data)[i * channels];
        peak = std::max(peak, std::abs(v));
    }
    return std::min(255, peak * 2 * voice->mixVolume / 255);
}

void NoteLevels(Module* module, uint8_t* levels)
{
    for (int c = 0; c < module->channelCount && c < WEB_PLAYER_CHANNELS; ++c) {
        int level = 0;
        const VoiceLink* head = &module->channels[c].links;
        for (const VoiceLink* link = head->next; link != head; link = link->next)
            if (const Voice* voice = CheckedVoice(LinkVoiceNumber(link)))
                level = std::max(level, VoiceLevel(voice));
        levels[c] = static_cast<uint8_t>(level);
    }
}

// The module's tick handler, counted: the song time, its end, its rows and levels.
void CountedTick(Module* module)
{
    FormatTick(module);
    const uint64_t at = PlayedFrames.load();
    if (SongLengthFrames && at >= SongLengthFrames) {
        // This tick begins the song again: another pass, or the end.
        const int played = PassesPlayed.load() + 1;
        PassesPlayed.store(played);
        const int wanted = PassesWanted.load();
        if (wanted != 0 && played >= wanted) {
            module->paused = 1;
            SongEnded.store(true);
            return;
        }
        PlayedFrames.store(at - SongLengthFrames);
    }
    const uint64_t now = PlayedFrames.load();
    WebPlayerMoment& m = Status.moments[Status.momentCount.load() % WEB_PLAYER_MOMENTS];
    m.ms.store(-1);  // being written
    m.order = module->orderPos;
    m.pattern = module->orderPos >= 0 && module->orderPos < 256 ? module->orders[module->orderPos] : 0;
    m.row = module->row;
    m.speed = module->speed;
    m.tempo = module->tempo;
    NoteLevels(module, m.levels);
    // Where in the page's sound this tick begins: behind what the pump has passed on by what
    // the sound device holds.
    m.sound = WebSoundRingOf()->written.load() + static_cast<uint32_t>(PLAYER_RATE * DEVICE_LATENCY_MS / 1000);
    m.ms.store(Milliseconds(now));
    Status.momentCount.fetch_add(1);
    const int tickFrames = TickFrames(PLAYER_RATE, module->tempo);
    PlayedFrames.store(now + static_cast<uint64_t>(tickFrames > 0 ? tickFrames : 1));
}

// The song's rows, played through once without sound (as SongFrames plays its ticks).
void ScanRows(Module* module)
{
    Rows.clear();
    SongLengthFrames = 0;
    std::fill(std::begin(Status.orderMs), std::end(Status.orderMs), -1);
    if (!PlayModule(module))
        return;
    module->playing.store(0);
    const uint64_t limit = static_cast<uint64_t>(SONG_LENGTH_LIMIT_SECONDS) * PLAYER_RATE;
    SongPass pass;
    uint64_t frames = 0;
    int lastOrder = -1, lastRow = -1;
    while (frames < limit && module->tickHandler) {
        module->tickHandler(module);
        if (SongPassEnded(&pass, module))
            break;
        const int order = module->orderPos, row = module->row;
        if ((order != lastOrder || row != lastRow) && Rows.size() < MAX_ROW_MARKS) {
            Rows.push_back({frames, order, row, module->speed, module->tempo, module->globalVolume});
            if (order >= 0 && order < 256 && Status.orderMs[order] < 0)
                Status.orderMs[order] = Milliseconds(frames);
        }
        lastOrder = order;
        lastRow = row;
        const int tickFrames = TickFrames(PLAYER_RATE, module->tempo);
        frames += static_cast<uint64_t>(tickFrames > 0 ? tickFrames : 1);
    }
    StopModule(module);
    SongLengthFrames = frames < limit ? frames : 0;  // 0: a song that does not end by itself
}

// Starts the playing module at the row of the table that sounds at ms (or the last before it).
void SeekTo(Module* module, int32_t ms)
{
    if (!module || Rows.empty())
        return;
    const uint64_t frames = static_cast<uint64_t>(std::max(0, ms)) * PLAYER_RATE / 1000;
    auto next =
        std::upper_bound(Rows.begin(), Rows.end(), frames, [](uint64_t f, const RowMark& r) { return f < r.frames; });
    const RowMark& mark = next == Rows.begin() ? Rows.front() : *(next - 1);
    module->playing.store(0);
    WaitMixIdle();
    module->nextOrder = mark.order;
    module->nextRow = mark.row;
    module->tick = 0;
    module->patternDelay = 0;
    module->extraTicks = 0;
    module->tickCountdown = 0;
    module->speed = mark.speed;
    SetTempo(module, mark.tempo);
    module->globalVolume = mark.globalVolume;
    PlayedFrames.store(mark.frames);
    PassesPlayed.store(0);
    SongEnded.store(false);
    module->playing.store(1);
    ++Status.seeks;
}

void Unload(Module** module)
{
    if (!*module)
        return;
    FreeModule(*module);
    CloseOutput();
    *module = nullptr;
    Playing = nullptr;
}

// The name the page gave the module file it wrote.
std::string ModuleName()
{
    std::string name = "module";
    if (std::FILE* f = std::fopen("/module-name", "rb")) {
        char text[256];
        const size_t n = std::fread(text, 1, sizeof text - 1, f);
        std::fclose(f);
        if (n > 0)
            name.assign(text, n);
    }
    return name;
}

bool SampleHasSound(const SampleRecord* sample)
{
    if (!sample || !sample->data)
        return false;
    const size_t bytes = static_cast<size_t>(sample->length) * (sample->bits == 16 ? 2 : 1) *
                         (sample->channelMode == SAMPLE_STEREO ? 2 : 1);
    const uint8_t* data = static_cast<const uint8_t*>(sample->data);
    return std::any_of(data, data + bytes, [](uint8_t b) { return b != 0; });
}

// Whether any sample holds a sound: a file cut short loads with its missing data as zeros.
bool HasSound(const Module* module)
{
    for (int s = 0; s < module->sampleCount; ++s)
        if (module->samples && SampleHasSound(module->samples[s]))
            return true;
    for (int i = 0; i < module->instrumentCount; ++i)
        for (int s = 0; s < module->instruments[i].sampleCount && s < 16; ++s)
            if (SampleHasSound(module->instruments[i].samples[s]))
                return true;
    return false;
}

// The names of the module's instruments (XM, IT) or samples, one a line between markers.
void PrintNames(const Module* module)
{
    std::printf("--names-begin\n");
    if (module->instrumentCount > 0)
        for (int i = 0; i < module->instrumentCount; ++i)
            std::printf("%s\n", Printable(module->instruments[i].name, sizeof module->instruments[i].name).c_str());
    else
        for (int i = 0; i < module->sampleCount; ++i)
            std::printf("%s\n", module->samples[i]
                                    ? Printable(module->samples[i]->name, sizeof module->samples[i]->name).c_str()
                                    : "");
    std::printf("--names-end\n");
}

void Fail(const char* text)
{
    std::printf("--info-begin\n%s\n--info-end\n", text);
    std::fflush(stdout);
}

// Loads "/module", which the page has just written, and plays it; its facts go to the page as
// the lines between two markers of the standard output.
Module* Load()
{
    const std::string name = ModuleName();
    Module* module = LoadModule("/module");
    if (!module) {
        const std::string text = name + " is not a module the player reads: " + LoadStatusText(LoadStatus) + ".";
        Fail(text.c_str());
        return nullptr;
    }
    if (!HasSound(module)) {
        const std::string text = name + " has no sound in it: its samples are missing (a file cut short?), "
                                        "so it would play only silence.";
        Fail(text.c_str());
        FreeModule(module);
        return nullptr;
    }
    if (!OpenOutput(PLAYER_RATE, VoicesFor(module))) {
        Fail("The sound output cannot be opened.");
        FreeModule(module);
        return nullptr;
    }
    SetPlaybackProfile(module, PROFILE_ORIGINAL);
    SetMixLevels(module->channelCount, 0);
    ScanRows(module);
    std::printf("--info-begin\n");
    std::printf("mixer: sinc at %d Hz, headroom for %d channels, ramp %d ms\n", PLAYER_RATE, module->channelCount,
                PLAYER_RAMP_MS);
    PrintModuleInfo(name.c_str(), module);
    std::printf("--info-end\n");
    PrintNames(module);
    std::fflush(stdout);
    FormatTick = module->tickHandler;
    module->tickHandler = CountedTick;
    Status.momentCount = 0;  // the last module's rows are not this one's
    PlayedFrames.store(0);
    PassesPlayed.store(0);
    SongEnded.store(false);
    if (!PlayModule(module)) {
        Fail("The module cannot be started.");
        FreeModule(module);
        CloseOutput();
        return nullptr;
    }
    return module;
}

void Publish(Module* module)
{
    Status.durationMs = SongLengthFrames ? Milliseconds(SongLengthFrames) : -1;
    if (!module)
        return;
    const int order = module->orderPos;
    Status.order = order;
    Status.songLength = module->songLength;
    Status.channels = module->channelCount;
    Status.passes = PassesPlayed.load();
    Status.playedMs = Milliseconds(PlayedFrames.load());
    Status.patterns = static_cast<int32_t>(reinterpret_cast<uintptr_t>(module->patterns));
    Status.patternCount = module->patternCount;
    Status.format = module->format;
}

}  // namespace

int RunPlayer()
{
    PlatformSelect(PLATFORM_WEB);
    SetOutputType(2);
    SelectOutputDevice(0);
    SetMixerChoice(MIXER_CHOICE_SINC);
    VolumeRampMs = PLAYER_RAMP_MS;
    SetBufferMs(DEVICE_BUFFER_MS);
    SetLatencyMs(DEVICE_LATENCY_MS);
    Module* module = nullptr;
    for (;;) {
        WebWaitEvent(WebCommands(), PLAYER_POLL_MS);
        int32_t c[WEB_EVENT_WORDS];
        while (WebTakeEvent(WebCommands(), c)) {
            switch (c[0]) {
            case WEB_COMMAND_LOAD:
                Unload(&module);
                module = Load();
                Playing = module;
                Status.state = module ? WEB_PLAYER_PLAYING : WEB_PLAYER_FAILED;
                ++Status.loads;
                break;
            case WEB_COMMAND_PAUSE:
                if (module && !SongEnded.load()) {
                    const bool pause = c[1] < 0 ? !module->paused : c[1] != 0;
                    module->paused = pause ? 1 : 0;
                    Status.state = pause ? WEB_PLAYER_PAUSED : WEB_PLAYER_PLAYING;
                }
                break;
            case WEB_COMMAND_ORDER:
                if (module) {
                    const int order = c[2] ? module->orderPos + c[1] : c[1];
                    const int clamped = std::clamp(order, 0, std::max(0, module->songLength - 1));
                    // An order the song never reaches in its pass plays from where the order list has it.
                    if (Status.orderMs[clamped] >= 0) {
                        SeekTo(module, Status.orderMs[clamped]);
                    } else {
                        JumpToOrder(module, clamped);
                        ++Status.seeks;
                    }
                }
                break;
            case WEB_COMMAND_SEEK: SeekTo(module, c[1]); break;
            case WEB_COMMAND_STOP:
                if (module) {
                    SeekTo(module, 0);
                    module->paused = 1;
                    Status.state = WEB_PLAYER_STOPPED;
                }
                break;
            case WEB_COMMAND_REPEAT: PassesWanted.store(std::max(0, c[1])); break;
            default: break;
            }
            if (module && (c[0] == WEB_COMMAND_SEEK || c[0] == WEB_COMMAND_ORDER) &&
                Status.state != WEB_PLAYER_PAUSED && Status.state != WEB_PLAYER_STOPPED) {
                module->paused = 0;
                Status.state = WEB_PLAYER_PLAYING;
            }
        }
        if (module && SongEnded.load() && Status.state == WEB_PLAYER_PLAYING) {
            Status.state = WEB_PLAYER_ENDED;
            ++Status.ends;
        }
        Publish(module);
    }
}

extern "C" EMSCRIPTEN_KEEPALIVE const WebPlayerStatus* WebPlayerStatusOf()
{
    return &Status;
}
