// joystick.cpp -- enumerates, opens and polls joysticks through DirectInput.
#include "input/joystick.h"

#include "core/framework.h"
#include "brix/initial_values.h"

#include <cstdio>
#include <cstring>

namespace brix {

// Keeps a list of attached joysticks and a separate table of opened devices, joined by
// JoystickInfo::Slot. InitDirectInput creates the DirectInput object and EnumJoysticks fills the
// list, then opens a device per entry; PollJoystick later turns a device's axes and buttons into
// on/off inputs that JoystickInput reads without touching the device. A joystick that fails to
// open stays listed with slot -1 and polls as centred. List index and slot index are different
// numbers and must not be swapped.
IDirectInput* DirectInputObject = nullptr;
int JoystickCount = 0;
JoystickInfo Joysticks[MAX_JOYSTICKS];
IDirectInputDevice2A* JoystickSlots[MAX_JOYSTICKS];
JoystickState JoystickStates[MAX_JOYSTICKS];

namespace {
const InitialValues JoysticksStart(DirectInputObject, JoystickCount, Joysticks, JoystickSlots, JoystickStates);
}  // namespace

// Overwrites the interface pointers without releasing what they point to, so ReleaseDirectInput
// must come first.
void ResetJoysticks()
{
    JoysticksStart.Restore();
}

namespace {

// Writes at index JoystickCount before checking for room, so the count must be below MAX_JOYSTICKS
// on entry. EnumJoysticks zeroes it first, and the return value stops the enumeration after the
// tenth device, before index 10 could be written.
BOOL RecordJoystick(const DIDEVICEINSTANCEA* device, void*)
{
    JoystickInfo& j = Joysticks[JoystickCount];
    j.Instance = device->guidInstance;
    std::snprintf(j.InstanceName, sizeof j.InstanceName, "%s", device->tszInstanceName);
    std::snprintf(j.ProductName, sizeof j.ProductName, "%s", device->tszProductName);
    j.Slot = -1;
    ++JoystickCount;
    return JoystickCount < MAX_JOYSTICKS ? DIENUM_CONTINUE : DIENUM_STOP;
}

// The axis is named by its offset in the data format, so SetDataFormat must have succeeded on the
// device before this is called.
bool SetAxisRange(IDirectInputDevice2A* device, DWORD axis)
{
    DIPROPRANGE range{};
    range.diph.dwSize = sizeof range;
    range.diph.dwHeaderSize = sizeof range.diph;
    range.diph.dwObj = axis;
    range.diph.dwHow = DIPH_BYOFFSET;
    range.lMin = -JOYSTICK_AXIS_RANGE;
    range.lMax = JOYSTICK_AXIS_RANGE;
    return device->SetProperty(DIPROP_RANGE, &range.diph) == DI_OK;
}

}  // namespace

int InitDirectInput()
{
    // A second start (a program that starts the framework again) gives the first object back.
    if (DirectInputObject)
        ReleaseDirectInput();
    if (DirectInputCreateA(AppInstance, DIRECTINPUT_VERSION_0500, &DirectInputObject, nullptr) != DI_OK) {
        DirectInputObject = nullptr;
        JoystickCount = 0;
        return 0;
    }
    EnumJoysticks();
    return 1;
}

void EnumJoysticks()
{
    // Close by the old list before the count is zeroed: the count is what bounds this loop.
    for (int n = 0; n < JoystickCount; ++n) {
        CloseJoystick(Joysticks[n].Slot);
        Joysticks[n].Slot = -1;
    }
    std::memset(JoystickStates, 0, sizeof JoystickStates);
    JoystickCount = 0;
    if (!DirectInputObject)
        return;
    DirectInputObject->EnumDevices(DIDEVTYPE_JOYSTICK, RecordJoystick, nullptr, DIEDFL_ATTACHEDONLY);
    for (int n = 0; n < JoystickCount; ++n)
        Joysticks[n].Slot = OpenJoystick(n);
}

// Takes a free slot first, then creates the device, and stores it in the slot only when format and
// cooperative level are set. A failure on the way releases what was created and leaves the slot
// free.
int OpenJoystick(int n)
{
    if (!DirectInputObject || n < 0 || n >= JoystickCount)
        return -1;
    int slot = -1;
    for (int s = 0; s < MAX_JOYSTICKS; ++s)
        if (!JoystickSlots[s]) {
            slot = s;
            break;
        }
    if (slot < 0)
        return -1;
    IDirectInputDevice* first = nullptr;
    if (DirectInputObject->CreateDevice(Joysticks[n].Instance, &first, nullptr) != DI_OK || !first)
        return -1;
    void* second = nullptr;
    // Poll belongs to the newer device interface, so that one is asked for. It holds its own
    // reference, which is why the first interface is released whatever the answer.
    const HRESULT asked = first->QueryInterface(IID_IDirectInputDevice2A, &second);
    first->Release();
    if (asked != DI_OK || !second)
        return -1;
    auto* device = static_cast<IDirectInputDevice2A*>(second);
    if (device->SetDataFormat(&c_dfDIJoystick) != DI_OK ||
        device->SetCooperativeLevel(MainWindow, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND) != DI_OK) {
        device->Release();
        return -1;
    }
    SetAxisRange(device, DIJOFS_X);
    SetAxisRange(device, DIJOFS_Y);
    // The result is not needed here: PollJoystick acquires again when a poll fails.
    device->Acquire();
    JoystickSlots[slot] = device;
    return slot;
}

void CloseJoystick(int slot)
{
    if (!DirectInputObject || slot < 0 || slot >= MAX_JOYSTICKS || !JoystickSlots[slot])
        return;
    JoystickSlots[slot]->Release();
    JoystickSlots[slot] = nullptr;
}

int PollJoystick(int n)
{
    if (n < 0 || n >= MAX_JOYSTICKS)
        return 0;
    JoystickState& state = JoystickStates[n];
    const int slot = n < JoystickCount ? Joysticks[n].Slot : -1;
    IDirectInputDevice2A* device = slot >= 0 ? JoystickSlots[slot] : nullptr;
    // Without a device the state is cleared, whereas a failed poll or read further down returns 0
    // and leaves the previous state in place.
    if (!device) {
        std::memset(&state, 0, sizeof state);
        return 0;
    }
    if (device->Poll() != DI_OK) {
        // Foreground access is lost when the window goes to the back: acquire again once.
        device->Acquire();
        if (device->Poll() != DI_OK)
            return 0;
    }
    DIJOYSTATE raw{};
    if (device->GetDeviceState(sizeof raw, &raw) != DI_OK)
        return 0;
    state.X = raw.lX;
    state.Y = raw.lY;
    // With a threshold of 500, an X of 500 leaves right off and 501 turns it on. Opposite
    // directions cannot both be on.
    state.Inputs[JOYSTICK_INPUT_RIGHT] = raw.lX > JOYSTICK_THRESHOLD;
    state.Inputs[JOYSTICK_INPUT_LEFT] = raw.lX < -JOYSTICK_THRESHOLD;
    state.Inputs[JOYSTICK_INPUT_DOWN] = raw.lY > JOYSTICK_THRESHOLD;
    state.Inputs[JOYSTICK_INPUT_UP] = raw.lY < -JOYSTICK_THRESHOLD;
    for (int b = 0; b < 10; ++b)
        state.Inputs[JOYSTICK_INPUT_BUTTON0 + b] = raw.rgbButtons[b];
    // Right (input 0) with button 0 (input 4) gives 0x01 | 0x10 = 0x11.
    state.Mask = 0;
    for (int k = 0; k < JOYSTICK_INPUTS; ++k)
        if (state.Inputs[k])
            state.Mask |= uint16_t(1u << k);
    return 1;
}

// The slots are emptied while DirectInputObject is still set, because CloseJoystick does nothing
// without it. JoystickCount is kept, so the joysticks stay listed with slot -1.
void ReleaseDirectInput()
{
    // The devices belong to the DirectInput object: they go with it.
    for (int s = 0; s < MAX_JOYSTICKS; ++s)
        CloseJoystick(s);
    for (int n = 0; n < JoystickCount; ++n)
        Joysticks[n].Slot = -1;
    if (DirectInputObject)
        DirectInputObject->Release();
    DirectInputObject = nullptr;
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

}  // namespace brix
