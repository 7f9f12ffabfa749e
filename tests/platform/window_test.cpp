// window_test.cpp -- the headless window layer: key lParam layout, scripted timing, the queue, mutex and paths.
#include "platform/facade/clock.h"
#include "platform/facade/ddraw.h"
#include "platform/facade/dialogs.h"
#include "platform/facade/headless_clock.h"
#include "platform/headless/headless_window.h"
#include "platform/facade/kernel_misc.h"
#include "platform/facade/message_box.h"
#include "platform/platform.h"
#include "platform/facade/registry.h"
#include "platform/facade/threads.h"
#include "platform/facade/window.h"

#include "../support/scratch.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

using namespace brix;

namespace fs = std::filesystem;

namespace {

// Drives the headless window layer through its Win32-style calls and checks the result, next to
// separate tests of named mutexes, key characters, paths, the registry file and dialogs. The
// window fixture opens a shown window whose procedure appends each message to this vector.
// Scripted input waits until its due time on a simulated clock, Drain dispatches whatever is due,
// and the tests compare the recorded messages. The vector outlives a test, so SetUp empties it,
// and tests that look at later input clear it again after draining the start-up messages.
std::vector<MSG> Received;

// Records first, then hands the message on to DefWindowProcA. The forwarding matters:
// CloseDestroysTheWindow expects the default handling of WM_CLOSE to lead to WM_DESTROY.
LRESULT Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG m{};
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    // GetMessageTime belongs to the message being dispatched, so this keeps the due time of a
    // scripted event even when the clock has moved on since.
    m.time = static_cast<DWORD>(GetMessageTime());
    Received.push_back(m);
    return DefWindowProcA(window, message, wParam, lParam);
}

class HeadlessWindow : public ::testing::Test {
protected:
    HWND window = nullptr;
    void SetUp() override
    {
        // The platform is chosen before the class and window are made, so both belong to the
        // headless backend. Tests count on the clock starting at 0 here, even after a test that
        // moved it.
        PlatformSelect(PLATFORM_HEADLESS);
        Received.clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = Record;
        wc.lpszClassName = "WindowTest";
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs with a null
        // window.
        ASSERT_NE(RegisterClassA(&wc), 0);
        window = CreateWindowExA(0, "WindowTest", "t", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOW);
    }
    // The selected platform outlives the test, so it is set back for the tests that follow. gtest
    // calls TearDown even when SetUp failed.
    void TearDown() override { PlatformSelect(PLATFORM_SDL); }

    // Every queued message through the window procedure.
    void Drain()
    {
        MSG m;
        // The null window and the 0, 0 range let every message through. PeekMessageA does not
        // wait, so the loop ends once nothing is due and later scripted events stay pending.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
    }
    // Reduces the record to message numbers in order of arrival, so one comparison checks both the
    // set and the order.
    std::vector<UINT> Messages() const
    {
        std::vector<UINT> r;
        for (const MSG& m : Received)
            r.push_back(m.message);
        return r;
    }
};

TEST_F(HeadlessWindow, FirstShowActivatesTheApplication)
{
    Drain();
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_CREATE, WM_ACTIVATEAPP, WM_SETFOCUS}));
    // Entry 1 is WM_ACTIVATEAPP; wParam 1 says the application is being activated, where 0 would
    // say it is losing activation.
    EXPECT_EQ(Received[1].wParam, 1u);
    EXPECT_EQ(GetForegroundWindow(), window);
}

// A key sequence and the one message expected from its last event. Earlier keys only set up state,
// such as a held Alt or a key that is already down.
struct KeyCase {
    const char* name;
    std::vector<std::pair<int, bool>> keys;
    UINT message;  // of the last key event
    WPARAM vk;
    // Repeat count in bits 0..15, scan code in 16..23, extended key in 24, Alt held in 29,
    // previously down in 30, released in 31. Releasing A gives 0x80000000 + 0x40000000 + (0x1E <<
    // 16) + 1 = 0xC01E0001.
    uint32_t lParam;
};

// gtest finds this by argument-dependent lookup and prints the case name instead of the raw bytes
// of the struct.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

