// dinput_test.cpp -- DirectInput joysticks on the headless backend: enumeration, opening, range, polling.
#include "platform/facade/dinput.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <vector>

using namespace brix;

namespace {

// Runs the DirectInput facade against simulated joysticks on the headless platform. The fixture
// selects that platform before each test and returns to SDL after it. A test sets up the sticks,
// creates the DirectInput object, gathers device GUIDs through Collect and passes them to Open,
// which returns a configured device ready for Acquire, Poll and GetDeviceState.
class Joysticks : public ::testing::Test {
protected:
    void SetUp() override { PlatformSelect(PLATFORM_HEADLESS); }
    void TearDown() override { PlatformSelect(PLATFORM_SDL); }
};

BOOL Collect(const DIDEVICEINSTANCEA* device, void* context)
{
    static_cast<std::vector<GUID>*>(context)->push_back(device->guidInstance);
    return DIENUM_CONTINUE;
}

// Returns null when CreateDevice refuses the GUID; otherwise the caller owns the returned
// reference and must Release it.
IDirectInputDevice2A* Open(IDirectInput* di, const GUID& guid)
{
    IDirectInputDevice* first = nullptr;
    if (di->CreateDevice(guid, &first, nullptr) != DI_OK)
        return nullptr;
    void* second = nullptr;
    EXPECT_EQ(first->QueryInterface(IID_IDirectInputDevice2A, &second), DI_OK);
    // QueryInterface took a reference of its own, so dropping this one leaves the device alive
    // through second.
    first->Release();
    auto* device = static_cast<IDirectInputDevice2A*>(second);
    EXPECT_EQ(device->SetDataFormat(&c_dfDIJoystick), DI_OK);
    EXPECT_EQ(device->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
    for (DWORD axis : {DIJOFS_X, DIJOFS_Y}) {
        DIPROPRANGE range{};
        range.diph.dwSize = sizeof range;
        range.diph.dwHeaderSize = sizeof range.diph;
        range.diph.dwObj = axis;
        range.diph.dwHow = DIPH_BYOFFSET;
        range.lMin = -1000;
        range.lMax = 1000;
        EXPECT_EQ(device->SetProperty(DIPROP_RANGE, &range.diph), DI_OK);
    }
    return device;
}

TEST_F(Joysticks, NoneByDefault)
{
    IDirectInput* di = nullptr;
    ASSERT_EQ(DirectInputCreateA(nullptr, DIRECTINPUT_VERSION_0500, &di, nullptr), DI_OK);
    std::vector<GUID> found;
    di->EnumDevices(DIDEVTYPE_JOYSTICK, Collect, &found, DIEDFL_ATTACHEDONLY);
    EXPECT_TRUE(found.empty());
    di->Release();
    HeadlessSetJoysticks(0, false);
    EXPECT_NE(DirectInputCreateA(nullptr, DIRECTINPUT_VERSION_0500, &di, nullptr), DI_OK);
    // The pointer still held the released object's address, so this shows that a failed create
    // overwrites it with null.
    EXPECT_EQ(di, nullptr);
}

TEST_F(Joysticks, PolledStateIsScaledToTheRange)
{
    HeadlessSetJoysticks(2);
    // A broken stick is still enumerated; only opening it fails.
    HeadlessSetJoystickBroken(0, true);
    IDirectInput* di = nullptr;
    ASSERT_EQ(DirectInputCreateA(nullptr, DIRECTINPUT_VERSION_0500, &di, nullptr), DI_OK);
    std::vector<GUID> found;
    di->EnumDevices(DIDEVTYPE_JOYSTICK, Collect, &found, DIEDFL_ATTACHEDONLY);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(Open(di, found[0]), nullptr);  // the first cannot be opened
    IDirectInputDevice2A* device = Open(di, found[1]);
    ASSERT_NE(device, nullptr);
    DIJOYSTATE state;
    EXPECT_EQ(device->Poll(), DIERR_NOTACQUIRED);
    ASSERT_EQ(device->Acquire(), DI_OK);
    // Both axes sit at their 16-bit extremes, which map to 1000 and -1000. Mask 0x5 has bits 0 and
    // 2 set, so buttons 0 and 2 read 0x80 and button 1 reads 0.
    HeadlessSetJoystickState(1, 32767, -32768, 0x5);
    ASSERT_EQ(device->Poll(), DI_OK);
    ASSERT_EQ(device->GetDeviceState(sizeof state, &state), DI_OK);
    EXPECT_EQ(state.lX, 1000);
    EXPECT_EQ(state.lY, -1000);
    EXPECT_EQ(state.rgbButtons[0], 0x80);
    EXPECT_EQ(state.rgbButtons[1], 0);
    EXPECT_EQ(state.rgbButtons[2], 0x80);
    HeadlessSetJoystickState(1, 0, 0, 0);
    device->Poll();
    device->GetDeviceState(sizeof state, &state);
    EXPECT_EQ(state.lX, 0);
    EXPECT_EQ(state.lY, 0);
    device->Release();
    di->Release();
}

}  // namespace
