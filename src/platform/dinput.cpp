// dinput.cpp -- DirectInput joysticks over SDL joysticks, or over the joysticks a headless test declares.
#include "platform/dinput.h"
#include "platform/platform.h"

#include "platform/sdl_api.h"

#include <cstdio>
#include <cstring>
#include <vector>

// Answers a game's DirectInput calls for joysticks. EnumDevices gives each stick a GUID that
// carries its index, and CreateDevice reads the index back to build a DeviceObject. From there
// Poll copies raw axes and buttons into that object, and GetDeviceState scales the copy into the
// ranges set through SetProperty. The order matters: SetDataFormat must come before Acquire, and
// Acquire before Poll or GetDeviceState. Headless runs read the shared HeadlessSticks list instead
// of SDL.
const GUID IID_IDirectInputDevice2A = {0x5944E682, 0xC92E, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const DIDATAFORMAT c_dfDIJoystick = {sizeof(DIDATAFORMAT), sizeof(DIJOYSTATE)};
namespace {
const int RangeProperty = 4;  // its address identifies the property
}  // namespace
const REFGUID_PROPERTY DIPROP_RANGE = &RangeProperty;

namespace {

// Holds raw values in the same units as an SDL axis, -32768 to 32767, because Poll feeds both
// through Scale. Bit b of buttons is button b. A broken stick is still counted and enumerated;
// only CreateDevice refuses it.
struct HeadlessStick {
    int x = 0, y = 0;
    uint32_t buttons = 0;
    bool broken = false;
};
std::vector<HeadlessStick> HeadlessSticks;
bool HeadlessAvailable = true;

struct DeviceObject : IDirectInputDevice2A {
    int refs = 1;
    int index = 0;               // joystick number in enumeration order
    SDL_Joystick* sdl = nullptr;
    bool formatSet = false;
    bool acquired = false;
    // Entry 0 is X and entry 1 is Y. The defaults equal the raw range, so Scale returns raw values
    // unchanged until SetProperty is called.
    LONG min[2] = {-32768, -32768}, max[2] = {32767, 32767};
    // Values from the last successful Poll; zero until then, which GetDeviceState reports as a
    // centred stick.
    int rawX = 0, rawY = 0;
    uint32_t buttons = 0;
};

struct InputObject : IDirectInput {
    int refs = 1;
};

bool Headless()
{
    return CurrentBackend == PLATFORM_HEADLESS;
}

// May be called repeatedly: SDL counts subsystem starts, so the SDL_WasInit test keeps later calls
// from adding to that count.
bool StartSdlJoysticks()
{
    if (!SdlLoad())
        return false;
    if (SdlLib.SDL_WasInit(SDL_INIT_JOYSTICK))
        return true;
    return SdlLib.SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
}

// When SDL cannot start, this is 0, so enumeration finds nothing and CreateDevice rejects every
// index.
int StickCount()
{
    if (Headless())
        return static_cast<int>(HeadlessSticks.size());
    return StartSdlJoysticks() ? SdlLib.SDL_NumJoysticks() : 0;
}

GUID InstanceGuid(int index)
{
    GUID g{};
    g.Data1 = 0x5A455048;  // "ZEPH"
    g.Data2 = static_cast<WORD>(index);
    return g;
}

// Maps -32768..32767 linearly onto min..max. With a range of -1000..1000, raw 0 gives -1000 +
// 32768 * 2000 / 65535 = 0, and raw 32767 gives 1000. The product needs 64 bits, since a wide
// range times 65535 overflows 32.
LONG Scale(int raw, LONG min, LONG max)
{
    const int64_t span = static_cast<int64_t>(max) - min;
    return static_cast<LONG>(min + (static_cast<int64_t>(raw) + 32768) * span / 65535);
}

}  // namespace

void HeadlessSetJoysticks(int count, bool directInputAvailable)
{
    // Limits the count to 0..16 and replaces all sticks, so earlier positions, buttons and broken
    // flags are forgotten.
    HeadlessSticks.assign(static_cast<size_t>(count < 0 ? 0 : (count > 16 ? 16 : count)), HeadlessStick{});
    HeadlessAvailable = directInputAvailable;
}

void HeadlessSetJoystickState(int n, int x, int y, uint32_t buttons)
{
    if (n < 0 || n >= static_cast<int>(HeadlessSticks.size()))
        return;
    HeadlessSticks[static_cast<size_t>(n)].x = x;
    HeadlessSticks[static_cast<size_t>(n)].y = y;
    HeadlessSticks[static_cast<size_t>(n)].buttons = buttons;
}

void HeadlessSetJoystickBroken(int n, bool broken)
{
    if (n >= 0 && n < static_cast<int>(HeadlessSticks.size()))
        HeadlessSticks[static_cast<size_t>(n)].broken = broken;
}

HRESULT DirectInputCreateA(HINSTANCE, DWORD, IDirectInput** object, void*)
{
    if (!object)
        return DIERR_INVALIDPARAM;
    *object = nullptr;
    if (Headless() ? !HeadlessAvailable : !StartSdlJoysticks())
        return DIERR_GENERIC;
    *object = new InputObject;
    return DI_OK;
}

HRESULT IDirectInput::EnumDevices(DWORD deviceType, LPDIENUMDEVICESCALLBACKA callback, void* context, DWORD)
{
    if (!callback)
        return DIERR_INVALIDPARAM;
    // Other device types are not an error; the caller simply gets no callbacks.
    if (deviceType != DIDEVTYPE_JOYSTICK)
        return DI_OK;
    const int count = StickCount();
    for (int i = 0; i < count; ++i) {
        DIDEVICEINSTANCEA d{};
        d.dwSize = sizeof d;
        d.guidInstance = InstanceGuid(i);
        d.guidProduct = InstanceGuid(i);
        d.dwDevType = DIDEVTYPE_JOYSTICK;
        // SDL is not started on the headless path, so its functions must not be called there. A
        // null name falls back to "Joystick" below.
        const char* name = Headless() ? nullptr : SdlLib.SDL_JoystickNameForIndex(i);
        std::snprintf(d.tszInstanceName, sizeof d.tszInstanceName, "%s", name ? name : "Joystick");
        std::snprintf(d.tszProductName, sizeof d.tszProductName, "%s", name ? name : "Joystick");
        if (callback(&d, context) == DIENUM_STOP)
            break;
    }
    return DI_OK;
}

HRESULT IDirectInput::CreateDevice(const GUID& instance, IDirectInputDevice** device, void*)
{
    if (!device)
        return DIERR_INVALIDPARAM;
    *device = nullptr;
    const int index = instance.Data2;
    // Accepts only GUIDs built by InstanceGuid, and checks the index against the present count,
    // which may have changed since enumeration.
    if (instance.Data1 != 0x5A455048 || index >= StickCount())
        return DIERR_DEVICENOTREG;
    auto* d = new DeviceObject;
    d->index = index;
    if (Headless()) {
        if (HeadlessSticks[static_cast<size_t>(index)].broken) {
            delete d;
            return DIERR_GENERIC;
        }
    } else {
        d->sdl = SdlLib.SDL_JoystickOpen(index);
        if (!d->sdl) {
            delete d;
            return DIERR_GENERIC;
        }
    }
    *device = d;
    return DI_OK;
}

ULONG IDirectInput::Release()
{
    auto* self = static_cast<InputObject*>(this);
    const int left = --self->refs;
    if (left == 0)
        delete self;
    return static_cast<ULONG>(left);
}

HRESULT IDirectInputDevice2A::QueryInterface(const GUID& interfaceId, void** result)
{
    if (!result)
        return DIERR_INVALIDPARAM;
    if (std::memcmp(&interfaceId, &IID_IDirectInputDevice2A, sizeof(GUID)) != 0) {
        *result = nullptr;
        return DIERR_NOINTERFACE;
    }
    // The same object serves both interfaces, so the caller now holds one more reference and owes
    // one more Release.
    ++static_cast<DeviceObject*>(this)->refs;
    *result = this;
    return DI_OK;
}

HRESULT IDirectInputDevice2A::SetDataFormat(const DIDATAFORMAT* format)
{
    if (!format || format->dwDataSize != sizeof(DIJOYSTATE))
        return DIERR_INVALIDPARAM;
    static_cast<DeviceObject*>(this)->formatSet = true;
    return DI_OK;
}

HRESULT IDirectInputDevice2A::SetCooperativeLevel(HWND, DWORD flags)
{
    return (flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE)) ? DI_OK : DIERR_INVALIDPARAM;
}

