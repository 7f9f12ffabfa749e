// mod_loader_test.cpp -- the MOD loader: tags, channel pans, finetunes, loops, period snapping, short files.
#include "player_test_support.h"
#include "../support/corpus.h"

#include "player/mod_loader.h"
#include "player/mod_tick.h"
#include "player/period_tables.h"

#include <cstring>
#include <string>

using namespace brix;

namespace {

using ModLoader = PlayerFixture;

// A tag is checked twice per case, once by the tag parser alone and once by ReadMod on a whole
// built file, so the two cannot disagree about what counts as a MOD.
TEST_F(ModLoader, TagsGiveTheChannelCount)
{
    struct Case {
        const char* tag;
        int channels;  // 0 = not a MOD
    };
    const Case cases[] = {
        {"M.K.", 4}, {"6CHN", 6}, {"8CHN", 8}, {"10CH", 10}, {"16CH", 16}, {"32CH", 32}, {"64CH", 64}, {"1 CH", 1},
        {"99CH", 0}, {"00CH", 0}, {"FLT4", 4}, {"M!K!", 4},  {"4CHN", 4},  {"xxCH", 0},  {"2CHN", 2},  {"0CHN", 0},
        {"FLT8", 8}, {"CD61", 6}, {"CD81", 8}, {"FA04", 4},  {"FA06", 6},  {"FA08", 8},  {"TDZ1", 1},  {"TDZ3", 3},
        {"TDZ0", 0}, {"FEST", 4}, {"M&K!", 4}, {"NSMS", 4},  {"OKTA", 8},  {"OCTA", 8},  {"M.K!", 0},  {"FLT6", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ModChannelsFromTag(reinterpret_cast<const uint8_t*>(c.tag)), c.channels) << c.tag;
        ModBuilder b;
        std::memcpy(b.tag, c.tag, 4);
        // A refused tag has no channel count to build with, so its file gets 4 channels and an
        // ordinary body, leaving the tag as the reason for refusal.
        b.channels = c.channels ? c.channels : 4;
        std::vector<uint8_t> bytes = b.Bytes();
        ModuleFile file;
        ASSERT_TRUE(ModuleFileFromMemory(&file, bytes.data(), bytes.size()));
        Module* m = NewModule();
        // LoadStatus is shared by all loads. Without this reset, a LOAD_NOT_THIS_FORMAT left by an
        // earlier case could satisfy the check below.
        LoadStatus = 0;
        bool loaded = ReadMod(m, &file);
        EXPECT_EQ(loaded, c.channels != 0) << c.tag;
        if (loaded) {
            EXPECT_EQ(m->channelCount, c.channels) << c.tag;
            EXPECT_EQ(m->format, FORMAT_MOD);
        } else {
            EXPECT_EQ(LoadStatus, LOAD_NOT_THIS_FORMAT) << c.tag;
        }
        // The caller owns the module whether ReadMod accepted the file or not, so both outcomes
        // free it here.
        FreeModule(m);
        ModuleFileClose(&file);
    }
}

TEST_F(ModLoader, ModuleFieldsAndChannelPans)
{
    ModBuilder b;
    b.tag[0] = '1';
    b.tag[1] = '0';
    b.tag[2] = 'C';
    b.tag[3] = 'H';
    b.channels = 10;
    b.songLength = 2;
    b.orders[1] = 1;
    // Sample number 31 (0x1F) needs both nibbles of the number, which a MOD cell stores in
    // different bytes.
    b.Cell(1, 63, 9, 856, 31, 0xF, 0x7D);  // the last cell of the last pattern
    ASSERT_TRUE(Load(b));
    EXPECT_EQ(module->channelCount, 10);
    EXPECT_EQ(module->songLength, 2);
    EXPECT_EQ(module->restartPosition, 0);
    EXPECT_EQ(module->initialSpeed, 6);
    EXPECT_EQ(module->initialTempo, 125);
    EXPECT_EQ(module->volumeScale, 256);
    EXPECT_EQ(module->sampleCount, 31);
    EXPECT_EQ(module->tickHandler, &ModTick);
    EXPECT_STREQ(module->title, "Test module");
    // The pans repeat left, right, right, left in groups of four, so channels 8 and 9 begin a
    // third group with 64 and 191.
    const int pans[10] = {64, 191, 191, 64, 64, 191, 191, 64, 64, 191};
    for (int c = 0; c < 10; ++c)
        EXPECT_EQ(module->channelPan[c], pans[c]) << c;
    // Cells are stored row by row, at row * channelCount + channel: 63 * 10 + 9 = 639, the last of
    // the pattern's 640.
    const Cell& cell = module->patterns[1].cells[63 * 10 + 9];
    EXPECT_EQ(cell.note, 37);
    EXPECT_EQ(cell.instrument, 31);
    EXPECT_EQ(cell.effect, 0xF);
    EXPECT_EQ(cell.param, 0x7D);
    EXPECT_EQ(cell.volume, 0);
}

TEST_F(ModLoader, FinetuneBytesGiveRates)
{
    // The finetune is a signed nibble: entries 0 to 7 rise from 8363, while 8 to 15 stand for -8
    // to -1 and climb from 7895 back towards 8363.
    const uint32_t rates[16] = {8363, 8413, 8463, 8529, 8581, 8651, 8723, 8757,
                                7895, 7941, 7985, 8046, 8107, 8169, 8232, 8280};
    for (int f = 0; f < 16; ++f)
        EXPECT_EQ(FinetuneToRate(f), rates[f]) << f;
    // Values above 15 are not masked to a nibble, which would give 15 and 8280 here; they fall
    // back to the untuned rate. -1 becomes 0xFF in its low 8 bits and falls back the same way.
    EXPECT_EQ(FinetuneToRate(0x1F), 8363u);
    EXPECT_EQ(FinetuneToRate(0x108), 7895u);  // only the low 8 bits count
    EXPECT_EQ(FinetuneToRate(-1), 8363u);

    ModBuilder b;
    b.samples[0].finetune = 8;
    b.samples[1].finetune = 0x1F;
    b.samples[2].finetune = 7;
    ASSERT_TRUE(Load(b));
    EXPECT_EQ(module->samples[0]->middleCRate, 7895u);
    EXPECT_EQ(module->samples[1]->middleCRate, 8363u);
    EXPECT_EQ(module->samples[2]->middleCRate, 8757u);
}

TEST_F(ModLoader, SampleHeadersAndLoops)
{
    struct Case {
        const char* name;
        // The file counts in words of two bytes and the module in frames. At 8 bits a word is two
        // frames, so a start of 10 words becomes frame 20.
        int lengthWords, loopStartWords, loopLengthWords;
        uint8_t mode;
        uint32_t loopStart, loopLength;  // frames
    };
    // In the cut case the loop would span frames 800 to 1200 of a 1000-frame sample, so 200 frames
    // remain. A sample without a loop reports start 0 and its full length as loopLength.
    const Case cases[] = {
        {"loop of 1 word is no loop", 500, 10, 1, LOOP_NONE, 0, 1000},
        {"loop of 2 words loops", 500, 10, 2, LOOP_FORWARD, 20, 4},
        {"loop running past the end is cut", 500, 400, 200, LOOP_FORWARD, 800, 200},
        {"loop starting at the end is no loop", 500, 500, 50, LOOP_NONE, 0, 1000},
        {"loop starting past the end is no loop", 500, 900, 50, LOOP_NONE, 0, 1000},
        {"whole-sample loop", 500, 0, 500, LOOP_FORWARD, 0, 1000},
        {"empty sample", 0, 0, 1, LOOP_NONE, 0, 0},
    };
    ModBuilder b;
    for (int i = 0; i < 7; ++i) {
        b.samples[i].lengthWords = cases[i].lengthWords;
        b.samples[i].loopStartWords = cases[i].loopStartWords;
        b.samples[i].loopLengthWords = cases[i].loopLengthWords;
        // Volumes run from 0 to 60, within the format's limit of 64, and differ per sample so that
        // swapped headers would show.
        b.samples[i].volume = 10 * i;
    }
    ASSERT_TRUE(Load(b));
    for (int i = 0; i < 7; ++i) {
        const SampleRecord* s = module->samples[i];
        const Case& c = cases[i];
        EXPECT_EQ(s->length, static_cast<uint32_t>(c.lengthWords * 2)) << c.name;
        EXPECT_EQ(s->loopMode, c.mode) << c.name;
        EXPECT_EQ(s->loopStart, c.loopStart) << c.name;
        EXPECT_EQ(s->loopLength, c.loopLength) << c.name;
        // The loop must end within the sample, whatever the header claimed.
        EXPECT_LE(s->loopStart + s->loopLength, s->length) << c.name;
        EXPECT_EQ(s->volume, 10 * i) << c.name;
        EXPECT_EQ(s->priority, 255) << c.name;
        EXPECT_EQ(s->bits, 8) << c.name;
        EXPECT_EQ(s->data == nullptr, c.lengthWords == 0) << c.name;
    }
    EXPECT_STREQ(module->samples[3]->name, "sample 4");
}

TEST_F(ModLoader, SampleDataFollowThePatternsInOrder)
{
    ModBuilder b;
    b.samples[0].lengthWords = 3;
    b.samples[2].lengthWords = 2;
    ASSERT_TRUE(Load(b));
    // The expected bytes are i * 7 plus the sample's index, so reading the third sample from a
    // wrong offset would give other values.
    const int8_t* first = static_cast<const int8_t*>(module->samples[0]->data);
    const int8_t* third = static_cast<const int8_t*>(module->samples[2]->data);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(static_cast<uint8_t>(first[i]), static_cast<uint8_t>(i * 7)) << i;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<uint8_t>(third[i]), static_cast<uint8_t>(i * 7 + 2)) << i;
    // The 6 frames are followed by 256 zero bytes that belong to the same buffer; a smaller
    // allocation would make this loop read out of bounds.
    for (int i = 6; i < 6 + 256; ++i)
        EXPECT_EQ(first[i], 0) << "slack byte " << i;
}

