// outputs_test.cpp -- what every tool's outputs promise, tool by tool in one table each: a file
// that appears during a run is kept, standard output that cannot be written fails the run, help
// and version answer without starting anything, options that do nothing say so.
#include "fixture_module.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

// A folder with in.mod (a one-order song) and the show's own module.
fs::path ToolFolder(const std::string& name)
{
    const fs::path folder = Scratch(name);
    WriteFixtureMod(folder / "in.mod", {0}, 1);
    fs::copy_file(fs::path(ZEPHYRINE_BINARY_DIR) / "zephyrine.mod", folder / "zephyrine.mod");
    return folder;
}

// The hidden temporary files a tool writes beside target (".NAME.XXXXXX...").
std::vector<std::string> TemporariesOf(const fs::path& target)
{
    std::vector<std::string> found;
    const std::string prefix = "." + target.filename().string() + ".";
    for (const std::string& name : Listing(target.parent_path()))
        if (name.rfind(prefix, 0) == 0)
            found.push_back(name);
    return found;
}

struct AppearingCase {
    const char* name;
    const char* tool;
    std::vector<std::string> args;
    const char* target;  // relative to the run's folder
    int code;
    bool kept;         // the file that appeared is still there (else --force replaced it)
    const char* once;  // it appears once this file exists; empty: once the target's temporary does
};

void PrintTo(const AppearingCase& c, std::ostream* out)
{
    *out << c.name;
}

class AppearingOutputs : public ::testing::TestWithParam<AppearingCase> {};

