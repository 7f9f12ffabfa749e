// main.cpp -- modplay: plays module files one after the other, renders one offline to a WAV file,
// or describes modules.
#include "console.h"
#include "module_info.h"

#include "common/safe_files.h"
#include "common/wav_file.h"

#include <brix/module_player.h>
#include <brix/platform.h>
#include <brix/player.h>
#include <brix/sound.h>
#include <brix/sound_stream.h>
#include <brix/version.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace brix;
using namespace modplay;

namespace {

// Runs modplay from command line to exit code. main has ParseOptions fill one Options value, then
// hands it to Info, Render or Play. All three get modules through Load, which reports its own
// errors, and each frees what it loaded. Render and PlayOne share a sequence: settings first, then
// levels and the opened output, then the module started. Render drives the mixer itself on the
// headless platform and writes the bytes to a file, while Play runs in real time on SDL and lets
// PlayOne's result choose the next file.
enum Mode { MODE_PLAY, MODE_RENDER, MODE_INFO };

// Exit codes: 1 a file or the device failed, 2 the command line or a refused output.
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// Frames mixed at once while playing: the status line runs ahead of the sound by at most this.
constexpr int PLAY_PASS_MS = 20;

// --loop forever.
constexpr int LOOP_FOREVER = -1;

struct Options {
    Mode mode = MODE_PLAY;
    std::vector<std::string> files;
    std::string output;             // --render / -o target, "-" for standard output
    int seconds = 0;                // --render length; 0 = the song's length
    int loops = 0;                  // repeats after the first pass, or LOOP_FOREVER
    int rate = 48000;               // Hz
    int voices = 0;                 // 0 = enough for the module
    int mixer = MIXER_CHOICE_SINC;  // MixerChoice
    double gainDb = 0;              // --gain, on top of the interpolating mixers' pre-amplification
    int rampMs = 2;                 // --ramp, the interpolating mixers' ramp length
    bool waveOut = false;           // WaveOut instead of DirectSound
    bool force = false;             // an existing output may be replaced
    int profile = PROFILE_TRACKER;  // playback profile (brix/player.h)
    bool mixerGiven = false;        // --mixer and --rate given: --profile original keeps them
    bool rateGiven = false;
    bool infoGiven = false;               // --info and --render both asked for: two modes
    std::vector<std::string> renderOnly;  // options given that only a render uses
    std::vector<std::string> soundOnly;   // options given that only playing or a render uses
};

void Usage(std::FILE* out)
{
    std::fprintf(out, "usage: modplay [options] FILE...               play the files one after the other\n"
                      "       modplay -o OUT.wav [options] FILE       render one file offline to a WAV file\n"
                      "       modplay --render OUT.wav [options] FILE (the same)\n"
                      "       modplay --info FILE...                  describe the modules\n"
                      "options:\n"
                      "  -o, --render OUT  the WAV file to write (\"-\": standard output); RF64 past 4 GiB\n"
                      "  --force           overwrite an existing output file\n"
                      "  --seconds N       render exactly N seconds (default: the song's length, one pass)\n"
                      "  --loop N          repeat the song N more times; \"forever\" when playing (default 0)\n"
                      "  --rate HZ         mixing rate, 8000 to 192000 (default 48000; the show mixes at 22050)\n"
                      "  --voices N        voices to mix, 1 to 256 (default: enough for the module)\n"
                      "  --mixer NAME      auto, standard, mmx-p5, mmx-p6 (the show's), nearest, linear, cubic\n"
                      "                    or sinc (default sinc)\n"
                      "  --gain DB         output gain of nearest, linear, cubic and sinc, -48 to 48 dB (default 0)\n"
                      "  --ramp MS         their volume ramp, 0 (none) to 10 ms (default 2); an XM in\n"
                      "                    the tracker profile ramps as FastTracker 2 does\n"
                      "  --waveout         mix for the WaveOut device instead of DirectSound\n"
                      "  --profile NAME    tracker (as each format's tracker, the default) or original (the\n"
                      "                    show's sound: with it --mixer and --rate default to auto and 22050)\n"
                      "  --version         print the version and exit\n"
                      "  -h, --help        print this help and exit\n"
                      "  --                end of options: what follows are file names\n"
                      "A song ends where it first plays a row again, a pattern loop aside.\n"
                      "keys while playing: Space pause, n/p next/previous order (and file at the ends),\n"
                      "q or Escape quit; Ctrl-C stops (exit 130)\n"
                      "exit codes: 0 done, 1 a file or the device failed, 2 a usage error or a refused output\n");
}

// Accepts a whole decimal number from low to high and leaves *value alone otherwise.
bool ParseInt(const char* text, int low, int high, int* value)
{
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    // An empty text also leaves *end at zero, hence its own test; "12x" stops at the x and fails.
    // A number too large for long comes back as the nearest limit of long and fails the range
    // test.
    if (!*text || *end || v < low || v > high)
        return false;
    *value = static_cast<int>(v);
    return true;
}

// message is itself the printf format and may hold one %s for value; where it holds none, the
// extra argument is ignored. A literal percent sign in a message has to be written twice.
int UsageError(const char* message, const char* value = "")
{
    std::fprintf(stderr, "modplay: ");
    std::fprintf(stderr, message, value);
    std::fprintf(stderr, "\n(modplay --help lists the options)\n");
    return EXIT_USAGE;
}

// Returns 0 when the options are good, -1 when they asked for help or the version (printed),
// else the exit code for a usage error.
int ParseOptions(int argc, char** argv, Options* options)
{
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (optionsEnded || arg[0] != '-' || !std::strcmp(arg, "-")) {
            options->files.push_back(arg);
        } else if (!std::strcmp(arg, "--")) {
            optionsEnded = true;
        } else if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            Usage(stdout);
            return -1;
        } else if (!std::strcmp(arg, "--version")) {
            std::printf("modplay (Zephyrine) %s\n", brix::Version());
            return -1;
        } else if (!std::strcmp(arg, "--info")) {
            options->infoGiven = true;
        } else if (!std::strcmp(arg, "--waveout")) {
            options->waveOut = true;
            options->soundOnly.push_back(arg);
        } else if (!std::strcmp(arg, "--force")) {
            options->force = true;
            options->renderOnly.push_back(arg);
        } else if (!std::strcmp(arg, "--render") || !std::strcmp(arg, "-o")) {
            if (!hasValue)
                return UsageError("%s wants the name of the WAV file to write", arg);
            const std::string problem = argv[i + 1] == std::string("-") ? "" : CheckOutputName(arg, argv[i + 1]);
            if (!problem.empty())
                return UsageError("%s", problem.c_str());
            options->mode = MODE_RENDER;
            options->output = argv[++i];
        } else if (!std::strcmp(arg, "--seconds")) {
            options->renderOnly.push_back(arg);
            if (!hasValue || !ParseInt(argv[++i], 1, 24 * 3600, &options->seconds))
                return UsageError("--seconds wants a number of seconds from 1 to 86400");
        } else if (!std::strcmp(arg, "--loop")) {
            if (hasValue && !std::strcmp(argv[i + 1], "forever")) {
                options->loops = LOOP_FOREVER;
                ++i;
            } else if (!hasValue || !ParseInt(argv[++i], 0, 1000, &options->loops)) {
                return UsageError("--loop wants a count from 0 to 1000, or \"forever\"");
            }
        } else if (!std::strcmp(arg, "--rate")) {
            options->rateGiven = true;
            if (!hasValue || !ParseInt(argv[++i], 8000, 192000, &options->rate))
                return UsageError("--rate wants a rate from 8000 to 192000 Hz");
        } else if (!std::strcmp(arg, "--voices")) {
            options->soundOnly.push_back(arg);
            if (!hasValue || !ParseInt(argv[++i], 1, 256, &options->voices))
                return UsageError("--voices wants a count from 1 to 256");
        } else if (!std::strcmp(arg, "--mixer")) {
            const char* name = hasValue ? argv[++i] : "";
            options->mixerGiven = true;
            options->mixer = MixerChoiceByName(name);
            if (options->mixer < 0)
                return UsageError("unknown mixer \"%s\" (auto, standard, mmx-p5, mmx-p6, nearest, linear, cubic, sinc)",
                                  name);
        } else if (!std::strcmp(arg, "--gain")) {
            char* end = nullptr;
            const char* text = hasValue ? argv[++i] : "";
            options->gainDb = std::strtod(text, &end);
            if (!*text || *end || !(options->gainDb >= -48 && options->gainDb <= 48))
                return UsageError("--gain wants a gain from -48 to 48 dB");
        } else if (!std::strcmp(arg, "--ramp")) {
            if (!hasValue || !ParseInt(argv[++i], 0, 10, &options->rampMs))
                return UsageError("--ramp wants a ramp length from 0 to 10 ms");
        } else if (!std::strcmp(arg, "--profile")) {
            const char* name = hasValue ? argv[++i] : "";
            if (!std::strcmp(name, "original") || !std::strcmp(name, "tracker"))
                options->profile = !std::strcmp(name, "tracker") ? PROFILE_TRACKER : PROFILE_ORIGINAL;
            else
                return UsageError("unknown profile \"%s\" (original, tracker)", name);
        } else {
            return UsageError("unknown option \"%s\"", arg);
        }
    }
    if (options->files.empty())
        return UsageError("no module file named");
    if (options->infoGiven) {
        if (options->mode == MODE_RENDER)
            return UsageError("--info describes modules and -o/--render writes one: give one of them");
        options->mode = MODE_INFO;
    }
    // An option that does nothing in the chosen mode is said to, once, and the run goes on.
    if (options->mode != MODE_RENDER) {
        for (const std::string& option : options->renderOnly)
            std::fprintf(stderr, "modplay: %s does nothing without -o/--render; ignored\n", option.c_str());
    }
    if (options->mode == MODE_INFO) {
        for (const std::string& option : options->soundOnly)
            std::fprintf(stderr, "modplay: %s does nothing with --info; ignored\n", option.c_str());
    }
    // The show's sound: its mixer at its rate, unless asked otherwise.
    if (options->profile == PROFILE_ORIGINAL) {
        if (!options->mixerGiven)
            options->mixer = MIXER_CHOICE_AUTO;
        if (!options->rateGiven)
            options->rate = 22050;
    }
    if (options->mode == MODE_RENDER) {
        if (options->files.size() != 1)
            return UsageError("a render takes one module file");
        if (options->loops == LOOP_FOREVER)
            return UsageError("a render cannot loop forever; give --loop a count or --seconds a length");
    }
    return 0;
}