TEST_F(ModLoader, NonPrintableNameBytesBecomeZero)
{
    ModBuilder b;
    std::vector<uint8_t> bytes = b.Bytes();
    // The first sample's name starts at byte 20, right after the 20-byte title.
    bytes[20] = 'A';
    bytes[21] = 7;
    bytes[22] = 'B';
    bytes[23] = 200;
    module = LoadModuleFromMemory(bytes.data(), bytes.size());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->samples[0]->name[0], 'A');
    EXPECT_EQ(module->samples[0]->name[1], 0);
    // Bad bytes are zeroed in place and later ones do not move up, so 'B' stays at index 2
    // although the string now ends after "A".
    EXPECT_EQ(module->samples[0]->name[2], 'B');
    EXPECT_EQ(module->samples[0]->name[3], 0);
}

TEST_F(ModLoader, PeriodsSnapToTheHigherPitchedNote)
{
    struct Case {
        int period;
        uint8_t note;
    };
    // A smaller period is a higher pitch, and the match is the first entry not above the cell's
    // period. Halving the period adds 12 notes: 3424, 1712 and 856 give 13, 25 and 37. For 13 no
    // entry is small enough, so there is no note.
    const Case cases[] = {
        {0, 0},                  // no note
        {13, 0},                 // below every entry
        {856, 37},               // exactly the entry of 4 x 856
        {850, 38},               // between 856 and 808: the note of 808
        {808, 38},  {3424, 13},  // entry 36
        {1712, 25},              // entry 48
        {4095, 10},              // the highest period a cell can hold snaps to entry 33 (4064)
        {14, 108},               // the last entry
    };
    ModBuilder b;
    for (int i = 0; i < 9; ++i)
        b.Cell(0, i, 0, cases[i].period, 0, 0, 0);
    ASSERT_TRUE(Load(b));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(module->patterns[0].cells[i * 4].note, cases[i].note) << cases[i].period;
}

