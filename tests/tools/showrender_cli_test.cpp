// showrender_cli_test.cpp -- showrender keeps files safe: refused outputs and inputs, full disks,
// stops, ffmpeg through an argument vector, the frames folder, help and usage messages.
#include "brix/version.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Runs showrender as a child process with folder as its working directory, so relative names in
// args and messages resolve there. The tests share one pattern: build a scratch folder, run the
// tool, then compare exit code, messages and folder listing with what is expected, and remove the
// folder. The listing matters most, since a refused, failed or stopped render must leave neither
// an output nor a temporary file. Entries in env change only the child, where NAME=VALUE sets a
// variable and NAME alone unsets it. The stop test calls RunTool itself, because this path cannot
// send a signal.
ToolRun Showrender(const fs::path& folder, const std::vector<std::string>& args, std::vector<std::string> env = {})
{
    return RunToolIn("showrender", folder, args, env);
}

// Looks ffmpeg up through the shell on the test's own PATH, which showrender inherits unless a
// case passes another one.
bool HaveFfmpeg()
{
    return std::system("command -v ffmpeg >/dev/null 2>&1") == 0;
}

// A folder with the composed zephyrine.mod, a link to it, an existing out.wav, a FIFO and a folder.
fs::path RefusalFolder()
{
    const fs::path folder = Scratch("showrender_refusals");
    fs::copy_file(fs::path(ZEPHYRINE_BINARY_DIR) / "zephyrine.mod", folder / "zephyrine.mod");
    // The link target is relative to the link's own folder, so link.mod and zephyrine.mod reach
    // one inode under two names.
    fs::create_symlink("zephyrine.mod", folder / "link.mod");
    std::ofstream(folder / "out.wav") << "keep me";
    mkfifo((folder / "fifo").c_str(), 0644);
    fs::create_directory(folder / "dir");
    std::ofstream(folder / "file") << "not a folder";
    fs::create_directory(folder / "frames");
    // One file named like a frame is enough for the folder to count as holding frames: the case
    // with --at 5 is refused although frame 5 is not there.
    std::ofstream(folder / "frames" / "frame_00000.png") << "old frame";
    return folder;
}

// All cases share one folder, which works because a refusal must change nothing. A case that does
// write can therefore make later cases fail too, so look at the first failure.
TEST(ShowrenderFiles, RefusesBeforeWritingAnything)
{
    // The text is searched for within standard error, so a case may give only the telling part of
    // a message.
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* text;
    };
    // Exit code 2 marks arguments or outputs that are refused, 1 a path the system or its file
    // type makes unusable, such as nowhere/x.wav. The link.mod case passes --force to show that it
    // lifts the rule about existing files but not the one that protects the input.
    const Case cases[] = {
        {{"--wav", "zephyrine.mod"},
         2,
         "zephyrine.mod is the same file as the input zephyrine.mod; choose another output"},
        {{"--wav", "link.mod", "--force"}, 2, "link.mod is the same file as the input zephyrine.mod"},
        {{"--wav", "./zephyrine.mod"}, 2, "./zephyrine.mod is the same file as the input zephyrine.mod"},
        {{"--wav", "out.wav"}, 2, "out.wav exists, use --force to overwrite it"},
        {{"--wav", "dir"}, 2, "dir is a directory; name a file to write"},
        {{"--wav", "nowhere/x.wav"}, 1, "cannot create nowhere/x.wav: No such file or directory"},
        {{"--frames", "file"}, 1, "file is not a folder; --frames wants one"},
        {{"--frames", "no/such/dir"}, 1, "cannot create the frames folder no/such/dir: No such file or directory"},
        {{"--frames", "frames", "--at", "5"}, 2, "frames holds frames already, use --force to overwrite them"},
        {{"--wav", "-"}, 2, "--wav and --video write files; \"-\" is not one"},
        // Names that name no file, and options taken for a name.
        {{"--wav", ""}, 2, "--wav wants a file name; \"\" names none"},
        {{"--frames", ""}, 2, "--frames wants a file name; \"\" names none"},
        {{"--video", ""}, 2, "--video wants a file name; \"\" names none"},
        {{"--wav", "--force"}, 2, "--wav wants a file name, not the option \"--force\""},
        {{"--video", "--until"}, 2, "--video wants a file name, not the option \"--until\""},
        {{"--frames", "-x"}, 2, "--frames wants a file name, not the option \"-x\""},
        // An output that would replace a frame, and a range that writes no frame.
        {{"--frames", "frames", "--wav", "frames/frame_00007.png"},
         2,
         "frames/frame_00007.png is a frame's name in frames"},
        {{"--frames", ".", "--wav", "./frame_00000.png"}, 2, "./frame_00000.png is a frame's name in ."},
        {{"--frames", "new", "--at", "50", "--until", "10"},
         2,
         "--at 50 is past --until 10: no frame would be written"},
    };
    const fs::path folder = RefusalFolder();
    // Listing includes hidden names, so a leftover temporary such as .out.wav.XXXXXX would show up
    // in the comparison.
    const std::vector<std::string> before = Listing(folder);
    // The bytes are kept as well, because an overwritten module would leave the list of names
    // unchanged.
    const std::string module = ReadAll(folder / "zephyrine.mod");
    for (const Case& c : cases) {
        // Reads two arguments, so each case in the table needs at least two; a single option
        // belongs in the usage test further down.
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const ToolRun run = Showrender(folder, c.args);
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_NE(run.err.find(c.text), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << "the show started";
        EXPECT_EQ(Listing(folder), before) << "a file was left behind";
        EXPECT_EQ(ReadAll(folder / "zephyrine.mod"), module);
        EXPECT_EQ(ReadAll(folder / "out.wav"), "keep me");
        // Listing does not descend into subfolders, so the frames folder needs its own check.
        EXPECT_EQ(Listing(folder / "frames"), std::vector<std::string>{"frame_00000.png"});
    }
    fs::remove_all(folder);
}

