// xvfb_show_test.cpp -- the real program under Xvfb with the SDL backend: window, presented frames, exit 0 on Escape.
#include "../support/xvfb_run.h"
#include "../support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A screenshot in the X window dump format: a big-endian header, a colour map, then the pixels.
struct Screenshot {
    uint32_t width = 0, height = 0, bitsPerPixel = 0, bytesPerLine = 0, byteOrder = 0;
    uint32_t redMask = 0, greenMask = 0, blueMask = 0;
    std::vector<uint8_t> pixels;

    bool Load(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (d.size() < 100)
            return false;
        auto field = [&d](int i) {
            return (uint32_t(d[i * 4]) << 24) | (uint32_t(d[i * 4 + 1]) << 16) | (uint32_t(d[i * 4 + 2]) << 8) |
                   d[i * 4 + 3];
        };
        const uint32_t headerSize = field(0);
        width = field(4);
        height = field(5);
        byteOrder = field(7);
        bitsPerPixel = field(11);
        bytesPerLine = field(12);
        redMask = field(14);
        greenMask = field(15);
        blueMask = field(16);
        const uint32_t colours = field(19);
        const size_t offset = headerSize + size_t(colours) * 12;
        if (bitsPerPixel != 32 || d.size() < offset + size_t(bytesPerLine) * height)
            return false;
        pixels.assign(d.begin() + static_cast<long>(offset), d.end());
        return true;
    }

    // (red, green, blue) of pixel (x, y), 8 bits each.
    uint32_t Rgb(uint32_t x, uint32_t y) const
    {
        const uint8_t* p = &pixels[size_t(y) * bytesPerLine + x * 4];
        const uint32_t v = byteOrder == 0 ? p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24)
                                          : (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        auto component = [v](uint32_t mask) {
            uint32_t c = v & mask;
            while (mask && !(mask & 1)) {
                mask >>= 1;
                c >>= 1;
            }
            return c & 0xFF;
        };
        return (component(redMask) << 16) | (component(greenMask) << 8) | component(blueMask);
    }
};

}  // namespace

