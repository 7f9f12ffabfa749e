// platform.cpp -- the one place that chooses a backend: its records of calls and its clock.
#include "platform/platform.h"

#include "platform/audio_backend.h"
#include "platform/backend_choice.h"
#include "platform/headless_window.h"
#include "platform/window_backend.h"

namespace {

const AudioBackend* Audio = &SdlAudioBackend;

// Every layer back to how a new process finds it, and the headless settings to their defaults.
void ResetPlatformState()
{
    ResetWindowLayer();
    ResetDirectDrawLayer();
    HeadlessResetWindowing();
}

}  // namespace

void PlatformSelect(PlatformBackend backend)
{
    const bool headless = backend == PLATFORM_HEADLESS;
    UseVirtualClock(headless);
    UseProcessLocalNames(headless);
    SelectWindowBackend(headless ? HeadlessWindowBackend : SdlWindowBackend);
    Audio = headless ? &HeadlessAudioBackend : &SdlAudioBackend;
    SelectJoysticks(headless ? HeadlessJoysticks : SdlJoysticks);
    SelectMonoScreen(headless ? HeadlessMonoScreen : SdlMonoScreen);
    SelectMessageBoxes(headless ? HeadlessBoxes : SdlBoxes);
    ResetPlatformState();
}

const AudioBackend& CurrentAudioBackend()
{
    return *Audio;
}