// The tool is held still (SIGSTOP) as soon as its run is under way, a file appears under the
// target's name, and the tool goes on to its end.
TEST_P(AppearingOutputs, AreKeptWithoutForce)
{
    const AppearingCase& c = GetParam();
    // A run that ends before the test has seen it under way (a machine that let the test wait too
    // long) is run again.
    for (int attempt = 1;; ++attempt) {
        const fs::path folder = ToolFolder("appearing");
        const fs::path target = folder / c.target;
        fs::create_directories(target.parent_path());
        ToolCall call;
        call.args = c.args;
        call.folder = folder;
        bool appeared = false;
        call.duringRun = [&](pid_t pid) {
            if (*c.once ? !fs::exists(folder / c.once) : TemporariesOf(target).empty())
                return false;
            kill(pid, SIGSTOP);
            std::ofstream(target) << "appeared meanwhile";
            appeared = true;
            kill(pid, SIGCONT);
            return true;
        };
        const ToolRun run = RunTool(c.tool, call);
        if (!appeared && attempt < 5) {
            fs::remove_all(folder);
            continue;
        }
        ASSERT_TRUE(appeared) << "every run ended before it was seen under way: " << run.err;
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_EQ(ReadAll(target) == "appeared meanwhile", c.kept);
        if (c.kept)
            EXPECT_NE(run.err.find(std::string(c.target) + " appeared while it was being written; kept it"),
                      std::string::npos)
                << run.err;
        EXPECT_TRUE(TemporariesOf(target).empty()) << "a temporary file was left behind";
        fs::remove_all(folder);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tools, AppearingOutputs,
    ::testing::Values(
        AppearingCase{"ModplayRender",
                      "modplay",
                      {"-o", "x.wav", "--seconds", "1800", "--rate", "8000", "in.mod"},
                      "x.wav",
                      2,
                      true,
                      ""},
        AppearingCase{"ModplayRenderForced",
                      "modplay",
                      {"-o", "x.wav", "--force", "--seconds", "1800", "--rate", "8000", "in.mod"},
                      "x.wav",
                      0,
                      false,
                      ""},
        AppearingCase{"ShowrenderWav", "showrender", {"--wav", "music.wav"}, "music.wav", 2, true, ""},
        AppearingCase{
            "ShowrenderWavForced", "showrender", {"--wav", "music.wav", "--force"}, "music.wav", 0, false, ""},
        AppearingCase{"ShowrenderFrame",
                      "showrender",
                      {"--frames", "f", "--at", "0,3000", "--until", "3000"},
                      "f/frame_03000.png",
                      2,
                      true,
                      "f/frame_00000.png"}),
    [](const auto& info) { return std::string(info.param.name); });

struct OutCase {
    const char* name;
    const char* tool;
    std::vector<std::string> args;
};

void PrintTo(const OutCase& c, std::ostream* out)
{
    *out << c.name;
}

// What each tool prints on standard output, for the table below.
const OutCase PRINTING[] = {
    {"ModplayHelp", "modplay", {"--help"}},
    {"ModplayVersion", "modplay", {"--version"}},
    {"ModplayInfo", "modplay", {"--info", "in.mod"}},
    {"ShowrenderHelp", "showrender", {"--help"}},
    {"ShowrenderVersion", "showrender", {"--version"}},
    {"ShowrenderProgress", "showrender", {"--until", "1"}},
    {"ZephyrineHelp", "zephyrine", {"--help"}},
    {"ZephyrineVersion", "zephyrine", {"--version"}},
    {"ToolkitdemoHelp", "toolkitdemo", {"--help"}},
    {"ToolkitdemoVersion", "toolkitdemo", {"--version"}},
};

class StandardOutput : public ::testing::TestWithParam<OutCase> {};

TEST_P(StandardOutput, ThatIsFullFailsTheRun)
{
    const OutCase& c = GetParam();
    const fs::path folder = ToolFolder("full_stdout");
    ToolCall call;
    call.args = c.args;
    call.folder = folder;
    call.stdoutFile = "/dev/full";
    const ToolRun run = RunTool(c.tool, call);
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_NE(run.err.find(std::string(c.tool) + ": cannot write standard output: No space left on device"),
              std::string::npos)
        << run.err;
    fs::remove_all(folder);
}

TEST_P(StandardOutput, ThatIsClosedFailsTheRun)
{
    const OutCase& c = GetParam();
    const fs::path folder = ToolFolder("closed_stdout");
    const std::vector<std::string> before = Listing(folder);
    ToolCall call;
    call.args = c.args;
    call.folder = folder;
    call.stdoutClosed = true;
    const ToolRun run = RunTool(c.tool, call);
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_NE(run.err.find(std::string(c.tool) + ": cannot write standard output: Bad file descriptor"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Listing(folder), before) << "what was meant for standard output went into a file";
    fs::remove_all(folder);
}

// The same with a working standard output: it prints and ends with 0, and nothing starts (no
// display is needed, no file is written).
TEST_P(StandardOutput, ThatWorksGetsTheTextAndCodeZero)
{
    const OutCase& c = GetParam();
    const fs::path folder = ToolFolder("stdout");
    const std::vector<std::string> before = Listing(folder);
    const ToolRun run = RunToolIn(c.tool, folder, c.args, {"DISPLAY", "WAYLAND_DISPLAY"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_FALSE(run.out.empty());
    EXPECT_EQ(Listing(folder), before);
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Tools, StandardOutput, ::testing::ValuesIn(PRINTING),
                         [](const auto& info) { return std::string(info.param.name); });

// An option that does nothing in the chosen mode says so in one line; the run goes on.
TEST(ModplayOptions, ThatDoNothingSaySo)
{
    struct Case {
        std::vector<std::string> args;
        const char* warning;
    };
    const Case cases[] = {
        {{"--info", "--seconds", "3", "in.mod"}, "modplay: --seconds does nothing without -o/--render; ignored\n"},
        {{"--info", "--force", "in.mod"}, "modplay: --force does nothing without -o/--render; ignored\n"},
        {{"--info", "--voices", "8", "in.mod"}, "modplay: --voices does nothing with --info; ignored\n"},
        {{"--waveout", "--info", "in.mod"}, "modplay: --waveout does nothing with --info; ignored\n"},
    };
    const fs::path folder = ToolFolder("modplay_ignored");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        const ToolRun run = RunToolIn("modplay", folder, c.args);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.err, c.warning);
        EXPECT_NE(run.out.find("in.mod"), std::string::npos);
    }
    fs::remove_all(folder);
}

}  // namespace
