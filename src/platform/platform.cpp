// platform.cpp -- the one place that chooses a backend: its records of calls and its clock.
#include "platform/platform.h"

#include "platform/audio_backend.h"
#include "platform/backend_choice.h"
#include "platform/window_backend.h"

PlatformBackend CurrentBackend = PLATFORM_SDL;

namespace {
const WindowBackend* Window = &SdlWindowBackend;
const AudioBackend* Audio = &SdlAudioBackend;
}  // namespace

void PlatformSelect(PlatformBackend backend)
{
    CurrentBackend = backend;
    const bool headless = backend == PLATFORM_HEADLESS;
    UseVirtualClock(headless);
    UseProcessLocalNames(headless);
    Window = headless ? &HeadlessWindowBackend : &SdlWindowBackend;
    Audio = headless ? &HeadlessAudioBackend : &SdlAudioBackend;
    ResetPlatformState();
}

const WindowBackend& CurrentWindowBackend()
{
    return *Window;
}

const AudioBackend& CurrentAudioBackend()
{
    return *Audio;
}
