// corpus_test.cpp -- every MOD of the corpus loads and renders with sound through modplay; renders repeat exactly.
#include "player/player.h"
#include "../support/corpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace brix;

namespace {

namespace fs = std::filesystem;

// The corpus file that carries a .mod name but holds an XM module.
const char* const NOT_A_MOD = "area1-game2.mod";

// gtest calls this while it registers tests, before any test runs. The error_code overload makes a
// missing folder an empty list instead of an exception.
std::vector<std::string> CorpusMods()
{
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(ZEPHYRINE_MODULES_DIR, error)) {
        if (entry.path().extension() == ".mod" && entry.path().filename() != NOT_A_MOD)
            names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified. Sorting keeps the test order stable and makes mods[0] the
    // same file in each run.
    std::sort(names.begin(), names.end());
    return names;
}

std::string CorpusPath(const std::string& name)
{
    return std::string(ZEPHYRINE_MODULES_DIR) + "/" + name;
}

// A file that cannot be opened gives an empty vector, which the callers' size checks then catch.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs modplay --render at the show's rate; returns its exit code.
int Render(const std::string& module, const std::string& wav, int seconds, const std::string& extra = "")
{
    // Single quotes carry paths with spaces through the shell, so a path must not contain one
    // itself. The extra text is left unquoted so that it can hold several arguments.
    std::string command = std::string(ZEPHYRINE_BINARY_DIR) + "/modplay --render '" + wav +
                          "' --rate 22050 --seconds " + std::to_string(seconds) + " " + extra + " '" + module +
                          "' 2>/dev/null";
    // A POSIX wait status: the exit code in bits 8..15, a signal number in the low 7 bits.
    int status = std::system(command.c_str());
    // -1 stands for a command that could not be started or died from a signal, so a crash never
    // passes for an exit code.
    if (status == -1 || (status & 0x7F) != 0)
        return -1;
    return (status >> 8) & 0xFF;
}

std::string TempWav(const std::string& tag)
{
    // Set once per process: a tag gives the same path throughout a run, and another run gets
    // different files.
    static const std::string run = std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    return (fs::temp_directory_path() / ("modplay_test_" + run + "_" + tag + ".wav")).string();
}

class CorpusMod : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusMod, LoadsAsAMod)
{
    Module* module = LoadModule(CorpusPath(GetParam()).c_str());
    ASSERT_NE(module, nullptr) << "LoadStatus " << int(LoadStatus);
    EXPECT_EQ(module->format, FORMAT_MOD);
    EXPECT_GE(module->channelCount, 1);
    EXPECT_LE(module->channelCount, 64);
    // The order list has 128 entries, so the loop stops there even if songLength is larger. Each
    // order has to name an existing pattern.
    for (int i = 0; i < module->songLength && i < 128; ++i)
        EXPECT_LT(module->orders[i], module->patternCount);
    FreeModule(module);
}

TEST_P(CorpusMod, Renders30SecondsWithSound)
{
    std::string wav = TempWav(GetParam());
    ASSERT_EQ(Render(CorpusPath(GetParam()), wav, 30), 0);
    std::vector<uint8_t> bytes = ReadFile(wav);
    // Deleted before the checks, because a failing ASSERT leaves the function at once.
    std::remove(wav.c_str());
    // A 44-byte header, then 30 seconds of 22050 frames at 4 bytes each: 2646044 bytes in all.
    ASSERT_EQ(bytes.size(), 44u + 30u * 22050u * 4u);
    EXPECT_TRUE(std::any_of(bytes.begin() + 44, bytes.end(), [](uint8_t b) { return b != 0; }));
}

// Without the corpus there is nothing to instantiate.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusMod);
INSTANTIATE_TEST_SUITE_P(Corpus, CorpusMod, ::testing::ValuesIn(CorpusMods()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // Cuts off ".mod". gtest accepts only letters, digits and
                             // underscores, so "my-song.mod" becomes "my_song"; names must still
                             // differ afterwards.
                             std::string name = info.param.substr(0, info.param.size() - 4);
                             // isalnum is undefined for negative values, hence the cast for
                             // characters outside ASCII.
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(CorpusRender, IsTheSameByteForByteEachTime)
{
    SKIP_WITHOUT_CORPUS();
    std::vector<std::string> mods = CorpusMods();
    ASSERT_FALSE(mods.empty());
    for (const char* mixer : {"standard", "mmx-p5"}) {
        std::string a = TempWav("a"), b = TempWav("b");
        ASSERT_EQ(Render(CorpusPath(mods[0]), a, 5, std::string("--mixer ") + mixer), 0);
        ASSERT_EQ(Render(CorpusPath(mods[0]), b, 5, std::string("--mixer ") + mixer), 0);
        std::vector<uint8_t> first = ReadFile(a), second = ReadFile(b);
        std::remove(a.c_str());
        std::remove(b.c_str());
        EXPECT_EQ(first.size(), 44u + 5u * 22050u * 4u) << mixer;
        // Comparing inside EXPECT_TRUE keeps a failure from printing the contents of both files.
        EXPECT_TRUE(first == second) << mixer;
    }
}

TEST(CorpusRender, UnloadableFilesExitWith1)
{
    std::string wav = TempWav("bad");
    EXPECT_EQ(Render("/nonexistent/file.mod", wav, 1), 1);
    std::string junk = TempWav("junk");
    {
        // The inner scope closes the stream, so all 5000 bytes are on disk before modplay opens
        // the file.
        std::ofstream out(junk, std::ios::binary);
        out << std::string(5000, 'x');
    }
    EXPECT_EQ(Render(junk, wav, 1), 1);
    std::remove(junk.c_str());
    std::remove(wav.c_str());
}

}  // namespace
