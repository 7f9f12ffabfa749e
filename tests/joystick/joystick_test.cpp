// joystick_test.cpp -- joysticks polled into their 14 inputs, device failures, and the emulated
// pads reading them (or the keyboard when there is no joystick).
#include "input/joystick.h"

#include "config/interface_config.h"
#include "core/framework.h"
#include "core/paths.h"
#include "framework/reset.h"
#include "input/keyboard_mouse.h"
#include "platform/facade/dinput.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

using namespace brix;

namespace fs = std::filesystem;

namespace {

class JoystickInputs : public ::testing::Test {
protected:
    void SetUp() override
    {
        FrameworkReset(PLATFORM_HEADLESS);
        ControlPanelEnabled = 0;
        GuiResourcesEnabled = 0;
        FrameworkInit(640, 480, INIT_MOUSE_ABSOLUTE, "JoystickTest", "JoystickTest", 30000);
        PumpMessages();
    }
    void TearDown() override { FrameworkReset(PLATFORM_SDL); }
    // A joystick's axes as the device reports them (-32768 .. 32767), chosen so that the range
    // -1000 .. 1000 reads exactly x and y.
    static int Raw(int value) { return int((int64_t(value) + 1000) * 65535 / 2000 + 1) - 32768; }
    static void Set(int n, int x, int y, uint32_t buttons) { HeadlessSetJoystickState(n, Raw(x), Raw(y), buttons); }
};

TEST_F(JoystickInputs, DirectionsNeedMoreThanHalfTheTravel)
{
    HeadlessSetJoysticks(1);
    ASSERT_EQ(InitDirectInput(), 1);
    ASSERT_EQ(JoystickCount, 1);
    struct Case {
        int x, y;
        bool right, left, down, up;
    } cases[] = {
        {0, 0, false, false, false, false},   {500, 0, false, false, false, false},
        {501, 0, true, false, false, false},  {-500, 0, false, false, false, false},
        {-501, 0, false, true, false, false}, {0, 501, false, false, true, false},
        {0, -501, false, false, false, true}, {999, -999, true, false, false, true},
    };
    for (const Case& c : cases) {
        Set(0, c.x, c.y, 0);
        ASSERT_EQ(PollJoystick(0), 1);
        const JoystickState& s = JoystickStates[0];
        ASSERT_EQ(s.X, c.x);
        ASSERT_EQ(s.Y, c.y);
        EXPECT_EQ(s.Inputs[JOYSTICK_INPUT_RIGHT] != 0, c.right) << c.x << "," << c.y;
        EXPECT_EQ(s.Inputs[JOYSTICK_INPUT_LEFT] != 0, c.left) << c.x << "," << c.y;
        EXPECT_EQ(s.Inputs[JOYSTICK_INPUT_DOWN] != 0, c.down) << c.x << "," << c.y;
        EXPECT_EQ(s.Inputs[JOYSTICK_INPUT_UP] != 0, c.up) << c.x << "," << c.y;
        EXPECT_LE(s.X, 1000);
    }
}

TEST_F(JoystickInputs, ButtonsAndTheMask)
{
    HeadlessSetJoysticks(1);
    InitDirectInput();
    Set(0, 800, 0, (1u << 0) | (1u << 9) | (1u << 10));  // button 10 is not kept
    ASSERT_EQ(PollJoystick(0), 1);
    const JoystickState& s = JoystickStates[0];
    EXPECT_NE(s.Inputs[4], 0);
    EXPECT_NE(s.Inputs[13], 0);
    for (int k = 5; k < 13; ++k)
        EXPECT_EQ(s.Inputs[k], 0) << k;
    EXPECT_EQ(s.Mask, (1u << 0) | (1u << 4) | (1u << 13));
    EXPECT_EQ(JoystickInput(0, 13), s.Inputs[13]);
    EXPECT_EQ(JoystickInput(1, 4), 0);   // no such joystick
    EXPECT_EQ(JoystickInput(0, 14), 0);  // no such input
}

TEST_F(JoystickInputs, AtMostTenAreListed)
{
    HeadlessSetJoysticks(11);
    InitDirectInput();
    EXPECT_EQ(JoystickCount, 10);
    EXPECT_EQ(JoystickCountFound(), 10);
    EXPECT_STREQ(Joysticks[9].InstanceName, "Joystick");
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(Joysticks[n].Slot, n);
    EXPECT_EQ(OpenJoystick(10), -1);
    EXPECT_EQ(OpenJoystick(0), -1);  // every slot is taken
}

TEST_F(JoystickInputs, AJoystickThatCannotBeOpenedLeavesTheOthersWorking)
{
    HeadlessSetJoysticks(2);
    HeadlessSetJoystickBroken(0, true);
    InitDirectInput();
    ASSERT_EQ(JoystickCount, 2);
    EXPECT_EQ(Joysticks[0].Slot, -1);
    EXPECT_EQ(Joysticks[1].Slot, 0);
    Set(0, 900, 0, 1);
    Set(1, -900, 0, 2);
    EXPECT_EQ(PollJoystick(0), 0);
    EXPECT_EQ(JoystickStates[0].Mask, 0);  // centred, nothing pressed
    EXPECT_EQ(PollJoystick(1), 1);
    EXPECT_EQ(JoystickStates[1].Mask, (1u << JOYSTICK_INPUT_LEFT) | (1u << 5));
}

TEST_F(JoystickInputs, AFailedPollAcquiresAgainOnce)
{
    HeadlessSetJoysticks(1);
    InitDirectInput();
    Set(0, 0, 600, 0);
    JoystickSlots[Joysticks[0].Slot]->Unacquire();  // as when the window went to the back
    EXPECT_EQ(PollJoystick(0), 1);
    EXPECT_NE(JoystickStates[0].Inputs[JOYSTICK_INPUT_DOWN], 0);
    HeadlessSetJoysticks(0);  // unplugged: polling fails even after acquiring again
    EXPECT_EQ(PollJoystick(0), 0);
    EXPECT_NE(JoystickStates[0].Inputs[JOYSTICK_INPUT_DOWN], 0);  // unchanged
}

TEST_F(JoystickInputs, WithoutTheServiceThereAreNone)
{
    HeadlessSetJoysticks(2, false);
    EXPECT_EQ(InitDirectInput(), 0);
    EXPECT_EQ(JoystickCount, 0);
    EXPECT_EQ(OpenJoystick(0), -1);
    CloseJoystick(0);  // ignored
    EXPECT_EQ(PollJoystick(0), 0);
}

TEST_F(JoystickInputs, PadsReadTheirJoystickThroughTheButtonTable)
{
    HeadlessSetJoysticks(2);
    InitDirectInput();
    for (int i = 0; i < 16; ++i) {
        PaddLeftButtons[i] = 0;
        PaddRightButtons[i] = 0;
    }
    PaddLeftButtons[0] = JOYSTICK_INPUT_UP;             // slot 0: pad bit 0x1000
    PaddLeftButtons[4] = JOYSTICK_INPUT_BUTTON0;        // slot 4: pad bit 0x0010
    PaddLeftButtons[9] = JOYSTICK_INPUT_RIGHT;          // slot 9: pad bit 0x0001
    PaddRightButtons[11] = JOYSTICK_INPUT_BUTTON0 + 2;  // slot 11: pad bit 0x0002
    BrixConfigSwitchPaddle1 = PADDLE_JOYSTICK;
    BrixConfigSwitchPaddle2 = PADDLE_JOYSTICK;
    NumPaddLeft = 0;
    NumPaddRight = 1;
    Set(0, 0, -700, 1);
    Set(1, 0, 0, 4);
    PumpMessages();
    // Slots 1..3 map input 0 (right), which is off; slot 0 (up) and slot 4 (button 0) are on.
    EXPECT_EQ(PadBits1, 0x1000 | 0x0010);
    EXPECT_EQ(PadBits2, 0x0002);
    Set(0, 700, 0, 0);
    PumpMessages();
    // Right is input 0, the input every unmapped slot names.
    uint16_t expected = 0;
    for (int i = 0; i < 14; ++i)
        if (PaddLeftButtons[i] == JOYSTICK_INPUT_RIGHT)
            expected |= PadSlotBits[i];
    EXPECT_EQ(PadBits1, expected);
}

TEST_F(JoystickInputs, APadOnAMissingJoystickStaysZero)
{
    HeadlessSetJoysticks(1);
    InitDirectInput();
    BrixConfigSwitchPaddle1 = PADDLE_JOYSTICK;
    NumPaddLeft = 1;
    Set(0, 900, 900, 0xFF);
    PumpMessages();
    EXPECT_EQ(PadBits1, 0);
}

TEST_F(JoystickInputs, WithoutJoysticksThePadsFallBackToTheKeyboard)
{
    const fs::path dir =
        fs::temp_directory_path() /
        ("zephyrine_pads_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    const uint32_t keyA = 0x1E0000;  // the identity of A: its scan code 30
    {
        std::ofstream def(dir / "interface.def", std::ios::binary);
        def << "PaddLeftKeys0: " << keyA << "\r\nBrixConfigSwitchPaddle1: 1\r\nBrixConfigSwitchPaddle2: 1\r\n"
            << "NumPaddLeft: 3\r\n";
    }
    std::snprintf(LibraryFolder, sizeof LibraryFolder, "%s/", dir.c_str());
    InitDirectInput();  // nothing attached
    ReadInterfaceConfig();
    EXPECT_EQ(BrixConfigSwitchPaddle1, PADDLE_KEYBOARD);
    EXPECT_EQ(BrixConfigSwitchPaddle2, PADDLE_KEYBOARD);
    OnKeyDown('A', LPARAM(keyA | 1));
    PumpMessages();
    EXPECT_EQ(PadBits1, 0x1000);
    OnKeyUp('A', LPARAM(keyA | 1));
    PumpMessages();
    EXPECT_EQ(PadBits1, 0);

    // With one joystick, a pad number beyond the list uses the last joystick.
    HeadlessSetJoysticks(1);
    InitDirectInput();
    ReadInterfaceConfig();
    EXPECT_EQ(BrixConfigSwitchPaddle1, PADDLE_JOYSTICK);
    EXPECT_EQ(NumPaddLeft, 0);
    LibraryFolder[0] = 0;
}

}  // namespace
