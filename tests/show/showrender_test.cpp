// showrender_test.cpp -- the showrender tool: the whole sequence's step count, identical frames from two runs, the video.
#include "show_steps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs showrender with arguments in a fresh folder (no module there, so silently); its output.
// The folder also holds its single-instance lock, so that runs side by side do not meet.
std::string RunShowrender(const fs::path& folder, const std::string& arguments)
{
    fs::remove_all(folder);
    fs::create_directories(folder / "frames");
    std::string command = "cd '" + folder.string() + "' && XDG_RUNTIME_DIR='" + folder.string() + "' '" ZEPHYRINE_BINARY_DIR
                          "/showrender' " + arguments + " > out.txt 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream out(folder / "out.txt");
    return std::string(std::istreambuf_iterator<char>(out), {});
}

std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Showrender, PlaysTheWholeSequenceInTheStepsOfTheTable)
{
    fs::path folder = fs::temp_directory_path() / "showrender_test_total";
    std::string out = RunShowrender(folder, "--space-after 500");
    std::ostringstream expected;
    expected << "total steps " << TableTotalSteps(500) << " ";
    EXPECT_NE(out.find(expected.str()), std::string::npos) << out;
    EXPECT_NE(out.find("part 0  RockScroller"), std::string::npos);
    EXPECT_NE(out.find("part 8  typewriter page"), std::string::npos);
    fs::remove_all(folder);
}

TEST(Showrender, TwoRunsGiveTheSameFrames)
{
    fs::path a = fs::temp_directory_path() / "showrender_test_a";
    fs::path b = fs::temp_directory_path() / "showrender_test_b";
    RunShowrender(a, "--frames frames --at 120,300 --until 300 --wav music.wav");
    RunShowrender(b, "--frames frames --at 120,300 --until 300 --wav music.wav");
    for (const char* name : {"frames/frame_00120.png", "frames/frame_00300.png", "music.wav"}) {
        std::string first = ReadFile(a / name);
        EXPECT_GT(first.size(), 44u) << name;
        EXPECT_EQ(first, ReadFile(b / name)) << name;
    }
    EXPECT_FALSE(fs::exists(a / "frames/frame_00200.png"));
    fs::remove_all(a);
    fs::remove_all(b);
}

TEST(Showrender, VideoWithMusicThroughFfmpeg)
{
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg is not installed";
    fs::path folder = fs::temp_directory_path() / "showrender_test_video";
    RunShowrender(folder, "--video clip.mp4 --until 100");
    EXPECT_GT(fs::file_size(folder / "clip.mp4"), 1000u);
    // The picture-only file and the music file are taken away once muxed.
    EXPECT_FALSE(fs::exists(folder / "clip.mp4.picture.mp4"));
    EXPECT_FALSE(fs::exists(folder / "clip.mp4.music.wav"));
    fs::remove_all(folder);
}

}  // namespace