ModulePlayerSettings PlayerSettings(const Options& options);

// Checks the file, then opens it in player with the options; false with the reason printed.
bool OpenModule(ModulePlayer* player, const std::string& file, const Options& options)
{
    const std::string problem = CheckInput(file);
    if (!problem.empty()) {
        std::fprintf(stderr, "modplay: %s\n", problem.c_str());
        return false;
    }
    const ModulePlayerResult opened = player->Open(file.c_str(), PlayerSettings(options));
    if (opened)
        return true;
    // The load failures in the loader's words, as modplay has always said them.
    if (opened.code >= LOAD_CANNOT_OPEN && opened.code <= LOAD_DAMAGED)
        std::fprintf(stderr, "modplay: %s: %s\n", file.c_str(), LoadStatusText(static_cast<uint8_t>(opened.code)));
    else
        std::fprintf(stderr, "modplay: %s\n", opened.text.c_str());
    return false;
}

const char* MixerName(int choice)
{
    // The table ends with an entry whose name is null. A choice not found in it is shown as
    // "auto".
    for (const MixerChoiceName* n = MIXER_CHOICE_NAMES; n->name; ++n)
        if (n->choice == choice)
            return n->name;
    return "auto";
}

bool Interpolating(int choice)
{
    // Relies on the enumerators from nearest to sinc being consecutive; a mixer added between them
    // would count as interpolating.
    return choice >= MIXER_CHOICE_NEAREST && choice <= MIXER_CHOICE_SINC;
}

