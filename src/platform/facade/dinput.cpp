// dinput.cpp -- DirectInput joysticks over SDL joysticks, or over the joysticks a headless test declares.
#include "platform/facade/dinput.h"
#include "platform/facade/backend_choice.h"

#include "platform/sdl/sdl_api.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace brix {

// Answers DirectInput calls by forwarding device work through a table of function pointers, so the
// same interface code runs over real or declared joysticks. Enumeration hands out identifiers that
// carry a joystick's number, and CreateDevice turns one back into an open device. A device then
// needs SetDataFormat, Acquire and Poll, in that order: Poll stores raw axes and buttons in the
// device, and GetDeviceState scales and copies what the last Poll stored. The selected table and
// the declared joysticks are file-wide state, changed by SelectJoysticks and the Headless
// functions.
const GUID IID_IDirectInputDevice2A = {0x5944E682, 0xC92E, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const DIDATAFORMAT c_dfDIJoystick = {sizeof(DIDATAFORMAT), sizeof(DIJOYSTATE)};
namespace {
// Only the address is compared; the value is not read.
const int RangeProperty = 4;  // its address identifies the property
}  // namespace
const REFGUID_PROPERTY DIPROP_RANGE = &RangeProperty;

namespace {

struct HeadlessStick {
    int x = 0, y = 0;
    uint32_t buttons = 0;
    // Looked at only when a device is opened, so setting it leaves a device that is already open
    // readable.
    bool broken = false;
};
// A device's index is its place in this list, looked up again at each read.
std::vector<HeadlessStick> HeadlessSticks;
bool HeadlessAvailable = true;

}  // namespace

// A joystick opened through DirectInput.
struct JoystickDevice : IDirectInputDevice2A {
    int refs = 1;
    int index = 0;  // joystick number in enumeration order
    SDL_Joystick* sdl = nullptr;
    // Acquire is refused until this is set.
    bool formatSet = false;
    bool acquired = false;
    // The default range equals the raw one, so Scale returns raw values unchanged until
    // SetProperty narrows or shifts it.
    LONG min[2] = {-32768, -32768}, max[2] = {32767, 32767};
    // Kept unscaled, so a range set after a Poll applies to the next GetDeviceState without
    // another read.
    int rawX = 0, rawY = 0;
    uint32_t buttons = 0;
};

namespace {

struct InputObject : IDirectInput {
    int refs = 1;
};

bool StartSdlJoysticks()
{
    if (!SdlLoad())
        return false;
    // SDL counts each initialisation of a subsystem; asking first keeps repeated calls from
    // raising that count.
    if (SdlLib.SDL_WasInit(SDL_INIT_JOYSTICK))
        return true;
    return SdlLib.SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
}

int SdlStickCount()
{
    // Starts SDL's joysticks if need be, so counting works whatever ran before; a failed start
    // counts as no joysticks.
    return StartSdlJoysticks() ? SdlLib.SDL_NumJoysticks() : 0;
}

const char* SdlStickName(int index)
{
    return SdlLib.SDL_JoystickNameForIndex(index);
}

bool SdlOpenStick(JoystickDevice* d)
{
    d->sdl = SdlLib.SDL_JoystickOpen(d->index);
    return d->sdl != nullptr;
}

HRESULT SdlReadStick(JoystickDevice* d)
{
    // On loss the stored axes and buttons keep their last values.
    if (!SdlLib.SDL_JoystickGetAttached(d->sdl))
        return DIERR_INPUTLOST;
    SdlLib.SDL_JoystickUpdate();
    d->rawX = SdlLib.SDL_JoystickGetAxis(d->sdl, 0);
    d->rawY = SdlLib.SDL_JoystickGetAxis(d->sdl, 1);
    d->buttons = 0;
    const int buttons = SdlLib.SDL_JoystickNumButtons(d->sdl);
    // The mask has 32 bits: buttons from number 32 up are dropped, and shifting by 32 or more
    // would be undefined.
    for (int b = 0; b < buttons && b < 32; ++b)
        if (SdlLib.SDL_JoystickGetButton(d->sdl, b))
            d->buttons |= 1u << b;
    return DI_OK;
}

void SdlCloseStick(JoystickDevice* d)
{
    if (d->sdl)
        SdlLib.SDL_JoystickClose(d->sdl);
}

bool HeadlessStart()
{
    return HeadlessAvailable;
}

int HeadlessStickCount()
{
    return static_cast<int>(HeadlessSticks.size());
}

// Headless sticks are all named "Joystick".
const char* HeadlessStickName(int)
{
    return nullptr;
}

bool HeadlessOpenStick(JoystickDevice* d)
{
    return !HeadlessSticks[static_cast<size_t>(d->index)].broken;
}

HRESULT HeadlessReadStick(JoystickDevice* d)
{
    // A test may declare fewer joysticks while a device is open; an index now past the end reads
    // as unplugged.
    if (d->index >= static_cast<int>(HeadlessSticks.size()))
        return DIERR_INPUTLOST;
    const HeadlessStick& s = HeadlessSticks[static_cast<size_t>(d->index)];
    d->rawX = s.x;
    d->rawY = s.y;
    d->buttons = s.buttons;
    return DI_OK;
}

void HeadlessCloseStick(JoystickDevice*) {}

}  // namespace

// What a backend does for the joysticks.
struct JoystickBackend {
    bool (*Start)();                     // whether DirectInput can be created
    int (*Count)();                      // joysticks attached
    const char* (*Name)(int index);      // null when unknown ("Joystick")
    bool (*Open)(JoystickDevice* d);     // false when the device cannot be opened
    HRESULT (*Read)(JoystickDevice* d);  // raw axes and buttons; DIERR_INPUTLOST when unplugged
    void (*Close)(JoystickDevice* d);
};

// Filled by position, so the order must match the fields of JoystickBackend.
const JoystickBackend SdlJoysticks = {StartSdlJoysticks, SdlStickCount, SdlStickName,
                                      SdlOpenStick,      SdlReadStick,  SdlCloseStick};
const JoystickBackend HeadlessJoysticks = {HeadlessStart,     HeadlessStickCount, HeadlessStickName,
                                           HeadlessOpenStick, HeadlessReadStick,  HeadlessCloseStick};
#ifdef __EMSCRIPTEN__
// A page reads no joysticks: DirectInput starts and finds none.
const JoystickBackend WebJoysticks = {
    [] { return true; },
    [] { return 0; },
    [](int) -> const char* { return nullptr; },
    [](JoystickDevice*) { return false; },
    [](JoystickDevice*) -> HRESULT { return DIERR_INPUTLOST; },
    [](JoystickDevice*) {},
};
#endif

namespace {

// Open devices do not record which backend opened them; Read and Close go through whichever is
// selected now, so switch only while no device is open.
const JoystickBackend* Sticks = &SdlJoysticks;

int StickCount()
{
    return Sticks->Count();
}

// CreateDevice reverses this: it checks Data1 and takes the joystick number from Data2.
GUID InstanceGuid(int index)
{
    GUID g{};
    g.Data1 = 0x5A455048;  // "ZEPH"
    g.Data2 = static_cast<WORD>(index);
    return g;
}

// Maps -32768..32767 linearly onto min..max, both ends exact. For -1000..1000 the span is 2000:
// raw -32768 gives -1000, raw 32767 gives 1000, and raw 0 gives -1000 + 32768 * 2000 / 65535 = 0.
// The 64-bit arithmetic matters, since a full span times a full raw offset overflows 32 bits.
LONG Scale(int raw, LONG min, LONG max)
{
    const int64_t span = static_cast<int64_t>(max) - min;
    return static_cast<LONG>(min + (static_cast<int64_t>(raw) + 32768) * span / 65535);
}

}  // namespace

void SelectJoysticks(const JoystickBackend& backend)
{
    // Keeps the address, so the record must outlive its use.
    Sticks = &backend;
    // A new run starts without the joysticks an earlier test declared.
    HeadlessSetJoysticks(0, true);
}

void HeadlessSetJoysticks(int count, bool directInputAvailable)
{
    // Clamps the count (-3 becomes 0, 20 becomes 16) and replaces every entry, which also clears
    // earlier positions, buttons and broken marks.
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
    if (!Sticks->Start())
        return DIERR_GENERIC;
    *object = new InputObject;
    return DI_OK;
}

HRESULT IDirectInput::EnumDevices(DWORD deviceType, LPDIENUMDEVICESCALLBACKA callback, void* context, DWORD)
{
    if (!callback)
        return DIERR_INVALIDPARAM;
    // Another device type is no error: the callback is simply not called.
    if (deviceType != DIDEVTYPE_JOYSTICK)
        return DI_OK;
    const int count = StickCount();
    for (int i = 0; i < count; ++i) {
        // Lives for one callback only; a callback that wants the identifier later must copy it.
        DIDEVICEINSTANCEA d{};
        d.dwSize = sizeof d;
        d.guidInstance = InstanceGuid(i);
        d.guidProduct = InstanceGuid(i);
        d.dwDevType = DIDEVTYPE_JOYSTICK;
        const char* name = Sticks->Name(i);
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
    // The count is taken afresh, so an identifier from an earlier enumeration fails once its
    // joystick number is gone: with two attached, number 2 is refused.
    if (instance.Data1 != 0x5A455048 || index >= StickCount())
        return DIERR_DEVICENOTREG;
    auto* d = new JoystickDevice;
    d->index = index;
    if (!Sticks->Open(d)) {
        // Deleted directly rather than through Release, as there is nothing opened to close.
        delete d;
        return DIERR_GENERIC;
    }
    *device = d;
    return DI_OK;
}

ULONG IDirectInput::Release()
{
    auto* self = static_cast<InputObject*>(this);
    const int left = --self->refs;
    // Deleted as the derived type because the interface has no virtual destructor. Devices hold no
    // reference to this object and may outlive it.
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
    // The result is the same object with one more reference, so both pointers must be released.
    ++static_cast<JoystickDevice*>(this)->refs;
    *result = this;
    return DI_OK;
}

HRESULT IDirectInputDevice2A::SetDataFormat(const DIDATAFORMAT* format)
{
    if (!format || format->dwDataSize != sizeof(DIJOYSTATE))
        return DIERR_INVALIDPARAM;
    static_cast<JoystickDevice*>(this)->formatSet = true;
    return DI_OK;
}

HRESULT IDirectInputDevice2A::SetCooperativeLevel(HWND, DWORD flags)
{
    return (flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE)) ? DI_OK : DIERR_INVALIDPARAM;
}

HRESULT IDirectInputDevice2A::SetProperty(REFGUID_PROPERTY property, const DIPROPHEADER* header)
{
    auto* d = static_cast<JoystickDevice*>(this);
    // The header is checked before the cast below, which relies on it being the first member of
    // DIPROPRANGE.
    if (property != DIPROP_RANGE || !header || header->dwHow != DIPH_BYOFFSET)
        return DIERR_INVALIDPARAM;
    const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
    // Demanding min below max keeps Scale's span positive.
    if (range->lMin >= range->lMax || (header->dwObj != DIJOFS_X && header->dwObj != DIJOFS_Y))
        return DIERR_INVALIDPARAM;
    const int axis = header->dwObj == DIJOFS_X ? 0 : 1;
    d->min[axis] = range->lMin;
    d->max[axis] = range->lMax;
    return DI_OK;
}

HRESULT IDirectInputDevice2A::Acquire()
{
    auto* d = static_cast<JoystickDevice*>(this);
    if (!d->formatSet)
        return DIERR_INVALIDPARAM;
    d->acquired = true;
    return DI_OK;
}

HRESULT IDirectInputDevice2A::Unacquire()
{
    static_cast<JoystickDevice*>(this)->acquired = false;
    return DI_OK;
}

HRESULT IDirectInputDevice2A::Poll()
{
    auto* d = static_cast<JoystickDevice*>(this);
    if (!d->acquired)
        return DIERR_NOTACQUIRED;
    return Sticks->Read(d);
}

HRESULT IDirectInputDevice2A::GetDeviceState(DWORD size, void* state)
{
    // Does not read the joystick: without a Poll since the last call it returns the same state
    // again, and before the first Poll the raw axes are 0, the middle of the range.
    auto* d = static_cast<JoystickDevice*>(this);
    if (!state || size != sizeof(DIJOYSTATE))
        return DIERR_INVALIDPARAM;
    if (!d->acquired)
        return DIERR_NOTACQUIRED;
    DIJOYSTATE s{};
    s.lX = Scale(d->rawX, d->min[0], d->max[0]);
    s.lY = Scale(d->rawY, d->min[1], d->max[1]);
    for (int b = 0; b < 32; ++b)
        s.rgbButtons[b] = (d->buttons >> b) & 1 ? 0x80 : 0;
    std::memcpy(state, &s, sizeof s);
    return DI_OK;
}

ULONG IDirectInputDevice2A::Release()
{
    auto* d = static_cast<JoystickDevice*>(this);
    const int left = --d->refs;
    if (left == 0) {
        // Close must come before the delete, since it may use the handle stored in the device.
        Sticks->Close(d);
        delete d;
    }
    return static_cast<ULONG>(left);
}

}  // namespace brix
