// joystick_device.h -- attached joysticks as the platform offers them: SDL joysticks on the desktop,
// scripted joysticks on the headless backend.
#pragma once

#include <cstdint>

constexpr int JOYSTICK_NAME_BYTES = 260;
constexpr int JOYSTICK_DEVICE_BUTTONS = 32;

struct JoystickDeviceInfo {
    uint32_t Guid;                           // identifies the device while it stays attached
    char InstanceName[JOYSTICK_NAME_BYTES];
    char ProductName[JOYSTICK_NAME_BYTES];
};

// One reading: the two axes in the range set with JoystickDeviceSetRange, buttons 0 or 0x80.
struct JoystickDeviceState {
    int32_t X, Y;
    uint8_t Buttons[JOYSTICK_DEVICE_BUTTONS];
};

struct JoystickDevice;

// The joystick service: 1 when available. Closing it closes every device still open.
int JoystickSystemOpen();
void JoystickSystemClose();
// The attached joysticks, at most max of them, in the system's order; returns how many.
int JoystickEnumerate(JoystickDeviceInfo* out, int max);
// Opens the device of an enumerated joystick; null when it cannot be opened.
JoystickDevice* JoystickDeviceOpen(uint32_t guid);
void JoystickDeviceClose(JoystickDevice* device);
// Both axes read from minimum (full left / up) to maximum (full right / down).
void JoystickDeviceSetRange(JoystickDevice* device, int minimum, int maximum);
// 1 on success.
int JoystickDeviceAcquire(JoystickDevice* device);
int JoystickDevicePoll(JoystickDevice* device);
int JoystickDeviceGetState(JoystickDevice* device, JoystickDeviceState* state);

// ---- headless: scripted joysticks ----
// Whether the joystick service exists at all (default yes).
void HeadlessJoystickSetAvailable(bool available);
// Attaches a joystick at the end of the list; returns its index.
int HeadlessJoystickAttach(const char* instanceName, const char* productName);
// Axes in the device's range units (centred 0 before any call); button bit i holds button i.
void HeadlessJoystickSetState(int index, int x, int y, uint32_t buttons);
// Opening the joystick fails from now on (or succeeds again).
void HeadlessJoystickFailOpen(int index, bool fail);
// The next count polls fail; a poll after a successful acquire succeeds unless count is still > 0.
void HeadlessJoystickFailPolls(int index, int count);
// How often the joystick was acquired.
int HeadlessJoystickAcquireCount(int index);
// Detaches every scripted joystick and makes the service available again.
void HeadlessJoystickReset();
