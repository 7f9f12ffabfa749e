// modplay_test.cpp -- the modplay command line: options, messages, exit codes and the files it writes.
#include <gtest/gtest.h>
#include "../support/corpus.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// The code is -1 when the shell could not be started or was ended by a signal, otherwise the exit
// code from 0 to 255.
struct ModplayRun {
    int code;
    std::string out;  // stdout and stderr together
};

// Blocks until modplay has ended. The arguments go to the shell as they stand, so a caller must
// quote paths itself.
ModplayRun Modplay(const std::string& arguments)
{
    // Keeps the logs of several runs in one process apart, even if two runs read the same clock
    // value.
    static int count = 0;
    std::string log = (fs::temp_directory_path() /
                       ("modplay_cli_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) +
                        "_" + std::to_string(count++) + ".txt"))
                          .string();
    // The log redirection must come before 2>&1, or stderr would still go to the test's own
    // stdout.
    std::string command = std::string(ZEPHYRINE_BINARY_DIR) + "/modplay " + arguments + " > '" + log + "' 2>&1";
    // A POSIX wait status: the exit code in bits 8..15, a signal number in the low 7 bits.
    int status = std::system(command.c_str());
    std::ifstream in(log);
    // A status of 0x0200 has its low 7 bits clear and gives 2.
    ModplayRun run{(status == -1 || (status & 0x7F)) ? -1 : (status >> 8) & 0xFF,
                   std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
    std::remove(log.c_str());
    return run;
}

std::string Corpus(const char* name)
{
    return std::string("'") + ZEPHYRINE_MODULES_DIR + "/" + name + "'";
}

TEST(Modplay, UsageErrorsExitWith2)
{
    // None of these files is created here, so a 2 instead of the load failure's 1 shows that the
    // arguments are refused before a file is opened.
    const char* cases[] = {
        "",  // no file
        "--mixer bogus x.mod",
        "--voices 0 x.mod",
        "--voices 257 x.mod",
        "--rate 100 x.mod",
        "--seconds 0 x.mod",
        "--frobnicate x.mod",
        "-o out.wav a.mod b.mod",  // a render takes one file
        "-o out.wav --loop forever a.mod",
    };
    for (const char* args : cases) {
        ModplayRun run = Modplay(args);
        EXPECT_EQ(run.code, 2) << args;
        EXPECT_FALSE(run.out.empty()) << args;
    }
}

TEST(Modplay, LoadFailuresExitWith1AndSayWhy)
{
    SKIP_WITHOUT_CORPUS();
    struct Case {
        std::string args;
        const char* words;
    };
    // The second file exists but holds no module, so it gets past opening and fails on its
    // contents.
    const Case cases[] = {
        {"--info /nonexistent/a.mod", "cannot open"},
        {"--info " + Corpus("PROVENANCE.tsv"), "not a module"},
        {"--render /tmp/never.wav /nonexistent/a.mod", "cannot open"},
    };
    for (const Case& c : cases) {
        ModplayRun run = Modplay(c.args);
        EXPECT_EQ(run.code, 1) << c.args;
        EXPECT_NE(run.out.find(c.words), std::string::npos) << c.args << ": " << run.out;
    }
}

TEST(Modplay, InfoDescribesTheModule)
{
    SKIP_WITHOUT_CORPUS();
    ModplayRun run = Modplay("--info " + Corpus("dreamfish-sanxion.mod"));
    ASSERT_EQ(run.code, 0) << run.out;
    for (const char* text : {"Format:       MOD", "Title:        sanxion", "Channels:     4", "Song length:  45 orders",
                             "Samples:      31", "forward", "8280 Hz"})
        EXPECT_NE(run.out.find(text), std::string::npos) << text;
}

TEST(Modplay, RenderHonoursRateAndSeconds)
{
    SKIP_WITHOUT_CORPUS();
    std::string wav = (fs::path(ZEPHYRINE_BINARY_DIR) / "modplay_cli_rate.wav").string();
    ModplayRun run = Modplay("--render '" + wav + "' --seconds 2 --rate 44100 --voices 2 --mixer standard " +
                             Corpus("dreamfish-sanxion.mod"));
    ASSERT_EQ(run.code, 0) << run.out;
    std::ifstream in(wav, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Removed before the size check, which would leave the file behind if it ended the test.
    std::remove(wav.c_str());
    // A 44-byte header, then 2 seconds of 44100 frames at 4 bytes each: 352844 bytes. It must hold
    // before the fixed offsets below are read.
    ASSERT_EQ(bytes.size(), 44u + 2u * 44100u * 4u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    // Reads a little-endian number. The cast to uint8_t comes first because a signed char would
    // smear its sign over the higher bytes: 44100 is stored as 44 AC 00 00.
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
    };
    EXPECT_EQ(u32(24), 44100u);                 // rate
    EXPECT_EQ(u32(28), 44100u * 4u);            // bytes per second
    EXPECT_EQ(u32(40), 2u * 44100u * 4u);       // data size
    // The RIFF size leaves out the first 8 bytes of the file, so 44 - 8 = 36 header bytes are
    // counted with the data.
    EXPECT_EQ(u32(4), 36u + 2u * 44100u * 4u);  // RIFF size
}

}  // namespace
