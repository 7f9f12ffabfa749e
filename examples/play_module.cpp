// play_module.cpp -- music without a window: a brix::ModulePlayer renders into the sound device's
// buffer, pulled by SDL's audio thread.
//
//   play_module FILE [SECONDS]   plays FILE on the default sound device for SECONDS (default 10)
//   play_module --headless FILE  renders two seconds with no device and checks that something
//                                sounds (exit 0) or not (exit 1)
#include <brix/module_player.h>

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

constexpr int RATE = 48000;  // Hz

// SDL's audio thread asks for the next buffer: the player fills it (silence once the song ends).
// The main thread does not touch the player while the device runs, so the player is used by one
// thread at a time.
void Fill(void* userdata, Uint8* stream, int bytes)
{
    auto* player = static_cast<brix::ModulePlayer*>(userdata);
    const size_t frames = static_cast<size_t>(bytes) / 4;
    const size_t got = player->Render(reinterpret_cast<int16_t*>(stream), frames, 2);
    std::memset(stream + got * 4, 0, (frames - got) * 4);
}

int main(int argc, char** argv)
{
    const bool headless = argc > 1 && std::strcmp(argv[1], "--headless") == 0;
    const char* file = argc > (headless ? 2 : 1) ? argv[headless ? 2 : 1] : nullptr;
    if (!file) {
        std::fprintf(stderr, "usage: play_module FILE [SECONDS] | play_module --headless FILE\n");
        return 2;
    }
    brix::ModulePlayer player;
    brix::ModulePlayerSettings settings;
    settings.rate = RATE;
    const brix::ModulePlayerResult opened = player.Open(file, settings);
    if (!opened) {
        std::fprintf(stderr, "play_module: %s\n", opened.text.c_str());
        return 1;
    }
    std::printf("%s: %s, %s, %d channels, %.1f s\n", file, player.Title().c_str(), player.Tracker().c_str(),
                player.Channels(), player.Duration());

    if (headless) {
        std::vector<int16_t> sound(static_cast<size_t>(RATE) * 2 * 2);
        const size_t frames = player.Render(sound.data(), sound.size() / 2, 2);
        int peak = 0;
        for (size_t i = 0; i < frames * 2; ++i)
            peak = std::abs(sound[i]) > peak ? std::abs(sound[i]) : peak;
        std::printf("%zu frames rendered, peak %d\n", frames, peak);
        return peak > 0 ? 0 : 1;
    }

    if (SDL_Init(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "play_module: no sound: %s\n", SDL_GetError());
        return 1;
    }
    SDL_AudioSpec want{};
    want.freq = RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = Fill;
    want.userdata = &player;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (!device) {
        std::fprintf(stderr, "play_module: no sound device: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_PauseAudioDevice(device, 0);
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
    SDL_Delay(static_cast<Uint32>(seconds > 0 ? seconds : 10) * 1000);
    SDL_CloseAudioDevice(device);
    SDL_Quit();
    return 0;
}
