// interface_config_test.cpp -- interface.def at start-up: defaults without a file, values, ramps, bad files.
#include "../support/headless_session.h"
#include "config/interface_config.h"
#include "display/flipbox.h"
#include "display/surface.h"
#include "platform/headless/headless_window.h"
#include "../support/scratch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

using namespace brix;

namespace fs = std::filesystem;

namespace {

// Each test runs in a folder of its own, the current directory that the library folder leaves.
class InterfaceConfig : public ::testing::Test {
protected:
    // start is the directory the test run began in. TearDown returns there before it deletes dir,
    // because Windows refuses to remove a directory that is some process's current one.
    fs::path dir, start;
    void SetUp() override
    {
        start = fs::current_path();
        dir = MakeScratchFolder("iface");
        fs::current_path(dir);
    }
    void TearDown() override
    {
        // The session ends while the scratch folder is still current. Two of the loops below have
        // already ended theirs by this point, so the call has to be harmless when no session is
        // open.
        EndHeadlessSession();
        fs::current_path(start);
        fs::remove_all(dir);
    }
    // Binary mode keeps each \r\n as written, which the byte-for-byte comparisons below rely on.
    // The stream is a temporary, so the file is flushed and closed by the end of the statement,
    // before a session reads it. The path is relative and lands in the scratch folder only after
    // SetUp.
    void WriteDef(const std::string& text) { std::ofstream("interface.def", std::ios::binary) << text; }
};

TEST_F(InterfaceConfig, NoFileGivesTheDefaultsAndCreatesNothing)
{
    StartHeadlessSession();
    const RgbSetting expected[BUTTON_COLOURS] = {{255, 255, 255}, {255, 0, 0},   {0, 255, 0},  {0, 0, 255},
                                                 {255, 255, 0},   {0, 255, 255}, {255, 0, 255}};
    for (int c = 0; c < BUTTON_COLOURS; ++c) {
        // Shade 0 of a ramp is the full colour and shade 6 is black, so the two ends are checked
        // against the default colour and 0.
        EXPECT_EQ(ButtonRamps[c][0], GetRgb(expected[c].r, expected[c].g, expected[c].b)) << c;
        EXPECT_EQ(ButtonRamps[c][6], 0) << c;
    }
    EXPECT_EQ(BackgroundPixel, 0);
    EXPECT_EQ(BrixConfigSwitchPaddle1, PADDLE_KEYBOARD);  // no joystick: both pads on the keyboard
    EXPECT_EQ(BrixConfigSwitchPaddle2, PADDLE_KEYBOARD);
    for (int d = 0; d < 16; ++d)
        EXPECT_EQ(PaddLeftKeys[d], 0);
    EXPECT_EQ(BrixConfigSnapMode, 1);
    EXPECT_EQ(BrixConfigInfoBulleActivated, 4);
    EXPECT_EQ(BrixConfigInfoBulleDelay, 1000);
    EXPECT_EQ(BrixConfigHerculesUpdateSpeed, 500);
    EXPECT_EQ(BrixConfigHerculesDebug, 0);
    EXPECT_STREQ(BrixConfigCardPath, "");
    EXPECT_FALSE(fs::exists(dir / "interface.def"));
    // The folder was empty at the start, so this also catches a file written under some other
    // name.
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(InterfaceConfig, RampOfRed)
{
    WriteDef("ButtonGrey_R: 255\r\nButtonGrey_G: 0\r\nButtonGrey_B: 0\r\n");
    StartHeadlessSession();
    // Shade k is 255 * (6 - k) / 6 in whole numbers, rounded down: k = 1 gives 1275 / 6 = 212 and
    // k = 3 gives 765 / 6 = 127.
    const int reds[RAMP_SHADES] = {255, 212, 170, 127, 85, 42, 0};
    for (int k = 0; k < RAMP_SHADES; ++k)
        EXPECT_EQ(ButtonRamps[BUTTON_GREY][k], GetRgb(reds[k], 0, 0)) << k;
}

TEST_F(InterfaceConfig, SettingsAreReadPerApplicationAndNothingIsWritten)
{
    const std::string text = "BackGround_R: 0\r\nBackGround_G: 0\r\nBackGround_B: 255\r\n"
                             "PaddLeftKeys1: 1966080\r\n"  // A (scan 0x1E) with stray low bits: kept as its identity
                             "BrixConfigSwitchPaddle1: 1\r\nNumPaddLeft: 3\r\n"
                             "BrixConfigHerculesUpdateSpeed: 250\r\n"
                             "_APP_ZephyrineTest_BrixConfigSnapMode: 2\r\n_APP_Other_BrixConfigSnapStart: 9\r\n"
                             "_APP_ZephyrineTest_BrixConfigSnapPath: shots/\r\n"
                             "_APP_ZephyrineTest_BrixConfigMCardInfo: 273\r\n";
    WriteDef(text);
    StartHeadlessSession();
    EXPECT_EQ(BackgroundPixel, GetRgb(0, 0, 255));
    // 1966080 is 30 * 65536, that is 0x1E << 16: the scan code sits in the upper 16 bits of the
    // stored key.
    EXPECT_EQ(PaddLeftKeys[1], 0x1E << 16);
    EXPECT_STREQ(PaddLeftKeyNames[1], "A");
    EXPECT_EQ(BrixConfigSwitchPaddle1, PADDLE_KEYBOARD);  // joystick asked for, none present
    EXPECT_EQ(BrixConfigHerculesUpdateSpeed, 250);
    EXPECT_EQ(BrixConfigSnapMode, 2);
    EXPECT_EQ(BrixConfigSnapStart, 0);  // another application's setting
    EXPECT_STREQ(BrixConfigSnapPath, "shots/");
    // 273 = 0x111: port 0 slots 0 and 1 (bit 8 allows the others), port 1 slot 0.
    EXPECT_STREQ(MemoryCardFiles[0][0], "mem_0_0.card");
    EXPECT_STREQ(MemoryCardFiles[0][1], "");
    EXPECT_STREQ(MemoryCardFiles[1][0], "mem_1_0.card");
    std::ifstream in("interface.def", std::ios::binary);
    // Comparing the raw bytes shows that start-up left the file alone, down to its line ends and
    // the other application's line.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), text);
    // The first frame clears to the background colour.
    BeginFrame();
    EXPECT_EQ(LogScreen[0], GetRgb(0, 0, 255));
    EndFrame();
    // No box was added, yet the far corner holds the colour, because the first frame presents the
    // whole screen.
    EXPECT_EQ(HeadlessPresentedPixel(639, 479), GetRgb(0, 0, 255));
}

TEST_F(InterfaceConfig, MalformedAndBinaryFilesGiveDefaultsAndNeverCrash)
{
    // The seed is fixed, so each run tries the same 20 files and a failure can be repeated.
    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round) {
        // The length runs from 0 to 2999, so an empty file is a possible input too.
        std::string bytes(random() % 3000, '\0');
        for (char& b : bytes)
            b = static_cast<char>(random());
        // Odd rounds put two readable settings in front. There is no line end after 128, so the
        // number has to stop at the first random byte. A different seed could put a digit there,
        // which would change the value read and fail the check below.
        if (round % 2)
            bytes = "ButtonRed_R: lots\r\nBackGround_G: 128" + bytes;
        WriteDef(bytes);
        StartHeadlessSession();
        if (round % 2) {
            // The default for this component is 255, so 0 shows that the line was found and its
            // text converted, not that the line was skipped.
            EXPECT_EQ(ButtonColours[BUTTON_RED].r, 0);  // malformed number reads as 0
            EXPECT_EQ(BackGroundColour.g, 128);
        }
        std::ifstream in("interface.def", std::ios::binary);
        ASSERT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), bytes);
        // Ending the session in each round makes the next one go through start-up again and read
        // the new file.
        EndHeadlessSession();
    }
}