HRESULT IDirectInputDevice2A::SetProperty(REFGUID_PROPERTY property, const DIPROPHEADER* header)
{
    auto* d = static_cast<DeviceObject*>(this);
    // The property is recognised by pointer, and only per-axis ranges addressed by byte offset are
    // accepted.
    if (property != DIPROP_RANGE || !header || header->dwHow != DIPH_BYOFFSET)
        return DIERR_INVALIDPARAM;
    const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
    // An empty or reversed range is refused, so Scale always works with a positive span.
    if (range->lMin >= range->lMax || (header->dwObj != DIJOFS_X && header->dwObj != DIJOFS_Y))
        return DIERR_INVALIDPARAM;
    const int axis = header->dwObj == DIJOFS_X ? 0 : 1;
    d->min[axis] = range->lMin;
    d->max[axis] = range->lMax;
    return DI_OK;
}

HRESULT IDirectInputDevice2A::Acquire()
{
    auto* d = static_cast<DeviceObject*>(this);
    if (!d->formatSet)
        return DIERR_INVALIDPARAM;
    d->acquired = true;
    return DI_OK;
}

HRESULT IDirectInputDevice2A::Unacquire()
{
    static_cast<DeviceObject*>(this)->acquired = false;
    return DI_OK;
}

HRESULT IDirectInputDevice2A::Poll()
{
    auto* d = static_cast<DeviceObject*>(this);
    if (!d->acquired)
        return DIERR_NOTACQUIRED;
    if (Headless()) {
        // HeadlessSetJoysticks may have shrunk the list after this device was created, so the
        // index is checked again on each poll.
        if (d->index >= static_cast<int>(HeadlessSticks.size()))
            return DIERR_INPUTLOST;
        const HeadlessStick& s = HeadlessSticks[static_cast<size_t>(d->index)];
        d->rawX = s.x;
        d->rawY = s.y;
        d->buttons = s.buttons;
        return DI_OK;
    }
    // On a detached stick the previous raw values stay in place and the caller sees
    // DIERR_INPUTLOST.
    if (!SdlLib.SDL_JoystickGetAttached(d->sdl))
        return DIERR_INPUTLOST;
    // SDL's axis and button getters return cached state, so it is refreshed before they are read.
    SdlLib.SDL_JoystickUpdate();
    d->rawX = SdlLib.SDL_JoystickGetAxis(d->sdl, 0);
    d->rawY = SdlLib.SDL_JoystickGetAxis(d->sdl, 1);
    d->buttons = 0;
    const int buttons = SdlLib.SDL_JoystickNumButtons(d->sdl);
    // Stops at 32 because buttons is a 32-bit mask, and a shift by 32 or more would be undefined.
    for (int b = 0; b < buttons && b < 32; ++b)
        if (SdlLib.SDL_JoystickGetButton(d->sdl, b))
            d->buttons |= 1u << b;
    return DI_OK;
}

