// layering_test.cpp -- the platform seam (nothing outside src/platform/ includes SDL or a system
// header) and the direction of the includes between the library's folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace fs = std::filesystem;

TEST(Layering, OnlyThePlatformLayerIncludesSdl)
{
    const fs::path root = fs::path(__FILE__).parent_path().parent_path().parent_path() / "src";
    ASSERT_TRUE(fs::is_directory(root)) << root;
    const std::regex include_sdl(R"(#\s*include\s*[<"]SDL)");
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h")
            continue;
        ++files;
        const auto rel = fs::relative(entry.path(), root).generic_string();
        if (rel.rfind("platform/", 0) == 0)
            continue;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line))
            EXPECT_FALSE(std::regex_search(line, include_sdl)) << rel << ": " << line;
    }
    EXPECT_GT(files, 0);
}

// The C++ standard library's headers have plain names (<vector>, <cstdio>); a name with ".h" or a
// folder (<unistd.h>, <sys/file.h>, <SDL2/SDL.h>) is the system's or a library's. The compiler's
// own vector-instruction headers (<emmintrin.h>, <tmmintrin.h>, <immintrin.h>) belong to the
// language as the compiler gives it and are allowed where the hot loops use them.
TEST(Layering, OnlyThePlatformLayerIncludesSystemHeaders)
{
    const fs::path root = fs::path(__FILE__).parent_path().parent_path().parent_path() / "src";
    const std::regex angle_include(R"(#\s*include\s*<([^>]*)>)");
    int includes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
            continue;
        const auto rel = fs::relative(entry.path(), root).generic_string();
        if (rel.rfind("platform/", 0) == 0)
            continue;
        std::ifstream in(entry.path());
        std::string line;
        std::smatch m;
        while (std::getline(in, line)) {
            if (!std::regex_search(line, m, angle_include))
                continue;
            ++includes;
            const std::string name = m[1];
            if (std::regex_match(name, std::regex(R"([a-z]*intrin\.h)")))
                continue;
            EXPECT_TRUE(name.find('.') == std::string::npos && name.find('/') == std::string::npos)
                << rel << ": " << line;
        }
    }
    EXPECT_GT(includes, 0);
}

// The mixers and the driver record read samples through audio/sample_record.h; none of them sees
// the player, which sits above the audio layer.
// (Since the player installs itself as the passes' source of sound, no file of src/audio includes
// a player header; IncludesRunDownwardBetweenFolders checks them all.)
TEST(Layering, TheMixersAndTheDriverRecordIncludeNoPlayerHeader)
{
    const fs::path audio = fs::path(__FILE__).parent_path().parent_path().parent_path() / "src" / "audio";
    const std::regex include_player(R"(#\s*include\s*"player/)");
    int files = 0;
    for (const auto& entry : fs::directory_iterator(audio)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("mixer", 0) != 0 && name.rfind("sound_driver.", 0) != 0 && name != "sample_record.h")
            continue;
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line))
            EXPECT_FALSE(std::regex_search(line, include_player)) << name << ": " << line;
    }
    EXPECT_GE(files, 5);
}

