// showrender_test.cpp -- the showrender tool: the whole sequence's step count, identical frames from two runs, the
// video.
#include "show_steps.h"
#include "../support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

using namespace brix;

namespace {

namespace fs = std::filesystem;

// A scratch folder of this test's own, so that test runs side by side never meet.
fs::path Scratch(const char* name)
{
    return MakeScratchFolder(name);
}

// Runs showrender with arguments in a fresh folder (no module there, so silently); its output.
// The folder also holds its single-instance lock, so that runs side by side do not meet.
std::string RunShowrender(const fs::path& folder, const std::string& arguments)
{
    fs::remove_all(folder);
    fs::create_directories(folder / "frames");
    std::string command = "cd '" + folder.string() + "' && XDG_RUNTIME_DIR='" + folder.string() +
                          "' '" ZEPHYRINE_BINARY_DIR "/showrender' " + arguments + " > out.txt 2>&1";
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
    fs::path folder = Scratch("showrender_test_total");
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
    fs::path a = Scratch("showrender_test_a");
    fs::path b = Scratch("showrender_test_b");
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

// The module the build composes plays from the show's first step: the first 30 seconds of the
// recorded music are neither silent nor clipped.
TEST(Showrender, TheComposedModulePlaysFromTheFirstStep)
{
    fs::path folder = Scratch("showrender_test_music");
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(fs::path(ZEPHYRINE_BINARY_DIR) / "zephyrine.mod", folder / "zephyrine.mod");
    std::string command = "cd '" + folder.string() + "' && XDG_RUNTIME_DIR='" + folder.string() +
                          "' '" ZEPHYRINE_BINARY_DIR "/showrender' --until 1500 --wav music.wav > out.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string wav = ReadFile(folder / "music.wav");
    ASSERT_GT(wav.size(), 44u);
    // 16-bit stereo at 22050 Hz after the 44-byte header; 30 s is 1500 steps of 20 ms.
    const size_t frames = std::min<size_t>((wav.size() - 44) / 4, 30 * 22050);
    EXPECT_GE(frames, 29u * 22050);
    int peak = 0;
    double energy = 0;
    size_t silentSecond = 0, loudSeconds = 0;
    for (size_t second = 0; second * 22050 < frames; ++second) {
        double secondEnergy = 0;
        for (size_t f = second * 22050; f < std::min(frames, (second + 1) * 22050); ++f)
            for (int c = 0; c < 2; ++c) {
                const size_t at = 44 + f * 4 + c * 2;
                const int v = static_cast<int16_t>(uint8_t(wav[at]) | (uint8_t(wav[at + 1]) << 8));
                peak = std::max(peak, std::abs(v));
                secondEnergy += double(v) * v;
            }
        energy += secondEnergy;
        if (secondEnergy / (2 * 22050) > 100.0 * 100.0)
            ++loudSeconds;
        else
            silentSecond = second + 1;
    }
    EXPECT_GE(loudSeconds, 28u) << "last quiet second: " << silentSecond;
    EXPECT_LT(peak, 32767);
    EXPECT_GT(energy, 0);
    fs::remove_all(folder);
}

TEST(Showrender, VideoWithMusicThroughFfmpeg)
{
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg is not installed";
    fs::path folder = Scratch("showrender_test_video");
    RunShowrender(folder, "--video clip.mp4 --until 100");
    EXPECT_GT(fs::file_size(folder / "clip.mp4"), 1000u);
    // The picture-only file and the music file are taken away once muxed.
    EXPECT_FALSE(fs::exists(folder / "clip.mp4.picture.mp4"));
    EXPECT_FALSE(fs::exists(folder / "clip.mp4.music.wav"));
    fs::remove_all(folder);
}

}  // namespace
