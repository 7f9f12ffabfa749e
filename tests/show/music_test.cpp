// music_test.cpp -- the show's music: started from "zephyrine.mod" when it can be, stopped only when it was on.
#include "framework/framework.h"
#include "input/keyboard_mouse.h"
#include "platform/platform.h"
#include "player/player.h"
#include "show/show.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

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
    void PutModule(const char* name) { fs::copy_file(fs::path(ZEPHYRINE_MODULES_DIR) / name, folder / "zephyrine.mod"); }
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
    fs::copy_file(fs::path(ZEPHYRINE_MODULES_DIR) / "README.md", folder / "zephyrine.mod");
    EXPECT_EQ(StartMusic(), 0);
    EXPECT_FALSE(OutputIsOpen());
}

TEST_F(ShowMusic, EscapeStopsTheMusicThatPlays)
{
    PutModule("AnarchyMenu1.mod");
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