TEST_F(ModLoader, EveryOrderEntryCountsForThePatternCount)
{
    ModBuilder b;
    b.songLength = 1;
    // Sample data follows the stored patterns, so ignoring this entry would make the loader take
    // pattern bytes for samples.
    b.orders[100] = 5;  // beyond the song length
    b.Cell(5, 0, 0, 856, 1, 0, 0);
    ASSERT_TRUE(Load(b));
    EXPECT_EQ(module->patternCount, 6);
    EXPECT_EQ(module->patterns[5].cells[0].note, 37);
    for (int p = 0; p < 6; ++p)
        EXPECT_EQ(module->patterns[p].rows, 64);
}

TEST_F(ModLoader, ShortFileLoadsWithZerosForWhatIsMissing)
{
    ModBuilder b;
    b.samples[0].lengthWords = 1000;
    b.Cell(0, 0, 0, 856, 1, 0xC, 0x20);
    std::vector<uint8_t> bytes = b.Bytes();
    struct Case {
        const char* name;
        size_t keep;
    };
    // The header takes 1084 bytes and a 4-channel pattern 64 * 4 * 4 = 1024.
    const Case cases[] = {
        {"half of the sample", bytes.size() - 1000},
        {"no sample data", 1084 + 1024},
        {"half of the pattern", 1084 + 512},
        {"only the header", 1084},
    };
    for (const Case& c : cases) {
        Module* m = LoadModuleFromMemory(bytes.data(), c.keep);
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(m->samples[0]->length, 2000u) << c.name;
        const uint8_t* data = static_cast<const uint8_t*>(m->samples[0]->data);
        // The sizes are unsigned, so subtracting without this test would wrap to a huge count for
        // the shorter files.
        size_t present = c.keep > 1084 + 1024 ? c.keep - 1084 - 1024 : 0;
        for (size_t i = 0; i < 2000; ++i) {
            uint8_t want = i < present ? static_cast<uint8_t>(i * 7) : 0;
            if (data[i] != want) {
                ADD_FAILURE() << c.name << ": frame " << i;
                // One report per case is enough; a shifted sample would otherwise log up to 2000
                // failures.
                break;
            }
        }
        const Cell& cell = m->patterns[0].cells[0];
        // The first cell occupies bytes 1084 to 1087, so only the header-only file loses its note.
        EXPECT_EQ(cell.note, c.keep >= 1088 ? 37 : 0) << c.name;
        FreeModule(m);
    }
}