// Colour components are 8-bit: values beyond the range, up to the ends of a 32-bit number and
// past them, are taken as 0 or 255 and the ramps are built from those.
TEST_F(InterfaceConfig, ColoursOutOfRangeAreClamped)
{
    struct Case {
        const char* value;
        int component;
    };
    const Case cases[] = {
        {"2147483647", 255}, {"99999999999", 255}, {"256", 255},        {"255", 255}, {"17", 17}, {"0", 0},
        {"-1", 0},           {"-2147483648", 0},   {"-99999999999", 0},
    };
    for (const Case& c : cases) {
        // Only one component of each colour is written. The others keep their defaults, 255 for
        // the grey button and 0 for the background, which is why the expected colours below mix
        // the tested value with those.
        WriteDef(std::string("ButtonGrey_R: ") + c.value + "\r\nBackGround_B: " + c.value + "\r\n");
        StartHeadlessSession();
        EXPECT_EQ(ButtonColours[BUTTON_GREY].r, c.component) << c.value;
        EXPECT_EQ(BackGroundColour.b, c.component) << c.value;
        EXPECT_EQ(ButtonRamps[BUTTON_GREY][0], GetRgb(c.component, 255, 255)) << c.value;
        // Shade 3 is half the component, rounded down: 17 gives 51 / 6 = 8, and the untouched 255
        // gives 127. A ramp built from the unclamped number would differ here.
        EXPECT_EQ(ButtonRamps[BUTTON_GREY][3], GetRgb(c.component * 3 / 6, 127, 127)) << c.value;
        EXPECT_EQ(BackgroundPixel, GetRgb(0, 0, c.component)) << c.value;
        EndHeadlessSession();
    }
}

