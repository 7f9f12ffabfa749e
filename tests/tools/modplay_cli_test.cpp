// modplay_cli_test.cpp -- modplay keeps files safe: refused outputs and inputs, full disks, stops,
// the song's length, exact --seconds, standard output, the command line's own messages.
#include "fixture_module.h"
#include "brix/version.h"
#include "tool_run.h"

#include "player/player.h"
#include "player/profile.h"
#include "player/song_length.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace brix;

namespace {

// Runs modplay as a child process and checks what its caller sees: the exit code, the messages,
// the sound bytes and the files left behind. A test fills a scratch folder, often with a silent
// MOD from WriteFixtureMod, and starts the program through Modplay, or through RunTool with a
// ToolCall when it needs a signal, a terminal or a redirected output. Code 2 stands for a refused
// command line, 1 for a file or device that cannot be used, and 128 plus the signal number for a
// stop. Lengths are compared in bytes, at 4 bytes per frame of 16-bit stereo.
ToolRun Modplay(const fs::path& folder, const std::vector<std::string>& args, std::vector<std::string> env = {})
{
    return RunToolIn("modplay", folder, args, env);
}

// Takes the header as the plain 44 bytes of a PCM WAV: 12 for RIFF, 24 for the format chunk, 8 for
// the data chunk's head. One second at 22050 Hz is a file of 88244 bytes and gives 88200. A
// missing or cut file gives 0 instead of wrapping below zero.
uint64_t WavDataBytes(const fs::path& file)
{
    const std::string bytes = ReadAll(file);
    return bytes.size() >= 44 ? bytes.size() - 44 : 0;
}

// A folder with in.mod (a one-order song), a link to it, an existing out.wav, a FIFO, a folder
// and a sparse 300 MiB file.
fs::path RefusalFolder()
{
    const fs::path folder = Scratch("modplay_refusals");
    WriteFixtureMod(folder / "in.mod", {0}, 1);
    // The target is relative to the link's own folder, so it resolves wherever the scratch folder
    // lies.
    fs::create_symlink("in.mod", folder / "link.mod");
    std::ofstream(folder / "out.wav") << "keep me";
    // Opening a FIFO for reading blocks until a writer comes, so a program that opened it before
    // checking its type would hang here.
    mkfifo((folder / "fifo.mod").c_str(), 0644);
    fs::create_directory(folder / "folder.mod");
    std::ofstream(folder / "big.mod").close();
    fs::resize_file(folder / "big.mod", 300ull << 20);
    return folder;
}

TEST(ModplayFiles, RefusesBeforeWritingAnything)
{
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* text;
    };
    // The input counts as the same file when reached through a link or another spelling, so
    // comparing names is not enough, and --force does not lift that refusal. An unusable input
    // gives 1 and a refused output name gives 2, but an output whose folder does not exist gives
    // 1, as the failure comes from creating the file.
    const Case cases[] = {
        {{"--render", "in.mod", "in.mod"}, 2, "in.mod is the same file as the input in.mod; choose another output"},
        {{"-o", "link.mod", "in.mod"}, 2, "link.mod is the same file as the input in.mod"},
        {{"-o", "./in.mod", "link.mod"}, 2, "./in.mod is the same file as the input link.mod"},
        {{"-o", "in.mod", "--force", "in.mod"}, 2, "is the same file as the input"},
        {{"-o", "out.wav", "in.mod"}, 2, "out.wav exists, use --force to overwrite it"},
        {{"-o", "x.wav", "fifo.mod"}, 1, "fifo.mod is not a regular file (a FIFO, a device or a socket)"},
        {{"-o", "x.wav", "folder.mod"}, 1, "folder.mod is a directory, not a file"},
        {{"-o", "x.wav", "big.mod"}, 1, "big.mod is 300 MiB, more than the 256 MiB a module can be; not read"},
        {{"-o", "x.wav", "missing.mod"}, 1, "cannot open missing.mod: No such file or directory"},
        {{"-o", "folder.mod", "in.mod"}, 2, "folder.mod is a directory; name a file to write"},
        {{"-o", "fifo.mod", "--force", "in.mod"}, 2, "fifo.mod is not a regular file; not replaced"},
        {{"-o", "nowhere/x.wav", "in.mod"}, 1, "cannot create nowhere/x.wav: No such file or directory"},
        {{"--info", "fifo.mod"}, 1, "fifo.mod is not a regular file"},
        // Names that name no file, and options taken for a name.
        {{"-o", "", "in.mod"}, 2, "-o wants a file name; \"\" names none"},
        {{"--render", "", "in.mod"}, 2, "--render wants a file name; \"\" names none"},
        {{"-o", "--force", "in.mod"}, 2, "-o wants a file name, not the option \"--force\""},
        {{"--render", "--info", "in.mod"}, 2, "--render wants a file name, not the option \"--info\""},
    };
    // All cases share this folder, which works because none may change it. A case that did write
    // something would make the later ones fail too.
    const fs::path folder = RefusalFolder();
    const std::vector<std::string> before = Listing(folder);
    const std::string module = ReadAll(folder / "in.mod");
    for (const Case& c : cases) {
        // Reads the first two arguments, so a case in this table needs at least two.
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args.back());
        const ToolRun run = Modplay(folder, c.args);
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_NE(run.err.find(c.text), std::string::npos) << run.err;
        // The listing holds names only, and would not show a file overwritten in place. That is
        // why the contents of in.mod and out.wav are compared separately.
        EXPECT_EQ(Listing(folder), before) << "a file was left behind";
        EXPECT_EQ(ReadAll(folder / "in.mod"), module);
        EXPECT_EQ(ReadAll(folder / "out.wav"), "keep me");
    }
    fs::remove_all(folder);
}

