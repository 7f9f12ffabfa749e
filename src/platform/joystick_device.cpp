// joystick_device.cpp -- the two joystick backends: SDL's joysticks and the headless scripted ones.
#include "platform/joystick_device.h"

#include "platform/platform.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Serves joysticks from two sources behind one set of functions: scripted entries on the headless
// backend, SDL otherwise. Enumerating yields guids, opening a guid yields a device, and from then
// on the device itself tells its source, as headlessIndex is 0 or more only for scripted ones. On
// SDL the system must be opened first, or enumeration finds nothing. Open devices stay in one
// shared list, so that closing the system or resetting the script can close them.
struct JoystickDevice {
    uint32_t guid;
    int minimum = -1000, maximum = 1000;
    SDL_Joystick* joystick = nullptr;  // SDL backend
    int headlessIndex = -1;            // headless backend
};

namespace {

// Holds each device from its successful open until JoystickDeviceClose takes it out and deletes
// it.
std::vector<JoystickDevice*> OpenDevices;

void Forget(JoystickDevice* device)
{
    OpenDevices.erase(std::remove(OpenDevices.begin(), OpenDevices.end(), device), OpenDevices.end());
}

// The out buffer must hold JOYSTICK_NAME_BYTES; a longer name is cut to fit with its terminator,
// and null becomes an empty name.
void CopyName(char* out, const char* name)
{
    std::snprintf(out, JOYSTICK_NAME_BYTES, "%s", name ? name : "");
}

// ---- headless ------------------------------------------------------------------------------

struct ScriptedJoystick {
    std::string instanceName, productName;
    int x = 0, y = 0;
    uint32_t buttons = 0;
    bool failOpen = false;
    int failPolls = 0;
    int acquired = 0;
};
// Devices keep an index into this list, not a pointer, because attaching another joystick may move
// the entries. Entries are only appended until a reset, so an index stays good.
std::vector<ScriptedJoystick> Scripted;
bool ScriptedAvailable = true;

// Guids of scripted joysticks are their index plus one.
int ScriptedIndex(uint32_t guid)
{
    // Guid 0 becomes -1 here and is rejected, like a guid past the end of the list.
    const int index = int(guid) - 1;
    return index >= 0 && index < int(Scripted.size()) ? index : -1;
}

// ---- SDL -----------------------------------------------------------------------------------

bool SdlJoysticksUp = false;

// SDL opens by list position, which can shift as joysticks come and go, so the position is looked
// up afresh from the instance id.
int SdlDeviceIndex(uint32_t guid)
{
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i)
        if (uint32_t(SDL_JoystickGetDeviceInstanceID(i)) == guid)
            return i;
    return -1;
}

int ScaleAxis(int raw, int minimum, int maximum)
{
    // -32768 .. 32767 onto minimum .. maximum.
    const long span = long(maximum) - long(minimum);
    // Adding 32768 makes the raw value 0 to 65535 before scaling. With -1000 to 1000, raw 0 gives
    // 32768 * 2000 / 65535 = 1000, so the result is 0.
    return int(long(minimum) + (long(raw) + 32768L) * span / 65535L);
}

bool Headless()
{
    return CurrentBackend == PLATFORM_HEADLESS;
}

}  // namespace

int JoystickSystemOpen()
{
    if (Headless())
        return ScriptedAvailable ? 1 : 0;
    // The flag makes repeated opens start the SDL subsystem once, matching the single quit in
    // JoystickSystemClose.
    if (!SdlJoysticksUp) {
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
            return 0;
        SdlJoysticksUp = true;
    }
    return 1;
}

void JoystickSystemClose()
{
    // Each close removes its device from the list, which ends the loop. SDL handles must be closed
    // before the subsystem quits below.
    while (!OpenDevices.empty())
        JoystickDeviceClose(OpenDevices.back());
    if (!Headless() && SdlJoysticksUp) {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        SdlJoysticksUp = false;
    }
}

int JoystickEnumerate(JoystickDeviceInfo* out, int max)
{
    int count = 0;
    if (Headless()) {
        for (size_t i = 0; i < Scripted.size() && count < max; ++i, ++count) {
            out[count].Guid = uint32_t(i + 1);
            CopyName(out[count].InstanceName, Scripted[i].instanceName.c_str());
            CopyName(out[count].ProductName, Scripted[i].productName.c_str());
        }
        return count;
    }
    if (!SdlJoysticksUp)
        return 0;
    const int attached = SDL_NumJoysticks();
    for (int i = 0; i < attached && count < max; ++i, ++count) {
        out[count].Guid = uint32_t(SDL_JoystickGetDeviceInstanceID(i));
        CopyName(out[count].InstanceName, SDL_JoystickNameForIndex(i));
        char guid[64];
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(i), guid, sizeof guid);
        // On SDL the product name is the joystick's GUID as hex text, not a readable name.
        CopyName(out[count].ProductName, guid);
    }
    return count;
}

