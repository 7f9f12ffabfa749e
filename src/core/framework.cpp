// framework.cpp -- the framework's process-wide state, the frame clock and blink, the sine table and FatalError.
#include "core/framework.h"

#include "core/hooks.h"
#include "platform/facade/clock.h"
#include "platform/facade/kernel_misc.h"
#include "platform/facade/message_box.h"
#include "brix/initial_values.h"
#include "platform/facade/window.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cstdlib>

namespace brix {

// Holds the state shared by the whole process and the time base of the frames. UpdateFrameClock
// reads the tick count and derives both the frame statistics and the blink from it, while
// RestartBlink re-seats the same blink on the current frame's time. BuildSinTable has to run
// before SinTable is read. FatalError formats its text, shows it and ends the process.
// FrameworkStart records the start values that ResetFrameworkCore puts back.
int InitFlags = 0;
HINSTANCE AppInstance = nullptr;
int AppShowCommand = SW_SHOWNORMAL;
HWND MainWindow = nullptr;
char ClassName[256];
char WindowTitle[256];
HANDLE InstanceMutex = nullptr;
int FullScreen = 0;
int Borderless = 0;
int MouseAbsolute = 0;
int AppActive = 0;
int ControlPanelEnabled = 1;
int GuiResourcesEnabled = 1;
int FirstFramePending = 1;
int FullRefreshRequested = 1;
int FrameworkStarted = 0;
int FatalInProgress = 0;

uint32_t FrameClockMs = 0;
uint32_t PreviousFrameClockMs = 0;
FrameStatistics FrameStats = {FRAME_STATS_WINDOW, 0, 999999, -999999, 0, 0, 0, 0, 0};

int BlinkPeriodMs = 500;
uint32_t BlinkLastToggle = 0;
int BlinkPhase = 0;
int BlinkEdge = 0;
int KeyModifiers = 0;

int16_t SinTable[SIN_TABLE_SIZE];

namespace {
// A variable added to the state above has to be listed here as well, or the reset leaves it
// unchanged.
const InitialValues FrameworkStart(InitFlags, AppInstance, AppShowCommand, MainWindow, ClassName, WindowTitle,
                                   InstanceMutex, FullScreen, Borderless, MouseAbsolute, AppActive, ControlPanelEnabled,
                                   GuiResourcesEnabled, FirstFramePending, FullRefreshRequested, FrameworkStarted,
                                   FatalInProgress, FrameClockMs, PreviousFrameClockMs, FrameStats, BlinkPeriodMs,
                                   BlinkLastToggle, BlinkPhase, BlinkEdge, KeyModifiers, SinTable);
}  // namespace

void ResetFrameworkCore()
{
    FrameworkStart.Restore();
}

void UpdateFrameClock()
{
    const uint32_t now = GetTickCount();
    PreviousFrameClockMs = FrameClockMs;
    FrameClockMs = now;

    FrameStatistics& s = FrameStats;
    // Requiring a tick later than windowStart keeps the divisor of the frame rate below at 1 or
    // more.
    if (now != 0 && now > s.windowStart) {
        const uint32_t delta = now - PreviousFrameClockMs;
        s.sum += delta;
        if (static_cast<int32_t>(delta) <= s.minimum)
            s.minimum = static_cast<int32_t>(delta);
        if (static_cast<int32_t>(delta) >= s.maximum)
            s.maximum = static_cast<int32_t>(delta);
        // The counter restarts at 1, so a later window closes on its FRAME_STATS_WINDOW-th delta.
        // If those deltas are 20 ms each, the average is 20 and the rate 1000 / 20 = 50.
        if (s.counter == FRAME_STATS_WINDOW) {
            s.average = s.sum / FRAME_STATS_WINDOW;
            s.publishedMinimum = s.minimum;
            s.publishedMaximum = s.maximum;
            s.framesPerSecond = FRAME_STATS_WINDOW * 1000u / (now - s.windowStart);
            s.minimum = 999999;
            s.maximum = -999999;
            s.sum = 0;
            s.windowStart = GetTickCount();
            s.counter = 1;
        } else {
            ++s.counter;
        }
    }

    // The signed difference survives a wrap of the tick count. With a period of 500, a last toggle
    // at 1000 and a frame at 1530, d is 30 and the toggle is recorded at 1500, so late frames
    // cause no drift. After a long stall the blink toggles once per call until it has caught up.
    const int32_t d = static_cast<int32_t>(FrameClockMs - static_cast<uint32_t>(BlinkPeriodMs) - BlinkLastToggle);
    BlinkEdge = 0;
    if (d >= 0) {
        BlinkPhase = ~BlinkPhase;
        BlinkEdge = 1;
        BlinkLastToggle = FrameClockMs - static_cast<uint32_t>(d);
    }
}

// Flips the phase instead of forcing one, and starts a full period from this frame. The edge stays
// set until the next UpdateFrameClock.
void RestartBlink()
{
    BlinkPhase = ~BlinkPhase;
    BlinkEdge = 1;
    BlinkLastToggle = FrameClockMs;
}

void BuildSinTable()
{
    // Both factors are single-precision constants; the sine and the product are taken in double.
    const float turn = 6.2831855f;
    // Entry i is the sine of i/4096 of a turn, scaled by 4096 and truncated towards zero: entry
    // 512 is 2896.3, stored as 2896. The single-precision turn lies slightly above 2π, so entry
    // 1024 falls just short of 4096 and is stored as 4095.
    const float step = 1.0f / 4096.0f;
    for (int i = 0; i < SIN_TABLE_SIZE; ++i)
        SinTable[i] = static_cast<int16_t>(std::sin(static_cast<double>(i) * turn * step) * 4096.0);
}

// Callers such as SetArgv and ClipMemorise carry on without a check after this call, so it must
// not return. Before the real upward calls are installed, FatalAlert answers 0 and the message box
// is used.
void FatalError(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    // Text beyond 1023 characters is cut; a negative result means the formatting failed.
    if (std::vsnprintf(text, sizeof text, format, args) < 0)
        text[0] = 0;
    va_end(args);

    // During a frame the toolkit's alert box shows the text; otherwise, or when the fatal error
    // comes from inside that box, a message box.
    if (FatalInProgress || !Upward.FatalAlert(text)) {
        ShowCursor(TRUE);
        MessageBoxA(MainWindow, text, "Fatal Error", MB_OK);
    }
    if ((InitFlags & INIT_SINGLE_INSTANCE) && InstanceMutex)
        ReleaseMutex(InstanceMutex);
    std::exit(1);
}

}  // namespace brix