// How the module would play with these options: the mixer, rate and levels.
void PrintMixing(const Options& options, const ModulePlayer& player)
{
    std::printf("profile: %s; mixer: %s at %d Hz", options.profile == PROFILE_TRACKER ? "tracker" : "original",
                MixerName(options.mixer), options.rate);
    if (Interpolating(options.mixer))
        std::printf(", headroom for %d channels, module level %+.1f dB, gain %+.1f dB, ramp %d ms", player.Channels(),
                    player.LevelDb(), options.gainDb, options.rampMs);
    std::printf("\n");
}

// Minutes and seconds, "m:ss".
std::string Clock(double seconds)
{
    const unsigned whole = seconds > 0 ? static_cast<unsigned>(seconds) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%u:%02u", whole / 60, whole % 60);
    return text;
}

int Info(const Options& options)
{
    int status = 0;
    for (size_t i = 0; i < options.files.size(); ++i) {
        ModulePlayer player;
        if (!OpenModule(&player, options.files[i], options)) {
            status = EXIT_FAILED;
            continue;
        }
        if (i > 0)
            std::printf("\n");
        PrintMixing(options, player);
        PrintModuleInfo(options.files[i].c_str(), player);
    }
    return status;
}

// done runs from 0 to 1 and must not pass 1. The 0.5 rounds to nearest: 0.33 gives 13.2 cells, so
// 13 marks and 27 dots, and "33%". The carriage return lets each call draw over the last.
void DrawProgress(double done)
{
    const int width = 40;
    int filled = static_cast<int>(done * width + 0.5);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(width, '.');
    std::fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), static_cast<int>(done * 100 + 0.5));
}

