// layering_test.cpp -- the platform seam: nothing outside src/platform/ includes SDL or a system header.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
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
