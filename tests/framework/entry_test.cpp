// entry_test.cpp -- WinMain's start-up and main loop with a test application: exit codes, inactivity, orderly end.
#include "../support/headless_session.h"
#include "display/flipbox.h"
#include "input/keyboard_mouse.h"
#include "platform/facade/headless_clock.h"
#include "platform/headless/headless_window.h"

#include "platform/facade/kernel_misc.h"
#include "platform/facade/threads.h"
#include "platform/facade/window.h"
#include "../support/scratch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

using namespace brix;

namespace {

// What the test application does; set by each test before WinMain runs (in the death test's child).
struct TestApplication {
    int flags = INIT_FULLSCREEN;
    const char* className = "ZephyrineEntryTest";
    std::function<int()> frame;  // AppFrame's result
} App;

// Goes to stderr because that is the stream EXPECT_EXIT captures from the child and matches.
void Trace(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
}

// Runs in the child process of a death test and must not come back: WinMain has to end the
// process, and its exit code and stderr are all the parent sees.
[[noreturn]] void RunProgram()
{
    // Must precede WinMain, which calls whatever record is installed at that point.
    UseApplicationCallbacks();
    WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), SW_SHOWNORMAL);
}

class Entry : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartHeadlessLibrary();
        // Puts frames 10 ms apart in virtual time, which is why the first test can expect them at
        // exactly 0, 10 and 20.
        HeadlessSetPresentPeriod(10);
        // App is shared by the whole file, so flags, class name and frame function of the test
        // before are dropped here.
        App = TestApplication{};
        runtime.emplace("entry_runtime");
        runtimeEnv.emplace("XDG_RUNTIME_DIR", runtime->path().string());
    }
    void TearDown() override { EndHeadlessSession(); }
    std::optional<ScratchFolder> runtime;
    // Declared after the folder and therefore destroyed before it, so the variable's guard is gone
    // by the time the folder it names goes away.
    std::optional<ScopedEnv> runtimeEnv;
};

TEST_F(Entry, OrderlyEndExitsZeroAfterAppExit)
{
    // The child counts in its own copy of this variable; the parent learns the count through the
    // printed lines.
    int frames = 0;
    App.frame = [&frames] {
        ++frames;
        std::fprintf(stderr, "frame %d at %u\n", frames, FrameClockMs);
        // The third frame returns 0, which ends the loop and leads to AppExit.
        return frames < 3;
    };
    EXPECT_EXIT(RunProgram(), ::testing::ExitedWithCode(0),
                ::testing::HasSubstr("AppInit\nFrameworkInit done\nAppFirstFrame\nframe 1 at 0\nframe 2 at 10\n"
                                     "frame 3 at 20\nAppExit\n"));
}

TEST_F(Entry, NoFrameRunsWhileInactiveAndTheyResumeOnActivation)
{
    HeadlessActivateAt(100, false);
    // A message in the middle of the inactive stretch wakes the pump, which must still not lead to
    // a frame.
    HeadlessMouseMoveAt(150, 1, 1);
    HeadlessActivateAt(300, true);
    App.frame = [] {
        // The bounds are strict, since a frame at exactly 100 or 300 is no error. The one at 300
        // must find the previous pump at 300 too, as the activation is handled by one pump and the
        // frame follows the next.
        if (FrameClockMs > 100 && FrameClockMs < 300)
            std::fprintf(stderr, "frame while inactive at %u\n", FrameClockMs);
        if (FrameClockMs == 300)
            std::fprintf(stderr, "resumed at 300 after a pump at %u\n", PreviousFrameClockMs);
        return FrameClockMs < 350;
    };
    EXPECT_EXIT(RunProgram(), ::testing::ExitedWithCode(0),
                ::testing::AllOf(::testing::Not(::testing::HasSubstr("while inactive")),
                                 ::testing::HasSubstr("resumed at 300 after a pump at 300"),
                                 ::testing::HasSubstr("AppExit")));
}

TEST_F(Entry, FatalErrorInAFrameShowsTheQuitAlertAndExitsOne)
{
    App.frame = [] {
        // The alert box runs its own frames until its button is chosen: Escape, a little later.
        HeadlessKeyAt(FrameClockMs + 35, VK_ESCAPE, true);
        HeadlessKeyAt(FrameClockMs + 45, VK_ESCAPE, false);
        // Both key events have to be queued before this call, because the alert waits for them
        // while the call is still running.
        FatalError("boom %d", 42);
        return 1;
    };
    // The text reaches stderr once (the alert, not a message box, shows it on the screen).
    EXPECT_EXIT(RunProgram(), ::testing::ExitedWithCode(1),
                ::testing::AllOf(::testing::ContainsRegex("^(.|\n)*Fatal Error: boom 42\n$"),
                                 ::testing::Not(::testing::HasSubstr("AppExit"))));
}

TEST_F(Entry, SecondInstanceExitsOneBeforeCreatingAnything)
{
    App.flags = INIT_FULLSCREEN | INIT_SINGLE_INSTANCE;
    App.className = "ZephyrineSecondInstanceTest";
    // Should the instance check let the program through, this ends it at the first frame with code
    // 0, and the test fails instead of hanging.
    App.frame = [] { return 0; };
    HANDLE first = CreateMutexA(nullptr, FALSE, App.className);
    // CreateMutexA reports ERROR_ALREADY_EXISTS for a name in use, so success shows that the
    // parent holds the first instance. The program's class name serves as the mutex name.
    ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EXIT(RunProgram(), ::testing::ExitedWithCode(1),
                ::testing::AllOf(::testing::HasSubstr("AppInit\nZephyrineSecondInstanceTest is already running\n"),
                                 ::testing::Not(::testing::HasSubstr("FrameworkInit done"))));
    ReleaseMutex(first);
    CloseHandle(first);
}

