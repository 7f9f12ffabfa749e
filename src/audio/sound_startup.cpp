// sound_startup.cpp -- the library's sound start-up: claims the device at the program's output
// format when the main window opens, and lets it go when the window is destroyed.
#include "audio/sound_startup.h"

#include "platform/facade/dsound.h"

namespace brix {

namespace {

IDirectSound* LibraryObject = nullptr;         // none until a start-up succeeds
IDirectSoundBuffer* LibraryPrimary = nullptr;  // none unless a mode-1 start-up succeeded

}  // namespace

int SoundStartup(int mode, int rate, int bits, int channels, HWND window)
{
    if (LibraryObject)
        return -1;
    if (DirectSoundCreate(nullptr, &LibraryObject, nullptr) != DS_OK) {
        LibraryObject = nullptr;
        return -1;
    }
    if (mode != 1) {
        LibraryObject->SetCooperativeLevel(window, DSSCL_NORMAL);
        return 0;
    }
    LibraryObject->SetCooperativeLevel(window, DSSCL_PRIORITY);
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
    if (LibraryObject->CreateSoundBuffer(&desc, &LibraryPrimary, nullptr) != DS_OK) {
        LibraryPrimary = nullptr;
        return -1;
    }
    const WORD align = static_cast<WORD>(bits / 8 * channels);
    WAVEFORMATEX format{WAVE_FORMAT_PCM,
                        static_cast<WORD>(channels),
                        static_cast<DWORD>(rate),
                        static_cast<DWORD>(bits / 8 * rate * channels),
                        align,
                        static_cast<WORD>(bits),
                        0};
    if (LibraryPrimary->SetFormat(&format) != DS_OK) {
        LibraryObject->Release();
        LibraryObject = nullptr;
        LibraryPrimary = nullptr;
        return -1;
    }
    return 0;
}

int SoundShutdown()
{
    if (!LibraryObject || !LibraryPrimary)
        return -1;
    if (LibraryPrimary->Release() != 0)
        return -1;
    LibraryPrimary = nullptr;
    if (LibraryObject->Release() != 0)
        return -1;
    LibraryObject = nullptr;
    return 0;
}

}  // namespace brix
