// song_length_test.cpp -- where a song ends: the rows SongFrames counts for small built MODs.
#include "player_test_support.h"

#include "player/song_length.h"

#include <string>

namespace {

using SongLength = PlayerFixture;

// 5000 Hz at tempo 125: 100 frames a tick, 600 a row at speed 6.
constexpr int RATE = 5000;
constexpr uint64_t FRAMES_PER_ROW = 600;

constexpr int FX_JUMP = 0xB, FX_BREAK = 0xD, FX_EXTENDED = 0xE, FX_SPEED = 0xF;
constexpr int LOOP = 0x60;  // E6x

struct EndCase {
    const char* what;
    void (*build)(ModBuilder& b);
    uint64_t rows;  // rows of one pass
};

const EndCase EndCases[] = {
    {"a plain song ends at the wrap", [](ModBuilder&) {}, 64},
    {"a row breaking to itself ends after that row", [](ModBuilder& b) { b.Cell(0, 0, 0, 0, 0, FX_BREAK, 0); }, 1},
    {"a row jumping to its own order's row 0 ends there", [](ModBuilder& b) { b.Cell(0, 4, 1, 0, 0, FX_JUMP, 0); }, 5},
    {"an order named twice plays twice",
     [](ModBuilder& b) {
         b.songLength = 2;
         b.Cell(0, 9, 0, 0, 0, FX_BREAK, 0);
     },
     20},
    {"a jump back into the middle of an order played ends at the row played",
     [](ModBuilder& b) {
         b.songLength = 2;
         b.orders[1] = 1;
         b.Cell(1, 3, 0, 0, 0, FX_JUMP, 0);
         b.Cell(1, 3, 1, 0, 0, FX_BREAK, 0x10);
     },
     64 + 4},
    {"a pattern loop plays its rows again",
     [](ModBuilder& b) {
         b.Cell(0, 0, 0, 0, 0, FX_EXTENDED, LOOP);
         b.Cell(0, 3, 0, 0, 0, FX_EXTENDED, LOOP | 2);
     },
     3 * 4 + 60},
    {"loops on two channels, one after the other",
     [](ModBuilder& b) {
         b.Cell(0, 0, 0, 0, 0, FX_EXTENDED, LOOP);
         b.Cell(0, 1, 0, 0, 0, FX_EXTENDED, LOOP | 1);
         b.Cell(0, 2, 1, 0, 0, FX_EXTENDED, LOOP);
         b.Cell(0, 3, 1, 0, 0, FX_EXTENDED, LOOP | 1);
     },
     2 * 2 + 2 * 2 + 60},
    {"a loop a break interrupted does not hold the song at the wrap",
     [](ModBuilder& b) {
         b.Cell(0, 0, 0, 0, 0, FX_EXTENDED, LOOP);
         b.Cell(0, 2, 0, 0, 0, FX_EXTENDED, LOOP | 3);
         b.Cell(0, 2, 1, 0, 0, FX_BREAK, 0x05);  // the break wins: the count stays at 3
     },
     3 + 59},
    {"loops that restart each other play until both are done",
     [](ModBuilder& b) {
         // Channel 1's loop starts on channel 0's loop end, and its own end sends play back
         // there, where channel 0's finished loop starts again: rows 0 1 0 1 2 1 0 1 2, then 3..63.
         b.Cell(0, 0, 0, 0, 0, FX_EXTENDED, LOOP);
         b.Cell(0, 1, 1, 0, 0, FX_EXTENDED, LOOP);
         b.Cell(0, 1, 0, 0, 0, FX_EXTENDED, LOOP | 1);
         b.Cell(0, 2, 1, 0, 0, FX_EXTENDED, LOOP | 1);
     },
     9 + 61},
};

TEST_F(SongLength, SongsEndWhereTheyFirstPlayARowAgain)
{
    for (const EndCase& c : EndCases) {
        ModBuilder b;
        b.samples[0].lengthWords = 4;
        c.build(b);
        Load(b);
        ASSERT_NE(module, nullptr) << c.what;
        for (int profile : {PROFILE_ORIGINAL, PROFILE_TRACKER}) {
            SetPlaybackProfile(module, profile);
            const uint64_t frames = SongFrames(module, RATE);
            const std::string what = std::string(c.what) + (profile ? " (tracker)" : " (original)");
            EXPECT_EQ(frames, c.rows * FRAMES_PER_ROW) << what << ": " << frames / double(FRAMES_PER_ROW) << " rows";
        }
        FreeModule(module);
        module = nullptr;
    }
}

// A speed change mid-song counts the rows at their own speed; a second pass plays them again.
TEST_F(SongLength, RowsCountAtTheirSpeedAndPassesRepeat)
{
    ModBuilder b;
    b.Cell(0, 32, 0, 0, 0, FX_SPEED, 3);
    Load(b);
    ASSERT_NE(module, nullptr);
    const uint64_t once = 32 * FRAMES_PER_ROW + 32 * FRAMES_PER_ROW / 2;
    EXPECT_EQ(SongFrames(module, RATE), once);
    // The second pass keeps speed 3 from the first.
    EXPECT_EQ(SongFrames(module, RATE, 2), once + 64 * FRAMES_PER_ROW / 2);
}

// A sub-song from a later order: the same rule, and the orders it reaches noted.
TEST_F(SongLength, ASubSongFromALaterOrder)
{
    ModBuilder b;
    b.songLength = 2;
    b.orders[1] = 1;
    b.Cell(0, 3, 0, 0, 0, FX_JUMP, 0);  // the song from order 0 never leaves it
    b.Cell(1, 0, 0, 0, 0, 0, 0);
    Load(b);
    ASSERT_NE(module, nullptr);
    std::vector<bool> reached(256, false);
    EXPECT_EQ(SongFramesFrom(module, RATE, 0, &reached), 4 * FRAMES_PER_ROW);
    EXPECT_TRUE(reached[0]);
    EXPECT_FALSE(reached[1]);
    std::vector<bool> later(256, false);
    // Order 1's 64 rows, the wrap to order 0's four, then its jump to a row played.
    EXPECT_EQ(SongFramesFrom(module, RATE, 1, &later), (64 + 4) * FRAMES_PER_ROW);
    EXPECT_TRUE(later[0]);
    EXPECT_TRUE(later[1]);
}

}  // namespace