TEST(ModplayFiles, ForceReplacesAnExistingOutput)
{
    const fs::path folder = Scratch("modplay_force");
    WriteFixtureMod(folder / "in.mod", {0}, 1);
    std::ofstream(folder / "out.wav") << "old";
    const ToolRun run = Modplay(folder, {"-o", "out.wav", "--force", "--seconds", "1", "--rate", "22050", "in.mod"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(WavDataBytes(folder / "out.wav"), 22050u * 4);
    // The listing includes hidden names, so a temporary file left beside the output would show up
    // here.
    EXPECT_EQ(Listing(folder), (std::vector<std::string>{"in.mod", "out.wav"}));
    fs::remove_all(folder);
}

TEST(ModplayFiles, AFullDiskLeavesNoOutput)
{
    const fs::path folder = Scratch("modplay_full");
    WriteFixtureMod(folder / "in.mod", {0}, 1);
    {
        // 64 KiB: the first second of sound (86 KiB) does not fit.
        TinyDisk disk(folder / "disk", 64 * 1024);
        // The braces end the life of disk before remove_all deletes the folder that contains it.
        if (!disk.mounted)
            GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
        const ToolRun run = Modplay(folder, {"-o", "disk/x.wav", "--seconds", "2", "in.mod"});
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.err.find("cannot write disk/x.wav: No space left on device"), std::string::npos) << run.err;
        EXPECT_TRUE(Listing(folder / "disk").empty());
    }
    fs::remove_all(folder);
}

TEST(ModplayFiles, AFullStandardOutputFails)
{
    const fs::path folder = Scratch("modplay_devfull");
    WriteFixtureMod(folder / "in.mod", {0}, 1);
    ToolCall call;
    call.args = {"-o", "-", "--seconds", "2", "in.mod"};
    call.folder = folder;
    // On Linux, writes to /dev/full fail with "No space left on device", so this needs no root,
    // unlike the small disk above.
    call.stdoutFile = "/dev/full";
    const ToolRun run = RunTool("modplay", call);
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("cannot write standard output: No space left on device"), std::string::npos) << run.err;
    fs::remove_all(folder);
}

