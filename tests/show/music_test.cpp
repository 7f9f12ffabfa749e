// music_test.cpp -- the show's music: started from "zephyrine.mod" when it can be, stopped only when it was on.
#include "core/framework.h"
#include "input/keyboard_mouse.h"
#include "platform/platform.h"
#include "platform/facade/dsound.h"
#include "platform/headless/headless_audio.h"
#include "player/player.h"
#include "show/show.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

using namespace brix;

namespace {

namespace fs = std::filesystem;

// A folder of its own as the current directory, with or without a module named "zephyrine.mod".
class ShowMusic : public ::testing::Test {
protected:
    void SetUp() override
    {
        ShowReset(PLATFORM_HEADLESS);
        saved = fs::current_path();
        std::random_device random;
        folder = fs::temp_directory_path() / ("zephyrine_music_" + std::to_string(random()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::current_path(folder);
    }
    void TearDown() override
    {
        CloseOutput();
        fs::current_path(saved);
        fs::remove_all(folder);
    }
    // The show's own module, as the build writes it.
    void PutModule() { fs::copy_file(fs::path(ZEPHYRINE_BINARY_DIR) / "zephyrine.mod", folder / "zephyrine.mod"); }
    // A file of that name that is no module.
    void PutText() { std::ofstream(folder / "zephyrine.mod") << "# not a module, only text\n"; }
    // A pass with no step due and Escape held.
    int EscapePass()
    {
        FrameClockMs = ShowStartMs;
        LastKey = 27;
        NewKey = 0;
        int result = ShowFrame();
        LastKey = 0;
        return result;
    }
    fs::path saved, folder;
};

TEST_F(ShowMusic, NoModuleMeansSilenceWithTheOutputClosed)
{
    EXPECT_EQ(StartMusic(), 0);
    EXPECT_FALSE(OutputIsOpen());
    EXPECT_EQ(ShowModule, nullptr);
}

TEST_F(ShowMusic, AFileThatIsNoModuleMeansSilence)
{
    PutText();
    EXPECT_EQ(StartMusic(), 0);
    EXPECT_FALSE(OutputIsOpen());
}

// When the music cannot start, the show goes on silently and says why in one line.
TEST_F(ShowMusic, SaysWhyThereIsNoMusic)
{
    struct Case {
        const char* name;
        int file;  // 0 none, 1 a text, 2 the show's module, as "zephyrine.mod"
        bool noDevice;
        const char* message;
    };
    const Case cases[] = {
        {"no file", 0, false, "No music: \"zephyrine.mod\" not found in the current folder nor beside the program\n"},
        {"not a module", 1, false, "No music: \"zephyrine.mod\" is not a module (MOD, S3M, XM or IT)\n"},
        {"no device", 2, true, "No music: no sound device could be opened\n"},
    };
    for (const Case& c : cases) {
        fs::remove(folder / "zephyrine.mod");
        if (c.file == 1)
            PutText();
        if (c.file == 2)
            PutModule();
        HeadlessFailDirectSound(DS_STEP_CREATE, c.noDevice ? DSERR_GENERIC : DS_OK);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(StartMusic(), 0) << c.name;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message) << c.name;
        EXPECT_FALSE(OutputIsOpen()) << c.name;
    }
    HeadlessFailDirectSound(DS_STEP_CREATE, DS_OK);
}

TEST_F(ShowMusic, EscapeStopsTheMusicThatPlays)
{
    PutModule();
    MusicOn = StartMusic();
    ASSERT_EQ(MusicOn, 1);
    EXPECT_TRUE(OutputIsOpen());
    ASSERT_NE(ShowModule, nullptr);
    EXPECT_EQ(EscapePass(), 0);
    EXPECT_FALSE(OutputIsOpen());
    EXPECT_EQ(ShowModule, nullptr);
    EXPECT_EQ(MusicOn, 0);
}

// With the music off nothing is freed or closed at the end: an output someone else opened stays.
TEST_F(ShowMusic, EscapeLeavesOtherOutputAloneWhenSilent)
{
    SetOutputType(2);
    SelectOutputDevice(0);
    ASSERT_TRUE(OpenOutput(22050, 8));
    MusicOn = 0;
    EXPECT_EQ(EscapePass(), 0);
    EXPECT_TRUE(OutputIsOpen());
}

}  // namespace