JoystickDevice* JoystickDeviceOpen(uint32_t guid)
{
    if (Headless()) {
        const int index = ScriptedIndex(guid);
        // The failure flag is looked at only here, so a device that is already open keeps working.
        if (index < 0 || Scripted[size_t(index)].failOpen)
            return nullptr;
        auto* device = new JoystickDevice{guid};
        device->headlessIndex = index;
        OpenDevices.push_back(device);
        return device;
    }
    const int index = SdlDeviceIndex(guid);
    if (index < 0)
        return nullptr;
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (!joystick)
        return nullptr;
    auto* device = new JoystickDevice{guid};
    device->joystick = joystick;
    OpenDevices.push_back(device);
    return device;
}

void JoystickDeviceClose(JoystickDevice* device)
{
    if (!device)
        return;
    if (device->joystick)
        SDL_JoystickClose(device->joystick);
    // The pointer leaves the list before the delete, so the list never holds a dead device.
    Forget(device);
    delete device;
}

void JoystickDeviceSetRange(JoystickDevice* device, int minimum, int maximum)
{
    device->minimum = minimum;
    device->maximum = maximum;
}

int JoystickDeviceAcquire(JoystickDevice* device)
{
    if (device->headlessIndex >= 0) {
        ++Scripted[size_t(device->headlessIndex)].acquired;
        return 1;
    }
    // SDL has no acquire step, so this only reports whether the joystick is still attached.
    return SDL_JoystickGetAttached(device->joystick) ? 1 : 0;
}

int JoystickDevicePoll(JoystickDevice* device)
{
    if (device->headlessIndex >= 0) {
        ScriptedJoystick& j = Scripted[size_t(device->headlessIndex)];
        // Each failed poll uses up one count: after a count of 2, two polls return 0 and the third
        // returns 1. Acquiring does not clear the count.
        if (j.failPolls > 0) {
            --j.failPolls;
            return 0;
        }
        return 1;
    }
    // Refreshes the values that JoystickDeviceGetState reads, as that function does no update of
    // its own.
    SDL_JoystickUpdate();
    return SDL_JoystickGetAttached(device->joystick) ? 1 : 0;
}

int JoystickDeviceGetState(JoystickDevice* device, JoystickDeviceState* state)
{
    // Clearing first means that missing axes and buttons read as 0.
    std::memset(state, 0, sizeof *state);
    if (device->headlessIndex >= 0) {
        const ScriptedJoystick& j = Scripted[size_t(device->headlessIndex)];
        // Scripted axes are clamped, not scaled: 5000 in a range of -1000 to 1000 reads 1000. The
        // minimum must not exceed the maximum.
        state->X = std::clamp(j.x, device->minimum, device->maximum);
        state->Y = std::clamp(j.y, device->minimum, device->maximum);
        for (int b = 0; b < JOYSTICK_DEVICE_BUTTONS; ++b)
            state->Buttons[b] = (j.buttons >> b) & 1 ? 0x80 : 0;
        return 1;
    }
    SDL_Joystick* joystick = device->joystick;
    if (SDL_JoystickNumAxes(joystick) > 0)
        state->X = ScaleAxis(SDL_JoystickGetAxis(joystick, 0), device->minimum, device->maximum);
    if (SDL_JoystickNumAxes(joystick) > 1)
        state->Y = ScaleAxis(SDL_JoystickGetAxis(joystick, 1), device->minimum, device->maximum);
    // The smaller count keeps the loop inside the Buttons array; buttons beyond it are dropped.
    const int buttons = std::min(SDL_JoystickNumButtons(joystick), JOYSTICK_DEVICE_BUTTONS);
    for (int b = 0; b < buttons; ++b)
        state->Buttons[b] = SDL_JoystickGetButton(joystick, b) ? 0x80 : 0;
    return 1;
}

void HeadlessJoystickSetAvailable(bool available)
{
    ScriptedAvailable = available;
}

int HeadlessJoystickAttach(const char* instanceName, const char* productName)
{
    Scripted.push_back({instanceName ? instanceName : "", productName ? productName : ""});
    return int(Scripted.size()) - 1;
}

void HeadlessJoystickSetState(int index, int x, int y, uint32_t buttons)
{
    if (index < 0 || index >= int(Scripted.size()))
        return;
    Scripted[size_t(index)].x = x;
    Scripted[size_t(index)].y = y;
    Scripted[size_t(index)].buttons = buttons;
}

void HeadlessJoystickFailOpen(int index, bool fail)
{
    if (index >= 0 && index < int(Scripted.size()))
        Scripted[size_t(index)].failOpen = fail;
}

void HeadlessJoystickFailPolls(int index, int count)
{
    if (index >= 0 && index < int(Scripted.size()))
        Scripted[size_t(index)].failPolls = count;
}

int HeadlessJoystickAcquireCount(int index)
{
    return index >= 0 && index < int(Scripted.size()) ? Scripted[size_t(index)].acquired : 0;
}

void HeadlessJoystickReset()
{
    // Walks a copy, because each close erases from OpenDevices. This comes before the clear, since
    // a device left open would index an entry that is gone.
    for (JoystickDevice* device : std::vector<JoystickDevice*>(OpenDevices))
        if (device->headlessIndex >= 0)
            JoystickDeviceClose(device);
    Scripted.clear();
    ScriptedAvailable = true;
}
