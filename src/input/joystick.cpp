// joystick.cpp -- enumerates, opens and polls joysticks through the platform's joystick devices.
#include "input/joystick.h"

#include <cstring>

int DirectInputAvailable = 0;
int JoystickCount = 0;
JoystickInfo Joysticks[MAX_JOYSTICKS];
JoystickDevice* JoystickSlots[MAX_JOYSTICKS];
JoystickState JoystickStates[MAX_JOYSTICKS];

int InitDirectInput()
{
    DirectInputAvailable = JoystickSystemOpen();
    if (!DirectInputAvailable) {
        JoystickCount = 0;
        return 0;
    }
    EnumJoysticks();
    return 1;
}

void EnumJoysticks()
{
    for (int n = 0; n < JoystickCount; ++n) {
        CloseJoystick(Joysticks[n].Slot);
        Joysticks[n].Slot = -1;
    }
    std::memset(JoystickStates, 0, sizeof JoystickStates);
    JoystickCount = 0;
    if (!DirectInputAvailable)
        return;
    JoystickDeviceInfo found[MAX_JOYSTICKS];
    const int count = JoystickEnumerate(found, MAX_JOYSTICKS);
    for (int n = 0; n < count; ++n) {
        Joysticks[n].Guid = found[n].Guid;
        std::memcpy(Joysticks[n].InstanceName, found[n].InstanceName, JOYSTICK_NAME_BYTES);
        std::memcpy(Joysticks[n].ProductName, found[n].ProductName, JOYSTICK_NAME_BYTES);
        Joysticks[n].Slot = -1;
    }
    JoystickCount = count;
    for (int n = 0; n < JoystickCount; ++n)
        Joysticks[n].Slot = OpenJoystick(n);
}

int OpenJoystick(int n)
{
    if (!DirectInputAvailable || n < 0 || n >= JoystickCount)
        return -1;
    int slot = -1;
    for (int s = 0; s < MAX_JOYSTICKS; ++s)
        if (!JoystickSlots[s]) {
            slot = s;
            break;
        }
    if (slot < 0)
        return -1;
    JoystickDevice* device = JoystickDeviceOpen(Joysticks[n].Guid);
    if (!device)
        return -1;
    JoystickDeviceSetRange(device, -JOYSTICK_AXIS_RANGE, JOYSTICK_AXIS_RANGE);
    JoystickDeviceAcquire(device);
    JoystickSlots[slot] = device;
    return slot;
}

void CloseJoystick(int slot)
{
    if (!DirectInputAvailable || slot < 0 || slot >= MAX_JOYSTICKS || !JoystickSlots[slot])
        return;
    JoystickDeviceClose(JoystickSlots[slot]);
    JoystickSlots[slot] = nullptr;
}

int PollJoystick(int n)
{
    if (n < 0 || n >= MAX_JOYSTICKS)
        return 0;
    JoystickState& state = JoystickStates[n];
    const int slot = n < JoystickCount ? Joysticks[n].Slot : -1;
    JoystickDevice* device = slot >= 0 ? JoystickSlots[slot] : nullptr;
    if (!device) {
        std::memset(&state, 0, sizeof state);
        return 0;
    }
    if (!JoystickDevicePoll(device)) {
        // Foreground access is lost when the window goes to the back: acquire again once.
        JoystickDeviceAcquire(device);
        if (!JoystickDevicePoll(device))
            return 0;
    }
    JoystickDeviceState raw;
    if (!JoystickDeviceGetState(device, &raw))
        return 0;
    state.X = raw.X;
    state.Y = raw.Y;
    state.Inputs[JOYSTICK_INPUT_RIGHT] = raw.X > JOYSTICK_THRESHOLD;
    state.Inputs[JOYSTICK_INPUT_LEFT] = raw.X < -JOYSTICK_THRESHOLD;
    state.Inputs[JOYSTICK_INPUT_DOWN] = raw.Y > JOYSTICK_THRESHOLD;
    state.Inputs[JOYSTICK_INPUT_UP] = raw.Y < -JOYSTICK_THRESHOLD;
    for (int b = 0; b < 10; ++b)
        state.Inputs[JOYSTICK_INPUT_BUTTON0 + b] = raw.Buttons[b];
    state.Mask = 0;
    for (int k = 0; k < JOYSTICK_INPUTS; ++k)
        if (state.Inputs[k])
            state.Mask |= uint16_t(1u << k);
    return 1;
}

void ReleaseDirectInput()
{
    for (int s = 0; s < MAX_JOYSTICKS; ++s)
        CloseJoystick(s);
    for (int n = 0; n < JoystickCount; ++n)
        Joysticks[n].Slot = -1;
    if (DirectInputAvailable)
        JoystickSystemClose();
    DirectInputAvailable = 0;
}

int JoystickCountFound()
{
    return JoystickCount;
}

int JoystickInput(int n, int input)
{
    if (n < 0 || n >= JoystickCount || input < 0 || input >= JOYSTICK_INPUTS)
        return 0;
    return JoystickStates[n].Inputs[input];
}
