// voice_layer_test.cpp -- the voice layer's checks and clamps, and FindVoice's priorities and stealing.
#include "player_test_support.h"

#include <vector>

using namespace brix;

namespace {

using VoiceLayer = PlayerFixture;

// Storing this address in a voice's sample field makes the voice count as busy, so the record must
// outlive the call. The priority is set on the voice, not here.
SampleRecord* PlayingSample()
{
    static SampleRecord sample{};
    return &sample;
}

// Idle voices win first, then the lowest priority not above the limit; ties go to the voice met
// first from the cursor.
TEST_F(VoiceLayer, FindVoicePrefersIdleVoicesThenTheLeastImportant)
{
    constexpr int IDLE = -1;  // a voice that is not playing; else the playing voice's priority
    struct Case {
        const char* name;
        std::vector<int> priorities;
        std::vector<int> reserved;
        int cursor, limit;
        // On success the cursor moves to (found + 1) % 4, so voice 3 leaves it at 0. When found is
        // -1 it stays put.
        int found, cursorAfter;
    };
    // With priorities 30, 10, 20, 10 and cursor 2 the order is 2, 3, 0, 1: the first 10 met is
    // voice 3, and the cursor wraps to 0. Limit -7 still takes a voice at priority 0, so a
    // priority equal to the limit can be stolen.
    const Case cases[] = {
        {"all idle: the cursor's voice", {IDLE, IDLE, IDLE, IDLE}, {}, 0, 255, 0, 1},
        {"all idle, cursor 2", {IDLE, IDLE, IDLE, IDLE}, {}, 2, 255, 2, 3},
        {"idle last voice wraps the cursor", {IDLE, IDLE, IDLE, IDLE}, {}, 3, 255, 3, 0},
        {"first idle after the cursor", {10, 10, IDLE, IDLE}, {}, 0, 255, 2, 3},
        {"idle before the cursor, found by wrapping", {IDLE, 10, 10, 10}, {}, 1, 255, 0, 1},
        {"lowest priority is stolen", {30, 10, 20, 10}, {}, 0, 255, 1, 2},
        {"lowest priority is stolen, cursor 2", {30, 10, 20, 10}, {}, 2, 255, 3, 0},
        {"all at 255, limit 254: none", {255, 255, 255, 255}, {}, 0, 254, -1, 0},
        {"all at 255, limit 255: first after the cursor", {255, 255, 255, 255}, {}, 2, 255, 2, 3},
        {"limit above 255 acts as 255", {255, 255, 255, 255}, {}, 1, 999, 1, 2},
        {"negative limit acts as 0", {0, 5, 5, 5}, {}, 1, -7, 0, 1},
        {"every voice reserved: none", {IDLE, IDLE, IDLE, IDLE}, {0, 1, 2, 3}, 0, 255, -1, 0},
        {"reserved idle voice is skipped", {IDLE, IDLE, IDLE, IDLE}, {0}, 0, 255, 1, 2},
        {"reserved low-priority voice is not stolen", {1, 50, 40, 60}, {0}, 0, 255, 2, 3},
    };
    for (const Case& c : cases) {
        // The loop below writes just the busy voices, so a case relies on the newly opened output
        // for idle, unreserved ones elsewhere.
        ASSERT_TRUE(OpenOutput(22050, 4));
        for (int v = 0; v < 4; ++v) {
            if (c.priorities[v] != IDLE) {
                VoiceAt(v).sample = PlayingSample();
                VoiceAt(v).priority = c.priorities[v];
            }
        }
        for (int v : c.reserved)
            VoiceSetReserved(v, 1);
        NextVoice = c.cursor;
        EXPECT_EQ(FindVoice(c.limit), c.found) << c.name;
        EXPECT_EQ(NextVoice, c.cursorAfter) << c.name;
        CloseOutput();
    }
}

TEST_F(VoiceLayer, FindVoiceWithoutVoices)
{
    EXPECT_EQ(FindVoice(255), -1);
}

// Passing -1 as the voice lets VoicePlay pick one, with the sample's priority as the limit.
TEST_F(VoiceLayer, VoicePlayFindsAVoiceByTheSamplesPriority)
{
    ASSERT_TRUE(OpenOutput(22050, 2));
    SampleRecord high{};
    high.priority = 200;
    for (int v = 0; v < 2; ++v) {
        VoiceAt(v).sample = PlayingSample();
        VoiceAt(v).priority = 100 + v * 150;  // 100 and 250
    }
    EXPECT_EQ(VoicePlay(-1, &high), 0);  // 100 is not above 200: stolen
    // The stolen voice takes on priority 200, which keeps the 150 sample out below.
    EXPECT_EQ(VoiceAt(0).sample, &high);
    EXPECT_EQ(VoiceAt(0).priority, 200);
    SampleRecord low{};
    low.priority = 150;
    EXPECT_EQ(VoicePlay(-1, &low), -1);  // 200 and 250 both outrank it
    EXPECT_EQ(VoicePlay(-1, nullptr), -1);
    EXPECT_EQ(VoicePlay(5, &low), -1);
}

TEST_F(VoiceLayer, ValuesAreClampedAndKept)
{
    ASSERT_TRUE(OpenOutput(22050, 2));
    struct Case {
        bool (*set)(int, int);
        int given, sent;
        // Pointers to members let one table drive three setters; both fields must hold the sent
        // value.
        RelaxedAtomic<int32_t> Voice::*copy;
        RelaxedAtomic<int32_t> Voice::*mix;
    };
    // Volume and pan are held to 0..255, yet a pan of -1 passes unchanged while -7 becomes 0.
    const Case cases[] = {
        {VoiceSetVolume, 300, 255, &Voice::volume, &Voice::mixVolume},
        {VoiceSetVolume, -4, 0, &Voice::volume, &Voice::mixVolume},
        {VoiceSetVolume, 77, 77, &Voice::volume, &Voice::mixVolume},
        {VoiceSetPan, -1, -1, &Voice::pan, &Voice::mixPan},
        {VoiceSetPan, -7, 0, &Voice::pan, &Voice::mixPan},
        {VoiceSetPan, 300, 255, &Voice::pan, &Voice::mixPan},
        {VoiceSetPan, 128, 128, &Voice::pan, &Voice::mixPan},
        {VoiceSetFrequency, 99, 99, &Voice::frequency, &Voice::mixFrequency},
        {VoiceSetFrequency, 8363, 8363, &Voice::frequency, &Voice::mixFrequency},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.set(1, c.given));
        EXPECT_EQ(VoiceAt(1).*c.copy, c.sent) << c.given;
        EXPECT_EQ(VoiceAt(1).*c.mix, c.sent) << c.given;
    }
    EXPECT_TRUE(VoiceSetSurround(1, 1));
    EXPECT_EQ(VoiceAt(1).surround, 1);
    EXPECT_TRUE(VoiceSetMuted(1, 1));
    EXPECT_EQ(VoiceAt(1).muted, 1);
}

