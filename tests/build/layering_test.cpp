// layering_test.cpp -- the platform seam: nothing outside src/platform/ includes SDL.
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
