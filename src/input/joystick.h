// joystick.h -- up to ten joysticks, each polled into 14 on/off inputs that the emulated pads read.
#pragma once

#include "platform/facade/dinput.h"

#include <cstdint>

namespace brix {

constexpr int MAX_JOYSTICKS = 10;
constexpr int JOYSTICK_INPUTS = 14;        // 0 right, 1 left, 2 down, 3 up, 4 .. 13 buttons 0 .. 9
constexpr int JOYSTICK_AXIS_RANGE = 1000;  // axes read -1000 .. 1000
constexpr int JOYSTICK_THRESHOLD = 500;    // a direction is on strictly beyond +-500
constexpr int JOYSTICK_INPUT_RIGHT = 0, JOYSTICK_INPUT_LEFT = 1, JOYSTICK_INPUT_DOWN = 2, JOYSTICK_INPUT_UP = 3,
              JOYSTICK_INPUT_BUTTON0 = 4;

constexpr int JOYSTICK_NAME_BYTES = 260;

struct JoystickInfo {
    GUID Instance;                           // the device's instance, for opening it
    char InstanceName[JOYSTICK_NAME_BYTES];  // for the control panel and the debug overlay
    char ProductName[JOYSTICK_NAME_BYTES];
    int Slot;  // device slot opened for it, or -1
};

struct JoystickState {
    int32_t X, Y;                     // -1000 .. 1000
    uint8_t Inputs[JOYSTICK_INPUTS];  // 0 or non-zero
    uint16_t Mask;                    // bit k set when input k is non-zero
};

extern IDirectInput* DirectInputObject;  // null without DirectInput
extern int JoystickCount;                // joysticks found, 0 .. 10
extern JoystickInfo Joysticks[MAX_JOYSTICKS];
extern IDirectInputDevice2A* JoystickSlots[MAX_JOYSTICKS];  // device slots, null when empty
extern JoystickState JoystickStates[MAX_JOYSTICKS];

// 1 with every attached joystick enumerated and opened, 0 when DirectInput is unavailable.
int InitDirectInput();
// Closes the previous list's devices, lists the attached joysticks (at most 10) and opens each.
void EnumJoysticks();
// Opens joystick n into the first free slot; returns the slot or -1.
int OpenJoystick(int n);
// Releases the device in slot (ignored for -1 or without DirectInput).
void CloseJoystick(int slot);
// 1 with JoystickStates[n] refreshed; 0 when it cannot be read (a joystick without a device reads
// centred with nothing pressed).
int PollJoystick(int n);
void ReleaseDirectInput();
// JoystickCount.
int JoystickCountFound();
// Input k of joystick n as last polled (0 for a joystick that does not exist).
int JoystickInput(int n, int input);

}  // namespace brix
