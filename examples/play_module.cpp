// play_module.cpp -- music without a window: the player library alone plays a module file.
//
//   play_module FILE [SECONDS]   plays FILE on the default sound device for SECONDS (default 10)
//   play_module --headless FILE  plays two seconds on the headless backend's virtual clock and
//                                checks that something was heard (exit 0) or not (exit 1)
#include <brix/testing/headless_audio.h>
#include <brix/testing/headless_clock.h>
#include <brix/platform.h>
#include <brix/player.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using namespace brix;

constexpr int RATE = 48000;  // Hz
constexpr int VOICES = 64;   // enough for the busiest IT songs' new-note actions

int main(int argc, char** argv)
{
    const bool headless = argc > 1 && std::strcmp(argv[1], "--headless") == 0;
    const char* file = argc > (headless ? 2 : 1) ? argv[headless ? 2 : 1] : nullptr;
    if (!file) {
        std::fprintf(stderr, "usage: play_module FILE [SECONDS] | play_module --headless FILE\n");
        return 2;
    }
    PlatformSelect(headless ? PLATFORM_HEADLESS : PLATFORM_SDL);
    if (headless)
        HeadlessRecordAudio(true);

    // The settings first: they are read when the output opens.
    SetOutputType(OUTPUT_DIRECTSOUND);
    SelectOutputDevice(0);
    SetMixerChoice(MIXER_CHOICE_SINC);
    if (!OpenOutput(RATE, VOICES)) {
        std::fprintf(stderr, "play_module: no sound output (error %d)\n", PlayerError);
        return 1;
    }
    Module* music = LoadModule(file);
    if (!music) {
        std::fprintf(stderr, "play_module: %s: %s\n", file, LoadStatusText(LoadStatus));
        CloseOutput();
        return 1;
    }
    SetPlaybackProfile(music, PROFILE_TRACKER);
    PlayModule(music);

    int status = 0;
    if (headless) {
        // Two virtual seconds: the output thread mixes in step with the clock.
        HeadlessAdvance(2000);
        const std::vector<uint8_t> sound = HeadlessTakePlayedAudio();
        int peak = 0;
        for (size_t i = 0; i + 1 < sound.size(); i += 2) {
            int sample = std::abs(static_cast<int16_t>(sound[i] | sound[i + 1] << 8));
            peak = sample > peak ? sample : peak;
        }
        std::printf("%zu bytes played, peak %d\n", sound.size(), peak);
        status = peak > 0 ? 0 : 1;
    } else {
        const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
        std::this_thread::sleep_for(std::chrono::seconds(seconds > 0 ? seconds : 10));
    }

    // The module first, then the output.
    FreeModule(music);
    CloseOutput();
    return status;
}