// A zephyrine.mod in the working folder is used before the one beside the program, which is how
// these unusable ones reach the tool. Each must end the run with code 1 before music.wav appears.
TEST(ShowrenderFiles, ModulesThatAreNoFilesAreRefused)
{
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"fifo", "zephyrine.mod is not a regular file (a FIFO, a device or a socket)"},
        {"dir", "zephyrine.mod is a directory, not a file"},
        {"big", "zephyrine.mod is 300 MiB, more than the 256 MiB a module can be; not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, since all three put something different under the same
        // name.
        const fs::path folder = Scratch("showrender_inputs");
        const fs::path module = folder / "zephyrine.mod";
        if (std::string(c.name) == "fifo")
            mkfifo(module.c_str(), 0644);
        else if (std::string(c.name) == "dir")
            fs::create_directory(module);
        else {
            // The file has to exist before resize_file can extend it. Growing it to 300 << 20 =
            // 314572800 bytes writes no data, so the case stays quick, and the reported size is
            // 300 MiB against the limit of 256.
            std::ofstream(module).close();
            fs::resize_file(module, 300ull << 20);
        }
        const ToolRun run = Showrender(folder, {"--wav", "music.wav", "--until", "10"});
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.err.find(c.text), std::string::npos) << run.err;
        EXPECT_EQ(Listing(folder), std::vector<std::string>{"zephyrine.mod"});
        fs::remove_all(folder);
    }
}

TEST(ShowrenderFiles, ForceReplacesAnExistingWav)
{
    const fs::path folder = Scratch("showrender_force");
    std::ofstream(folder / "music.wav") << "old";
    // The size expected below works out in integers as 1010 * 22050 / 1000 = 22270 sample pairs,
    // times 4 bytes = 89080, plus 44 = 89124 bytes. The three bytes of the old file cannot pass
    // for that.
    const ToolRun run = Showrender(folder, {"--wav", "music.wav", "--force", "--until", "50"});
    EXPECT_EQ(run.code, 0) << run.err;
    // The old file is gone: a sound track at least as long as the picture (50 steps of 20 ms and
    // the half-step pass after the last, 1010 ms of 16-bit stereo at 22050 Hz), with the show's own
    // module found beside the program.
    EXPECT_GE(fs::file_size(folder / "music.wav"), 44u + 1010u * 22050 / 1000 * 4);
    std::ifstream wav(folder / "music.wav", std::ios::binary);
    // Zeroed so that a file shorter than four bytes compares unequal instead of showing stray
    // memory. It has no terminator, hence the explicit length when the string is built.
    char riff[4] = {};
    wav.read(riff, 4);
    EXPECT_EQ(std::string(riff, 4), "RIFF");
    EXPECT_EQ(Listing(folder), std::vector<std::string>{"music.wav"});
    fs::remove_all(folder);
}

