// snapshot_test.cpp -- TGA headers, pixel conversion from 5-6-5 and 5-5-5, numbered snapshot files.
#include "toolkit/snapshot.h"

#include "headless_fixture.h"

#include "config/interface_config.h"
#include "display/primitives.h"
#include "platform/facade/dialogs.h"
#include "core/hooks.h"
#include "input/keyboard_mouse.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using namespace brix;

namespace fs = std::filesystem;

namespace {

// Tests snapshots from the header bytes up to the keyboard shortcut. The plain cases call the
// header, writer, conversion and naming helpers directly. The fixture cases start the headless
// framework, set the global mode, start number and path, take a snapshot and read the resulting
// file back from a temporary folder. Those three settings are shared by the whole process, so the
// fixture saves and restores them. File sizes are checked as 18 header bytes plus two bytes per
// pixel.
std::vector<uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The time stamp is static, so the folders of one process share a parent while separate runs get
// different ones. The folder is emptied before use because several tests check that nothing was
// saved, or look for number 00000.
fs::path TempFolder(const char* name)
{
    static const std::string run = std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    const fs::path dir = fs::temp_directory_path() / ("zephyrine_toolkit_" + run) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(TgaHeader, BytesOfTheHeader)
{
    // Width and height are split low byte first: 640 is 0x0280, giving 0x80 then 0x02, and 300 is
    // 0x012C, giving 0x2C then 0x01.
    struct Case {
        int width, height;
        uint8_t w0, w1, h0, h1;
    } cases[] = {{640, 480, 0x80, 0x02, 0xE0, 0x01}, {1, 1, 1, 0, 1, 0}, {300, 2, 0x2C, 0x01, 2, 0}};
    for (const Case& c : cases) {
        uint8_t h[TGA_HEADER_BYTES];
        MakeTgaHeader(h, c.width, c.height);
        // Only bytes 12 to 15 depend on the size. In the TGA format the 2 in the third byte means
        // uncompressed true colour, 16 is the bits per pixel, and bit 5 of the last byte puts the
        // first row at the top.
        const uint8_t expected[TGA_HEADER_BYTES] = {0, 0, 2, 0,    0,    0,    0,    0,  0,
                                                    0, 0, 0, c.w0, c.w1, c.h0, c.h1, 16, 0x21};
        EXPECT_EQ(std::vector<uint8_t>(h, h + 18), std::vector<uint8_t>(expected, expected + 18)) << c.width;
    }
}

TEST(TgaWriter, PixelsAreWrittenBlueLowLittleEndian)
{
    const fs::path dir = TempFolder("writer");
    // 15-bit input: red bits 0-4, green 5-9, blue 10-14.
    uint16_t pixels[4] = {0x001F, 0x03E0, 0x7C00, 0x7FFF};
    // The writer returns 1 on success and changes the caller's buffer: the outer five-bit fields
    // trade places and green stays. A caller that still needs the old pixels must copy them first.
    ASSERT_EQ(WriteTga15((dir / "a.tga").c_str(), pixels, 2, 2), 1);
    const std::vector<uint16_t> swapped = {0x7C00, 0x03E0, 0x001F, 0x7FFF};
    EXPECT_EQ(std::vector<uint16_t>(pixels, pixels + 4), swapped);  // converted in place
    const std::vector<uint8_t> bytes = ReadFile(dir / "a.tga");
    ASSERT_EQ(bytes.size(), size_t(18 + 8));
    const std::vector<uint8_t> body(bytes.begin() + 18, bytes.end());
    // Each pixel is stored low byte first, so the swapped 0x7C00 appears as 0x00, 0x7C.
    EXPECT_EQ(body, (std::vector<uint8_t>{0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F}));
    // The parent folder does not exist, so the file cannot be opened. The writer must report 0 and
    // must not create the folder itself.
    uint16_t one = 0;
    EXPECT_EQ(WriteTga15((dir / "missing" / "b.tga").c_str(), &one, 1, 1), 0);
    EXPECT_FALSE(fs::exists(dir / "missing" / "b.tga"));
}

// One display pixel layout: the mask, lowest bit and width of each colour. The values are filled
// in by position, so a change of field order must be carried into Format565, Format555 and the
// saved copy in the test below.
struct Format {
    const char* name;
    uint32_t red, green, blue;
    int redLow, greenLow, blueLow;
    int redBits, greenBits, blueBits;
};
const Format Format565 = {"5-6-5", 0xF800, 0x07E0, 0x001F, 11, 5, 0, 5, 6, 5};
const Format Format555 = {"5-5-5", 0x7C00, 0x03E0, 0x001F, 10, 5, 0, 5, 5, 5};

// Sets all nine globals together, since masks, low bits and widths must describe the same layout.
// The caller has to put the previous layout back.
void UseFormat(const Format& f)
{
    RedMask = f.red;
    GreenMask = f.green;
    BlueMask = f.blue;
    RedLowBit = f.redLow;
    GreenLowBit = f.greenLow;
    BlueLowBit = f.blueLow;
    RedBitCount = f.redBits;
    GreenBitCount = f.greenBits;
    BlueBitCount = f.blueBits;
}

TEST(TgaWriter, NativePixelsBecomeFilePixels)
{
    // The display's own layout is kept because other drawing code in the process uses the same
    // globals. The loop uses EXPECT, which does not leave the test on a mismatch, so the restore
    // after it is still reached.
    const Format saved = {"display",   RedMask,    GreenMask,   BlueMask,      RedLowBit,
                          GreenLowBit, BlueLowBit, RedBitCount, GreenBitCount, BlueBitCount};
    struct Case {
        const Format* format;
        uint16_t native;
        uint16_t file;  // after WriteTga15's swap: blue bits 0-4, red 10-14
    } cases[] = {
        {&Format565, 0xFFFF, 0x7FFF}, {&Format565, 0xF800, 0x7C00}, {&Format565, 0x07E0, 0x03E0},
        {&Format565, 0x001F, 0x001F}, {&Format565, 0x0020, 0x0000},  // the lowest green bit is dropped
        {&Format565, 0x0840, 0x0420}, {&Format555, 0x7FFF, 0x7FFF}, {&Format555, 0x7C00, 0x7C00},
        {&Format555, 0x03E0, 0x03E0}, {&Format555, 0x8000, 0x0000}, {&Format555, 0x1234, 0x1234},
    };
    for (const Case& c : cases) {
        UseFormat(*c.format);
        uint16_t v = NativeToRgb15(c.native);
        // Repeats the writer's swap by hand so that the table can hold file values. For 0x0840 in
        // 5-6-5, red is 1 and the six-bit green is 2, which becomes 1 in five bits; the file pixel
        // is 0x0400 + 0x0020 = 0x0420.
        const uint16_t file = uint16_t(((v & 31) << 10) | ((v >> 10) & 31) | (v & 0x3E0));
        EXPECT_EQ(file, c.file) << c.format->name << " " << std::hex << c.native;
    }
    UseFormat(saved);
}

TEST(SnapShotNames, NumberedNames)
{
    char name[260];
    // The folder is put in front exactly as given, so it must bring its own slash. Five digits is
    // a minimum width: 0 is padded to 00000, while 123456 keeps all six digits.
    SnapShotAutoName(name, sizeof name, "", "Demo", 0);
    EXPECT_STREQ(name, "SNAP_Demo_00000.TGA");
    SnapShotAutoName(name, sizeof name, "shots/", "Demo", 123456);
    EXPECT_STREQ(name, "shots/SNAP_Demo_123456.TGA");
}

class SnapShotRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The framework starts first, so the settings saved are the ones in force after startup.
        StartHeadlessFramework();
        savedMode = BrixConfigSnapMode;
        savedStart = BrixConfigSnapStart;
        std::memcpy(savedPath, BrixConfigSnapPath, sizeof savedPath);
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test body at once, possibly between BeginFrame and EndFrame.
        // A non-null LogScreen shows that the frame is still open, and it is closed here before
        // the next test starts.
        if (LogScreen)
            EndFrame();
        BrixConfigSnapMode = savedMode;
        BrixConfigSnapStart = savedStart;
        std::memcpy(BrixConfigSnapPath, savedPath, sizeof savedPath);
    }
    int savedMode = 0, savedStart = 0;
    // Both copies use the size of this buffer, so it must not be larger than BrixConfigSnapPath.
    char savedPath[260] = {};
};

