// test_main.cpp -- the main of every test program: a run that never reaches the person's screen and
// never meets another run's files.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

// Marks the scratch folder this process made, so that a death test's child, which inherits it, keeps
// using it and leaves its removal to the parent.
constexpr const char* SCRATCH_OWNER = "ZEPHYRINE_TEST_SCRATCH_PID";

// Makes a folder of this run's own under the system's temporary folder and points TMPDIR (what
// std::filesystem::temp_directory_path and mkstemp callers read) and XDG_RUNTIME_DIR (where the
// single-instance lock lives) into it. Returns the folder, empty when it is inherited.
std::string IsolateScratch()
{
    if (std::getenv(SCRATCH_OWNER))
        return {};
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zephyrine_test_XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror(("test main: mkdtemp " + pattern).c_str());
        std::exit(1);
    }
    const std::string runtime = pattern + "/runtime";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("TMPDIR", pattern.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv(SCRATCH_OWNER, std::to_string(getpid()).c_str(), 1);
    return pattern;
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // No test shows a window or a message box to a person: without a display an SDL box only goes
    // to stderr, and the tests that want a real screen start their own Xvfb server.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const std::string scratch = IsolateScratch();
    // Every test starts on the headless backend: its fatal errors and boxes are recorded, never
    // waited for.
    brix::PlatformSelect(brix::PLATFORM_HEADLESS);
    const int result = RUN_ALL_TESTS();
    if (!scratch.empty()) {
        // A failed run keeps its files for a look.
        if (result == 0) {
            std::error_code ignored;
            std::filesystem::remove_all(scratch, ignored);
        } else {
            std::fprintf(stderr, "test main: the scratch files of this run are kept in %s\n", scratch.c_str());
        }
    }
    return result;
}
