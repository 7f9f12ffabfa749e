// sdl_audio_test.cpp -- the SDL backend's sound: SDL's audio thread pulls a DirectSound buffer's ring
// through the same Lock/Unlock and cursor path the headless tests drive (SDL's dummy audio driver,
// so no sound device is needed).
#include "platform/facade/dsound.h"
#include "platform/platform.h"
#include "../support/scratch.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

using namespace brix;

namespace {

// 8-bit mono at 8000 Hz: SDL's thread takes a 256-frame chunk every 32 ms.
constexpr DWORD RING_BYTES = 4096;

TEST(SdlSound, TheDevicesThreadPullsTheBufferAndReleaseStopsIt)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    PlatformSelect(PLATFORM_SDL);
    IDirectSound* object = nullptr;
    if (DirectSoundCreate(nullptr, &object, nullptr) != DS_OK)
        GTEST_SKIP() << "SDL's audio could not start (library or dummy driver missing)";
    ASSERT_EQ(object->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0};
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), 0, RING_BYTES, 0, &format};
    IDirectSoundBuffer* buffer = nullptr;
    ASSERT_EQ(object->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);

    void* r1 = nullptr;
    void* r2 = nullptr;
    DWORD b1 = 0, b2 = 0;
    ASSERT_EQ(buffer->Lock(RING_BYTES - 16, 32, &r1, &b1, &r2, &b2, 0), DS_OK);
    EXPECT_EQ(b1, 16u);
    EXPECT_EQ(b2, 16u);
    ASSERT_EQ(buffer->Unlock(r1, b1, r2, b2), DS_OK);
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);

    // Played once without looping, the buffer stops by itself at the ring's end (about 0.5 s);
    // wait at most 10 s for SDL's thread to get there.
    DWORD status = DSBSTATUS_PLAYING;
    for (int i = 0; i < 1000 && (status & DSBSTATUS_PLAYING); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(buffer->GetStatus(&status), DS_OK);
    }
    EXPECT_FALSE(status & DSBSTATUS_PLAYING) << "SDL's audio thread never pulled the whole ring";
    DWORD play = 1, write = 1;
    ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(write, 0u) << "a stopped buffer's write cursor is its play cursor";
    object->Release();  // closes the SDL device: no pull runs after this
}

// Opens and plays a sound buffer through ALSA as configured by the file config, then writes the
// program's own line and ends.
[[noreturn]] void OpenAlsaThenSayOneLine(const std::string& config)
{
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    PlatformSelect(PLATFORM_SDL);
    IDirectSound* object = nullptr;
    if (DirectSoundCreate(nullptr, &object, nullptr) == DS_OK) {
        object->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
        WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
        DSBUFFERDESC desc{sizeof(DSBUFFERDESC), 0, RING_BYTES, 0, &format};
        IDirectSoundBuffer* buffer = nullptr;
        if (object->CreateSoundBuffer(&desc, &buffer, nullptr) == DS_OK)
            buffer->Play(0, 0, DSBPLAY_LOOPING);
        object->Release();
    }
    std::fputs("program: its own line\n", stderr);
    std::exit(0);
}

// ALSA with a configuration it cannot parse complains on standard error at start-up and at every
// open; a program using brix shows its own line and none of those.
TEST(SdlSoundDeathTest, TheSoundSystemsOwnLinesStayOffStandardError)
{
    // A fresh process: the sound system starts in it for the first time.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const ScratchFolder folder("alsa");
    const std::string config = (folder / "asound.conf").string();
    std::FILE* f = std::fopen(config.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("this is { not ALSA's language\n", f);
    std::fclose(f);
    EXPECT_EXIT(OpenAlsaThenSayOneLine(config), ::testing::ExitedWithCode(0), "^program: its own line\n$");
}

}  // namespace
