// web_player.cpp -- player.html's program: a brix::ModulePlayer driven by the page's commands,
// rendering straight into the page's sound ring, and publishing what the page shows
// (web_player.h).
//
// The page's sound pump pulls the player's frames on its own thread; every chunk it pulls is
// noted as a moment (song time, order, row, channel levels) with the place in the ring where it
// begins, so that the page shows each when it is heard.
#include "web_player.h"

#include "brix/module_player.h"
#include "brix/platform.h"
#include "brix/web_page.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

using namespace brix;

namespace {

// The player page mixes as modplay plays (ModulePlayerSettings' defaults) at the rate most sound
// cards run at.
constexpr int PLAYER_RATE = 48000;
// Between two looks at the song's state for the page: a command, or the page asking for a
// pattern (it wakes the loop), is taken at once.
constexpr int PLAYER_POLL_MS = 100;
// Frames the player mixes at once: its position runs ahead of its sound by at most this.
constexpr int PLAYER_PASS_MS = 5;
// The silence probe: the first minute at a low rate, cheaply mixed.
constexpr int PROBE_RATE = 8000;
constexpr int PROBE_SECONDS = 60;

WebPlayerStatus Status;
WebPlayerPattern PatternShown;  // the cells of the pattern the page asks for

std::mutex PlayerLock;  // the player is used by this loop and by the pump's thread
ModulePlayer Player;
bool Loaded = false;
int Sink = 0;

int32_t Milliseconds(double seconds)
{
    return static_cast<int32_t>(std::lround(seconds * 1000));
}

// The pump's pull: the player's frames, and the moment they begin at.
void Pull(void*, uint8_t* out, uint32_t bytes)
{
    const uint32_t frames = bytes / 4;
    const uint32_t at = WebSoundRingOf()->written.load();
    std::lock_guard<std::mutex> held(PlayerLock);
    WebPlayerMoment& m = Status.moments[Status.momentCount.load() % WEB_PLAYER_MOMENTS];
    m.ms.store(-1);  // being written
    m.sound = at;
    m.order = Player.Order();
    m.pattern = Player.Pattern();
    m.row = Player.Row();
    const int channels = std::min(Player.Channels(), WEB_PLAYER_CHANNELS);
    for (int c = 0; c < channels; ++c) {
        const ChannelLevel level = Player.Level(c);
        // On a square-root scale, as meters show quiet notes.
        m.levels[c] =
            static_cast<uint8_t>(std::clamp(std::sqrt(std::max(level.left, level.right)) * 255.0f, 0.0f, 255.0f));
    }
    const int32_t ms = Milliseconds(Player.Position());
    const size_t done = Loaded ? Player.Render(reinterpret_cast<int16_t*>(out), frames, 2) : 0;
    std::memset(out + done * 4, 0, (frames - done) * 4);
    m.ms.store(ms);
    Status.momentCount.fetch_add(1);
}

void Fail(const std::string& text)
{
    std::printf("--info-begin\n%s\n--info-end\n", text.c_str());
    std::fflush(stdout);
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

// The facts the page shows, its names and message, between marker lines of the output.
void PrintFacts(const std::string& name)
{
    std::printf("--info-begin\n");
    std::printf("%s: %s module, %s\n", name.c_str(), Player.Format().c_str(), Player.Tracker().c_str());
    std::printf("title: %s\n", Player.Title().c_str());
    std::printf("%d channels, %d orders, %d patterns, %d instruments, %d samples\n", Player.Channels(), Player.Orders(),
                Player.Patterns(), Player.Instruments(), Player.Samples());
    const double seconds = Player.Duration();
    std::printf("duration %d:%02d.%03d", static_cast<int>(seconds) / 60, static_cast<int>(seconds) % 60,
                static_cast<int>(std::fmod(seconds, 1.0) * 1000));
    if (Player.SubSongs() > 1)
        std::printf(", %d sub-songs", Player.SubSongs());
    std::printf("\nmixer: sinc at %d Hz, the tracker profile (as modplay plays)\n", PLAYER_RATE);
    std::printf("--info-end\n--names-begin\n");
    const bool instruments = Player.Instruments() > 0;
    const int count = instruments ? Player.Instruments() : Player.Samples();
    for (int i = 0; i < count; ++i)
        std::printf("%s\n", (instruments ? Player.InstrumentName(i) : Player.SampleName(i)).c_str());
    std::printf("--names-end\n--message-begin\n%s\n--message-end\n", Player.Message().c_str());
    std::fflush(stdout);
}

// Whether the module sounds at all in its first PROBE_SECONDS: a file cut short loads with its
// missing samples as silence, which the visitor would take for a player that does not work.
bool SoundsAtAll()
{
    ModulePlayerSettings settings;
    settings.rate = PROBE_RATE;
    settings.mixer = MIXER_CHOICE_NEAREST;
    settings.voices = 0;
    ModulePlayer probe;
    if (!probe.Open("/module", settings))
        return true;  // the real open tells what is wrong
    std::vector<int16_t> frames(PROBE_RATE / 10 * 2);
    for (int done = 0; done < PROBE_SECONDS * 10; ++done) {
        const size_t n = probe.Render(frames.data(), frames.size() / 2, 2);
        if (std::any_of(frames.begin(), frames.begin() + n * 2, [](int16_t v) { return v != 0; }))
            return true;
        if (n < frames.size() / 2)
            break;
    }
    return false;
}

// Opens "/module", which the page has just written, and plays it.
bool Load()
{
    const std::string name = ModuleName();
    ModulePlayerSettings settings;
    settings.rate = PLAYER_RATE;
    settings.passMs = PLAYER_PASS_MS;
    ModulePlayerResult result;
    {
        std::lock_guard<std::mutex> held(PlayerLock);
        Loaded = false;
        Player.Close();
        result = Player.Open("/module", settings);
        if (result) {
            Loaded = true;
            Status.momentCount = 0;  // the last module's moments are not this one's
        }
    }
    if (!result) {
        // The file's own name, not the one the page wrote it under.
        std::string text = result.text;
        for (size_t at = text.find("/module"); at != std::string::npos; at = text.find("/module", at + name.size()))
            text.replace(at, 7, name);
        if (text.find(name) == std::string::npos)
            text = name + ": " + text;
        Fail(text);
        return false;
    }
    if (!SoundsAtAll()) {
        {
            std::lock_guard<std::mutex> held(PlayerLock);
            Loaded = false;
            Player.Close();
        }
        Fail(name + " plays only silence in its first minute: its samples are missing (a file cut short?).");
        return false;
    }
    PrintFacts(name);
    if (!Sink && !(Sink = WebOpenSound(PLAYER_RATE, Pull, nullptr))) {
        Fail("The sound output cannot be opened.");
        return false;
    }
    return true;
}

// The cells of the pattern the page asks for, as the trackers show them.
void FillPattern(int pattern)
{
    std::lock_guard<std::mutex> held(PlayerLock);
    PatternShown.pattern.store(-1);  // being filled
    PatternShown.forLoad = Status.loads.load();
    const int rows = std::min(Player.PatternRows(pattern), WEB_PLAYER_ROWS);
    const int channels = std::min(Player.Channels(), WEB_PLAYER_CHANNELS);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < channels; ++c) {
            const std::string text = Player.Cell(pattern, r, c).text;
            char* cell = PatternShown.cells[r * channels + c];
            std::memset(cell, ' ', WEB_PLAYER_CELL_CHARS);
            std::memcpy(cell, text.data(), std::min<size_t>(text.size(), WEB_PLAYER_CELL_CHARS));
        }
    PatternShown.rows = rows;
    PatternShown.channels = channels;
    PatternShown.pattern.store(pattern);
    ++PatternShown.fills;
}

void Publish()
{
    std::lock_guard<std::mutex> held(PlayerLock);
    if (!Loaded)
        return;
    Status.durationMs = Milliseconds(Player.Duration());
    Status.playedMs = Milliseconds(Player.Position());
    Status.songLength = Player.Orders();
    Status.channels = Player.Channels();
    const std::string format = Player.Format();
    Status.format = format == "MOD" ? 1 : format == "S3M" ? 2 : format == "XM" ? 3 : 4;
    if (Player.Ended() && Status.state == WEB_PLAYER_PLAYING) {
        Status.state = WEB_PLAYER_ENDED;
        ++Status.ends;
    }
}

// The time each order is first reached at, for the page's order list: where seeking to it
// lands, read back from the player.
void NoteOrderTimes()
{
    std::lock_guard<std::mutex> held(PlayerLock);
    const bool paused = Player.Paused();
    Player.SetPaused(true);
    for (int order = 0; order < 256; ++order)
        Status.orderMs[order] = order < Player.Orders() && Player.OrderPattern(order) >= 0 && Player.SeekOrder(order)
                                    ? Milliseconds(Player.Position())
                                    : -1;
    Player.Seek(0);
    Player.SetPaused(paused);
}

void Command(const int32_t* c)
{
    switch (c[0]) {
    case WEB_COMMAND_LOAD:
        if (Load()) {
            // The new module's length and orders are there before the page learns of the load.
            Publish();
            NoteOrderTimes();
            Status.state = WEB_PLAYER_PLAYING;
        } else {
            Status.state = WEB_PLAYER_FAILED;
        }
        ++Status.loads;
        return;
    case WEB_COMMAND_REPEAT: {
        std::lock_guard<std::mutex> held(PlayerLock);
        // The page counts passes (1 once, 0 for ever); the player counts repeats after the first.
        Player.SetRepeatCount(c[1] <= 0 ? REPEAT_FOREVER : c[1] - 1);
        return;
    }
    default: break;
    }
    if (!Loaded)
        return;
    std::lock_guard<std::mutex> held(PlayerLock);
    switch (c[0]) {
    case WEB_COMMAND_PAUSE: {
        if (Status.state == WEB_PLAYER_ENDED)
            break;
        const bool pause = c[1] < 0 ? !Player.Paused() : c[1] != 0;
        Player.SetPaused(pause);
        Status.state = pause ? WEB_PLAYER_PAUSED : WEB_PLAYER_PLAYING;
        break;
    }
    case WEB_COMMAND_ORDER: {
        const int order = std::clamp(c[2] ? Player.Order() + c[1] : c[1], 0, std::max(0, Player.Orders() - 1));
        if (Player.SeekOrder(order))
            ++Status.seeks;
        break;
    }
    case WEB_COMMAND_SEEK:
        if (Player.Seek(std::max(0, c[1]) / 1000.0))
            ++Status.seeks;
        break;
    case WEB_COMMAND_STOP:
        Player.Seek(0);
        Player.SetPaused(true);
        Status.state = WEB_PLAYER_STOPPED;
        break;
    default: break;
    }
    // A seek after the end plays again from there.
    if ((c[0] == WEB_COMMAND_SEEK || c[0] == WEB_COMMAND_ORDER) && Status.state == WEB_PLAYER_ENDED) {
        Player.SetPaused(false);
        Status.state = WEB_PLAYER_PLAYING;
    }
}

}  // namespace

int RunPlayer()
{
    PlatformSelect(PLATFORM_WEB);
    for (;;) {
        WebWaitEvent(WebCommands(), PLAYER_POLL_MS);
        int32_t c[WEB_EVENT_WORDS];
        while (WebTakeEvent(WebCommands(), c))
            Command(c);
        const int wanted = PatternShown.wanted.load();
        if (Loaded && wanted >= 0 &&
            (wanted != PatternShown.pattern.load() || PatternShown.forLoad != Status.loads.load()))
            FillPattern(wanted);
        Publish();
    }
}

extern "C" EMSCRIPTEN_KEEPALIVE const WebPlayerStatus* WebPlayerStatusOf()
{
    return &Status;
}

extern "C" EMSCRIPTEN_KEEPALIVE WebPlayerPattern* WebPlayerPatternOf()
{
    return &PatternShown;
}