// Settings files of random keys and numbers of any size: every colour lands in 0..255. Run under
// the sanitizers, this also shows that no value makes undefined behaviour.
TEST_F(InterfaceConfig, RandomSettingsKeepColoursInRange)
{
    const char* const keys[] = {"ButtonGrey_R",   "ButtonRed_G",  "ButtonGreen_B",           "ButtonBlue_R",
                                "ButtonYellow_G", "ButtonCyan_B", "ButtonMagenta_R",         "BackGround_R",
                                "BackGround_G",   "BackGround_B", "BrixConfigHerculesDebug", "PaddLeftKeys3"};
    // The list holds both ends of a 32-bit number, 2 to the power 32, which would wrap to 0, a
    // number too long even for 64 bits, and a hexadecimal form.
    const char* const numbers[] = {"2147483647", "-2147483648", "4294967296", "-1", "99999999999999999999", "0x7F"};
    std::mt19937 random(23);
    for (int round = 0; round < 40; ++round) {
        std::string text;
        // Twelve lines drawn from twelve keys often repeat a key. The range check holds whichever
        // of the repeated lines takes effect.
        for (int line = 0; line < 12; ++line) {
            text += keys[random() % std::size(keys)];
            text += ": ";
            text +=
                random() % 2 ? numbers[random() % std::size(numbers)] : std::to_string(static_cast<int32_t>(random()));
            text += "\r\n";
        }
        WriteDef(text);
        StartHeadlessSession();
        for (const RgbSetting& c : ButtonColours)
            for (int v : {c.r, c.g, c.b})
                ASSERT_TRUE(v >= 0 && v <= 255) << text;
        for (int v : {BackGroundColour.r, BackGroundColour.g, BackGroundColour.b})
            ASSERT_TRUE(v >= 0 && v <= 255) << text;
        EndHeadlessSession();
    }
}

TEST_F(InterfaceConfig, WriteThenReadGivesTheSameSettings)
{
    StartHeadlessSession();
    BrixConfigHerculesDebug = 0x12;
    BrixConfigSnapStart = 41;
    // Slots 1 and 10 get different keys, so a lookup that took one slot's line for the other's
    // would show up in the values read back.
    PaddLeftKeys[10] = 0x20 << 16;
    PaddLeftKeys[1] = 0x1F << 16;
    std::strcpy(BrixConfigSnapPath, "snaps/");
    WriteInterfaceConfig();
    ASSERT_TRUE(fs::exists("interface.def"));
    // Everything changed above is wiped first, so the values checked below can only have come from
    // the file.
    BrixConfigHerculesDebug = 0;
    BrixConfigSnapStart = 0;
    PaddLeftKeys[10] = PaddLeftKeys[1] = 0;
    BrixConfigSnapPath[0] = 0;
    ReadInterfaceConfig();
    EXPECT_EQ(BrixConfigHerculesDebug, 0x12);
    EXPECT_EQ(BrixConfigSnapStart, 41);
    EXPECT_EQ(PaddLeftKeys[10], 0x20 << 16);  // slot 1's line comes first, so slot 1 reads its own
    EXPECT_EQ(PaddLeftKeys[1], 0x1F << 16);
    EXPECT_STREQ(BrixConfigSnapPath, "snaps/");
    // These are globals that outlive the fixture. They go back to the values the no-file test
    // expects, so nothing of this test is left for a later one.
    BrixConfigHerculesDebug = 0;
    PaddLeftKeys[10] = PaddLeftKeys[1] = 0;
}

}  // namespace
