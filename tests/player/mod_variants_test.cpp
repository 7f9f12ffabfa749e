// mod_variants_test.cpp -- every MOD variant of the format table: recognised, laid out, given its rules.
#include "player_test_support.h"

#include "player/mod_loader.h"
#include "player/module_formats.h"
#include "player/profile.h"

#include <cstring>
#include <string>

namespace {

using ModVariants = PlayerFixture;

constexpr int PERIOD_C2 = 428;  // ProTracker's C-2

// The note a cell with PERIOD_C2 decodes to.
int NoteOfC2()
{
    ModBuilder b;
    b.Cell(0, 0, 0, PERIOD_C2, 1, 0, 0);
    std::vector<uint8_t> bytes = b.Bytes();
    Module* m = LoadModuleFromMemory(bytes.data(), bytes.size());
    const int note = m ? m->patterns[0].cells[0].note : -1;
    FreeModule(m);
    return note;
}

// Both profiles take their rules from the module's record: the variant's tracker rules, or the
// original ones.
void ExpectRulesOfBothProfiles(Module* m, const std::string& what)
{
    ASSERT_NE(m->variant, nullptr) << what;
    SetPlaybackProfile(m, PROFILE_TRACKER);
    EXPECT_EQ(m->rules, m->variant->trackerRules) << what;
    EXPECT_EQ(m->rules, ProfileRules(PROFILE_TRACKER, FORMAT_MOD)) << what;
    SetPlaybackProfile(m, PROFILE_ORIGINAL);
    EXPECT_EQ(m->rules, ProfileRules(PROFILE_ORIGINAL, FORMAT_MOD)) << what;
}

// The variants that differ from ProTracker's file in their tag and channel count only. A cell in
// the last channel of row 1 must land there.
TEST_F(ModVariants, TaggedVariantsLoadWithTheirChannels)
{
    struct Case {
        const char* tag;
        int channels;
        const char* variant;
    };
    const Case cases[] = {
        {"M.K.", 4, "ProTracker"},
        {"M!K!", 4, "ProTracker (over 64 patterns)"},
        {"NSMS", 4, "NoiseTracker"},
        {"FLT4", 4, "Startrekker FLT4"},
        {"CD61", 6, "Octalyser CD61"},
        {"CD81", 8, "Octalyser CD81"},
        {"OKTA", 8, "Oktalyzer OKTA"},
        {"OCTA", 8, "Oktalyzer OCTA"},
        {"FA04", 4, "Digital Tracker FA04"},
        {"FA06", 6, "Digital Tracker FA06"},
        {"FA08", 8, "Digital Tracker FA08"},
        {"TDZ1", 1, "TakeTracker TDZ"},
        {"TDZ2", 2, "TakeTracker TDZ"},
        {"TDZ3", 3, "TakeTracker TDZ"},
        {"FEST", 4, "His Master's Noise FEST"},
        {"M&K!", 4, "His Master's Noise M&K!"},
        {"2CHN", 2, "FastTracker nCHN"},
        {"4CHN", 4, "FastTracker nCHN"},
        {"6CHN", 6, "FastTracker nCHN"},
        {"12CH", 12, "FastTracker nnCH"},
        {"1 CH", 1, "FastTracker nCH"},
    };
    const int c2 = NoteOfC2();
    ASSERT_GT(c2, 0);
    for (const Case& c : cases) {
        ModBuilder b;
        std::memcpy(b.tag, c.tag, 4);
        b.channels = c.channels;
        b.samples[0].lengthWords = 8;
        b.Cell(0, 1, c.channels - 1, PERIOD_C2, 1, 0xC, 0x20);
        std::vector<uint8_t> bytes = b.Bytes();
        Module* m = LoadModuleFromMemory(bytes.data(), bytes.size());
        ASSERT_NE(m, nullptr) << c.tag << ": " << LoadStatusText(LoadStatus);
        EXPECT_STREQ(m->variant->name, c.variant) << c.tag;
        EXPECT_EQ(m->format, FORMAT_MOD) << c.tag;
        EXPECT_EQ(m->channelCount, c.channels) << c.tag;
        const Cell& cell = m->patterns[0].cells[1 * c.channels + c.channels - 1];
        EXPECT_EQ(cell.note, c2) << c.tag;
        EXPECT_EQ(cell.instrument, 1) << c.tag;
        EXPECT_EQ(cell.effect, 0xC) << c.tag;
        EXPECT_EQ(m->samples[0]->length, 16u) << c.tag;
        ExpectRulesOfBothProfiles(m, c.tag);
        FreeModule(m);
    }
}

// Startrekker's FLT8 keeps each 8-channel pattern as two 4-channel halves, named in the order
// list by the first half's (even) number.
TEST_F(ModVariants, Flt8PatternsAreTwoHalves)
{
    ModBuilder b;  // written as a 4-channel file: four stored halves, two 8-channel patterns
    std::memcpy(b.tag, "FLT8", 4);
    b.songLength = 2;
    b.orders[0] = 2;
    b.orders[1] = 0;
    b.orders[2] = 3;                      // past the song: still counts for the patterns stored
    b.Cell(1, 5, 2, PERIOD_C2, 2, 0, 0);  // pattern 0, right half: channel 6
    b.Cell(2, 7, 1, PERIOD_C2, 3, 0, 0);  // pattern 1, left half: channel 1
    std::vector<uint8_t> bytes = b.Bytes();
    Module* m = LoadModuleFromMemory(bytes.data(), bytes.size());
    ASSERT_NE(m, nullptr) << LoadStatusText(LoadStatus);
    EXPECT_STREQ(m->variant->name, "Startrekker FLT8");
    EXPECT_EQ(m->channelCount, 8);
    ASSERT_EQ(m->patternCount, 2);
    EXPECT_EQ(m->orders[0], 1);
    EXPECT_EQ(m->orders[1], 0);
    EXPECT_EQ(m->patterns[0].cells[5 * 8 + 6].instrument, 2);
    EXPECT_EQ(m->patterns[1].cells[7 * 8 + 1].instrument, 3);
    EXPECT_EQ(m->patterns[0].cells[5 * 8 + 2].instrument, 0);
    ExpectRulesOfBothProfiles(m, "FLT8");
    FreeModule(m);
}

// The sample headers and a one-sample data block the hand-built files below share.
void PutSample(std::vector<uint8_t>& out, size_t header, int words)
{
    std::memcpy(&out[header], "sample", 6);
    out[header + 22] = static_cast<uint8_t>(words >> 8);
    out[header + 23] = static_cast<uint8_t>(words);
    out[header + 25] = 64;
    out[header + 29] = 1;  // loop length 1 word: no loop
}

void PutCell(std::vector<uint8_t>& out, size_t at, int period, int sample)
{
    out[at] = static_cast<uint8_t>((sample & 0xF0) | (period >> 8));
    out[at + 1] = static_cast<uint8_t>(period);
    out[at + 2] = static_cast<uint8_t>((sample & 0x0F) << 4);
}

// Soundtracker 2.6 ("MTN\0") and Ice Tracker ("IT10"): each order position names four tracks
// of 64 rows; every position becomes a pattern.
TEST_F(ModVariants, TrackLayoutsBuildAPatternPerPosition)
{
    for (const char* tag : {"MTN", "IT10"}) {
        std::vector<uint8_t> out(1468 + 3 * 256, 0);
        std::memcpy(out.data(), "tracks", 6);
        PutSample(out, 20, 4);
        out[950] = 2;                                               // positions
        out[951] = 3;                                               // tracks stored
        const uint8_t tracks[2][4] = {{0, 1, 2, 0}, {2, 2, 1, 9}};  // 9: no such track
        std::memcpy(&out[952], tracks, sizeof tracks);
        std::memcpy(&out[1464], tag, 4);
        for (int t = 0; t < 3; ++t)
            PutCell(out, 1468 + static_cast<size_t>(t) * 256 + static_cast<size_t>(t) * 4, PERIOD_C2, t + 1);
        out.insert(out.end(), 8, 0);  // the sample's data
        Module* m = LoadModuleFromMemory(out.data(), out.size());
        ASSERT_NE(m, nullptr) << tag << ": " << LoadStatusText(LoadStatus);
        EXPECT_STREQ(m->variant->name, tag[0] == 'M' ? "Soundtracker 2.6 MTN" : "Ice Tracker IT10");
        EXPECT_EQ(m->channelCount, 4);
        EXPECT_EQ(m->songLength, 2);
        ASSERT_EQ(m->patternCount, 2);
        EXPECT_EQ(m->orders[0], 0);
        EXPECT_EQ(m->orders[1], 1);
        // Track t has its note in row t.
        EXPECT_EQ(m->patterns[0].cells[1 * 4 + 1].instrument, 2) << tag;
        EXPECT_EQ(m->patterns[0].cells[2 * 4 + 2].instrument, 3) << tag;
        EXPECT_EQ(m->patterns[1].cells[2 * 4 + 0].instrument, 3) << tag;
        EXPECT_EQ(m->patterns[1].cells[1 * 4 + 2].instrument, 2) << tag;
        EXPECT_EQ(m->patterns[1].cells[0 * 4 + 3].instrument, 0) << tag;  // no such track: empty
        EXPECT_EQ(m->samples[0]->length, 8u) << tag;
        ExpectRulesOfBothProfiles(m, tag);
        FreeModule(m);
    }
}

// A 15-sample Soundtracker file: no tag, so only files whose every field is a Soundtracker's are
// taken for one.
std::vector<uint8_t> Soundtracker15()
{
    std::vector<uint8_t> out(600 + 1024, 0);
    std::memcpy(out.data(), "st song", 7);
    PutSample(out, 20, 50);
    out[470] = 1;                                         // song length
    out[471] = 120;                                       // Soundtracker's tempo byte
    PutCell(out, 600 + 4 * 4 * 3 + 4 * 2, PERIOD_C2, 1);  // row 3, channel 2
    out.insert(out.end(), 100, 7);
    return out;
}

TEST_F(ModVariants, FifteenSampleSoundtrackerFilesLoadAndLookalikesDoNot)
{
    std::vector<uint8_t> good = Soundtracker15();
    Module* m = LoadModuleFromMemory(good.data(), good.size());
    ASSERT_NE(m, nullptr) << LoadStatusText(LoadStatus);
    EXPECT_STREQ(m->variant->name, "Ultimate Soundtracker (15 samples)");
    EXPECT_EQ(m->sampleCount, 15);
    EXPECT_EQ(m->channelCount, 4);
    EXPECT_EQ(m->songLength, 1);
    EXPECT_EQ(m->patternCount, 1);
    EXPECT_EQ(m->patterns[0].cells[3 * 4 + 2].instrument, 1);
    EXPECT_EQ(m->patterns[0].cells[3 * 4 + 2].note, NoteOfC2());
    ASSERT_EQ(m->samples[0]->length, 100u);
    EXPECT_EQ(static_cast<const int8_t*>(m->samples[0]->data)[99], 7);
    ExpectRulesOfBothProfiles(m, "15 samples");
    FreeModule(m);

    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    };
    const Case lookalikes[] = {
        {"a volume above 64", 20 + 25, 65},
        {"a finetune", 20 + 24, 3},
        {"no song", 470, 0},
        {"a song longer than 128", 470, 129},
        {"an order past pattern 63", 472 + 5, 64},
        {"a cell naming sample 16", 600 + 4 * 4 * 3 + 4 * 2, 0x10},
        {"a cell period past the Amiga's range", 600 + 4 * 4 * 3 + 4 * 2, 0x0F},
    };
    for (const Case& c : lookalikes) {
        std::vector<uint8_t> bad = Soundtracker15();
        bad[c.at] = c.value;
        EXPECT_EQ(LoadModuleFromMemory(bad.data(), bad.size()), nullptr) << c.what;
        EXPECT_EQ(LoadStatus, LOAD_NOT_THIS_FORMAT) << c.what;
    }
    std::vector<uint8_t> garbled = Soundtracker15();
    for (size_t i = 0; i < 20; ++i)
        garbled[i] = static_cast<uint8_t>(1 + i);
    EXPECT_EQ(LoadModuleFromMemory(garbled.data(), garbled.size()), nullptr) << "a title of control bytes";
    std::vector<uint8_t> shortFile = Soundtracker15();
    shortFile.resize(600 + 1000);
    EXPECT_EQ(LoadModuleFromMemory(shortFile.data(), shortFile.size()), nullptr) << "a pattern cut short";
    std::vector<uint8_t> zeros(4000, 0);
    EXPECT_EQ(LoadModuleFromMemory(zeros.data(), zeros.size()), nullptr) << "zeros";
}

// ProTracker reads as many patterns as the highest entry of all 128 orders names: a pattern
// named only past the song is stored, and the samples come after it.
TEST_F(ModVariants, PatternsNamedPastTheSongAreStored)
{
    ModBuilder b;
    b.songLength = 1;
    b.orders[100] = 2;
    b.samples[0].lengthWords = 2;
    std::vector<uint8_t> bytes = b.Bytes();
    bytes[bytes.size() - 4] = 11;  // the sample's first byte
    Module* m = LoadModuleFromMemory(bytes.data(), bytes.size());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->patternCount, 3);
    EXPECT_EQ(static_cast<const int8_t*>(m->samples[0]->data)[0], 11);
    FreeModule(m);
}

}  // namespace