// WithParamInterface adds only the parameter; HeadlessWindow already derives from ::testing::Test,
// which TestWithParam would bring in a second time.
class KeyMessages : public HeadlessWindow, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyMessages, CarryTheScanCodeAndStateBits)
{
    Drain();
    Received.clear();
    // The clock stands at 0, so keys scripted for 0 are due at once and the next Drain delivers
    // them in this order.
    for (const auto& [vk, down] : GetParam().keys)
        HeadlessKeyAt(0, vk, down);
    Drain();
    ASSERT_FALSE(Received.empty());
    EXPECT_EQ(Received.back().message, GetParam().message);
    EXPECT_EQ(Received.back().wParam, GetParam().vk);
    // LPARAM is signed and may be wider than 32 bits. The cast keeps a value with bit 31 set, such
    // as 0xC01E0001, from differing by its sign extension.
    EXPECT_EQ(static_cast<uint32_t>(Received.back().lParam), GetParam().lParam);
}

// A second press of A adds bit 30 (0x401E0001), and the left arrow adds bit 24 to scan code 0x4B
// (0x014B0001). X under Alt is a system key with bit 29 set (0x202D0001), while F10 is a system
// key with bit 29 clear.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyMessages,
    ::testing::Values(KeyCase{"Escape", {{VK_ESCAPE, true}}, WM_KEYDOWN, 27, 0x00010001},
                      KeyCase{"Repeat", {{'A', true}, {'A', true}}, WM_KEYDOWN, 'A', 0x401E0001},
                      KeyCase{"Release", {{'A', true}, {'A', false}}, WM_KEYUP, 'A', 0xC01E0001},
                      KeyCase{"ExtendedArrow", {{VK_LEFT, true}}, WM_KEYDOWN, VK_LEFT, 0x014B0001},
                      KeyCase{"F10IsASystemKey", {{VK_F10, true}}, WM_SYSKEYDOWN, VK_F10, 0x00440001},
                      KeyCase{"AltHeld", {{VK_MENU, true}, {'X', true}}, WM_SYSKEYDOWN, 'X', 0x202D0001},
                      KeyCase{"ControlPanelKey", {{VK_OEM_3, true}}, WM_KEYDOWN, VK_OEM_3, 0x00290001}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeadlessWindow, ScriptedMessagesArriveAtTheirTimeInOrder)
{
    Drain();
    Received.clear();
    // The events are scripted out of time order. They must arrive sorted by due time, and the two
    // due at 20 in the order they were scripted: character first, wheel second.
    HeadlessMouseMoveAt(50, 3, 4);
    HeadlessCharAt(20, 'z');
    HeadlessWheelAt(20, -1);
    HeadlessMouseButtonAt(80, WM_RBUTTONDOWN, 7, 8);
    Drain();
    EXPECT_TRUE(Received.empty());  // nothing is due at 0
    // With nothing due, the headless wait moves the clock straight to the next scripted event,
    // here from 0 to 20.
    WaitMessage();
    EXPECT_EQ(HeadlessNow(), 20u);
    Drain();
    ASSERT_EQ(Messages(), (std::vector<UINT>{WM_CHAR, WM_MOUSEWHEEL}));
    EXPECT_EQ(Received[0].wParam, static_cast<WPARAM>('z'));
    // The high word holds a signed distance, 120 per notch. HIWORD is unsigned and would read as
    // 65416, so it is cast back to get -120.
    EXPECT_EQ(static_cast<int16_t>(HIWORD(Received[1].wParam)), -120);
    EXPECT_EQ(Received[1].time, 20u);
    // One jump makes both remaining events due, at 50 and at 80; a single Drain delivers them in
    // that order.
    HeadlessSetTime(100);
    Drain();
    ASSERT_EQ(Messages().size(), 4u);
    // The y coordinate is in the high word and x in the low word.
    EXPECT_EQ(Received[2].lParam, (4 << 16) | 3);
    EXPECT_EQ(Received[2].time, 50u);  // the time it was due, not the time it was taken
    EXPECT_EQ(Received[3].message, WM_RBUTTONDOWN);
    EXPECT_EQ(Received[3].wParam, MK_RBUTTON);
    // The delivered button press also sets the key state, whose top bit means down.
    EXPECT_EQ(GetAsyncKeyState(VK_RBUTTON) & 0x8000, 0x8000);
    EXPECT_EQ(HeadlessPendingScript(), 0);
}

