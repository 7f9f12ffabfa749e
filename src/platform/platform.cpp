// platform.cpp -- the one place that chooses a backend: its records of calls and its clock.
#include "platform/platform.h"

#include "platform/audio_backend.h"
#include "platform/backend_choice.h"
#include "platform/headless_audio.h"
#include "platform/headless_window.h"
#include "platform/message_box.h"
#include "platform/window_backend.h"

namespace {

const AudioBackend* Audio = &SdlAudioBackend;

// Every layer back to how a new process finds it, and the headless settings to their defaults.
void ResetPlatformState()
{
    ResetWindowLayer();
    ResetDirectDrawLayer();
    HeadlessResetWindowing();
    HeadlessClearMessageBoxes();
    HeadlessAudioReset();
}

}  // namespace

void PlatformSelect(PlatformBackend backend)
{
    const bool headless = backend == PLATFORM_HEADLESS;
    UseVirtualClock(headless);
    SelectWindowBackend(headless ? HeadlessWindowBackend : SdlWindowBackend);
    Audio = headless ? &HeadlessAudioBackend : &SdlAudioBackend;
    SelectJoysticks(headless ? HeadlessJoysticks : SdlJoysticks);
    SelectMonoScreen(headless ? HeadlessMonoScreen : SdlMonoScreen);
    SelectMessageBoxes(headless ? HeadlessBoxes : SdlBoxes);
#ifdef __EMSCRIPTEN__
    if (backend == PLATFORM_WEB) {
        SelectWindowBackend(WebWindowBackend);
        Audio = &WebAudioBackend;
        SelectJoysticks(WebJoysticks);
        SelectMonoScreen(WebMonoScreen);
        SelectMessageBoxes(WebBoxes);
    }
#endif
    ResetPlatformState();
}

const AudioBackend& CurrentAudioBackend()
{
    return *Audio;
}