TEST(ModplayFiles, AStopDuringARenderLeavesNoOutput)
{
    struct Case {
        int signal;
        int code;
    };
    // The codes follow the shell's rule of 128 plus the signal number: SIGINT is 2 and gives 130,
    // SIGTERM 15 gives 143, SIGHUP 1 gives 129, SIGQUIT 3 gives 131.
    for (const Case& c : {Case{SIGINT, 130}, Case{SIGTERM, 143}, Case{SIGHUP, 129}, Case{SIGQUIT, 131}}) {
        const fs::path folder = Scratch("modplay_stop");
        WriteFixtureMod(folder / "in.mod", {0}, 1);
        ToolCall call;
        // A day at 192 kHz takes minutes: the signal comes in the middle.
        call.args = {"-o", "x.wav", "--seconds", "86400", "--rate", "192000", "in.mod"};
        call.folder = folder;
        call.signal = c.signal;
        call.after = std::chrono::milliseconds(400);
        const ToolRun run = RunTool("modplay", call);
        EXPECT_EQ(run.code, c.code) << run.err;
        // Neither x.wav nor a partly written hidden file may survive the stop.
        EXPECT_EQ(Listing(folder), (std::vector<std::string>{"in.mod"}));
        fs::remove_all(folder);
    }
}

TEST(ModplayRender, LastsTheSongWithoutSeconds)
{
    struct Case {
        const char* name;
        std::vector<int> orders;
        int patterns;
        std::vector<FixtureEffect> effects;
        std::vector<std::string> extra;
        uint64_t frames;
    };
    // Effects are given as pattern, row, command, parameter. The jump in row 15 ends the song
    // after 64 + 16 = 80 rows. The pattern loop sets its start in row 0 and repeats once from row
    // 7, adding 8 rows to 64 for 72. With --loop 2 the song plays once and then twice more, so 3
    // times 128 rows.
    const Case cases[] = {
        {"two orders, then the wrap", {0, 0}, 1, {}, {}, FixtureRowFrames(128)},
        {"a jump back from row 15 of the second order", {0, 1}, 2, {{1, 15, 0xB, 0}}, {}, FixtureRowFrames(80)},
        {"one order jumping to itself", {0}, 1, {{0, 31, 0xB, 0}}, {}, FixtureRowFrames(32)},
        {"a pattern loop played twice", {0}, 1, {{0, 0, 0xE, 0x60}, {0, 7, 0xE, 0x61}}, {}, FixtureRowFrames(72)},
        {"three passes with --loop 2", {0, 0}, 1, {}, {"--loop", "2"}, 3 * FixtureRowFrames(128)},
    };
    const fs::path folder = Scratch("modplay_length");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFixtureMod(folder / "song.mod", c.orders, c.patterns, c.effects);
        // The rate must stay 22050, because FixtureRowFrames counts 441 frames per tick, which
        // holds only there. A row is then 2646 frames, and 128 rows are 338688.
        std::vector<std::string> args = {"-o", "song.wav", "--rate", "22050", "song.mod"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const ToolRun run = Modplay(folder, args);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(WavDataBytes(folder / "song.wav"), c.frames * 4);
        // Without this the next case would be refused, as modplay does not overwrite an existing
        // output without --force.
        fs::remove(folder / "song.wav");
    }
    fs::remove_all(folder);
}

TEST(ModplayRender, LastsTheLengthThePlayerComputesForACorpusModule)
{
    const std::string file = CorpusModule("dreamfish-sanxion.mod");
    if (file.empty())
        GTEST_SKIP() << "no module corpus at " << ZEPHYRINE_MODULES_DIR;
    Module* module = LoadModule(file.c_str());
    ASSERT_NE(module, nullptr);
    // modplay's default profile.
    SetPlaybackProfile(module, PROFILE_TRACKER);
    // The result is in frames at this rate, so it has to match the --rate given to modplay below.
    const uint64_t frames = SongFrames(module, 44100);
    FreeModule(module);
    // Demands more than a minute of sound, so that a length of zero or a few rows cannot pass by
    // agreeing on both sides.
    EXPECT_GT(frames, 60u * 44100);
    const fs::path folder = Scratch("modplay_corpus_length");
    const ToolRun run = Modplay(folder, {"-o", "song.wav", "--rate", "44100", file});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(WavDataBytes(folder / "song.wav"), frames * 4);
    fs::remove_all(folder);
}