TEST_F(HeadlessWindow, AsyncKeyStateFollowsTheDeliveredKeys)
{
    HeadlessKeyAt(10, VK_SHIFT, true);
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);  // not yet delivered
    HeadlessSetTime(10);
    Drain();
    EXPECT_NE(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
    // Scripted for the current time, so the next Drain already delivers the loss of activation.
    HeadlessActivateAt(10, false);
    Drain();
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);  // losing the foreground releases everything
}

TEST_F(HeadlessWindow, QuitEndsGetMessage)
{
    // Takes the start-up messages out first, so that the GetMessageA below meets the quit message
    // and not one of those.
    Drain();
    PostQuitMessage(3);
    MSG m;
    // GetMessageA returns FALSE for WM_QUIT alone, and the exit code travels in wParam.
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), FALSE);
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(HeadlessWindow, CloseDestroysTheWindow)
{
    Drain();
    Received.clear();
    HeadlessCloseAt(0);
    Drain();
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
    // The lookup by class name finds nothing once WM_DESTROY has been handled.
    EXPECT_EQ(FindWindowA("WindowTest", nullptr), nullptr);
}

TEST_F(HeadlessWindow, CursorCountAndPosition)
{
    // ShowCursor returns the new display count, which starts at 0: hiding gives -1 and showing
    // again brings it back to 0.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    Drain();
    Received.clear();
    // Moving the cursor within the 640 x 480 window queues a mouse move. The window sits at 0, 0
    // without a border, so screen and client coordinates agree.
    SetCursorPos(100, 200);
    Drain();
    ASSERT_EQ(Messages(), (std::vector<UINT>{WM_MOUSEMOVE}));
    EXPECT_EQ(Received[0].lParam, (200 << 16) | 100);
    SetCursorPos(5000, 5000);  // off the window: no message
    Drain();
    EXPECT_EQ(Received.size(), 1u);
}

TEST_F(HeadlessWindow, KeyNames)
{
    char name[31];
    // The scan code sits in bits 16..23, as in a key message's lParam. The result is the length of
    // the name without its terminator.
    EXPECT_EQ(GetKeyNameTextA(0x1E << 16, name, sizeof name), 1);
    EXPECT_STREQ(name, "A");
    // The left arrow and keypad 4 share scan code 0x4B; the extended bit 24 alone tells them
    // apart.
    GetKeyNameTextA((0x4B << 16) | (1 << 24), name, sizeof name);
    EXPECT_STREQ(name, "Left");
    GetKeyNameTextA(0x4B << 16, name, sizeof name);
    EXPECT_STREQ(name, "Num 4");
    // Scan code 0 has no name: the result is 0 and the buffer is emptied, not left with "Num 4".
    EXPECT_EQ(GetKeyNameTextA(0, name, sizeof name), 0);
    EXPECT_STREQ(name, "");
}

