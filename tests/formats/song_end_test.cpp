// song_end_test.cpp -- an order naming a pattern the file lacks: passed over in the tracker
// profile, as the trackers' players pass it; 64 empty rows in the original one.
#include "formats_support.h"

#include "player/player.h"
#include "player/song_length.h"

#include <gtest/gtest.h>

#include <functional>

using namespace brix;

namespace {

// 5000 Hz at tempo 125 and speed 6: 600 frames a row.
constexpr int RATE = 5000;
constexpr uint64_t FRAMES_PER_ROW = 600;

struct MissingCase {
    const char* what;
    std::function<std::vector<uint8_t>()> bytes;  // a song of one stored 4-row (S3M: 64-row) pattern and a missing one
    uint64_t storedRows;
};

std::vector<MissingCase> MissingCases()
{
    std::vector<MissingCase> cases;
    cases.push_back({"XM",
                     [] {
                         XmBuilder xm;
                         xm.songLength = 2;
                         xm.orders = {0, 5};
                         xm.patterns.push_back(XmBuilder::Pattern(4, 2, {}));
                         return xm.Bytes();
                     },
                     4});
    cases.push_back({"S3M",
                     [] {
                         S3mBuilder s3m;
                         s3m.orders = {0, 5, 255};
                         s3m.patterns.push_back({});
                         return s3m.Bytes();
                     },
                     64});
    cases.push_back({"IT",
                     [] {
                         ItBuilder it;
                         it.orders = {0, 5, 255};
                         it.patterns.push_back({4, ItBuilder::Pack(4, {})});
                         return it.Bytes();
                     },
                     4});
    return cases;
}

TEST(SongEnd, AnOrderNamingAMissingPatternIsPassedOverByTheTrackers)
{
    for (const MissingCase& c : MissingCases()) {
        Module* module = LoadBytes(c.bytes());
        ASSERT_NE(module, nullptr) << c.what << ": " << LoadStatusText(LoadStatus);
        ASSERT_GE(module->patternCount, 6) << c.what;
        EXPECT_FALSE(module->patterns[0].missing) << c.what;
        EXPECT_TRUE(module->patterns[5].missing) << c.what;
        SetPlaybackProfile(module, PROFILE_TRACKER);
        EXPECT_EQ(SongFrames(module, RATE), c.storedRows * FRAMES_PER_ROW) << c.what << " (tracker)";
        SetPlaybackProfile(module, PROFILE_ORIGINAL);
        EXPECT_EQ(SongFrames(module, RATE), (c.storedRows + 64) * FRAMES_PER_ROW) << c.what << " (original)";
        FreeModule(module);
    }
}

}  // namespace
