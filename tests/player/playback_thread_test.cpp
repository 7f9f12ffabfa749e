// playback_thread_test.cpp -- the control thread loads, plays, stops and frees modules while the output thread mixes.
#include "../support/mixing_rounds.h"
#include "../support/corpus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace brix;

namespace {

TEST(PlaybackThreads, PlayStopFreeAndReloadWhileMixing)
{
    SKIP_WITHOUT_CORPUS();
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(ZEPHYRINE_MODULES_DIR)) {
        if (entry.path().extension() == ".mod" && entry.path().filename() != "area1-game2.mod")
            files.push_back(entry.path().string());
        if (files.size() == 3)
            break;
    }
    ASSERT_FALSE(files.empty());
    PlayStopFreeWhileMixing(files, 8, 3, 1);
}

}  // namespace