// Does not read the hardware: it reports what the last Poll stored, so a caller that skips Poll
// keeps getting the same state.
HRESULT IDirectInputDevice2A::GetDeviceState(DWORD size, void* state)
{
    auto* d = static_cast<DeviceObject*>(this);
    if (!state || size != sizeof(DIJOYSTATE))
        return DIERR_INVALIDPARAM;
    if (!d->acquired)
        return DIERR_NOTACQUIRED;
    DIJOYSTATE s{};
    s.lX = Scale(d->rawX, d->min[0], d->max[0]);
    s.lY = Scale(d->rawY, d->min[1], d->max[1]);
    // DirectInput marks a pressed button by the high bit of its byte. A mask of 5 sets entries 0
    // and 2 to 0x80 and leaves the rest at 0.
    for (int b = 0; b < 32; ++b)
        s.rgbButtons[b] = (d->buttons >> b) & 1 ? 0x80 : 0;
    std::memcpy(state, &s, sizeof s);
    return DI_OK;
}

ULONG IDirectInputDevice2A::Release()
{
    auto* d = static_cast<DeviceObject*>(this);
    const int left = --d->refs;
    // The last reference closes the SDL handle, which headless devices do not have, before the
    // object goes.
    if (left == 0) {
        if (d->sdl)
            SdlLib.SDL_JoystickClose(d->sdl);
        delete d;
    }
    return static_cast<ULONG>(left);
}