// The player's settings for the options.
ModulePlayerSettings PlayerSettings(const Options& options)
{
    ModulePlayerSettings settings;
    settings.rate = options.rate;
    settings.mixer = options.mixer;
    settings.profile = options.profile;
    settings.rampMs = options.rampMs;
    settings.gainDb = options.gainDb;
    settings.voices = options.voices;
    settings.oldImpulseTracker = true;  // Impulse Tracker 1.x files play too
    settings.passMs = options.mode == MODE_PLAY ? PLAY_PASS_MS : ModulePlayerSettings().passMs;
    return settings;
}

int Render(const Options& options)
{
    const std::string& file = options.files[0];
    const std::string problem = CheckOutput(options.output, {file}, options.force);
    if (!problem.empty()) {
        std::fprintf(stderr, "modplay: %s\n", problem.c_str());
        return EXIT_USAGE;
    }
    if (options.output == "-" && isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "modplay: standard output is a terminal; redirect it or name a file with -o\n");
        return EXIT_USAGE;
    }
    const std::string inputProblem = CheckInput(file);
    if (!inputProblem.empty()) {
        std::fprintf(stderr, "modplay: %s\n", inputProblem.c_str());
        return EXIT_FAILED;
    }
    InstallStopSignals();
    ModulePlayer player;
    // --seconds renders exactly that long, the song looping on; otherwise its passes.
    player.SetRepeatCount(options.seconds > 0 ? REPEAT_FOREVER : options.loops);
    const ModulePlayerResult opened = player.Open(file.c_str(), PlayerSettings(options));
    if (!opened) {
        std::fprintf(stderr, "modplay: %s\n", opened.text.c_str());
        return EXIT_FAILED;
    }
    const uint64_t frames = options.seconds > 0
                                ? static_cast<uint64_t>(options.seconds) * static_cast<uint64_t>(options.rate)
                                : static_cast<uint64_t>(player.LengthFrames());
    const uint64_t total = frames * 4;
    OutputFile output;
    WavWriter wav;
    std::string error;
    if (!OutputOpen(&output, options.output, &error, "")) {
        std::fprintf(stderr, "modplay: %s\n", error.c_str());
        return EXIT_FAILED;
    }
    bool ok = WavBegin(&wav, output.file, options.rate, 2, total);
    if (!ok)
        error = WriteError(options.output);
    // Written a second at a time.
    std::vector<int16_t> pcm(static_cast<size_t>(options.rate) * 2);
    uint64_t written = 0;
    const bool progress = ConsoleIsTerminal();
    while (ok && written < frames && !StopSignal()) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(frames - written, pcm.size() / 2));
        const size_t got = player.Render(pcm.data(), want, 2);
        if (got == 0)
            break;
        ok = WavWrite(&wav, reinterpret_cast<const uint8_t*>(pcm.data()), got * 4);
        if (!ok)
            error = WriteError(options.output);
        written += got;
        if (progress)
            DrawProgress(frames ? static_cast<double>(written) / static_cast<double>(frames) : 1.0);
    }
    if (progress)
        std::fputc('\n', stderr);
    player.Close();
    if (const int signal = StopSignal()) {
        OutputDiscard(&output);
        return 128 + signal;
    }
    if (ok && !WavFinish(&wav)) {
        error = WriteError(options.output);
        ok = false;
    }
    CommitResult committed = ok ? OutputCommit(&output, options.force, &error) : COMMIT_FAILED;
    if (committed != COMMIT_DONE) {
        OutputDiscard(&output);
        std::fprintf(stderr, "modplay: %s\n", error.c_str());
        return committed;
    }
    return 0;
}

