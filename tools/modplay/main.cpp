// main.cpp -- modplay: plays a module file, renders it offline to a WAV file, or describes it.
#include "module_info.h"
#include "render_settings.h"
#include "wav_writer.h"

#include "audio/software_driver.h"
#include "audio/sound_driver.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/headless_audio.h"
#include "platform/headless_clock.h"
#include "platform/platform.h"
#include "player/player.h"
#include "player/profile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum Mode { MODE_PLAY, MODE_RENDER, MODE_INFO };

struct Options {
    Mode mode = MODE_PLAY;
    const char* file = nullptr;
    const char* output = nullptr;  // --render target
    int seconds = 60;              // --render length
    int rate = 48000;              // Hz
    int voices = 0;                // 0 = enough for the module
    int mixer = MIXER_CHOICE_SINC; // MixerChoice
    double gainDb = 0;             // --gain, on top of the interpolating mixers' pre-amplification
    int rampMs = 2;                // --ramp, the interpolating mixers' ramp length
    bool waveOut = false;          // WaveOut instead of DirectSound
    int profile = PROFILE_ORIGINAL;  // playback profile (player/profile.h)
};


void Usage(std::FILE* out)
{
    std::fprintf(out,
                 "usage: modplay [options] FILE                 play through the sound device\n"
                 "       modplay --render OUT.wav [options] FILE  render offline to a WAV file\n"
                 "       modplay --info FILE                    describe the module\n"
                 "options:\n"
                 "  --seconds N     length of a render in seconds (default 60)\n"
                 "  --rate HZ       mixing rate, 8000 to 192000 (default 48000; the show mixes at 22050)\n"
                 "  --voices N      voices to mix, 1 to 256 (default: enough for the module)\n"
                 "  --mixer NAME    auto, standard, mmx-p5, mmx-p6 (the show's), nearest, linear, cubic or sinc\n"
                 "                  (default sinc)\n"
                 "  --gain DB       output gain of nearest, linear, cubic and sinc, -48 to 48 dB (default 0)\n"
                 "  --ramp MS       their volume ramp, 0 (none) to 10 ms (default 2)\n"
                 "  --waveout       play through the WaveOut device instead of DirectSound\n"
                 "  --profile NAME  original (the show's sound) or tracker (as each format's tracker)\n"
                 "keys while playing: Space pause, n/p next/previous order, q or Escape quit\n");
}

bool ParseInt(const char* text, int low, int high, int* value)
{
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < low || v > high)
        return false;
    *value = static_cast<int>(v);
    return true;
}

// Returns 0 when the options are good, else the exit code for a usage error.
int ParseOptions(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            Usage(stdout);
            std::exit(0);
        } else if (!std::strcmp(arg, "--info")) {
            options->mode = MODE_INFO;
        } else if (!std::strcmp(arg, "--waveout")) {
            options->waveOut = true;
        } else if (!std::strcmp(arg, "--render") && hasValue) {
            options->mode = MODE_RENDER;
            options->output = argv[++i];
        } else if (!std::strcmp(arg, "--seconds") && hasValue) {
            if (!ParseInt(argv[++i], 1, 24 * 3600, &options->seconds)) {
                std::fprintf(stderr, "modplay: --seconds wants a number of seconds from 1 to 86400\n");
                return 2;
            }
        } else if (!std::strcmp(arg, "--rate") && hasValue) {
            if (!ParseInt(argv[++i], 8000, 192000, &options->rate)) {
                std::fprintf(stderr, "modplay: --rate wants a rate from 8000 to 192000 Hz\n");
                return 2;
            }
        } else if (!std::strcmp(arg, "--voices") && hasValue) {
            if (!ParseInt(argv[++i], 1, 256, &options->voices)) {
                std::fprintf(stderr, "modplay: --voices wants a count from 1 to 256\n");
                return 2;
            }
        } else if (!std::strcmp(arg, "--mixer") && hasValue) {
            const char* name = argv[++i];
            options->mixer = MixerChoiceByName(name);
            if (options->mixer < 0) {
                std::fprintf(stderr,
                             "modplay: unknown mixer \"%s\" (auto, standard, mmx-p5, mmx-p6, nearest, linear, "
                             "cubic, sinc)\n",
                             name);
                return 2;
            }
        } else if (!std::strcmp(arg, "--gain") && hasValue) {
            char* end = nullptr;
            const char* text = argv[++i];
            options->gainDb = std::strtod(text, &end);
            if (!*text || *end || !(options->gainDb >= -48 && options->gainDb <= 48)) {
                std::fprintf(stderr, "modplay: --gain wants a gain from -48 to 48 dB\n");
                return 2;
            }
        } else if (!std::strcmp(arg, "--ramp") && hasValue) {
            if (!ParseInt(argv[++i], 0, 10, &options->rampMs)) {
                std::fprintf(stderr, "modplay: --ramp wants a ramp length from 0 to 10 ms\n");
                return 2;
            }
        } else if (!std::strcmp(arg, "--profile") && hasValue) {
            const char* name = argv[++i];
            if (!std::strcmp(name, "original") || !std::strcmp(name, "tracker")) {
                options->profile = !std::strcmp(name, "tracker") ? PROFILE_TRACKER : PROFILE_ORIGINAL;
            } else {
                std::fprintf(stderr, "modplay: unknown profile \"%s\" (original, tracker)\n", name);
                return 2;
            }
        } else if (arg[0] == '-' && arg[1]) {
            std::fprintf(stderr, "modplay: unknown or incomplete option \"%s\"\n", arg);
            Usage(stderr);
            return 2;
        } else if (!options->file) {
            options->file = arg;
        } else {
            std::fprintf(stderr, "modplay: only one module file, please\n");
            return 2;
        }
    }
    if (!options->file) {
        Usage(stderr);
        return 2;
    }
    return 0;
}