TEST_F(HeadlessWindow, PresentationAdvancesTheClockByThePresentPeriod)
{
    HeadlessSetPresentPeriod(20);
    IDirectDraw* dd;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    // DirectDraw wants the cooperative level set before a surface is created.
    ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC primary{};
    primary.dwFlags = DDSD_CAPS;
    primary.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* screen;
    ASSERT_EQ(dd->CreateSurface(&primary, &screen, nullptr), DD_OK);
    DDSURFACEDESC back{};
    back.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    back.dwWidth = 640;
    back.dwHeight = 480;
    IDirectDrawSurface* buffer;
    ASSERT_EQ(dd->CreateSurface(&back, &buffer, nullptr), DD_OK);
    DDSURFACEDESC locked{};
    ASSERT_EQ(buffer->Lock(nullptr, &locked, 0, nullptr), DD_OK);
    // Pixels are 16 bits wide and row 0 starts at lpSurface, so index 5 is pixel (5, 0) whatever
    // the pitch is.
    static_cast<WORD*>(locked.lpSurface)[5] = 0xBEEF;
    EXPECT_EQ(buffer->Blt(nullptr, buffer, nullptr, 0, nullptr), DDERR_INVALIDPARAMS);         // only onto the screen
    EXPECT_EQ(screen->Blt(nullptr, buffer, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACEBUSY);  // still locked
    buffer->Unlock(locked.lpSurface);
    // Covers pixels 0..9 of row 0, enough to include the one written above.
    RECT r{0, 0, 10, 1};
    EXPECT_EQ(screen->Blt(&r, buffer, &r, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(HeadlessPresentedPixel(5, 0), 0xBEEF);
    // The blit alone does not move the clock; that waits for the next look at the message queue.
    EXPECT_EQ(HeadlessNow(), 0u);
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);  // the picture is shown at the next look at the queue
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);  // and only once
    EXPECT_EQ(HeadlessNow(), 20u);
    EXPECT_EQ(HeadlessPresentCount(), 1);
    // Once surfaces are lost, a blit fails until Restore succeeds.
    HeadlessLoseSurfaces();
    EXPECT_EQ(screen->Blt(&r, buffer, &r, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
    // The fault stays in force for Restore until DD_OK is set in its place.
    HeadlessSetFault(FAULT_RESTORE, DDERR_GENERIC);
    EXPECT_EQ(screen->Restore(), DDERR_GENERIC);
    HeadlessSetFault(FAULT_RESTORE, DD_OK);
    EXPECT_EQ(screen->Restore(), DD_OK);
    EXPECT_EQ(screen->IsLost(), DD_OK);
    buffer->Release();
    screen->Release();
    dd->Release();
}

TEST(NamedMutex, SecondHolderSeesItExistsUntilReleased)
{
    PlatformSelect(PLATFORM_SDL);  // names held as lock files
    const ScratchFolder dir("mutex");
    // Points the lock folder at the scratch folder, so the test leaves the user's own runtime
    // folder alone.
    const ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().string());
    HANDLE first = CreateMutexA(nullptr, FALSE, "ZephyrineMutexTest");
    ASSERT_NE(first, nullptr);
    // An existing name is reported through GetLastError, so it has to be read before the next call
    // can replace it.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE second = CreateMutexA(nullptr, FALSE, "ZephyrineMutexTest");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    HANDLE other = CreateMutexA(nullptr, FALSE, "ZephyrineOtherName");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(fs::exists(dir / "ZephyrineMutexTest.lock"));
    // Releasing frees the name although first and second are still open handles, so the third call
    // finds it unused. On Windows the name would last until the last handle is closed.
    EXPECT_TRUE(ReleaseMutex(first));
    HANDLE third = CreateMutexA(nullptr, FALSE, "ZephyrineMutexTest");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    for (HANDLE h : {first, second, other, third}) {
        ReleaseMutex(h);
        CloseHandle(h);
    }
}

// The headless backend holds a name in the process only: no lock file, so a headless run neither
// takes the real program's lock nor finds it taken.
TEST(NamedMutex, HeadlessNamesStayInTheProcess)
{
    const ScratchFolder dir("headless_mutex");
    const ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().string());
    PlatformSelect(PLATFORM_HEADLESS);
    HANDLE first = CreateMutexA(nullptr, FALSE, "ZephyrineHeadlessMutexTest");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE second = CreateMutexA(nullptr, FALSE, "ZephyrineHeadlessMutexTest");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(fs::exists(dir / "ZephyrineHeadlessMutexTest.lock"));
    // Release frees the name here as well, this time with no file involved.
    EXPECT_TRUE(ReleaseMutex(first));
    HANDLE third = CreateMutexA(nullptr, FALSE, "ZephyrineHeadlessMutexTest");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    for (HANDLE h : {first, second, third}) {
        ReleaseMutex(h);
        CloseHandle(h);
    }
    // There is no fixture to put the platform back, so the test does it itself.
    PlatformSelect(PLATFORM_SDL);
}

// Without $XDG_RUNTIME_DIR the lock lives in a folder of the user's own, not in the shared folder.
TEST(NamedMutex, WithoutARuntimeFolderTheLockIsInAPrivateFolder)
{
    PlatformSelect(PLATFORM_SDL);  // names held as lock files
    const ScratchFolder temp("private_lock");
    const ScopedEnv noRuntime("XDG_RUNTIME_DIR", std::nullopt);
    const ScopedEnv tmp("TMPDIR", temp.path().string());
    HANDLE m = CreateMutexA(nullptr, FALSE, "ZephyrinePrivateLockTest");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // The folder name ends in the user id, so user 1000 gets "zephyrine-1000" below TMPDIR.
    const fs::path folder = temp / ("zephyrine-" + std::to_string(getuid()));
    EXPECT_TRUE(fs::exists(folder / "ZephyrinePrivateLockTest.lock"));
    EXPECT_FALSE(fs::exists(temp / "ZephyrinePrivateLockTest.lock"));
    // The mask drops bits outside the nine rwx ones; the rest must be exactly 0700, with no access
    // for group or others.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    ReleaseMutex(m);
    CloseHandle(m);
}

TEST(Keys, ControlLettersBecomeControlCharacters)
{
    struct Case {
        int key;
        bool ctrl, alt;
        int character;
    };
    // The character is the letter's place in the alphabet, so C gives 3 and V gives 22. Without
    // Ctrl, with Alt added, or for a key that is no letter the result is 0.
    const Case cases[] = {
        {'A', true, false, 1},  {'C', true, false, 3},  {'V', true, false, 22},
        {'X', true, false, 24}, {'Z', true, false, 26}, {'C', false, false, 0},
        {'C', true, true, 0},   {'1', true, false, 0},  {VK_ESCAPE, true, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ControlCharacterOf(c.key, c.ctrl, c.alt), c.character)
            << c.key << " ctrl " << c.ctrl << " alt " << c.alt;
}

TEST(Paths, SplitAndMake)
{
    struct Case {
        const char* path;
        const char* dir;
        const char* name;
        const char* ext;
    };
    // Both slash kinds separate folders, a trailing separator leaves the name empty, and only the
    // last dot starts the extension: "c.d.e" splits into "c.d" and ".e".
    const Case cases[] = {
        {"/a/b/c.txt", "/a/b/", "c", ".txt"},   {"c.txt", "", "c", ".txt"}, {"/a/b/", "/a/b/", "", ""},
        {"a\\b\\c.d.e", "a\\b\\", "c.d", ".e"}, {"noext", "", "noext", ""}, {"", "", "", ""},
    };
    for (const Case& c : cases) {
        char drive[MAX_PATH], dir[MAX_PATH], name[MAX_PATH], ext[MAX_PATH], joined[MAX_PATH];
        _splitpath(c.path, drive, dir, name, ext);
        EXPECT_STREQ(drive, "") << c.path;
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
        // The folder keeps its trailing separator and the extension its dot, so joining the parts
        // gives back the exact input.
        _makepath(joined, drive, dir, name, ext);
        EXPECT_STREQ(joined, c.path) << c.path;
    }
    char joined[MAX_PATH];
    // Parts lacking a separator or a dot get them added: "dir", "f" and "txt" become "dir/f.txt".
    _makepath(joined, "", "dir", "f", "txt");
    EXPECT_STREQ(joined, "dir/f.txt");
}

TEST(Registry, ValuesSurviveInTheFileAndBadTextIsRefused)
{
    const ScratchFolder dir("registry");
    const fs::path file = dir / "sub" / "registry.txt";
    RegistrySetFile(file.c_str());
    HKEY key;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\V\\L\\1", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        0);
    const char text[] = "C:\\some folder\\";
    // The size counts the terminating zero: 15 characters and the terminator make 16 bytes, and
    // the query below must report the same 16.
    EXPECT_EQ(RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), 0);
    // Text with a line break is refused.
    EXPECT_NE(RegSetValueExA(key, "Bad", 0, REG_SZ, reinterpret_cast<const BYTE*>("a\nb"), 4), 0);
    RegCloseKey(key);
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\V\\L\\1", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        0);
    char buffer[64];
    DWORD size = sizeof buffer, type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Path", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size), 0);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, sizeof text);
    EXPECT_STREQ(buffer, text);
    // The size is the buffer's capacity on entry. 4 bytes cannot hold the 16 of the value, so the
    // query fails.
    size = 4;
    EXPECT_NE(RegQueryValueExA(key, "Path", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size), 0);
    EXPECT_NE(RegQueryValueExA(key, "Bad", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size), 0);
    RegCloseKey(key);
    RegistrySetFile("");
}

TEST(Dialogs, AlwaysCancelled)
{
    char name[260] = "keep";
    BROWSEINFOA info{};
    info.pszDisplayName = name;
    EXPECT_EQ(SHBrowseForFolderA(&info), nullptr);
    OPENFILENAMEA dialog{};
    EXPECT_EQ(GetOpenFileNameA(&dialog), FALSE);
    EXPECT_EQ(GetSaveFileNameA(&dialog), FALSE);
    // The count may include dialogs from other tests in the process, so this checks for at least
    // the three opened here.
    EXPECT_GE(DialogsShown(), 3);
}

}  // namespace