TEST(Xvfb, ShowPresentsFramesAndEndsWithCodeZeroOnEscape)
{
    if (!ToolAvailable("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(ToolAvailable("xdotool")) << "scripts/bootstrap installs xdotool";
    ASSERT_TRUE(ToolAvailable("xwd")) << "scripts/bootstrap installs x11-apps (xwd)";
    const fs::path program = fs::path(ZEPHYRINE_BINARY_DIR) / "zephyrine";
    ASSERT_TRUE(fs::exists(program)) << program;

    const fs::path dir = MakeScratchFolder("xvfb_show");
    // A settings file the run must leave as it is.
    const std::string settings = "BackGround_R: 0\r\nBackGround_G: 0\r\nBackGround_B: 0\r\n";
    {
        std::ofstream def(dir / "interface.def", std::ios::binary);
        def << settings;
    }
    const std::string script = XvfbScriptStart(dir) + "'" + program.string() +
                               "' >program.log 2>&1 &\n"
                               "pid=$!\n"
                               "timeout 120 xdotool search --sync --onlyvisible --name Zephyrine >/dev/null\n"
                               "sleep 2\n"
                               "xwd -root -silent >screen.xwd\n"
                               // Held for a while, as a person presses it: a press and release within one
                               // frame would leave no key held for the show's frame to see.
                               "xdotool search --onlyvisible --name Zephyrine windowfocus >/dev/null 2>&1\n"
                               "xdotool keydown Escape; sleep 0.3; xdotool keyup Escape\n" +
                               XvfbScriptEnd();
    const int code = RunUnderXvfb(dir, script, "1280x1024x24", 300);
    EXPECT_EQ(code, 0) << "see " << dir;

    Screenshot shot;
    ASSERT_TRUE(shot.Load(dir / "screen.xwd")) << "see " << dir;
    ASSERT_EQ(shot.width, 1280u);
    ASSERT_EQ(shot.height, 1024u);
    // 640 × 480 scaled to 1280 × 960 keeps its aspect: 32-pixel black bars above and below.
    for (uint32_t x = 0; x < 1280; x += 160) {
        EXPECT_EQ(shot.Rgb(x, 10), 0u) << "bar at " << x << ", 10";
        EXPECT_EQ(shot.Rgb(x, 1015), 0u) << "bar at " << x << ", 1015";
    }
    // Two seconds in, the title picture fills the picture: the monitor, its case and the desk
    // give many colours, where an empty or cleared screen would give one.
    std::vector<uint32_t> colours;
    for (uint32_t y = 40; y < 990; y += 30)
        for (uint32_t x = 8; x < 1280; x += 40)
            colours.push_back(shot.Rgb(x, y));
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    EXPECT_GE(colours.size(), 16u) << "see " << dir;
    // Nothing is written to the settings file by a run.
    std::ifstream def(dir / "interface.def", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(def)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, settings);
    if (!HasFailure())
        fs::remove_all(dir);
}

namespace {

// A new scratch folder for one test.
fs::path ScratchFolderFor(const char* name)
{
    return MakeScratchFolder(name);
}

std::string ReadText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Shell lines that start the show in the background as $pid and wait until its window shows.
std::string StartShow(const fs::path& program, const std::string& log)
{
    std::string lines = "'";
    lines += program.string();
    lines += "' >" + log + " 2>&1 &\n";
    lines += "pid=$!\n"
             "timeout 120 xdotool search --sync --onlyvisible --name Zephyrine >/dev/null\n"
             "sleep 1\n"
             "xdotool search --onlyvisible --name Zephyrine windowfocus >/dev/null 2>&1\n";
    return lines;
}

bool XvfbReady()
{
    return ToolAvailable("Xvfb") && ToolAvailable("xdotool");
}

}  // namespace

// A person taps Escape: a press and release quicker than a frame ends the show, every time.
TEST(Xvfb, EscapeTappedEndsTheShowEveryTime)
{
    if (!XvfbReady())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    const fs::path program = fs::path(ZEPHYRINE_BINARY_DIR) / "zephyrine";
    const fs::path dir = ScratchFolderFor("xvfb_escape_tap_test");
    constexpr int Tries = 10;
    const std::string script = XvfbScriptStart(dir) + "for try in $(seq " + std::to_string(Tries) + "); do\n" +
                               StartShow(program, "program.log") +
                               "xdotool key Escape\n"
                               "for i in $(seq 600); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n"
                               "kill -9 $pid 2>/dev/null\n"
                               "wait $pid\n"
                               "echo $? >>codes\n"
                               "done\n"
                               "pid=$$\n" +
                               "echo 0 >exit_code\n";
    ASSERT_EQ(RunUnderXvfb(dir, script, "1024x768x24", 590), 0) << "see " << dir;
    EXPECT_EQ(ReadText(dir / "codes"),
              [] {
                  std::string zeros;
                  for (int i = 0; i < Tries; i++)
                      zeros += "0\n";
                  return zeros;
              }())
        << "exit codes of the tries, see " << dir;
    if (!HasFailure())
        fs::remove_all(dir);
}

// While the show runs: an offline render runs beside it, and a second show says it is already
// running and exits with code 1; the first one still ends on Escape.
TEST(Xvfb, OneShowAtATimeButRendersBesideIt)
{
    if (!XvfbReady())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    const fs::path program = fs::path(ZEPHYRINE_BINARY_DIR) / "zephyrine";
    const fs::path render = fs::path(ZEPHYRINE_BINARY_DIR) / "showrender";
    const fs::path dir = ScratchFolderFor("xvfb_one_instance_test");
    const std::string script = XvfbScriptStart(dir) + StartShow(program, "first.log") + "'" + render.string() +
                               "' --until 100 >render.log 2>&1\n"
                               "echo $? >render_code\n"
                               "timeout 120 '" +
                               program.string() +
                               "' >second.log 2>&1\n"
                               "echo $? >second_code\n"
                               "xdotool search --onlyvisible --name Zephyrine windowfocus >/dev/null 2>&1\n"
                               "xdotool key Escape\n" +
                               XvfbScriptEnd();
    EXPECT_EQ(RunUnderXvfb(dir, script, "1024x768x24", 300), 0) << "first show, see " << dir;
    EXPECT_EQ(ReadText(dir / "render_code"), "0\n") << "see " << dir;
    EXPECT_EQ(ReadText(dir / "second_code"), "1\n") << "see " << dir;
    EXPECT_EQ(ReadText(dir / "second.log"), "Zephyrine is already running\n");
    if (!HasFailure())
        fs::remove_all(dir);
}

// A fatal message box at start-up (here a settings file far too large) waits for its button, but
// an unattended process still ends on SIGTERM.
TEST(Xvfb, AMessageBoxEndsOnSigterm)
{
    if (!XvfbReady())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    ASSERT_TRUE(ToolAvailable("xwininfo")) << "scripts/bootstrap installs x11-utils (xwininfo)";
    const fs::path program = fs::path(ZEPHYRINE_BINARY_DIR) / "zephyrine";
    const fs::path dir = ScratchFolderFor("xvfb_message_box_test");
    std::ofstream(dir / "interface.def") << "BackGround_R: 0\r\n";
    fs::resize_file(dir / "interface.def", 64u << 20);
    const std::string script = XvfbScriptStart(dir) + "'" + program.string() +
                               "' >program.log 2>&1 &\n"
                               "pid=$!\n"
                               "found=1\n"
                               "for i in $(seq 1200); do\n"
                               "  xwininfo -root -tree | grep -q '\"Fatal Error\"' && { found=0; break; }\n"
                               "  sleep 0.1\n"
                               "done\n"
                               "echo $found >box_found\n"
                               "kill -TERM $pid\n" +
                               XvfbScriptEnd();
    EXPECT_EQ(RunUnderXvfb(dir, script, "1024x768x24", 300), 128 + 15) << "see " << dir;
    EXPECT_EQ(ReadText(dir / "box_found"), "0\n") << "see " << dir;
    EXPECT_NE(ReadText(dir / "program.log").find("is too large for a settings file"), std::string::npos)
        << "see " << dir;
    if (!HasFailure())
        fs::remove_all(dir);
}
