// corpus_test.cpp -- every S3M, XM and IT module of the corpus loads, and renders 30 seconds with sound through
// modplay.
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

// Finds the module files in ZEPHYRINE_MODULES_DIR and runs two tests on each. CorpusModules pairs
// a file name with the format that name implies, and the suite at the end turns those pairs into
// test parameters. One test loads the module in this process and compares the loader's format with
// the expected one. The other has the modplay binary write a temporary WAV and probes it for
// sound, so a crash while rendering fails one test and leaves the test program running.
struct CorpusEntry {
    std::string name;
    int format;
};

// The module's name where a failure prints its parameter.
void PrintTo(const CorpusEntry& c, std::ostream* out)
{
    *out << c.name;
}

// The corpus file that carries a .mod name but holds an XM module.
const char* const XM_NAMED_MOD = "area1-game2.mod";

std::vector<CorpusEntry> CorpusModules()
{
    std::vector<CorpusEntry> entries;
    // With an error code, a directory that cannot be opened gives an empty list where the other
    // overload would throw.
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(ZEPHYRINE_MODULES_DIR, error)) {
        std::string ext = entry.path().extension().string();
        std::string name = entry.path().filename().string();
        if (ext == ".s3m")
            entries.push_back({name, FORMAT_S3M});
        else if (ext == ".xm" || name == XM_NAMED_MOD)
            entries.push_back({name, FORMAT_XM});
        else if (ext == ".it")
            entries.push_back({name, FORMAT_IT});
    }
    // Directory order is unspecified; sorting keeps the test order the same between runs.
    std::sort(entries.begin(), entries.end(),
              [](const CorpusEntry& a, const CorpusEntry& b) { return a.name < b.name; });
    return entries;
}

std::string CorpusPath(const std::string& name)
{
    return std::string(ZEPHYRINE_MODULES_DIR) + "/" + name;
}

std::string TempWav(const std::string& tag)
{
    static const std::string run = std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    return (fs::temp_directory_path() / ("formats_test_" + run + "_" + tag + ".wav")).string();
}

// Runs modplay --render for the given seconds; its exit code, -1 when it died.
int Render(const std::string& module, const std::string& wav, int seconds)
{
    std::string command = std::string(ZEPHYRINE_BINARY_DIR) + "/modplay --render '" + wav + "' --seconds " +
                          std::to_string(seconds) + " '" + module + "' >/dev/null 2>&1";
    int status = std::system(command.c_str());
    // In a POSIX wait status the low seven bits hold a killing signal and bits 8 to 15 the exit
    // code, so 0x0300 returns 3.
    if (status == -1 || (status & 0x7F) != 0)
        return -1;
    return (status >> 8) & 0xFF;
}

class Corpus : public ::testing::TestWithParam<CorpusEntry> {};

TEST_P(Corpus, LoadsInItsFormat)
{
    Module* module = LoadModule(CorpusPath(GetParam().name).c_str());
    ASSERT_NE(module, nullptr) << "LoadStatus " << int(LoadStatus);
    EXPECT_EQ(module->format, GetParam().format);
    EXPECT_GE(module->channelCount, 1);
    EXPECT_LE(module->channelCount, 64);
    // Order values 254 and 255 are markers in S3M and IT, not pattern numbers, so the bound skips
    // them.
    for (int i = 0; i < module->songLength; ++i) {
        if (module->orders[i] < 254) {
            EXPECT_LT(module->orders[i], module->patternCount) << "order " << i;
        }
    }
    FreeModule(module);
}

TEST_P(Corpus, Renders30SecondsWithSound)
{
    std::string wav = TempWav(GetParam().name);
    ASSERT_EQ(Render(CorpusPath(GetParam().name), wav, 30), 0);
    std::ifstream in(wav, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(wav);
    // 30 × 22050 × 4 = 2,646,000 bytes follow the 44-byte header; a file four bytes short already
    // fails.
    ASSERT_GT(bytes.size(), 44u + 30u * 22050u * 4u - 4u);
    // Sound: a fair share of the 16-bit samples away from silence.
    size_t loud = 0, total = 0;
    // Probes one sample in 97; the odd stride makes the probes alternate between the channels of
    // interleaved stereo.
    for (size_t i = 44; i + 1 < bytes.size(); i += 2 * 97) {
        int16_t v = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
        loud += v > 64 || v < -64;
        ++total;
    }
    // More than a tenth must be loud. The strict comparison also fails when nothing was probed.
    EXPECT_GT(loud * 10, total) << loud << " of " << total;
}

// Without the corpus there is nothing to instantiate.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Corpus);
INSTANTIATE_TEST_SUITE_P(Modules, Corpus, ::testing::ValuesIn(CorpusModules()),
                         [](const ::testing::TestParamInfo<CorpusEntry>& info) {
                             std::string n = info.param.name;
                             // GoogleTest accepts only letters, digits and underscores here:
                             // "area1-game2.mod" becomes "area1_game2_mod".
                             for (char& ch : n) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             }
                             return n;
                         });

}  // namespace
