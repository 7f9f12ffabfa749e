// frames_test.cpp -- the show through the framework on the headless backend, read from the presented screen.
#include "display/surface.h"
#include "core/framework.h"
#include "platform/facade/kernel_misc.h"
#include "platform/headless/headless_window.h"
#include "platform/platform.h"
#include "show/data/show_data.h"
#include "show/headless_show.h"
#include "show/show.h"
#include "show/text_pages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace brix;

namespace {

// Each test starts the show afresh and plays it to the part it looks at.
class ShowFrames : public ::testing::Test {
protected:
    // The single-instance lock lives in a folder of this process's own, so that test processes
    // running side by side do not take each other for a second instance.
    static void SetUpTestSuite()
    {
        std::random_device random;
        lockFolder = std::filesystem::temp_directory_path() / ("zephyrine_frames_" + std::to_string(random()));
        std::filesystem::create_directories(lockFolder);
        setenv("XDG_RUNTIME_DIR", lockFolder.c_str(), 1);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(lockFolder); }
    void SetUp() override
    {
        ShowReset(PLATFORM_HEADLESS);
        char noArguments[] = "";
        HeadlessShowStartUp(noArguments);
    }
    // Gives up the single-instance lock, so that a showrender run from a later test may start.
    void TearDown() override { ShowReset(PLATFORM_SDL); }
    static inline std::filesystem::path lockFolder;
    // Plays marks until the given part is in the given state, or the show ends.
    static bool PlayUntil(int part, int state)
    {
        while (!(CurrentPart == part && ShowState == state))
            if (!HeadlessShowMark())
                return false;
        return true;
    }
    static WORD Presented(int x, int y) { return HeadlessPresentedPixel(x, y); }
};

TEST_F(ShowFrames, AfterTheTitleOnlyTheScreenFaceIsBlack)
{
    // The title's last step clears the mode-1 area; the pass after it presents the whole screen.
    ASSERT_TRUE(PlayUntil(9, SHOW_FADE_OUT));
    ASSERT_TRUE(HeadlessShowMark());
    ASSERT_EQ(ShowState, SHOW_PICK);
    int width, height;
    ASSERT_EQ(HeadlessPrimary(&width, &height).size(), 640u * 480u);
    // The screen face (x 113-528, y 103-376) is black; every other pixel is the picture's, also
    // the column and line just left of and above the face that the clear reached.
    int faceBlack = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            bool face = x >= 113 && x <= 528 && y >= 103 && y <= 376;
            if (face)
                faceBlack += Presented(x, y) == 0;
            else
                ASSERT_EQ(Presented(x, y), TitlePicture[y * 640 + x]) << x << "," << y;
        }
    EXPECT_EQ(faceBlack, 416 * 274);
}

TEST_F(ShowFrames, ATextPageAtFullLevelShowsItsTextOnLineOneHundred)
{
    ASSERT_TRUE(PlayUntil(3, SHOW_MAIN));
    ASSERT_TRUE(HeadlessShowMark());
    ASSERT_EQ(ShowState, SHOW_MAIN);
    const char* text = TextPages[PageIndex - 1].text;
    // The text as it is drawn at full level, 14 lines of 320 pixels.
    std::vector<uint16_t> expected(320 * 14, 0);
    DrawTextLine(expected.data(), 320, text, TextPalette);
    int same = 0, ball = 0;
    for (int y = 0; y < 14; y++)
        for (int x = 0; x < 320; x++) {
            WORD p = Presented(160 + x, 140 + 100 + y);
            if (p == expected[y * 320 + x])
                same++;
            else if (p == TextPalette[4] || p == TextPalette[8] || p == TextPalette[12])
                ball++;
            else
                ADD_FAILURE() << "pixel " << x << "," << 100 + y << " is neither text nor ball";
        }
    EXPECT_EQ(same + ball, 320 * 14);
    EXPECT_GT(same, 320 * 14 / 2);
    // The line above the text holds no text pixel.
    for (int x = 0; x < 320; x++) {
        WORD p = Presented(160 + x, 140 + 99);
        EXPECT_TRUE(p == 0 || p == TextPalette[4] || p == TextPalette[8] || p == TextPalette[12]) << x;
    }
}

TEST_F(ShowFrames, TheMonitorFrameStaysAroundTheTextPages)
{
    ASSERT_TRUE(PlayUntil(3, SHOW_MAIN));
    for (int x : {0, 50, 600, 639})
        for (int y : {0, 60, 400, 479})
            EXPECT_EQ(Presented(x, y), TitlePicture[y * 640 + x]) << x << "," << y;
    // Inside the screen face but outside the low-resolution area: black.
    EXPECT_EQ(Presented(120, 110), 0);
    EXPECT_EQ(Presented(520, 370), 0);
}

}  // namespace
