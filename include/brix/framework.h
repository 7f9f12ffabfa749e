/// \file framework.h
/// The program entry, start-up order, main loop, frame clock, shared sine table and fatal errors.
#pragma once

#include "brix/export.h"
#include "brix/platform.h"

#include <cstdint>

namespace brix {

/// The application's five callbacks, which the framework calls (and nothing else does): see Run.
struct AppCallbacks {
    /// Once, at start-up, before the sound start-up; must call FrameworkInit exactly once.
    void (*init)();
    /// Once, inside the first frame, after BeginFrame.
    void (*firstFrame)();
    /// Every frame, after firstFrame, before the toolkit's menu handling.
    void (*frameStart)();
    /// Every frame: non-zero goes on, 0 ends the program.
    int (*frame)();
    /// Once, after frame returned 0.
    void (*exit)();
};

/// Selects backend, gives the platform the program's arguments, installs callbacks and runs the
/// program: start-up, then the main loop until the program ends (exit code 0 after an orderly end,
/// 1 after a fatal error or for a second instance). Programs call it through Run.
[[noreturn]] BRIX_API void RunApplication(int argc, char** argv, PlatformBackend backend,
                                          const AppCallbacks& callbacks);
/// Installs the callbacks that StartApplication, RunFrame and MainLoopPass call, for drivers that
/// run the loop themselves (an offline renderer, a test). Until then, and after a reset, each is a
/// stand-in that does nothing (frame goes on).
BRIX_API void SetAppCallbacks(const AppCallbacks& callbacks);
/// RunApplication's start-up alone, on the backend already selected: gives the platform the
/// program's arguments, installs callbacks and runs everything before the main loop (init among
/// it). A driver then runs MainLoopPass or RunFrame itself. Programs call it through StartUp.
BRIX_API void StartApplication(int argc, char** argv, const AppCallbacks& callbacks);
/// Puts the whole library back to program start, for drivers and tests that run a program more
/// than once in one process: frees what the library holds (playing modules, the sound output and
/// device, joysticks, the display and window, the instance mutex, menus, interface resources,
/// TimeSync objects, the argument vector), puts every subsystem's state back to its program-start
/// values and selects backend (PlatformSelect). Modules stay their owners' to free.
BRIX_API void FrameworkReset(PlatformBackend backend);

// ---- flags of FrameworkInit ----
constexpr int INIT_FULLSCREEN = 1;       ///< full-screen; forces the mouse relative and a border
constexpr int INIT_SINGLE_INSTANCE = 4;  ///< named mutex; a second instance activates the first and exits 1
constexpr int INIT_MOUSE_ABSOLUTE = 8;   ///< absolute mouse (ignored in full-screen)
constexpr int INIT_BORDERLESS = 0x10;    ///< windowed without caption (ignored in full-screen)

// ---- framework state (main thread only) ----
BRIX_API extern int InitFlags;             ///< the flags given to FrameworkInit
BRIX_API extern char ClassName[256];       ///< window class; also names the single-instance mutex
BRIX_API extern char WindowTitle[256];     ///< the window's title
BRIX_API extern int FullScreen;            ///< 0/1: full-screen exclusive mode
BRIX_API extern int Borderless;            ///< 0/1: windowed without caption
BRIX_API extern int MouseAbsolute;         ///< 0/1: absolute mouse mode (INIT_MOUSE_ABSOLUTE)
BRIX_API extern int AppActive;             ///< 0/1: the application is the active one; frames run only while 1
BRIX_API extern int ControlPanelEnabled;   ///< 0/1 (initially 1): control panel, its key, library-folder lookup
BRIX_API extern int GuiResourcesEnabled;   ///< 0/1 (initially 1): interface resources and the software cursor
BRIX_API extern int FirstFramePending;     ///< 0/1 (initially 1): AppFirstFrame not yet called
BRIX_API extern int FullRefreshRequested;  ///< 0/1 (initially 1): next frame clears and presents the whole screen
BRIX_API extern int FrameworkStarted;      ///< 0/1: set after the application's start-up
BRIX_API extern int FatalInProgress;       ///< 0/1: a fatal error is being shown in the alert box

BRIX_API extern uint32_t FrameClockMs;          ///< ms: the system's millisecond count at the latest pump
BRIX_API extern uint32_t PreviousFrameClockMs;  ///< ms: FrameClockMs before the latest pump

/// Frame-time statistics over windows of FRAME_STATS_WINDOW frames; only the debug overlay reads them.
///@{
constexpr int FRAME_STATS_WINDOW = 30;
/// Frame-time statistics of the latest windows of frames.
struct FrameStatistics {
    int counter;               ///< frames counted in the current window (initially 30)
    uint32_t sum;              ///< ms: sum of the window's frame deltas
    int32_t minimum;           ///< ms: running minimum (reset to 999999)
    int32_t maximum;           ///< ms: running maximum (reset to -999999)
    uint32_t windowStart;      ///< ms: the millisecond count at the start of the window
    uint32_t framesPerSecond;  ///< published: frames per second of the last window
    uint32_t average;          ///< published: ms per frame of the last window
    int32_t publishedMinimum;  ///< published: ms
    int32_t publishedMaximum;  ///< published: ms
};
BRIX_API extern FrameStatistics FrameStats;
///@}

BRIX_API extern int BlinkPeriodMs;         ///< ms: blink period (500)
BRIX_API extern uint32_t BlinkLastToggle;  ///< ms: FrameClockMs of the latest blink toggle
BRIX_API extern int BlinkPhase;            ///< 0 or -1, inverted every BlinkPeriodMs
BRIX_API extern int BlinkEdge;             ///< 0/1: 1 during the pump in which the phase toggled
BRIX_API extern int KeyModifiers;          ///< Shift 1, Ctrl 2, Alt 4, sampled every pump

/// 4096 signed values of amplitude 4096 (peaks ±4095), indexed with (a & 4095).
///@{
constexpr int SIN_TABLE_SIZE = 4096;
BRIX_API extern int16_t SinTable[SIN_TABLE_SIZE];
///@}

// ---- operations ----
/// One pass of the main loop. Returns 0 in the pass whose frame ended the program (after AppExit
/// and the window's end; the next pump then exits), 1 otherwise.
BRIX_API int MainLoopPass();
/// Called by AppInit: single instance, sine table, window, display, pixel tables, joysticks, clip,
/// interface.def. primitiveBufferBytes is the primitive renderer's buffer (at least 30000 is used).
BRIX_API void FrameworkInit(int width, int height, int flags, const char* className, const char* title,
                            int primitiveBufferBytes);
/// One frame: pump, BeginFrame, the callbacks, EndFrame. Returns AppFrame's result.
BRIX_API int RunFrame();
/// One pass of the message pump with the clock and input updates; ends the process once the program has quit.
BRIX_API void PumpMessages();
/// FrameClockMs := the system's millisecond count; the statistics and the blink phase follow.
BRIX_API void UpdateFrameClock();
/// Restarts the blink period now with the phase inverted and the edge set (the Insert key's caret).
BRIX_API void RestartBlink();
/// Fills SinTable.
BRIX_API void BuildSinTable();
/// Creates the window and the display surfaces; 1 on success, 0 on failure.
BRIX_API int CreateMainWindow();
/// Shows the printf-style message (1023 characters at most) and ends the process with code 1.
[[noreturn]] BRIX_API void FatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace brix

// ---- the application's callbacks: defined by the application, as global functions ----
/// Once, at start-up, before the sound start-up; must call brix::FrameworkInit exactly once.
void AppInit();
/// Once, inside the first frame, after BeginFrame.
void AppFirstFrame();
/// Every frame, after AppFirstFrame, before the toolkit's menu handling.
void AppFrameStart();
/// Every frame: non-zero goes on, 0 ends the program.
int AppFrame();
/// Once, after AppFrame returned 0.
void AppExit();

namespace brix {

/// The application's callbacks by address (this program's AppInit, AppFirstFrame, AppFrameStart,
/// AppFrame and AppExit). Inline, so that the library itself never names them.
inline AppCallbacks ApplicationCallbacks()
{
    return {&::AppInit, &::AppFirstFrame, &::AppFrameStart, &::AppFrame, &::AppExit};
}

/// The program's start: `int main(int argc, char** argv) { brix::Run(argc, argv); }`. Runs the
/// application on backend (the SDL2 desktop unless told otherwise) and ends the process.
[[noreturn]] inline void Run(int argc, char** argv, PlatformBackend backend = PLATFORM_SDL)
{
    RunApplication(argc, argv, backend, ApplicationCallbacks());
}

/// The start-up alone, with this program's callbacks, for a driver that runs the loop itself
/// (StartApplication).
inline void StartUp(int argc, char** argv)
{
    StartApplication(argc, argv, ApplicationCallbacks());
}

/// Installs this program's callbacks for a driver that runs the loop itself (SetAppCallbacks).
inline void UseApplicationCallbacks()
{
    SetAppCallbacks(ApplicationCallbacks());
}

}  // namespace brix