// What the status line shows, read from the player under its lock.
struct Status {
    int order, orders, pattern, row, speed, tempo;
    double seconds;
    bool ended;
};

void DrawStatus(const Status& status, double songSeconds, double totalSeconds, bool paused)
{
    std::fprintf(stderr, "\rorder %3d/%-3d pattern %3d row %3d speed %2d tempo %3d  %s / %s%s  ", status.order,
                 status.orders, status.pattern, status.row, status.speed, status.tempo, Clock(songSeconds).c_str(),
                 Clock(totalSeconds).c_str(), paused ? " [paused]" : "");
}

void NoDevice()
{
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (driver && *driver)
        std::fprintf(stderr, "modplay: sound driver \"%s\" (SDL_AUDIODRIVER) is not available\n", driver);
    else
        std::fprintf(stderr, "modplay: no sound device; use --render, or set SDL_AUDIODRIVER\n");
}

// How often the keys are read and the status line drawn.
constexpr auto PLAY_POLL = std::chrono::milliseconds(50);

// The player the sound device pulls from, on the device's thread; the keys and the status line
// use it on the program's, hence the lock.
struct LivePlayer {
    std::mutex lock;
    ModulePlayer player;
};

void FillFromPlayer(void* context, int16_t* out, size_t frames)
{
    auto* live = static_cast<LivePlayer*>(context);
    std::lock_guard<std::mutex> held(live->lock);
    const size_t got = live->player.Render(out, frames, 2);
    // After the song's end: silence until the program closes the stream.
    std::fill(out + got * 2, out + frames * 2, int16_t{0});
}

// How a file ended, as Play needs it: next, previous and failed move through the list, quit and no
// device end it.
enum PlayEnd { PLAY_NEXT, PLAY_PREVIOUS, PLAY_QUIT, PLAY_NO_DEVICE, PLAY_FAILED };

