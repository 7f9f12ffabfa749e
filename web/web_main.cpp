// web_main.cpp -- the pages' entry, run by the page's script on a Web Worker:
//
//   (no arguments)    the show on the web backend (index.html)
//   --until STEP      the show on the headless clock to STEP: that frame and its sound are handed to
//                     the page (index.html?until=STEP), the same as showrender --at STEP gives
//   --player          the module player: loads "/module" when the page says so (player.html)
#include "audio/sound_driver.h"
#include "core/framework.h"
#include "platform/facade/clock.h"
#include "platform/headless/headless_audio.h"
#include "platform/facade/headless_clock.h"
#include "platform/headless/headless_window.h"
#include "platform/facade/kernel_misc.h"
#include "platform/platform.h"
#include "platform/web/web_page.h"
#include "platform/facade/window.h"
#include "player/player.h"
#include "player/profile.h"
#include "show/headless_show.h"
#include "show/show.h"

#include "module_info.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace brix;

namespace {

std::vector<uint8_t> RenderedSound;  // --until: the show's sound from its start, 16-bit stereo

// The player's state for the page, read by it at every display frame.
enum PlayerState { PLAYER_EMPTY = 0, PLAYER_PLAYING = 1, PLAYER_PAUSED = 2, PLAYER_FAILED = 3 };
enum PlayerField {
    FIELD_STATE,
    FIELD_ORDER,
    FIELD_SONG_LENGTH,
    FIELD_PATTERN,
    FIELD_ROW,
    FIELD_SPEED,
    FIELD_TEMPO,
    FIELD_SECONDS,
    FIELD_LOADS,
    FIELD_COUNT
};
int32_t PlayerStatus[FIELD_COUNT];

// The player page mixes as modplay plays: band-limited sinc interpolation at the rate most
// sound cards run at, with the headroom for the module's channels; the show keeps its 22050 Hz.
constexpr int PLAYER_RATE = 48000;
constexpr int PLAYER_RAMP_MS = 2;
constexpr int PLAYER_POLL_MS = 50;

int RunShow(char* program)
{
    char* arguments[] = {program, nullptr};
    Run(1, arguments, PLATFORM_WEB);
}

int RunUntil(int until)
{
    PlatformSelect(PLATFORM_HEADLESS);
    HeadlessRecordAudio(true);
    char noArguments[] = "";
    HeadlessShowStartUp(noArguments);
    while (ShowStep < until && HeadlessShowMark()) {
        std::vector<uint8_t> played = HeadlessTakePlayedAudio();
        RenderedSound.insert(RenderedSound.end(), played.begin(), played.end());
    }
    std::vector<uint8_t> played = HeadlessTakePlayedAudio();
    RenderedSound.insert(RenderedSound.end(), played.begin(), played.end());
    int width, height;
    const std::vector<WORD>& frame = HeadlessPrimary(&width, &height);
    WebShowPicture(frame.data(), width, height);
    WebHandOverRendered(ShowStep, RenderedSound.data(), RenderedSound.size());
    return 0;
}

void Unload(Module** module)
{
    if (!*module)
        return;
    FreeModule(*module);
    CloseOutput();
    *module = nullptr;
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

// Loads "/module", which the page has just written, and plays it; its facts go to the page as
// the lines between two markers of the standard output.
Module* Load()
{
    Module* module = LoadModule("/module");
    const std::string name = ModuleName();
    std::printf("--info-begin\n");
    if (!module) {
        std::printf("%s is not a module the player reads: %s.\n", name.c_str(), LoadStatusText(LoadStatus));
    } else {
        SetPlaybackProfile(module, PROFILE_ORIGINAL);
        SetMixLevels(module->channelCount, 0);
        std::printf("mixer: sinc at %d Hz, headroom for %d channels, ramp %d ms\n", PLAYER_RATE, module->channelCount,
                    PLAYER_RAMP_MS);
        PrintModuleInfo(name.c_str(), module);
    }
    std::printf("--info-end\n");
    std::fflush(stdout);
    if (!module)
        return nullptr;
    if (!OpenOutput(PLAYER_RATE, VoicesFor(module)) || !PlayModule(module)) {
        std::printf("--info-begin\nThe sound output cannot be opened (error %d).\n--info-end\n", PlayerError);
        std::fflush(stdout);
        FreeModule(module);
        CloseOutput();
        return nullptr;
    }
    return module;
}

int RunPlayer()
{
    PlatformSelect(PLATFORM_WEB);
    SetOutputType(2);
    SelectOutputDevice(0);
    SetMixerChoice(MIXER_CHOICE_SINC);
    VolumeRampMs = PLAYER_RAMP_MS;
    SetBufferMs(30);
    SetLatencyMs(35);
    Module* module = nullptr;
    DWORD last = GetTickCount();
    DWORD elapsed = 0;
    for (;;) {
        WebWaitEvent(WebCommands(), PLAYER_POLL_MS);
        int32_t c[WEB_EVENT_WORDS];
        while (WebTakeEvent(WebCommands(), c)) {
            if (c[0] == WEB_COMMAND_LOAD) {
                Unload(&module);
                module = Load();
                elapsed = 0;
                PlayerStatus[FIELD_STATE] = module ? PLAYER_PLAYING : PLAYER_FAILED;
                ++PlayerStatus[FIELD_LOADS];
            } else if (c[0] == WEB_COMMAND_PAUSE && module) {
                module->paused = module->paused ? 0 : 1;
                PlayerStatus[FIELD_STATE] = module->paused ? PLAYER_PAUSED : PLAYER_PLAYING;
            } else if (c[0] == WEB_COMMAND_ORDER && module) {
                JumpToOrder(module, module->orderPos + (c[1] < 0 ? -1 : 1));
            }
        }
        const DWORD now = GetTickCount();
        if (module && !module->paused)
            elapsed += now - last;
        last = now;
        if (module) {
            const int order = module->orderPos;
            PlayerStatus[FIELD_ORDER] = order;
            PlayerStatus[FIELD_SONG_LENGTH] = module->songLength;
            PlayerStatus[FIELD_PATTERN] = order >= 0 && order < 256 ? module->orders[order] : 0;
            PlayerStatus[FIELD_ROW] = module->row;
            PlayerStatus[FIELD_SPEED] = module->speed;
            PlayerStatus[FIELD_TEMPO] = module->tempo;
            PlayerStatus[FIELD_SECONDS] = static_cast<int32_t>(elapsed / 1000);
        }
    }
}

}  // namespace

// For the page's script (exported by the link).
extern "C" {

int WebShowStep()
{
    return ShowStep;
}

const int32_t* WebPlayerStatus()
{
    return PlayerStatus;
}

}  // extern "C"

int main(int argc, char** argv)
{
    if (argc >= 3 && !std::strcmp(argv[1], "--until"))
        return RunUntil(std::atoi(argv[2]));
    if (argc >= 2 && !std::strcmp(argv[1], "--player"))
        return RunPlayer();
    return RunShow(argv[0]);
}