TEST_F(SnapShotRun, AutomaticNamesCountUpAndHoldTheFrame)
{
    const fs::path dir = TempFolder("auto");
    // Mode 2 saves under an automatic name without asking.
    BrixConfigSnapMode = 2;
    BrixConfigSnapStart = 0;
    std::snprintf(BrixConfigSnapPath, sizeof BrixConfigSnapPath, "%s/", dir.c_str());

    BeginFrame();
    ClearScreen(GetRgb(0, 0, 0));
    Box(10, 20, 14, 23, GetRgb(255, 0, 0));  // 4 x 3 red
    Plot(11, 21, GetRgb(255, 255, 255));
    // The arguments are a corner and a size, unlike Box, which takes two corners with the right
    // and bottom edges excluded.
    SnapShot(10, 20, 4, 3);
    ASSERT_NE(LogScreen, nullptr);  // the frame goes on
    // Taking a snapshot in the middle of a frame must leave the drawing as it was.
    EXPECT_EQ(PixelAt(11, 21), GetRgb(255, 255, 255));
    SnapShot(0, 0, ScreenWidth, ScreenHeight);
    EndFrame();
    // Each saved file moves the start number on by one, so two snapshots take it from 0 to 2.
    EXPECT_EQ(BrixConfigSnapStart, 2);

    const fs::path first = dir / "SNAP_ToolkitTest_00000.TGA";
    const fs::path second = dir / "SNAP_ToolkitTest_00001.TGA";
    ASSERT_TRUE(fs::exists(first));
    ASSERT_TRUE(fs::exists(second));
    const std::vector<uint8_t> bytes = ReadFile(first);
    // The size is asserted, not just expected, because the checks below index into the bytes. Here
    // it is 18 + 24 = 42.
    ASSERT_EQ(bytes.size(), size_t(18 + 4 * 3 * 2));
    EXPECT_EQ(bytes[12], 4);
    EXPECT_EQ(bytes[14], 3);
    // Reads a file pixel by column and row, with rows of 4 pixels and the low byte first. Pixel
    // (1, 1) starts at 18 + (4 + 1) * 2 = 28 and matches screen position (11, 21), the white dot.
    auto pixel = [&](int x, int y) {
        return uint16_t(bytes[18 + (y * 4 + x) * 2] | (bytes[19 + (y * 4 + x) * 2] << 8));
    };
    EXPECT_EQ(pixel(0, 0), 0x7C00);
    EXPECT_EQ(pixel(1, 1), 0x7FFF);
    EXPECT_EQ(pixel(3, 2), 0x7C00);
    EXPECT_EQ(fs::file_size(second), uintmax_t(18 + 640 * 480 * 2));

    // An outside reader confirms the header where the identify tool is installed; elsewhere the
    // step is skipped without failing. Its answer goes through a file because std::system gives
    // back only a status.
    if (std::system("command -v identify >/dev/null 2>&1") == 0) {
        const std::string command = "identify -format '%w %h' '" + second.string() + "' > '" +
                                    (dir / "identify.txt").string() + "' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(dir / "identify.txt");
        std::string answer;
        std::getline(in, answer);
        EXPECT_EQ(answer, "640 480");
    }
}

