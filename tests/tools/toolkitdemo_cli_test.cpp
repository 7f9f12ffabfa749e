// toolkitdemo_cli_test.cpp -- toolkitdemo's command line: help, arguments that are no folder, no
// registry file in the current folder, and a fatal message box that still ends on SIGTERM.
#include "brix/version.h"
#include "tool_run.h"

#include "../support/xvfb_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Runs the built toolkitdemo as a child process and judges it by exit code, output and the files
// it leaves behind. Tests that need files work in a scratch folder and compare its listing with
// what they put there. This helper hands folder, arguments and environment to RunToolIn; the last
// test goes through a shell script under xvfb-run instead, because its message box needs a
// display.
ToolRun Toolkitdemo(const fs::path& folder, const std::vector<std::string>& args, std::vector<std::string> env = {})
{
    return RunToolIn("toolkitdemo", folder, args, env);
}

TEST(ToolkitdemoCommandLine, HelpAndVersion)
{
    const ToolRun help = Toolkitdemo({}, {"--help"});
    EXPECT_EQ(help.code, 0);
    for (const char* text :
         {"usage: toolkitdemo [LIBRARY_FOLDER]", "toolkit_resources beside the program", "--version"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    const ToolRun version = Toolkitdemo({}, {"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "toolkitdemo (Zephyrine) " BRIX_VERSION_STRING "\n");
}

TEST(ToolkitdemoCommandLine, AnArgumentThatIsNoFolderIsAnError)
{
    struct Case {
        std::vector<std::string> args;
        const char* text;
    };
    const Case cases[] = {
        {{"file"}, "toolkitdemo: file is not a folder; the library folder holds the toolkit's pictures"},
        {{"fifo"}, "toolkitdemo: fifo is not a folder"},
        {{"missing"}, "toolkitdemo: cannot open missing: No such file or directory"},
        {{"dir", "dir"}, "toolkitdemo: one library folder, please"},
        {{"--frobnicate"}, "toolkitdemo: unknown option \"--frobnicate\""},
    };
    const fs::path folder = Scratch("toolkitdemo_args");
    std::ofstream(folder / "file") << "x";
    // Opening a FIFO for reading blocks until a writer appears, and RunTool waits without a time
    // limit here, so a tool that simply opened it would hang the test.
    mkfifo((folder / "fifo").c_str(), 0644);
    fs::create_directory(folder / "dir");
    const std::vector<std::string> before = Listing(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Names without a value are unset in the child, so no case can reach a real display. The
        // captured logs live in another scratch folder and don't show up in the listing below.
        const ToolRun run = Toolkitdemo(folder, c.args, {"DISPLAY", "WAYLAND_DISPLAY"});
        EXPECT_EQ(run.code, 2);
        EXPECT_NE(run.err.find(c.text), std::string::npos) << run.err;
        EXPECT_EQ(Listing(folder), before);
    }
    fs::remove_all(folder);
}

TEST(ToolkitdemoFiles, NoRegistryFileIsLeftInTheCurrentOrTemporaryFolder)
{
    // Without a display the window cannot open: the run ends through the fatal error, after the
    // registry was written.
    const fs::path folder = Scratch("toolkitdemo_registry");
    fs::create_directory(folder / "tmp");
    // The library folder is passed as an absolute path because the child changes into the scratch
    // folder first. TMPDIR points inside that folder so that a leftover registry file would be
    // seen.
    const ToolRun run = Toolkitdemo(folder, {(fs::path(ZEPHYRINE_BINARY_DIR) / "toolkit_resources").string()},
                                    {"DISPLAY", "WAYLAND_DISPLAY", "TMPDIR=" + (folder / "tmp").string()});
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_EQ(Listing(folder), std::vector<std::string>{"tmp"});
    EXPECT_TRUE(Listing(folder / "tmp").empty());
    fs::remove_all(folder);
}

TEST(ToolkitdemoFiles, ATemporaryFolderThatCannotHoldTheRegistryIsAnError)
{
    const fs::path folder = Scratch("toolkitdemo_no_tmp");
    const ToolRun run = Toolkitdemo(folder, {}, {"DISPLAY", "WAYLAND_DISPLAY", "TMPDIR=/nonexistent"});
    EXPECT_EQ(run.code, 1);
    // The whole of standard error is compared, so an additional message would fail the test too.
    EXPECT_EQ(run.err, "toolkitdemo: cannot create a registry file in /nonexistent: No such file or directory\n");
    EXPECT_TRUE(Listing(folder).empty());
    fs::remove_all(folder);
}

TEST(ToolkitdemoUnderXvfb, AFatalMessageBoxStillEndsOnAStopSignal)
{
    if (!ToolAvailable("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    // An empty library folder: the toolkit's font is missing and a fatal box waits for a click. Once
    // the program has said so, the signal goes to it; a process still there a minute later (the box
    // holding it) is killed, which its exit code shows as 137. Its registry file goes either way.
    struct Case {
        const char* signal;
        const char* code;
    };
    for (const Case& c : {Case{"TERM", "143\n"}, Case{"HUP", "129\n"}}) {
        SCOPED_TRACE(c.signal);
        const fs::path folder = Scratch("toolkitdemo_fatal");
        fs::create_directory(folder / "empty");
        std::ostringstream script;
        script << "cd '" << folder.string() << "'\nexport XDG_RUNTIME_DIR='" << folder.string() << "' TMPDIR='"
               << folder.string() << "'\n'" << ZEPHYRINE_BINARY_DIR << "/toolkitdemo' empty >log 2>&1 &\npid=$!\n"
               << "for i in $(seq 1200); do grep -q 'Unable to locate file' log && break; "
                  "sleep 0.1; done\n"
               << "kill -" << c.signal << " $pid\n"
               << "for i in $(seq 600); do kill -0 $pid 2>/dev/null || break; sleep 0.1; "
                  "done\n"
                  "kill -9 $pid 2>/dev/null\nwait $pid\necho $? >exit_code\n";
        RunUnderXvfb(folder, script.str(), "1024x768x24", 300);
        EXPECT_NE(ReadAll(folder / "log").find("Unable to locate file"), std::string::npos) << ReadAll(folder / "log");
        EXPECT_EQ(ReadAll(folder / "exit_code"), c.code)
            << "the box held the process past the signal: " << ReadAll(folder / "log");
        EXPECT_EQ(Listing(folder), (std::vector<std::string>{"empty", "exit_code", "log", "run.sh"}));
        fs::remove_all(folder);
    }
}

}  // namespace