TEST(ModplayRender, SecondsGiveExactlyThatManyFrames)
{
    const fs::path folder = Scratch("modplay_seconds");
    WriteFixtureMod(folder / "in.mod", {0}, 1);
    for (const char* rate : {"22050", "44100", "48000"}) {
        SCOPED_TRACE(rate);
        const ToolRun run = Modplay(folder, {"-o", "one.wav", "--seconds", "1", "--rate", rate, "in.mod"});
        ASSERT_EQ(run.code, 0) << run.err;
        // One second is as many frames as the rate: 48000 Hz gives 192000 bytes.
        EXPECT_EQ(WavDataBytes(folder / "one.wav"), std::stoull(rate) * 4);
        fs::remove(folder / "one.wav");
    }
    fs::remove_all(folder);
}

TEST(ModplayRender, StandardOutputGetsTheSameWavAsAFile)
{
    const fs::path folder = Scratch("modplay_stdout");
    // Command 0xF with 3 sets the speed to 3 ticks a row, half of the default 6. The 64 rows then
    // last 64 * 3 * 441 = 84672 frames, or 338688 bytes, which is why the last check halves
    // FixtureRowFrames.
    WriteFixtureMod(folder / "in.mod", {0}, 1, {{0, 0, 0xF, 3}});
    ASSERT_EQ(Modplay(folder, {"-o", "file.wav", "--rate", "22050", "in.mod"}).code, 0);
    ToolCall call;
    call.args = {"-o", "-", "--rate", "22050", "in.mod"};
    call.folder = folder;
    call.stdoutFile = (folder / "piped.wav").string();
    const ToolRun run = RunTool("modplay", call);
    EXPECT_EQ(run.code, 0) << run.err;
    // Comparing whole files covers the header as well, so the sizes in it must be the same on both
    // routes.
    EXPECT_EQ(ReadAll(folder / "piped.wav"), ReadAll(folder / "file.wav"));
    EXPECT_EQ(WavDataBytes(folder / "file.wav"), FixtureRowFrames(64) / 2 * 4);
    fs::remove_all(folder);
}

TEST(ModplayCommandLine, MessagesSayWhatIsWrong)
{
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* text;
    };
    // The files a.mod and b.mod do not exist, so the count of inputs has to be checked before
    // opening them. After "--" the name -x.mod is taken as a file, hence an open error with code 1
    // and not an unknown option.
    const Case cases[] = {
        {{"-o", "x.wav", "a.mod", "b.mod"}, 2, "modplay: a render takes one module file"},
        {{"-o", "x.wav", "--loop", "forever", "in.mod"}, 2, "a render cannot loop forever; give --loop a count"},
        {{"--loop", "many", "in.mod"}, 2, "--loop wants a count from 0 to 1000, or \"forever\""},
        {{"--frobnicate", "in.mod"},
         2,
         "modplay: unknown option \"--frobnicate\"\n(modplay --help lists the options)\n"},
        {{"-o"}, 2, "-o wants the name of the WAV file to write"},
        {{}, 2, "modplay: no module file named"},
        {{"--", "-x.mod"}, 1, "cannot open -x.mod: No such file or directory"},
        {{"-o", "a.wav", "--info", "in.mod"},
         2,
         "--info describes modules and -o/--render writes one: give one of them"},
        {{"--info", "--render", "a.wav", "in.mod"}, 2, "--info describes modules and -o/--render writes one"},
    };
    const fs::path folder = Scratch("modplay_messages");
    WriteFixtureMod(folder / "in.mod", {0}, 1);
    for (const Case& c : cases) {
        // Traces by message and not by argument, because one case has no arguments at all.
        SCOPED_TRACE(c.text);
        const ToolRun run = Modplay(folder, c.args);
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_NE(run.err.find(c.text), std::string::npos) << run.err;
    }
    fs::remove_all(folder);
}