TEST_F(SnapShotRun, AskingForANameWinsAndKeepsTheNumber)
{
    const fs::path dir = TempFolder("ask");
    BrixConfigSnapMode = 3;
    // Starting at 7 makes both a reset to 0 and an unwanted step to 8 visible.
    BrixConfigSnapStart = 7;
    std::snprintf(BrixConfigSnapPath, sizeof BrixConfigSnapPath, "%s/", dir.c_str());
    // The dialog counter may already be above 0, so only its increase is checked.
    const int dialogs = DialogsShown();
    SnapShot(0, 0, 8, 8);  // the dialog is cancelled: nothing is saved
    EXPECT_EQ(DialogsShown(), dialogs + 1);
    EXPECT_EQ(BrixConfigSnapStart, 7);
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(SnapShotRun, ARectangleLeavingTheScreenIsCut)
{
    const fs::path dir = TempFolder("edge");
    BrixConfigSnapMode = 2;
    BrixConfigSnapStart = 0;
    std::snprintf(BrixConfigSnapPath, sizeof BrixConfigSnapPath, "%s/", dir.c_str());
    // Only 640 - 630 = 10 columns and 480 - 470 = 10 rows lie on the screen. The header must hold
    // the cut size, not the 50 x 50 asked for, or it would not match the pixel data.
    SnapShot(630, 470, 50, 50);
    const std::vector<uint8_t> bytes = ReadFile(dir / "SNAP_ToolkitTest_00000.TGA");
    ASSERT_EQ(bytes.size(), size_t(18 + 10 * 10 * 2));
    EXPECT_EQ(bytes[12], 10);
    EXPECT_EQ(bytes[14], 10);
}

}  // namespace