// Voices a module needs when the user names none: one per channel, more for the formats whose
// notes can keep sounding in the background after the next note (XM fade-outs, IT note actions).
int VoicesFor(const Module* module)
{
    int voices = module->channelCount;
    if (module->format == FORMAT_XM)
        voices *= 2;
    else if (module->format == FORMAT_IT)
        voices *= 4;
    if (voices < 1)
        voices = 1;
    return voices > 256 ? 256 : voices;
}

Module* Load(const char* file, int profile)
{
    Module* module = LoadModule(file);
    if (!module)
        std::fprintf(stderr, "modplay: %s: %s\n", file, LoadStatusText(LoadStatus));
    SetPlaybackProfile(module, profile);
    return module;
}

// How the module would play with these options: the mixer, rate and levels.
void PrintMixing(const Options& options, const Module* module)
{
    const char* name = "auto";
    for (const MixerChoiceName* n = MIXER_CHOICE_NAMES; n->name; ++n)
        if (n->choice == options.mixer)
            name = n->name;
    const bool headroom = options.mixer >= MIXER_CHOICE_NEAREST && options.mixer <= MIXER_CHOICE_SINC;
    std::printf("mixer: %s at %d Hz", name, options.rate);
    if (headroom)
        std::printf(", headroom for %d channels, gain %+.1f dB, ramp %d ms", module->channelCount, options.gainDb,
                    options.rampMs);
    std::printf("\n");
}

int Info(const Options& options)
{
    Module* module = Load(options.file, options.profile);
    if (!module)
        return 1;
    PrintMixing(options, module);
    PrintModuleInfo(options.file, module);
    FreeModule(module);
    return 0;
}

void ApplySettings(const Options& options, int bufferMs, int latencyMs)
{
    SetOutputType(options.waveOut ? OUTPUT_WAVEOUT : OUTPUT_DIRECTSOUND);
    SelectOutputDevice(0);
    SetMixerChoice(options.mixer);
    SetBufferMs(bufferMs);
    SetLatencyMs(latencyMs);
    VolumeRampMs = options.rampMs;
}

// The interpolating mixers play with headroom: pre-amplified for the module's channel count,
// then the user's gain.
void ApplyLevels(const Options& options, const Module* module)
{
    const bool headroom = options.mixer >= MIXER_CHOICE_NEAREST && options.mixer <= MIXER_CHOICE_SINC;
    SetMixLevels(headroom ? module->channelCount : 0, options.gainDb);
}

bool Open(const Options& options, const Module* module)
{
    ApplyLevels(options, module);
    int voices = options.voices ? options.voices : VoicesFor(module);
    if (OpenOutput(options.rate, voices))
        return true;
    std::fprintf(stderr, "modplay: cannot open the sound output (error %d)\n", PlayerError);
    return false;
}

void DrawProgress(double done)
{
    const int width = 40;
    int filled = static_cast<int>(done * width + 0.5);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(width, '.');
    std::fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), static_cast<int>(done * 100 + 0.5));
}