TEST(ModplayCommandLine, HelpAndVersionGoToStandardOutput)
{
    const ToolRun help = Modplay({}, {"--help"});
    EXPECT_EQ(help.code, 0);
    for (const char* option : {"-o, --render OUT", "--force", "--seconds N", "--loop N", "--version", "--  "})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    const ToolRun version = Modplay({}, {"--version"});
    EXPECT_EQ(version.code, 0);
    // Compares the whole output, so a further line would fail. The literals join at compile time,
    // which requires BRIX_VERSION_STRING to be a string literal.
    EXPECT_EQ(version.out, "modplay (Zephyrine) " BRIX_VERSION_STRING "\n");
}

TEST(ModplayCommandLine, NoWavOntoATerminal)
{
    const fs::path folder = Scratch("modplay_terminal");
    WriteFixtureMod(folder / "in.mod", {0}, 1);
    ToolCall call;
    call.args = {"-o", "-", "in.mod"};
    call.folder = folder;
    call.stdoutTerminal = true;
    const ToolRun run = RunTool("modplay", call);
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("standard output is a terminal; redirect it or name a file with -o"), std::string::npos)
        << run.err;
    fs::remove_all(folder);
}

TEST(ModplayPlay, AnUnknownSoundDriverIsAnError)
{
    const fs::path folder = Scratch("modplay_driver");
    WriteFixtureMod(folder / "in.mod", {0}, 1);
    const ToolRun run = Modplay(folder, {"in.mod"}, {"SDL_AUDIODRIVER=bogus"});
    EXPECT_EQ(run.code, 1);
    // Equality, not a search: the error must be the only line, with no "playing" line before it.
    EXPECT_EQ(run.err, "modplay: sound driver \"bogus\" (SDL_AUDIODRIVER) is not available\n");
    fs::remove_all(folder);
}