namespace {

TEST_F(SnapShotRun, ABadModeShowsTheAlertAndSavesNothing)
{
    const fs::path dir = TempFolder("bad");
    BrixConfigSnapMode = 0;
    std::snprintf(BrixConfigSnapPath, sizeof BrixConfigSnapPath, "%s/", dir.c_str());
    // Each present now moves the headless clock on by FRAME_MS. The alert runs inside SnapShot,
    // and this lets the Enter scripted below come due while it waits.
    HeadlessSetPresentPeriod(FRAME_MS);
    KeyAt(25, VK_RETURN);
    BeginFrame();
    SnapShot(0, 0, 8, 8);
    // The alert must hand back an open frame, since the caller is still between BeginFrame and
    // EndFrame.
    EXPECT_NE(LogScreen, nullptr);
    EndFrame();
    HeadlessSetPresentPeriod(0);
    EXPECT_EQ(HeadlessPendingScript(), 0);  // the alert took the Enter
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(SnapShotRun, TheSoftwareCursorIsLeftOut)
{
    const fs::path dir = TempFolder("cursor");
    BrixConfigSnapMode = 2;
    BrixConfigSnapStart = 0;
    std::snprintf(BrixConfigSnapPath, sizeof BrixConfigSnapPath, "%s/", dir.c_str());
    char saved[LIBRARY_FOLDER_SIZE];
    // The folder is needed only while the resources load and is put back straight afterwards, so
    // later tests see the old one.
    std::memcpy(saved, LibraryFolder, sizeof saved);
    UseGeneratedResources();
    ToolkitLoadResources();
    std::memcpy(LibraryFolder, saved, sizeof saved);
    GuiResourcesEnabled = 1;
    SetMousePosition(100, 100);

    BeginFrame();
    ClearScreen(GetRgb(0, 0, 255));
    FlipBoxCount = 0;
    FullRefreshRequested = 1;  // the whole screen is presented
    // The rectangle covers 96 to 119 both ways and so contains the whole area searched for the
    // arrow below. A cursor drawn into the snapshot could not be missed.
    SnapShot(96, 96, 24, 24);
    EndFrame();
    GuiResourcesEnabled = 0;

    // The presented frame shows the arrow at the mouse ...
    bool cursorShown = false;
    for (int y = 100; y < 112; ++y)
        for (int x = 100; x < 108; ++x)
            cursorShown |= HeadlessPresentedPixel(x, y) != GetRgb(0, 0, 255);
    EXPECT_TRUE(cursorShown);
    // ... the file does not.
    const std::vector<uint8_t> bytes = ReadFile(dir / "SNAP_ToolkitTest_00000.TGA");
    ASSERT_EQ(bytes.size(), size_t(18 + 24 * 24 * 2));
    // Pure blue is 0x001F in the file. ASSERT stops at the first wrong pixel, so a failure does
    // not print up to 576 messages.
    for (size_t i = 18; i < bytes.size(); i += 2)
        ASSERT_EQ(bytes[i] | (bytes[i + 1] << 8), 0x001F) << "pixel " << (i - 18) / 2;
}

}  // namespace

namespace {

TEST_F(SnapShotRun, TheControlPanelKeyWithCtrlOrShift)
{
    const fs::path dir = TempFolder("keys");
    BrixConfigSnapMode = 2;
    BrixConfigSnapStart = 0;
    std::snprintf(BrixConfigSnapPath, sizeof BrixConfigSnapPath, "%s/", dir.c_str());
    MenuFreeAll();
    const int h = MenuCreate();
    MenuAddBox(h, 0, 1, LINK_FIRST, 0, 0);  // 54 x 54
    MenuSetPosition(h, 100, 100, 0x800);
    MenuLayout(h);
    // No frame handles the menus here, so the menu is laid out and marked as shown by hand.
    MenuDescriptors[h].Shown = 1;
    struct Case {
        int modifiers, edge;
        const char* file;
        uintmax_t bytes;
    } cases[] = {
        {2, 1, "SNAP_ToolkitTest_00000.TGA", 18 + 640 * 480 * 2},  // Ctrl: the whole screen
        {1, 1, "SNAP_ToolkitTest_00001.TGA", 18 + 54 * 54 * 2},    // Shift: the menu under the mouse
        {0, 1, nullptr, 0},                                        // alone: no snapshot
        {2, 0, nullptr, 0},                                        // held, not pressed now
    };
    // This point lies inside the menu, which starts at 100, 100 and is 54 pixels wide and high.
    MouseX = MouseY = 120;
    int expectedNumber = 0;
    for (const Case& c : cases) {
        // The key handler reads these globals directly, so the cases set them and need no queued
        // messages.
        KeyModifiers = c.modifiers;
        ControlKeyEdge = c.edge;
        ToolkitControlPanelKeys();
        if (c.file) {
            ++expectedNumber;
            ASSERT_TRUE(fs::exists(dir / c.file)) << c.modifiers;
            EXPECT_EQ(fs::file_size(dir / c.file), c.bytes);
        }
        // Checked for the cases without a file too: a key press that saves nothing must not use up
        // a number.
        EXPECT_EQ(BrixConfigSnapStart, expectedNumber);
    }
    // The key state is global and would otherwise leak into the next test.
    KeyModifiers = 0;
    ControlKeyEdge = 0;
    MenuFreeAll();
}

}  // namespace