TEST_F(VoiceLayer, OutOfRangeOrClosedCallsDoNothing)
{
    bool (*const setters[])(int, int) = {VoiceSetVolume,   VoiceSetPan,   VoiceSetFrequency,
                                         VoiceSetSurround, VoiceSetMuted, VoiceSetReserved};
    // Voice 0 is valid once an output is open, so the refusal here comes from the closed output.
    for (auto set : setters)
        EXPECT_FALSE(set(0, 1));  // no output yet
    EXPECT_FALSE(VoiceStop(0));
    EXPECT_FALSE(VoiceIsPlaying(0));
    StopAllVoices();
    ASSERT_TRUE(OpenOutput(22050, 2));
    // Clearing the log after opening makes the final empty check cover the refused calls alone.
    FakeCalls.clear();
    for (int voice : {-1, 2, 256}) {
        for (auto set : setters)
            EXPECT_FALSE(set(voice, 1)) << voice;
        EXPECT_FALSE(VoiceStop(voice));
        EXPECT_FALSE(VoiceIsPlaying(voice));
    }
    EXPECT_TRUE(FakeCalls.empty());
}

TEST_F(VoiceLayer, VoiceCountIsLimitedToTheLinks)
{
    // Asking for 1000 voices still succeeds; the count is cut to 256.
    ASSERT_TRUE(OpenOutput(22050, 1000));
    EXPECT_EQ(VoiceCount.load(), 256);
}

}  // namespace