TEST(ModplayPlay, PlaysEachFileOfTheListToItsEnd)
{
    // SDL's dummy driver takes the sound at the real pace; each song is 8 rows at speed 1.
    const fs::path folder = Scratch("modplay_playlist");
    // Speed 1 makes a row one tick of 20 ms, and the jump in row 7 leads back to the order already
    // played, which ends the song. Each file so lasts about 160 ms.
    WriteFixtureMod(folder / "a.mod", {0}, 1, {{0, 0, 0xF, 1}, {0, 7, 0xB, 0}});
    WriteFixtureMod(folder / "b.mod", {0}, 1, {{0, 0, 0xF, 1}, {0, 7, 0xB, 0}});
    const ToolRun run = Modplay(folder, {"a.mod", "b.mod"}, {"SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "playing a.mod: 4 channels\nplaying b.mod: 4 channels\n");
    fs::remove_all(folder);
}

TEST(ModplayPlay, OnATerminalItNamesTheOutputAndDrawsTheStatusLine)
{
    const fs::path folder = Scratch("modplay_terminal_status");
    WriteFixtureMod(folder / "a.mod", {0}, 1, {{0, 0, 0xF, 1}, {0, 7, 0xB, 0}});
    ToolCall call;
    call.args = {"--rate", "44100", "a.mod"};
    call.folder = folder;
    call.env = {"SDL_AUDIODRIVER=dummy"};
    call.stderrTerminal = true;
    const ToolRun run = RunTool("modplay", call);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("a.mod: 4 channels"), std::string::npos) << run.err;
    // The word "playing" belongs to the plain output used when standard error is not a terminal,
    // so it must be absent here.
    EXPECT_EQ(run.err.find("playing a.mod"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("output: the default sound device, 44100 Hz 16-bit stereo, sinc mixer, 4 voices"),
              std::string::npos)
        << run.err;
    // The carriage return sends the cursor back to the start of the line, so each status
    // overwrites the one before.
    EXPECT_NE(run.err.find("\rorder   0/1   pattern   0 row"), std::string::npos) << run.err;
    fs::remove_all(folder);
}

TEST(ModplayPlay, ASignalStopsPlaybackWithItsExitCode)
{
    struct Case {
        int signal;
        int code;
    };
    const fs::path folder = Scratch("modplay_play_stop");
    WriteFixtureMod(folder / "in.mod", {0}, 1);
    for (const Case& c : {Case{SIGINT, 130}, Case{SIGTERM, 143}, Case{SIGHUP, 129}, Case{SIGQUIT, 131}}) {
        ToolCall call;
        // Endless looping leaves the signal as the only way for playback to end, so a code of 0
        // cannot come from the song running out.
        call.args = {"--loop", "forever", "in.mod"};
        call.folder = folder;
        call.env = {"SDL_AUDIODRIVER=dummy"};
        call.signal = c.signal;
        call.after = std::chrono::milliseconds(500);
        const ToolRun run = RunTool("modplay", call);
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_EQ(run.err, "playing in.mod: 4 channels\n");
    }
    fs::remove_all(folder);
}

TEST(ModplayPlay, NoSoundDeviceIsOneLine)
{
    const fs::path folder = Scratch("modplay_nodevice");
    WriteFixtureMod(folder / "in.mod", {0}, 1);
    ToolCall call;
    call.args = {"in.mod"};
    call.folder = folder;
    call.env = {"SDL_AUDIODRIVER", "AUDIODEV=/nonexistent", "ALSA_CONFIG_PATH=/nonexistent"};
    // A guard for machines where a sound device is found all the same. The song lasts 64 * 6 * 20
    // ms, about 7.7 s, so it is still playing when the signal comes after 3 s, and code 143 (128 +
    // 15) then means that it played.
    call.signal = SIGTERM;
    call.after = std::chrono::milliseconds(3000);
    const ToolRun run = RunTool("modplay", call);
    if (run.code == 143)
        GTEST_SKIP() << "this machine has a sound device: it played";
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "modplay: no sound device; use --render, or set SDL_AUDIODRIVER\n");
    fs::remove_all(folder);
}

}  // namespace

namespace {

TEST(ModplayInfo, CountsXmSamplesAndNamesEachColumnOnce)
{
    struct Case {
        const char* module;
        const char* samples;
    };
    const Case cases[] = {
        {"flobopuyo_game1.xm", "Samples:      3\n"},  // three instruments of one sample each
        {"dreamfish-sanxion.mod", "Samples:      31\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        const std::string file = CorpusModule(c.module);
        if (file.empty())
            GTEST_SKIP() << "no module corpus at " << ZEPHYRINE_MODULES_DIR;
        const ToolRun run = Modplay({}, {"--info", file});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.out.find(c.samples), std::string::npos) << run.out;
        const size_t at = run.out.find("    #  Name");
        // Must come before the substr below, which throws when its start is past the end of the
        // text.
        ASSERT_NE(at, std::string::npos) << run.out;
        // Splitting the heading at spaces leaves the column widths free to change, while a
        // repeated, missing or moved name still fails the comparison. If no line end follows, the
        // count is huge and substr stops at the end of the text.
        std::istringstream heading(run.out.substr(at, run.out.find('\n', at) - at));
        std::vector<std::string> words;
        for (std::string w; heading >> w;)
            words.push_back(w);
        EXPECT_EQ(words, (std::vector<std::string>{"#", "Name", "Length", "LoopStart", "LoopLen", "Loop", "Vol", "Rate",
                                                   "Bits", "Channels"}));
    }
}

}  // namespace