int Render(const Options& options)
{
    PlatformSelect(PLATFORM_HEADLESS);
    HeadlessAudioReset();
    ApplySettings(options, RENDER_BUFFER_MS, RENDER_LATENCY_MS);
    Module* module = Load(options.file, options.profile);
    if (!module)
        return 1;
    WavWriter wav;
    if (!WavOpen(&wav, options.output, options.rate, 2)) {
        std::fprintf(stderr, "modplay: cannot create %s\n", options.output);
        FreeModule(module);
        return 1;
    }
    if (!Open(options, module)) {
        WavClose(&wav);
        FreeModule(module);
        return 1;
    }
    HeadlessRecordAudio(true);
    PlayModule(module);
    // The output mixes from the moment it opens and the module starts after that, so the blocks
    // mixed before it are silence: DirectSound's first pass, or the eight blocks that prime the
    // wave-output queue. The recording starts with them; the render leaves them out and begins
    // with the module's first frame.
    size_t lead = static_cast<size_t>(options.waveOut ? 8 : 1) * static_cast<size_t>(BytesPerBlock);

    const uint64_t total = static_cast<uint64_t>(options.seconds) * options.rate * 4;
    uint64_t written = 0;
    bool progress = ConsoleIsTerminal();
    bool ok = true;
    while (written < total && ok) {
        HeadlessAdvance(RENDER_STEP_MS);
        std::vector<uint8_t> played = HeadlessTakePlayedAudio();
        const size_t skipped = played.size() < lead ? played.size() : lead;
        lead -= skipped;
        size_t take = played.size() - skipped;
        if (take > total - written)
            take = static_cast<size_t>(total - written);
        ok = WavWrite(&wav, played.data() + skipped, take);
        written += take;
        if (progress)
            DrawProgress(static_cast<double>(written) / static_cast<double>(total));
    }
    if (progress)
        std::fputc('\n', stderr);
    HeadlessRecordAudio(false);
    FreeModule(module);
    CloseOutput();
    ok = WavClose(&wav) && ok;
    if (!ok) {
        std::fprintf(stderr, "modplay: cannot write %s\n", options.output);
        return 1;
    }
    return 0;
}

void DrawStatus(const Module* module, DWORD elapsedMs, bool paused)
{
    int order = module->orderPos;
    int pattern = order >= 0 && order < 256 ? module->orders[order] : 0;
    unsigned seconds = elapsedMs / 1000;
    std::fprintf(stderr, "\rorder %3d/%-3d pattern %3d row %3d speed %2d tempo %3d  %02u:%02u%s  ",
                 order, module->songLength, pattern, static_cast<int>(module->row),
                 static_cast<int>(module->speed), static_cast<int>(module->tempo), seconds / 60,
                 seconds % 60, paused ? " [paused]" : "");
}

int Play(const Options& options)
{
    PlatformSelect(PLATFORM_SDL);
    ApplySettings(options, options.waveOut ? 40 : 30, 35);
    Module* module = Load(options.file, options.profile);
    if (!module)
        return 1;
    if (!Open(options, module)) {
        FreeModule(module);
        return 1;
    }
    std::fprintf(stderr, "%s: %s, %d channels\n%s\n", options.file,
                 Printable(module->title, sizeof module->title).c_str(), module->channelCount,
                 DriverDescription);
    PlayModule(module);
    ConsoleBegin();
    DWORD last = GetTickCount();
    DWORD elapsed = 0;
    bool paused = false;
    bool running = true;
    while (running && !ConsoleInterrupted()) {
        for (int key = ConsoleReadKey(); key >= 0; key = ConsoleReadKey()) {
            if (key == 'q' || key == 'Q' || key == CONSOLE_ESCAPE) {
                running = false;
            } else if (key == ' ') {
                paused = !paused;
                module->paused = paused ? 1 : 0;
            } else if (key == 'n' || key == 'N') {
                JumpToOrder(module, module->orderPos + 1);
            } else if (key == 'p' || key == 'P') {
                JumpToOrder(module, module->orderPos - 1);
            }
        }
        DWORD now = GetTickCount();
        if (!paused)
            elapsed += now - last;
        last = now;
        DrawStatus(module, elapsed, paused);
        Sleep(50);
    }
    ConsoleEnd();
    std::fputc('\n', stderr);
    FreeModule(module);
    CloseOutput();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (int status = ParseOptions(argc, argv, &options))
        return status;
    switch (options.mode) {
    case MODE_INFO: return Info(options);
    case MODE_RENDER: return Render(options);
    default: return Play(options);
    }
}
