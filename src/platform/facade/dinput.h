// dinput.h -- the DirectInput calls the joysticks use: enumeration, devices, data format, range, polling.
//
// On the SDL backend each SDL joystick is a device: axes 0 and 1 are x and y, scaled to the range
// set with DIPROP_RANGE, and its first 32 buttons are the button bytes. On the headless backend the
// joysticks are the ones a test declares (none by default).
#pragma once

#include "platform/facade/win_types.h"

namespace brix {

constexpr HRESULT DI_OK = 0;
constexpr HRESULT DI_NOEFFECT = 1;
constexpr HRESULT DIERR_GENERIC = static_cast<HRESULT>(0x80004005);
constexpr HRESULT DIERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057);
constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000C);
constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001E);
constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154);
constexpr HRESULT DIERR_NOINTERFACE = static_cast<HRESULT>(0x80004002);

constexpr DWORD DIRECTINPUT_VERSION_0500 = 0x0500;
constexpr DWORD DIDEVTYPE_JOYSTICK = 4;
constexpr DWORD DIEDFL_ATTACHEDONLY = 0x00000001;
constexpr BOOL DIENUM_STOP = 0;
constexpr BOOL DIENUM_CONTINUE = 1;
constexpr DWORD DISCL_EXCLUSIVE = 0x00000001;
constexpr DWORD DISCL_NONEXCLUSIVE = 0x00000002;
constexpr DWORD DISCL_FOREGROUND = 0x00000004;
constexpr DWORD DISCL_BACKGROUND = 0x00000008;
constexpr DWORD DIPH_BYOFFSET = 1;

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};

// The interface a device is asked for after creation.
extern const GUID IID_IDirectInputDevice2A;

struct DIDEVICEINSTANCEA {
    DWORD dwSize;
    GUID guidInstance;
    GUID guidProduct;
    DWORD dwDevType;
    char tszInstanceName[260];
    char tszProductName[260];
};

struct DIPROPHEADER {
    DWORD dwSize;
    DWORD dwHeaderSize;
    DWORD dwObj;  // the object's offset in DIJOYSTATE (DIPH_BYOFFSET)
    DWORD dwHow;
};

struct DIPROPRANGE {
    DIPROPHEADER diph;
    LONG lMin;
    LONG lMax;
};

// The property identifier of an axis range.
using REFGUID_PROPERTY = const void*;
extern const REFGUID_PROPERTY DIPROP_RANGE;

struct DIJOYSTATE {
    LONG lX;
    LONG lY;
    LONG lZ;
    LONG lRx;
    LONG lRy;
    LONG lRz;
    LONG rglSlider[2];
    DWORD rgdwPOV[4];
    BYTE rgbButtons[32];  // 0x80 while held
};

constexpr DWORD DIJOFS_X = 0;
constexpr DWORD DIJOFS_Y = 4;

// The data format of DIJOYSTATE.
struct DIDATAFORMAT {
    DWORD dwSize;
    DWORD dwDataSize;
};
extern const DIDATAFORMAT c_dfDIJoystick;

using LPDIENUMDEVICESCALLBACKA = BOOL (*)(const DIDEVICEINSTANCEA* device, void* context);

struct IDirectInputDevice2A {
    HRESULT QueryInterface(const GUID& interfaceId, void** result);
    HRESULT SetDataFormat(const DIDATAFORMAT* format);
    HRESULT SetCooperativeLevel(HWND window, DWORD flags);
    HRESULT SetProperty(REFGUID_PROPERTY property, const DIPROPHEADER* header);
    HRESULT Acquire();
    HRESULT Unacquire();
    // Reads the device now; DIERR_NOTACQUIRED before Acquire, DIERR_INPUTLOST once unplugged.
    HRESULT Poll();
    HRESULT GetDeviceState(DWORD size, void* state);
    ULONG Release();
};
using IDirectInputDevice = IDirectInputDevice2A;

struct IDirectInput {
    HRESULT EnumDevices(DWORD deviceType, LPDIENUMDEVICESCALLBACKA callback, void* context, DWORD flags);
    HRESULT CreateDevice(const GUID& instance, IDirectInputDevice** device, void* outer);
    ULONG Release();
};

HRESULT DirectInputCreateA(HINSTANCE instance, DWORD version, IDirectInput** object, void* outer);

// ---- the headless backend's joysticks ----
// Declares count joysticks (0..16), centred with nothing pressed; an unavailable DirectInput
// makes DirectInputCreateA fail instead.
void HeadlessSetJoysticks(int count, bool directInputAvailable = true);
// Joystick n's axes (-32768..32767, as a device reports them) and buttons (bit k: button k).
void HeadlessSetJoystickState(int n, int x, int y, uint32_t buttons);
// Joystick n cannot be opened (CreateDevice fails).
void HeadlessSetJoystickBroken(int n, bool broken);

}  // namespace brix
