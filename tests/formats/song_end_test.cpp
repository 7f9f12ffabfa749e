// song_end_test.cpp -- where songs of built modules end in each profile: an order naming a pattern
// the file lacks (passed over in the tracker profile, as the trackers' players pass it; 64 empty
// rows in the original one), and the rows the trackers' loops and breaks walk.
#include "formats_support.h"

#include "player/player.h"
#include "player/song_length.h"

#include <gtest/gtest.h>

#include <array>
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

constexpr int XM_EXTENDED = 0xE, XM_BREAK = 0xD;
constexpr int XM_LOOP = 0x60;  // E6x

// Two orders of the patterns given (4 rows, 2 channels), the song played once.
std::vector<uint8_t> XmSong(const std::vector<XmBuilder::CellDef>& first, const std::vector<XmBuilder::CellDef>& second)
{
    XmBuilder xm;
    xm.songLength = 2;
    xm.orders = {0, 1};
    xm.patterns.push_back(XmBuilder::Pattern(4, 2, first));
    xm.patterns.push_back(XmBuilder::Pattern(4, 2, second));
    return xm.Bytes();
}

constexpr int S3M_BREAK = 3, S3M_S = 19;
constexpr int S3M_LOOP = 0xB0;         // SBx
constexpr int IMAGO_ORPHEUS = 0x2100;  // the tracker word

// Orders 0, 1 and the end, each pattern's effects (row, channel, effect, parameter) on 64 rows.
std::vector<uint8_t> S3mSong(const std::vector<std::vector<std::array<int, 4>>>& patterns, int version = 0x1320)
{
    S3mBuilder s3m;
    s3m.version = version;
    s3m.orders = {0, 1, 255};
    for (const auto& effects : patterns) {
        std::vector<uint8_t> packed;
        for (int row = 0; row < 64; ++row) {
            for (const auto& e : effects) {
                if (e[0] == row)
                    packed.insert(packed.end(), {static_cast<uint8_t>(0x80 | e[1]), static_cast<uint8_t>(e[2]),
                                                 static_cast<uint8_t>(e[3])});
            }
            packed.push_back(0);
        }
        s3m.patterns.push_back(packed);
    }
    return s3m.Bytes();
}

struct WalkCase {
    const char* what;
    std::vector<uint8_t> bytes;
    uint64_t trackerRows, originalRows;
};

std::vector<WalkCase> WalkCases()
{
    return {
        // FastTracker 2 keeps the loop's row as its break row: rows 0-3, 1-3, then 1-3 of order 1.
        {"an XM pattern ending after its loop starts the next at the loop's row",
         XmSong({{1, 0, 0, 0, 0, XM_EXTENDED, XM_LOOP}, {3, 0, 0, 0, 0, XM_EXTENDED, XM_LOOP + 1}}, {}), 10, 11},
        {"an XM break after a finished loop goes to its own row",
         XmSong({{1, 0, 0, 0, 0, XM_EXTENDED, XM_LOOP},
                 {2, 0, 0, 0, 0, XM_EXTENDED, XM_LOOP + 1},
                 {3, 1, 0, 0, 0, XM_BREAK, 0x02}},
                {}),
         8, 8},
        // Scream Tracker: SB1 on row 0 goes back to row 0, not to row 4 past the finished loop; then
        // C00 to the end marker. The original profile goes forward to row 2 and plays to the end.
        {"an S3M pattern after a finished loop loops from its row 0",
         S3mSong({{{2, 0, S3M_S, S3M_LOOP}, {3, 0, S3M_S, S3M_LOOP + 1}},
                  {{0, 0, S3M_S, S3M_LOOP + 1}, {1, 0, S3M_BREAK, 0}}}),
         66 + 3, 66 + 63},
        // Rows 0-2 twice and the break; the original profile goes forward from row 2 to the old start, 5.
        {"an S3M break leaves a loop start behind",
         S3mSong(
             {{{5, 0, S3M_S, S3M_LOOP}, {6, 0, S3M_BREAK, 0}}, {{2, 0, S3M_S, S3M_LOOP + 1}, {3, 0, S3M_BREAK, 0}}}),
         7 + 7, 7 + 3 + 59},
        {"an Imago Orpheus S3M break leaves a loop start behind",
         S3mSong({{{5, 0, S3M_S, S3M_LOOP}, {6, 0, S3M_BREAK, 0}}, {{2, 0, S3M_S, S3M_LOOP + 1}, {3, 0, S3M_BREAK, 0}}},
                 IMAGO_ORPHEUS),
         7 + 7, 7 + 3 + 59},
    };
}

TEST(SongEnd, LoopsAndBreaksWalkTheRowsTheTrackersPlay)
{
    for (const WalkCase& c : WalkCases()) {
        Module* module = LoadBytes(c.bytes);
        ASSERT_NE(module, nullptr) << c.what << ": " << LoadStatusText(LoadStatus);
        SetPlaybackProfile(module, PROFILE_TRACKER);
        EXPECT_EQ(SongFrames(module, RATE), c.trackerRows * FRAMES_PER_ROW) << c.what << " (tracker)";
        SetPlaybackProfile(module, PROFILE_ORIGINAL);
        EXPECT_EQ(SongFrames(module, RATE), c.originalRows * FRAMES_PER_ROW) << c.what << " (original)";
        FreeModule(module);
    }
}

}  // namespace