TEST(ShowrenderFiles, AFullDiskLeavesNoOutput)
{
    const fs::path folder = Scratch("showrender_full");
    {
        // The disk holds 65536 bytes, while 200 steps of 20 ms are 4 s of sound, 4 * 22050 * 4 =
        // 352800 bytes, so the write must fail partway. The inner block unmounts the disk before
        // remove_all, which could not delete a folder that is still a mount point.
        TinyDisk disk(folder / "disk", 64 * 1024);
        if (!disk.mounted)
            GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
        const ToolRun run = Showrender(folder, {"--wav", "disk/music.wav", "--until", "200"});
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.err.find("cannot write disk/music.wav: No space left on device"), std::string::npos) << run.err;
        // Has to run inside the block: after the unmount it would list the bare folder underneath
        // and pass whatever was left on the disk.
        EXPECT_TRUE(Listing(folder / "disk").empty());
    }
    fs::remove_all(folder);
}

TEST(ShowrenderFiles, AStopDuringARenderLeavesNoOutput)
{
    // Expected codes are 128 plus the signal number, for example SIGTERM 15 gives 143. RunTool
    // reports the same code for a process the signal killed outright, so it is the listing that
    // shows the temporary file was cleaned up.
    struct Case {
        int signal;
        int code;
    };
    for (const Case& c : {Case{SIGINT, 130}, Case{SIGTERM, 143}, Case{SIGHUP, 129}, Case{SIGQUIT, 131}}) {
        const fs::path folder = Scratch("showrender_stop");
        fs::copy_file(fs::path(ZEPHYRINE_BINARY_DIR) / "zephyrine.mod", folder / "zephyrine.mod");
        ToolCall call;
        // No --until here, so the render still has work left when the signal arrives.
        call.args = {"--wav", "music.wav"};
        call.folder = folder;
        call.signal = c.signal;
        // The shortest wait. After it RunTool goes on waiting for the text below, up to 60 s from
        // the start, so a slow machine does not get the signal before the render has begun.
        call.after = std::chrono::milliseconds(100);
        call.signalOnceOut = "title picture\n";
        const ToolRun run = RunTool("showrender", call);
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_EQ(Listing(folder), std::vector<std::string>{"zephyrine.mod"});
        // Progress reaches a file or pipe line by line, not when the buffer fills or at the end.
        EXPECT_EQ(run.outBeforeSignal.rfind("music on\nstep      1  part 9  title picture\n", 0), 0u)
            << run.outBeforeSignal;
        fs::remove_all(folder);
    }
}

TEST(ShowrenderVideo, AnyFileNameWorksAndNothingElseRuns)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const fs::path folder = Scratch("showrender_video_name");
    // The second name has no extension: the video is MP4 then.
    const std::string names[] = {"it's; touch pwned $(touch pwned2) `touch pwned3` a clip.mp4", "\"quoted\" & clip"};
    // The name travels as one argv element through execv, so a shell could only come in through
    // showrender itself. If one did read the first name, the touch commands would leave pwned
    // files in the folder and the listing would differ.
    for (const std::string& name : names) {
        const ToolRun run = Showrender(folder, {"--video", name, "--until", "50"});
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_GT(fs::file_size(folder / name), 1000u);
        // An MP4 file opens with a four-byte box size followed by the box type, so ftyp stands at
        // offset 4.
        EXPECT_EQ(ReadAll(folder / name).substr(4, 4), "ftyp") << name;
        EXPECT_EQ(Listing(folder), std::vector<std::string>{name});
        fs::remove(folder / name);
    }
    fs::remove_all(folder);
}

