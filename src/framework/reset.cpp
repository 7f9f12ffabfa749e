// reset.cpp -- FrameworkReset: the library's subsystems back to program start, top down.
#include "framework/reset.h"

#include "audio/dsound_output.h"
#include "audio/mixer.h"
#include "audio/software_driver.h"
#include "audio/sound_driver.h"
#include "audio/sound_startup.h"
#include "audio/waveout_output.h"
#include "config/interface_config.h"
#include "display/clip.h"
#include "display/flipbox.h"
#include "display/primitives.h"
#include "display/surface.h"
#include "toolkit/file_dialogs.h"
#include "core/framework.h"
#include "core/hooks.h"
#include "core/paths.h"
#include "input/keyboard_mouse.h"
#include "platform/facade/kernel_misc.h"
#include "platform/facade/window.h"
#include "player/player.h"
#include "player/tick.h"
#include "toolkit/alert.h"
#include "toolkit/bitmap.h"
#include "toolkit/charset.h"
#include "toolkit/debug_overlay.h"
#include "toolkit/menu.h"
#include "toolkit/textfield.h"
#include "toolkit/timesync.h"

namespace brix {

// Takes the library down in two passes: handles, outputs and playing modules are released first,
// then the variables are put back. The order matters because a reset overwrites pointers that the
// release still needs: ResetJoysticks restores DirectInputObject and JoystickSlots, so
// ReleaseDirectInput has to run before it or the objects could no longer be released. The new
// backend is chosen once all of that is done.
void FrameworkReset(PlatformBackend backend)
{
    // The sound first: its thread must be gone before anything it reads is reset.
    while (PlayingModules.next != &PlayingModules)
        StopModule(PlayingModules.next);
    if (OutputIsOpen())
        CloseOutput();
    SoftwareDriver.CloseDriver();
    SoundShutdown();
    ReleaseDirectInput();

    UnlockLog();
    ReleaseDirectDraw();
    if (InstanceMutex)
        CloseHandle(InstanceMutex);

    ResetAppCallbacks();
    ResetPlayer();
    ResetTick();
    ResetDirectSoundOutput();
    ResetWaveOutOutput();
    ResetSoftwareDriver();
    ResetMixerTails();
    ResetSoundDriver();

    ResetMenus();
    ResetMenuRuntime();
    ResetAlert();
    ResetTextFields();
    ResetBitmaps();
    ResetCharSets();
    ResetDebugOverlay();
    ResetTimeSync();

    ResetInterfaceConfig();
    ResetJoysticks();
    ResetKeyboardMouse();
    ResetFlipBoxes();
    ResetClipStack();
    ResetPrimitives();
    ResetSurfaces();
    ResetFileDialogs();
    ResetPaths();
    ResetFrameworkCore();

    // Last, so that the releases above run before the backend changes.
    PlatformSelect(backend);
}

}  // namespace brix