// The library's folders from the bottom up: a file includes headers of its own layer or of the
// layers beneath it. config, display and input share one layer (the interface settings read the
// surfaces' colours, the surfaces centre the mouse, the input reads the settings); inside the
// platform layer no backend includes another's headers.
TEST(Layering, IncludesRunDownwardBetweenFolders)
{
    const fs::path root = fs::path(__FILE__).parent_path().parent_path().parent_path() / "src";
    const std::map<std::string, int> layer = {
        {"platform", 0}, {"audio", 1}, {"player", 2},  {"core", 3},      {"config", 4},
        {"display", 4},  {"input", 4}, {"toolkit", 5}, {"framework", 6},
    };
    // None left: the audio path mixes the player's modules through the source the player installs.
    const std::set<std::string> known_upward = {};
    const std::set<std::string> backends = {"sdl", "headless", "web"};
    const std::regex quoted_include(R"(#\s*include\s*"(([a-z_]+)/([a-z_]+/)?[^"]*)\")");
    int includes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
            continue;
        const auto rel = fs::relative(entry.path(), root).generic_string();
        const auto slash = rel.find('/');
        const std::string folder = rel.substr(0, slash);
        if (!layer.count(folder))
            continue;
        const auto second = rel.find('/', slash + 1);
        const std::string subfolder = second == std::string::npos ? "" : rel.substr(slash + 1, second - slash - 1);
        std::ifstream in(entry.path());
        std::string line;
        std::smatch m;
        while (std::getline(in, line)) {
            if (!std::regex_search(line, m, quoted_include) || !layer.count(m[2]))
                continue;
            ++includes;
            const std::string arrow = rel + " -> " + m[1].str();
            if (!known_upward.count(arrow))
                EXPECT_LE(layer.at(m[2]), layer.at(folder)) << arrow;
            if (folder == "platform" && m[2] == "platform" && backends.count(subfolder)) {
                const std::string target = m[3].str().empty() ? "" : m[3].str().substr(0, m[3].length() - 1);
                EXPECT_TRUE(!backends.count(target) || target == subfolder) << arrow;
            }
        }
    }
    EXPECT_GT(includes, 100);
}

// The public headers speak brix's own words: none of the Windows-shaped types, values, messages,
// keys or entry point of the layer inside the library appears in them, not even in a comment.
TEST(PublicHeaders, UseNoWindowsWords)
{
    const fs::path include = fs::path(__FILE__).parent_path().parent_path().parent_path() / "include" / "brix";
    const std::regex windows_word(
        R"(\b(BOOL|TRUE|FALSE|BYTE|WORD|DWORD|UINT|LONG|HRESULT|WPARAM|LPARAM|LRESULT|)"
        R"(HANDLE|HWND|HINSTANCE|HKEY|RECT|POINT|LOWORD|HIWORD|WinMain|WM_[A-Z_]+|VK_[A-Z0-9_]+|)"
        R"(SW_[A-Z]+)\b)");
    int headers = 0;
    for (const auto& entry : fs::recursive_directory_iterator(include)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".h")
            continue;
        ++headers;
        std::ifstream in(entry.path());
        std::string line;
        std::smatch m;
        for (int number = 1; std::getline(in, line); ++number)
            EXPECT_FALSE(std::regex_search(line, m, windows_word))
                << fs::relative(entry.path(), include).generic_string() << ":" << number << ": " << m[0];
    }
    EXPECT_GT(headers, 20);
}

// The show, the tools and the pages' entry (web/) stand on brix's public headers ("brix/...") and their own
// ("show/...", the tools' "common/..."), as a program outside the tree does: none includes a header of the library's
// folders under src/. (Their build does not give them src/ either.)
TEST(Layering, TheShowAndTheToolsIncludeNoPrivateHeader)
{
    const fs::path top = fs::path(__FILE__).parent_path().parent_path().parent_path();
    const std::set<std::string> library = {"platform", "audio", "player",  "core",     "config",
                                           "display",  "input", "toolkit", "framework"};
    const std::regex quoted_include(R"(#\s*include\s*"([a-z_]+)/[^"]*\")");
    int includes = 0;
    for (const char* program :
         {"src/show", "tools/showrender", "tools/toolkitdemo", "tools/toolkitres", "tools/modplay", "web"}) {
        ASSERT_TRUE(fs::is_directory(top / program)) << program;
        for (const auto& entry : fs::recursive_directory_iterator(top / program)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
                continue;
            std::ifstream in(entry.path());
            std::string line;
            std::smatch m;
            while (std::getline(in, line)) {
                if (!std::regex_search(line, m, quoted_include))
                    continue;
                ++includes;
                EXPECT_FALSE(library.count(m[1])) << fs::relative(entry.path(), top).generic_string() << ": " << line;
            }
        }
    }
    EXPECT_GT(includes, 50);
}
