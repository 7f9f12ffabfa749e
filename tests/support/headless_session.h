// headless_session.h -- for tests: a fresh framework on the headless backend, with a window, surfaces and tables.
#pragma once

#include "config/interface_config.h"
#include "display/clip.h"
#include "display/flipbox.h"
#include "display/primitives.h"
#include "display/surface.h"
#include "framework/framework.h"
#include "framework/paths.h"
#include "input/keyboard_mouse.h"
#include "platform/headless_clock.h"
#include "platform/headless_window.h"
#include "platform/message_box.h"
#include "platform/platform.h"

#include <cstring>

// Puts the framework's state back to what a new process has.
inline void ResetFrameworkState()
{
    ReleaseDirectDraw();
    UnlockLog();
    InitFlags = 0;
    MainWindow = nullptr;
    InstanceMutex = nullptr;
    FullScreen = Borderless = MouseAbsolute = 0;
    AppActive = 0;
    ControlPanelEnabled = 0;
    GuiResourcesEnabled = 0;
    FirstFramePending = 1;
    FullRefreshRequested = 1;
    FrameworkStarted = 0;
    FatalInProgress = 0;
    FrameClockMs = PreviousFrameClockMs = 0;
    FrameStats = {FRAME_STATS_WINDOW, 0, 999999, -999999, 0, 0, 0, 0, 0};
    BlinkPeriodMs = 500;
    BlinkLastToggle = 0;
    BlinkPhase = BlinkEdge = 0;
    KeyModifiers = 0;
    FlipBoxCount = 0;
    CursorHiddenThisFrame = CursorHiddenLastFrame = 0;
    ClipDepth = 0;
    std::memset(KeyState, 0, sizeof KeyState);
    std::memset(ScanState, 0, sizeof ScanState);
    LastKey = LastScan = PreviousLastKey = PendingKeyRelease = NewKey = NewScan = KeyRepeat = 0;
    ControlKeyDown = ControlKeyEdge = PreviousControlKeyDown = 0;
    InsertMode = -1;
    CharQueueClear();
    MousePressedBits = MouseReleasedBits = MouseButtons = PreviousMouseButtons = 0;
    ClickEdge = ClickRepeat = 0;
    MouseAccumulatorX = MouseAccumulatorY = MouseDeltaX = MouseDeltaY = 0;
    WheelPosition = PreviousWheelPosition = WheelAccumulator = 0;
    PadBits1 = PadBits2 = PreviousPadBits1 = PreviousPadBits2 = 0;
    SetKeyRepeat(500, 125);
    SetLeftClickRepeat(500, 125);
    SetRightClickRepeat(500, 125);
    PlatformSelect(PLATFORM_HEADLESS);
    HeadlessClearMessageBoxes();
}

// A fresh run up to the first activation: FrameworkInit as the show calls it (without the single
// instance), then one pump so that the window's activation has arrived.
inline void StartHeadlessSession(int flags = INIT_FULLSCREEN, int width = 640, int height = 480)
{
    ResetFrameworkState();
    FrameworkInit(width, height, flags, "ZephyrineTest", "ZephyrineTest", 600000);
    PumpMessages();
}

// The window and surfaces go; the next test starts again from ResetFrameworkState.
inline void EndHeadlessSession()
{
    ResetFrameworkState();
    PlatformSelect(PLATFORM_SDL);
}
