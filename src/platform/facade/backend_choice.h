// backend_choice.h -- inside the platform layer: what PlatformSelect (platform.cpp) sets in the
// common layers when it chooses a backend; nothing else calls these.
#pragma once

namespace brix {

// The clocks, sleeps and waits follow the headless virtual clock (from 0 ms) rather than real
// time; free running is switched off (kernel.cpp).
void UseVirtualClock(bool on);
// Named mutexes are held in this process only (a headless run is a desktop of its own) rather
// than as lock files that other processes see (kernel.cpp).
void UseProcessLocalNames(bool on);

// The joysticks behind DirectInput, with no headless joysticks declared (dinput.cpp).
struct JoystickBackend;
extern const JoystickBackend SdlJoysticks;
extern const JoystickBackend HeadlessJoysticks;
#ifdef __EMSCRIPTEN__
extern const JoystickBackend WebJoysticks;
#endif
void SelectJoysticks(const JoystickBackend& backend);

// The monochrome text screen: its own window, or a count of presents (mono_display.cpp).
struct MonoScreenBackend;
extern const MonoScreenBackend SdlMonoScreen;
extern const MonoScreenBackend HeadlessMonoScreen;
#ifdef __EMSCRIPTEN__
extern const MonoScreenBackend WebMonoScreen;
#endif
void SelectMonoScreen(const MonoScreenBackend& backend);

// Message boxes: an SDL box, or a record for tests (message_box.cpp).
struct MessageBoxBackend;
extern const MessageBoxBackend SdlBoxes;
extern const MessageBoxBackend HeadlessBoxes;
#ifdef __EMSCRIPTEN__
extern const MessageBoxBackend WebBoxes;
#endif
void SelectMessageBoxes(const MessageBoxBackend& backend);

}  // namespace brix
