// reset_test.cpp -- FrameworkReset gives back what a run of the library held and restores its state.
#include "audio/sound_driver.h"
#include "display/clip.h"
#include "display/flipbox.h"
#include "display/surface.h"
#include "core/framework.h"
#include "framework/reset.h"
#include "input/keyboard_mouse.h"
#include "platform/facade/kernel_misc.h"
#include "platform/facade/threads.h"
#include "player/player.h"
#include "toolkit/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

using namespace brix;

namespace {

// A sample of the state of several subsystems, to compare before a run and after its reset.
std::vector<long> Sample()
{
    return {InitFlags,
            FullScreen,
            ControlPanelEnabled,
            GuiResourcesEnabled,
            FirstFramePending,
            ScreenWidth,
            ScreenHeight,
            FlipBoxCount,
            ClipDepth,
            ClipRight,
            LastKey,
            InsertMode,
            KeyRepeatMachine.firstDelay,
            MouseButtons,
            MenuCount,
            MenuAutoId,
            BufferMs,
            MixerChoice,
            OutputType,
            VoiceCount.load()};
}

TEST(FrameworkReset, ARunLeavesNothingBehind)
{
    FrameworkReset(PLATFORM_HEADLESS);
    const std::vector<long> start = Sample();
    const std::string name = "ZephyrineResetTest" + std::to_string(getpid());

    ControlPanelEnabled = 0;  // as the show's AppInit
    GuiResourcesEnabled = 0;
    FrameworkInit(640, 480, INIT_FULLSCREEN | INIT_SINGLE_INSTANCE, name.c_str(), name.c_str(), 30000);
    PumpMessages();
    SetKeyRepeat(250, 50);
    MenuCreate();
    SetBufferMs(80);
    ASSERT_TRUE(OpenOutput(22050, 4));
    BeginFrame();
    AddFlipBox(0, 0, 10, 10);
    ClipMemorise();
    ASSERT_NE(Sample(), start);

    FrameworkReset(PLATFORM_HEADLESS);
    EXPECT_EQ(Sample(), start);
    EXPECT_EQ(MainWindow, nullptr);
    EXPECT_EQ(LogScreen, nullptr);
    EXPECT_EQ(BackSurface, nullptr);
    EXPECT_FALSE(OutputIsOpen());
    // The single-instance lock was given back: a second holder finds it free.
    HANDLE again = CreateMutexA(nullptr, FALSE, name.c_str());
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(again);
    FrameworkReset(PLATFORM_SDL);
}

}  // namespace
