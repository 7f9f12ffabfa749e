// xvfb_demo_test.cpp -- toolkitdemo under Xvfb with the SDL backend, driven with xdotool: the value
// editor takes a typed number and a wheel step, the check box a click, the About box Enter, and
// Quit ends the program with code 0.
#include "../support/xvfb_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Drives toolkitdemo from outside, through generated shell scripts on a virtual X display. Each
// test makes its own folder, builds a script between XvfbScriptStart and XvfbScriptEnd, passes it
// to RunUnderXvfb, and then judges the exit code and the files the run left in the folder. The
// first test finds its targets in the layout the program prints, so the printed object lines are
// an interface both the script and the test parse. The second test sends only Escape and looks for
// a second window. The scripts wait for window and layout before sending input, because earlier
// input would miss the program.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int X() const { return (left + right) / 2; }
    int Y() const { return (top + bottom) / 2; }
};

}  // namespace

TEST(XvfbDemo, ClicksAndKeysDriveTheMenuAndItsValueEditor)
{
    if (!ToolAvailable("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(ToolAvailable("xdotool")) << "scripts/bootstrap installs xdotool";
    const fs::path program = fs::path(ZEPHYRINE_BINARY_DIR) / "toolkitdemo";
    ASSERT_TRUE(fs::exists(program)) << program;

    const fs::path dir =
        fs::temp_directory_path() /
        ("zephyrine_demo_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The script reads the layout the program prints, then clicks and types as a person would,
    // holding each button and key for a few frames.
    std::ostringstream script;
    {
        // The window can appear before the layout is printed, so the loop also waits for the quit
        // object, up to 1200 times 0.1 s. In at(), set -- splits a line "object NAME left top
        // right bottom" into $1 to $6, so $3 to $6 are the edges and their half sums the centre. A
        // change in the print format breaks this function and the parser below together.
        script
            << XvfbScriptStart(dir) << "'" << program.string() << "' >program.log 2>&1 &\n"
            << "pid=$!\n"
            << "wid=$(timeout 120 xdotool search --sync --onlyvisible --name 'Toolkit demo' | head -1)\n"
            << "for i in $(seq 1200); do grep -q '^object quit' program.log && break; sleep 0.1; done\n"
            << "at() { set -- $(grep \"^object $1 \" program.log); echo $(( ($3 + $5) / 2 )) $(( ($4 + $6) / 2 )); }\n"
            << "click() { xdotool mousemove --window $wid $(at $1); sleep 0.1; xdotool mousedown 1; sleep 0.15;"
               " xdotool mouseup 1; sleep 0.25; }\n"
            << "sleep 0.3\n"
            << "click value\n"
            << "xdotool type --delay 100 77; sleep 0.2\n"
            << "xdotool keydown Return; sleep 0.15; xdotool keyup Return; sleep 0.3\n"
            << "xdotool mousemove --window $wid $(at value); sleep 0.1; xdotool click 4; sleep 0.3\n"
            << "click sound\n"
            << "click about\n"
            << "sleep 0.2; xwd -root -silent >alert.xwd\n"
            << "xdotool keydown Return; sleep 0.15; xdotool keyup Return; sleep 0.3\n"
            << "click quit\n"
            << XvfbScriptEnd();
    }
    const int code = RunUnderXvfb(dir, script.str(), "1024x768x24", 300);
    EXPECT_EQ(code, 0) << "see " << dir;

    std::ifstream log(dir / "program.log");
    std::map<std::string, Rect> objects;
    // A later value= line replaces an earlier one, so result holds the last state printed.
    std::string line, result;
    while (std::getline(log, line)) {
        std::istringstream in(line);
        std::string word, name;
        in >> word;
        if (word == "object") {
            Rect r;
            in >> name >> r.left >> r.top >> r.right >> r.bottom;
            objects[name] = r;
        } else if (word.rfind("value=", 0) == 0) {
            result = line;
        }
    }
    // The map merges repeated names, so this counts distinct objects. It stops the test before
    // operator[] could add an empty Rect for a missing name.
    ASSERT_EQ(objects.size(), 5u) << "see " << dir;
    EXPECT_LT(objects["value"].left, objects["value"].right);
    // 77 typed, then one wheel notch of (100 - 0) / 10; the check box ticked.
    EXPECT_EQ(result, "value=87 sound=1") << "see " << dir;
    EXPECT_TRUE(fs::exists(dir / "alert.xwd"));
    // The failure messages point to this folder, so it stays after a failed check.
    if (!HasFailure())
        fs::remove_all(dir);
}

TEST(XvfbDemo, TheDebugScreenOpensItsOwnWindowAndLeavesTheProgramActive)
{
    if (!ToolAvailable("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(ToolAvailable("xdotool")) << "scripts/bootstrap installs xdotool";
    const fs::path program = fs::path(ZEPHYRINE_BINARY_DIR) / "toolkitdemo";
    const fs::path resources = fs::path(ZEPHYRINE_BINARY_DIR) / "toolkit_resources";
    const fs::path dir =
        fs::temp_directory_path() /
        ("zephyrine_debug_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    const fs::path library = dir / "library";
    fs::create_directories(library);
    // Work on a copy, because interface.def is written into the library next and the build's own
    // resources must stay as they are. The copy is flat: a subfolder in resources would make
    // copy_file throw.
    for (const auto& entry : fs::directory_iterator(resources))
        fs::copy_file(entry.path(), library / entry.path().filename());
    {
        // The overlay on, with its speed, input and display blocks.
        std::ofstream def(library / "interface.def", std::ios::binary);
        def << "BrixConfigHerculesDebug: 23\r\nBrixConfigHerculesUpdateSpeed: 100\r\n";
    }
    std::ostringstream script;
    {
        // The second search writes the window's id to debug_window, or nothing if its 120 s run
        // out. Escape is sent without --window, so it goes wherever the keyboard focus is, which
        // is what the test wants to know.
        script << XvfbScriptStart(dir) << "'" << program.string() << "' '" << library.string()
               << "' >program.log 2>&1 &\n"
               << "pid=$!\n"
               << "wid=$(timeout 120 xdotool search --sync --onlyvisible --name 'Toolkit demo' | head -1)\n"
               << "timeout 120 xdotool search --sync --onlyvisible --name 'Brix debug' >debug_window\n"
               << "sleep 0.5\n"
               << "xdotool mousemove --window $wid 600 460; sleep 0.1\n"
               << "xdotool keydown Escape; sleep 0.3; xdotool keyup Escape\n"
               << XvfbScriptEnd();
    }
    const int code = RunUnderXvfb(dir, script.str(), "1024x768x24", 300);
    std::ifstream window(dir / "debug_window");
    std::string id;
    // A missing file and an empty one both leave id empty, so one check covers both.
    window >> id;
    EXPECT_FALSE(id.empty()) << "no debug window; see " << dir;
    EXPECT_EQ(code, 0) << "Escape must still reach the program; see " << dir;
    if (!HasFailure())
        fs::remove_all(dir);
}