TEST_F(ModLoader, FileShorterThanTheTagIsNotAMod)
{
    ModBuilder b;
    std::vector<uint8_t> bytes = b.Bytes();
    ModuleFile file;
    // The tag sits at bytes 1080 to 1083, so this cut leaves half of it. Unlike a missing body,
    // that is a refusal.
    ASSERT_TRUE(ModuleFileFromMemory(&file, bytes.data(), 1082));
    Module* m = NewModule();
    EXPECT_FALSE(ReadMod(m, &file));
    EXPECT_EQ(LoadStatus, LOAD_NOT_THIS_FORMAT);
    FreeModule(m);
    ModuleFileClose(&file);
}

TEST_F(ModLoader, XmFileInTheCorpusIsRefusedWithStatus3)
{
    SKIP_WITHOUT_CORPUS();
    Module* m = NewModule();
    // The name ends in .mod, so the refusal has to come from the contents.
    std::string path = std::string(ZEPHYRINE_MODULES_DIR) + "/area1-game2.mod";
    EXPECT_FALSE(LoadMod(m, path.c_str()));
    EXPECT_EQ(LoadStatus, LOAD_NOT_THIS_FORMAT);
    FreeModule(m);
}

TEST_F(ModLoader, MissingFileIsStatus1)
{
    Module* m = NewModule();
    // A file that cannot be opened has its own status, distinct from a wrong format, and the
    // module still has to be freed by the caller.
    EXPECT_FALSE(LoadMod(m, "/nonexistent/none.mod"));
    EXPECT_EQ(LoadStatus, LOAD_CANNOT_OPEN);
    FreeModule(m);
}

}  // namespace
