// platform.cpp -- the one place that chooses a backend: its records of calls and its clock.
#include "platform/platform.h"

#include "platform/facade/audio_backend.h"
#include "platform/facade/backend_choice.h"
#include "platform/headless/headless_audio.h"
#include "platform/headless/headless_window.h"
#include "platform/facade/message_box.h"
#include "platform/facade/window_backend.h"

namespace brix {

namespace {

const AudioBackend* Audio = &SdlAudioBackend;

// What one backend is made of: its clock and one record of calls per device.
struct BackendParts {
    bool virtualClock;       // the headless clock rules instead of real time
    bool processLocalNames;  // named mutexes held in the process, not as lock files others see
    const WindowBackend& window;
    const AudioBackend& audio;
    const JoystickBackend& joysticks;
    const MonoScreenBackend& monoScreen;
    const MessageBoxBackend& boxes;
};

const BackendParts& PartsOf(PlatformBackend backend)
{
    static const BackendParts sdl{false,        false,         SdlWindowBackend, SdlAudioBackend,
                                  SdlJoysticks, SdlMonoScreen, SdlBoxes};
    static const BackendParts headless{
        true, true, HeadlessWindowBackend, HeadlessAudioBackend, HeadlessJoysticks, HeadlessMonoScreen, HeadlessBoxes};
#ifdef __EMSCRIPTEN__
    static const BackendParts web{false,        true,          WebWindowBackend, WebAudioBackend,
                                  WebJoysticks, WebMonoScreen, WebBoxes};
    if (backend == PLATFORM_WEB)
        return web;
#endif
    return backend == PLATFORM_HEADLESS ? headless : sdl;
}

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
    const BackendParts& parts = PartsOf(backend);
    UseVirtualClock(parts.virtualClock);
    UseProcessLocalNames(parts.processLocalNames);
    SelectWindowBackend(parts.window);
    Audio = &parts.audio;
    SelectJoysticks(parts.joysticks);
    SelectMonoScreen(parts.monoScreen);
    SelectMessageBoxes(parts.boxes);
    ResetPlatformState();
}

const AudioBackend& CurrentAudioBackend()
{
    return *Audio;
}

}  // namespace brix