PlayEnd PlayOne(const Options& options, size_t index)
{
    const std::string& file = options.files[index];
    LivePlayer live;
    live.player.SetRepeatCount(options.loops);
    if (!OpenModule(&live.player, file, options))
        return PLAY_FAILED;
    const int stream = OpenSoundStream(options.rate, FillFromPlayer, &live);
    if (!stream)
        return PLAY_NO_DEVICE;
    const ModulePlayer& player = live.player;
    const bool terminal = ConsoleIsTerminal();
    const std::string title = player.Title();
    std::fprintf(stderr, "%s%s: %s%s%d channels\n", terminal ? "" : "playing ", file.c_str(), title.c_str(),
                 title.empty() ? "" : ", ", player.Channels());
    if (terminal)
        std::fprintf(stderr, "output: the default sound device, %d Hz 16-bit stereo, %s mixer, %d voices\n",
                     options.rate, MixerName(options.mixer), player.Voices());
    const double total = player.Duration();
    // Song time goes on counting through the repeats; each pass after the first starts again at
    // the song time of the order the song comes back to (a silent player of the same file finds it).
    double passEnd = total;  // song time where the pass playing now ends, s
    double passShift = 0;    // song time of the player less that shown, s
    ModulePlayer clock;
    // A jump to an order the song never reaches by itself takes effect at the next tick: until
    // then the status line shows the order jumped to.
    int jumpedTo = -1;
    double jumpedAt = 0;
    bool paused = false;
    PlayEnd end = PLAY_NEXT;
    bool running = true;
    while (running && !ConsoleInterrupted()) {
        for (int key = ConsoleReadKey(); key >= 0 && running; key = ConsoleReadKey()) {
            std::lock_guard<std::mutex> held(live.lock);
            if (key == 'q' || key == 'Q' || key == CONSOLE_ESCAPE) {
                end = PLAY_QUIT;
                running = false;
            } else if (key == ' ') {
                paused = !paused;
                live.player.SetPaused(paused);
            } else if (key == 'n' || key == 'N' || key == 'p' || key == 'P') {
                const int step = key == 'n' || key == 'N' ? 1 : -1;
                int order = player.Order() + step;
                if (order < 0 && index == 0)
                    order = 0;
                // Orders that hold no pattern (markers) are stepped over.
                while (order >= 0 && order < player.Orders() && !live.player.SeekOrder(order, 0))
                    order += step;
                if (order < 0 || order >= player.Orders()) {
                    end = step > 0 ? PLAY_NEXT : PLAY_PREVIOUS;
                    running = false;
                } else {
                    passEnd = total;
                    passShift = 0;
                    jumpedTo = order;
                    jumpedAt = player.Position();
                }
            }
        }
        Status status;
        {
            std::lock_guard<std::mutex> held(live.lock);
            status = {player.Order(),    player.Orders(), std::max(player.Pattern(), 0),
                      player.Row(),      player.Speed(),  player.Tempo(),
                      player.Position(), player.Ended()};
            if (jumpedTo >= 0 && status.seconds == jumpedAt) {
                status.order = jumpedTo;
                status.pattern = std::max(player.OrderPattern(jumpedTo), 0);
                status.row = 0;
            } else {
                jumpedTo = -1;
            }
        }
        if (status.ended)
            running = false;
        if (total > 0 && status.seconds >= passEnd) {
            if (!clock.IsOpen())
                clock.Open(file.c_str(), PlayerSettings(options));
            const double back = clock.SeekOrder(status.order, 0) ? clock.Position() : 0;
            passShift = passEnd - back;
            passEnd += total - back > 0 ? total - back : total;
        }
        if (terminal)
            DrawStatus(status, status.seconds - passShift, total, paused);
        if (running)
            std::this_thread::sleep_for(PLAY_POLL);
    }
    if (terminal)
        std::fputc('\n', stderr);
    CloseSoundStream(stream);
    return end;
}

int Play(const Options& options)
{
    PlatformSelect(PLATFORM_SDL);
    ConsoleBegin();
    int status = 0;
    // No step in the loop header: the result of each file moves index forwards or back.
    for (size_t index = 0; index < options.files.size() && !ConsoleInterrupted();) {
        const PlayEnd end = PlayOne(options, index);
        if (end == PLAY_NO_DEVICE) {
            NoDevice();
            status = EXIT_FAILED;
            break;
        }
        // No break here, so the list goes on after a file that fails to load. Stepping back onto
        // such a file therefore returns to the one after it.
        if (end == PLAY_FAILED)
            status = EXIT_FAILED;
        if (end == PLAY_QUIT)
            break;
        if (end == PLAY_PREVIOUS && index > 0)
            --index;
        else
            ++index;
    }
    // Reached on every way out of the loop, so the console is handed back before the exit code is
    // chosen.
    ConsoleEnd();
    // An interrupt decides the exit code even if a file failed earlier.
    if (const int signal = ConsoleInterruptSignal())
        return 128 + signal;
    return status;
}

int Run(int argc, char** argv)
{
    Options options;
    if (int status = ParseOptions(argc, argv, &options))
        return status < 0 ? 0 : status;
    switch (options.mode) {
    case MODE_INFO: return Info(options);
    case MODE_RENDER: return Render(options);
    default: return Play(options);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    HoldStandardStreams();
    return FinishStandardOutput("modplay", Run(argc, argv));
}