TEST_F(Entry, SingleInstanceRunsWhenAloneAndGivesTheLockBack)
{
    App.flags = INIT_FULLSCREEN | INIT_SINGLE_INSTANCE;
    App.className = "ZephyrineAloneTest";
    App.frame = [] { return 0; };
    EXPECT_EXIT(RunProgram(), ::testing::ExitedWithCode(0), ::testing::HasSubstr("AppExit"));
    // The child has exited by now. Creating the same name without ERROR_ALREADY_EXISTS shows that
    // nothing of its lock remained.
    HANDLE after = CreateMutexA(nullptr, FALSE, App.className);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    ReleaseMutex(after);
    CloseHandle(after);
}

TEST_F(Entry, ClosingTheWindowEndsWithZeroWithoutAppExit)
{
    // Alt has to be down before F4 for the pair to count as the system's close key. The frame
    // function asks to go on each time, so the end can come from the closing alone.
    HeadlessKeyAt(20, VK_MENU, true);
    HeadlessKeyAt(30, VK_F1 + 3, true);  // Alt+F4
    App.frame = [] { return 1; };
    EXPECT_EXIT(
        RunProgram(), ::testing::ExitedWithCode(0),
        ::testing::AllOf(::testing::HasSubstr("AppFirstFrame"), ::testing::Not(::testing::HasSubstr("AppExit"))));
}

// Run hands the program's own five callbacks to the library by address, with its arguments.
TEST_F(Entry, RunPassesTheArgumentsAndTheProgramsCallbacks)
{
    int frames = 0;
    App.frame = [&frames] {
        std::fprintf(stderr, "frame %d, command line [%s]\n", ++frames, GetCommandLineA());
        return frames < 2;
    };
    // Arrays and not literals, because argv takes pointers to writable characters. The command
    // line expected below leaves out the program name and puts quotes round the argument with a
    // space.
    char program[] = "entry_test", first[] = "-x", second[] = "two words";
    char* argv[] = {program, first, second, nullptr};
    EXPECT_EXIT(brix::Run(3, argv, PLATFORM_HEADLESS), ::testing::ExitedWithCode(0),
                ::testing::HasSubstr("AppInit\nFrameworkInit done\nAppFirstFrame\n"
                                     "frame 1, command line [-x \"two words\"]\nframe 2, command line"));
}

// What runs is the record installed, not a name the library looks up: another record's calls run,
// and a reset puts back the stand-ins, whose frames go on and call nothing of the program's.
TEST_F(Entry, TheInstalledRecordIsWhatRuns)
{
    // Static, because a lambda with a capture does not convert to the plain function pointers the
    // record holds. The value outlives the test body, so it is set to 0 again for a repeated run.
    static int otherFrames;
    otherFrames = 0;
    const AppCallbacks other = {
        [] {
            Trace("other init");
            ControlPanelEnabled = 0;
            GuiResourcesEnabled = 0;
            FrameworkInit(640, 480, INIT_FULLSCREEN, "ZephyrineEntryOther", "ZephyrineEntryOther", 600000);
        },
        [] { Trace("other first frame"); },
        [] {},
        [] { return ++otherFrames < 2 ? 1 : 0; },
        [] { Trace("other exit"); },
    };
    EXPECT_EXIT(
        {
            SetAppCallbacks(other);
            WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), SW_SHOWNORMAL);
        },
        ::testing::ExitedWithCode(0), ::testing::HasSubstr("other init\nother first frame\nother exit\n"));

    // This part runs in the parent, where otherFrames is still 0 because the child counted in its
    // own copy. Starting a session must replace the record just installed.
    SetAppCallbacks(other);
    StartHeadlessSession();
    EXPECT_EQ(RunFrame(), 1);  // the stand-in frame goes on
    EXPECT_EQ(otherFrames, 0);
}

TEST_F(Entry, EscapeHeldEndsAShowLikeApplication)
{
    HeadlessKeyAt(55, VK_ESCAPE, true);
    // The key is never released, so LastKey still holds it at the first frame after 55 ms; the
    // comparison then gives 0 and the loop ends.
    App.frame = [] { return LastKey != VK_ESCAPE; };
    EXPECT_EXIT(RunProgram(), ::testing::ExitedWithCode(0), ::testing::HasSubstr("AppExit"));
}

}  // namespace

// This and the four callbacks below stand outside the unnamed namespace, so they have external
// linkage and other translation units can refer to them.
void AppInit()
{
    Trace("AppInit");
    ControlPanelEnabled = 0;
    GuiResourcesEnabled = 0;
    FrameworkInit(640, 480, App.flags, App.className, App.className, 600000);
    // Printed once FrameworkInit has returned; the second-instance test relies on its absence to
    // show that the program ended inside that call.
    Trace("FrameworkInit done");
}

void AppFirstFrame()
{
    Trace("AppFirstFrame");
}

void AppFrameStart()
{
    // Prints nothing, since a line between the frames would split the consecutive text that the
    // tests match as one substring.
    CursorHiddenThisFrame = 1;
}

int AppFrame()
{
    // A test that sets no frame function gets 0, which ends the main loop at its first frame.
    return App.frame ? App.frame() : 0;
}

void AppExit()
{
    Trace("AppExit");
}