TEST(ShowrenderVideo, WithoutFfmpegNothingIsTouched)
{
    const fs::path folder = Scratch("showrender_no_ffmpeg");
    std::ofstream(folder / "music.wav") << "keep me";
    // With --force given, only the early check for ffmpeg keeps music.wav from being replaced. The
    // empty PATH does not stop showrender from starting, because RunTool executes it by its full
    // path. The folder f must not be created either.
    const ToolRun run = Showrender(folder, {"--video", "v.mp4", "--wav", "music.wav", "--force", "--frames", "f"},
                                   {"PATH=/nonexistent"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "showrender: --video needs ffmpeg, which is not on PATH\n");
    EXPECT_EQ(Listing(folder), std::vector<std::string>{"music.wav"});
    EXPECT_EQ(ReadAll(folder / "music.wav"), "keep me");
    fs::remove_all(folder);
}

TEST(ShowrenderVideo, AnFfmpegThatFailsStopsTheRender)
{
    struct Case {
        const char* script;  // the stand-in ffmpeg
        const char* text;
    };
    const Case cases[] = {
        {"exit 3", "showrender: ffmpeg stopped before the video was complete (exit status 3)"},
        {"cat >/dev/null; exit 4", "showrender: ffmpeg could not encode the frames (exit status 4)"},
        {"case \"$*\" in *copy*) exit 5;; esac; cat >/dev/null",
         "showrender: ffmpeg could not join the picture and the music (exit status 5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const fs::path folder = Scratch("showrender_ffmpeg_fails");
        fs::create_directory(folder / "bin");
        std::ofstream(folder / "bin" / "ffmpeg") << "#!/bin/sh\n" << c.script << "\n";
        fs::permissions(folder / "bin" / "ffmpeg", fs::perms::owner_all);
        const ToolRun run = Showrender(folder, {"--video", "v.mp4", "--wav", "music.wav", "--until", "30"},
                                       {"PATH=" + (folder / "bin").string() + ":/usr/bin:/bin"});
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.err.find(c.text), std::string::npos) << run.err;
        EXPECT_EQ(Listing(folder), std::vector<std::string>{"bin"});
        fs::remove_all(folder);
    }
}

TEST(ShowrenderFrames, TheFolderIsMadeAndFramesLandInIt)
{
    const fs::path folder = Scratch("showrender_frames");
    // Step 20 is both a chosen frame and the --until step, which shows that the end of the range
    // is included. Frame names carry the step number padded to five digits.
    const ToolRun run = Showrender(folder, {"--frames", "shots", "--at", "0,20", "--until", "20"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(Listing(folder / "shots"), (std::vector<std::string>{"frame_00000.png", "frame_00020.png"}));
    // Byte 0 of the PNG signature is not a letter, so the comparison starts at byte 1.
    EXPECT_EQ(ReadAll(folder / "shots" / "frame_00020.png").substr(1, 3), "PNG");
    fs::remove_all(folder);
}

TEST(ShowrenderCommandLine, UsageErrorsNameTheOption)
{
    struct Case {
        std::vector<std::string> args;
        const char* text;
    };
    const Case cases[] = {
        {{"--frobnicate"}, "showrender: unknown option \"--frobnicate\""},
        {{"--every", "5"}, "--every chooses frames: it needs --frames DIR"},
        {{"--at", "5"}, "--at chooses frames: it needs --frames DIR"},
        {{"--frames", "f", "--every", "2", "--at", "4"}, "--every and --at both choose frames: give one of them"},
        {{"--every", "0", "--frames", "f"}, "--every wants a number of steps from 1, not \"0\""},
        {{"--at", "1,x"}, "--at wants steps separated by commas, not \"1,x\""},
        {{"--until", "soon"}, "--until wants a step number, not \"soon\""},
        {{"--space-after", "0"}, "--space-after wants a number of steps from 1, not \"0\""},
        {{"--wav"}, "--wav wants a value"},
        {{"--wav", "a.wav", "--video", "a.wav"}, "--wav and --video name the same file"},
    };
    const fs::path folder = Scratch("showrender_usage");
    // A stand-in ffmpeg on the PATH: the --video cases are judged the same with or without one
    // installed (it is never run, the usage error comes first).
    const fs::path bin = Scratch("showrender_usage_bin");
    std::ofstream(bin / "ffmpeg") << "#!/bin/sh\nexit 1\n";
    fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ToolRun run = Showrender(folder, c.args, {"PATH=" + bin.string() + ":/usr/bin:/bin"});
        EXPECT_EQ(run.code, 2);
        EXPECT_NE(run.err.find(c.text), std::string::npos) << run.err;
    }
    EXPECT_TRUE(Listing(folder).empty());
    fs::remove_all(folder);
    fs::remove_all(bin);
}

TEST(ShowrenderCommandLine, HelpExplainsStepsAndDefaults)
{
    for (const char* flag : {"--help", "-h"}) {
        const ToolRun run = Showrender({}, {flag});
        EXPECT_EQ(run.code, 0);
        // Help that was asked for goes to standard output with code 0, leaving standard error
        // empty, so it can be piped.
        EXPECT_EQ(run.err, "");
        for (const char* text : {"A step is one 20 ms tick", "--frames DIR", "default 1: every step", "--at S,S,...",
                                 "--wav FILE", "--video FILE", "(default 500)", "--until STEP", "--force", "--version"})
            EXPECT_NE(run.out.find(text), std::string::npos) << flag << ": " << text;
    }
    const ToolRun version = Showrender({}, {"--version"});
    EXPECT_EQ(version.code, 0);
    // The version macro is joined to the neighbouring literals at compile time, so this line
    // follows a version change by itself.
    EXPECT_EQ(version.out, "showrender (Zephyrine) " BRIX_VERSION_STRING "\n");
}

}  // namespace
