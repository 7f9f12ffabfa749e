// loaders_test.cpp -- signatures, the loader chain and the S3M, XM and IT loaders on small built files.
#include "formats_support.h"

#include "player/it_loader.h"
#include "player/module_file.h"
#include "player/module_formats.h"
#include "player/profile.h"
#include "player/player.h"
#include "player/s3m_loader.h"
#include "player/xm_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace brix;

namespace {

// The smallest tagged MOD: a header of 1084 bytes and one pattern of 64 rows, 4 channels and 4
// bytes a cell. Byte 950 is the song length, the tag sits at 1080, and all samples have length 0,
// so no data need follow.
std::vector<uint8_t> MinimalMod()
{
    std::vector<uint8_t> b(1084 + 64 * 4 * 4, 0);
    b[950] = 1;
    std::memcpy(&b[1080], "M.K.", 4);
    return b;
}

// A valid IT file with one instrument, one 4-frame sample and one empty pattern, returned as a
// builder so that each test can spoil or change a single part before calling Bytes().
ItBuilder OneSampleIt()
{
    ItBuilder it;
    it.instruments.resize(1);
    ItSampleDef s;
    s.length = 4;
    s.data = {1, 2, 3, 4};
    it.samples.push_back(s);
    it.patterns.push_back({64, ItBuilder::Pack(64, {})});
    return it;
}

TEST(LoaderChain, TriesModS3mXmItInThisOrderAndTheTaglessSoundtrackerLast)
{
    // The formats of the table's records, each run of one format once: MOD tags, S3M, XM, IT,
    // then the 15-sample MODs that no tag marks.
    std::string runs;
    const brix::ModuleVariant* v = brix::ModuleVariants;
    // The table ends with a record whose name is null. v is declared outside the loop because the
    // last real record, v[-1], is needed afterwards.
    for (; v->name; ++v) {
        const std::string name = brix::FormatName(v->format);
        // Adds the name only if runs does not already end in it, so several MOD records in a row
        // give one "MOD". The length is compared first because the subtraction would wrap around
        // for a runs shorter than the name.
        if (runs.size() < name.size() || runs.compare(runs.size() - name.size(), name.size(), name) != 0)
            runs += (runs.empty() ? "" : " ") + name;
        // Every record must bring all three functions.
        EXPECT_TRUE(v->recognise && v->read && v->trackerRules) << v->name;
    }
    // MOD appears twice because a file without a tag is hard to tell from other data: its records
    // may only be tried after all formats with a signature have declined.
    EXPECT_EQ(runs, "MOD S3M XM IT MOD");
    EXPECT_EQ(v[-1].layout, brix::ModLayout::Soundtracker15);
}

// One whole file and what loading it must report. Here 0 stands for no module at all and is not
// compared with any module's format.
struct SignatureCase {
    const char* what;
    std::vector<uint8_t> bytes;
    int format;  // 0: the load fails
    int status;
};

std::vector<SignatureCase> SignatureCases()
{
    std::vector<SignatureCase> cases;
    cases.push_back({"MOD tag", MinimalMod(), FORMAT_MOD, LOAD_OK});
    cases.push_back({"SCRM at 44", S3mBuilder().Bytes(), FORMAT_S3M, LOAD_OK});
    XmBuilder xm;
    xm.patterns.push_back(XmBuilder::Pattern(4, 2, {}));
    cases.push_back({"Extended Module and 26", xm.Bytes(), FORMAT_XM, LOAD_OK});
    cases.push_back({"IMPM", OneSampleIt().Bytes(), FORMAT_IT, LOAD_OK});

    // A MOD tag wins over an S3M signature in the same file: MOD is tried first.
    std::vector<uint8_t> both = MinimalMod();
    // Offset 44 lies in the first MOD sample's header, over its finetune, volume and loop start.
    // That sample has length 0, so the file still loads as a MOD.
    std::memcpy(&both[44], "SCRM", 4);
    cases.push_back({"SCRM and M.K.: MOD first", both, FORMAT_MOD, LOAD_OK});
    // An XM whose tracker-name field holds "SCRM" at offset 44 is taken by the S3M loader.
    std::vector<uint8_t> xmS3m = xm.Bytes();
    std::memcpy(&xmS3m[44], "SCRM", 4);
    cases.push_back({"XM with SCRM at 44: S3M first", xmS3m, FORMAT_S3M, LOAD_OK});

    XmBuilder bad37 = xm;
    // Byte 37 follows the signature and the module name and must be 26. The signature text itself
    // stays intact, so this shows that the text alone is not enough.
    bad37.byte37 = 0;
    cases.push_back({"XM signature without 26: declined by all", bad37.Bytes(), 0, LOAD_NOT_THIS_FORMAT});
    // 2000 bytes reach past the MOD tag at 1080, so every signature can be looked for and the file
    // is declined for its content, not its size.
    cases.push_back({"nothing known", std::vector<uint8_t>(2000, 7), 0, LOAD_NOT_THIS_FORMAT});
    cases.push_back({"empty file", {}, 0, LOAD_NOT_THIS_FORMAT});

    ItBuilder old = OneSampleIt();
    // 0x1FF and 0x200 lie on either side of the limit. The older file is recognised as IT and
    // refused with a status of its own, not passed off as unknown.
    old.compatibleVersion = 0x1FF;
    cases.push_back({"IT compatible version 0x1FF", old.Bytes(), 0, LOAD_OLD_IT});
    ItBuilder v200 = OneSampleIt();
    v200.compatibleVersion = 0x200;
    cases.push_back({"IT compatible version 0x200", v200.Bytes(), FORMAT_IT, LOAD_OK});
    ItBuilder skips = OneSampleIt();
    // Pattern 0 stands behind the end marker, so the list has an entry for a pattern but playing
    // could not get to it.
    skips.orders = {254, 254, 255, 0};
    cases.push_back({"IT orders that never reach a pattern", skips.Bytes(), 0, LOAD_NOT_THIS_FORMAT});
    ItBuilder noImpi = OneSampleIt();
    std::vector<uint8_t> noImpiBytes = noImpi.Bytes();
    // Finds the instrument header by its tag and spoils the first letter. The file's own IMPM
    // stays, so the IT loader still takes the file and the fault counts as damage, not as another
    // format. Writing the bound as i + 4 <= size keeps the comparison inside the buffer and copes
    // with short ones.
    for (size_t i = 0; i + 4 <= noImpiBytes.size(); ++i) {
        if (std::memcmp(&noImpiBytes[i], "IMPI", 4) == 0)
            noImpiBytes[i] = 'X';
    }
    cases.push_back({"IT instrument without IMPI: damaged", noImpiBytes, 0, LOAD_DAMAGED});
    std::vector<uint8_t> noImpsBytes = OneSampleIt().Bytes();
    for (size_t i = 0; i + 4 <= noImpsBytes.size(); ++i) {
        if (std::memcmp(&noImpsBytes[i], "IMPS", 4) == 0)
            noImpsBytes[i] = 'X';
    }
    cases.push_back({"IT sample without IMPS: damaged", noImpsBytes, 0, LOAD_DAMAGED});
    // Cut inside the sample headers: the header the table points at is not there.
    std::vector<uint8_t> cut = OneSampleIt().Bytes();
    for (size_t i = 0; i + 4 <= cut.size(); ++i) {
        if (std::memcmp(&cut[i], "IMPS", 4) == 0) {
            // Leaves only the first two letters of the tag at the place the header table points
            // to.
            cut.resize(i + 2);
            break;
        }
    }
    cases.push_back({"IT cut short in a sample header: damaged", cut, 0, LOAD_DAMAGED});
    return cases;
}

TEST(LoaderChain, RecognisesSignaturesAndReportsEveryStatus)
{
    for (const SignatureCase& c : SignatureCases()) {
        Module* module = LoadBytes(c.bytes);
        // LoadStatus is shared by all loads, so it is checked straight after the load it belongs
        // to.
        EXPECT_EQ(LoadStatus, c.status) << c.what;
        if (c.format == 0) {
            EXPECT_EQ(module, nullptr) << c.what;
        } else {
            ASSERT_NE(module, nullptr) << c.what;
            EXPECT_EQ(module->format, c.format) << c.what;
        }
        // Runs for the failed loads as well, where module is null.
        FreeModule(module);
    }
}

TEST(LoaderChain, MissingFileIsStatusOneWithoutTryingFurther)
{
    EXPECT_EQ(LoadModule("/nonexistent/dir/none.it"), nullptr);
    EXPECT_EQ(LoadStatus, LOAD_CANNOT_OPEN);
    // Calls one loader directly, past the chain. The module belongs to the caller even when the
    // loader returns false, hence the FreeModule at the end.
    Module* module = NewModule();
    EXPECT_FALSE(LoadIt(module, "/nonexistent/dir/none.it"));
    EXPECT_EQ(LoadStatus, LOAD_CANNOT_OPEN);
    FreeModule(module);
}

// ---- S3M ----

struct S3mNoteCase {
    uint8_t file;
    uint8_t cell;
};

TEST(S3mLoader, DecodesNoteBytes)
{
    // The high nibble is the octave and the low one the semitone; the cell holds octave * 12 +
    // semitone + 1, so that 0 can mean no note. Example: 0x4A is 4 * 12 + 10 + 1 = 59. The highest
    // note accepted, 0xAB, gives 10 * 12 + 11 + 1 = 132. The file's cut, 254, becomes 255 in the
    // cell.
    const S3mNoteCase cases[] = {
        {0x4A, 59},                                       // octave 4, semitone 10
        {0x00, 1},  {0x0B, 12}, {0xAB, 132}, {254, 255},  // note cut
        {255, 0},                                         // none
        {0x0C, 0},                                        // semitone 12 does not exist
        {0xB0, 0},                                        // octave 11 is past the period table
    };
    for (const S3mNoteCase& c : cases)
        EXPECT_EQ(S3mCellNote(c.file), c.cell) << std::hex << int(c.file);
}

TEST(S3mLoader, HeaderOrdersChannelsAndPatterns)
{
    S3mBuilder s3m;
    // Both markers are dropped and not obeyed, so the 2 behind the 255 stays in the song and the
    // list becomes 0, 1, 2.
    s3m.orders = {0, 254, 1, 255, 2};
    // Every channel is switched off first and then 0, 1 and 3 are given back. They are packed
    // together in the model, so file channel 3 becomes channel 2. Settings 0 and 1 are on the left
    // (64) and 8 is on the right (191).
    std::memset(s3m.channelSettings, 255, 32);
    s3m.channelSettings[0] = 0;
    s3m.channelSettings[1] = 8;
    s3m.channelSettings[2] = 255;
    s3m.channelSettings[3] = 1;
    s3m.globalVolume = 32;
    s3m.version = 0x1300;
    // Pattern 0: row 0 file channel 0 note C-5 instrument 1 volume 0; file channel 2 (disabled) a
    // note; file channel 3 effect A06 and volume 40.
    s3m.patterns.push_back(
        {0x20 | 0x40 | 0, 0x50, 1, 0, 0x20 | 2, 0x30, 1, 0x40 | 0x80 | 3, 40, 1, 6, 0, 0x20 | 0, 254, 0, 0});
    S3mSampleDef sample;
    sample.length = 4;
    // Unsigned bytes with silence at 0x80. Loading subtracts 128, so these become 0, 1, -1 and
    // -128.
    sample.data = {0x80, 0x81, 0x7F, 0x00};
    s3m.samples.push_back(sample);
    Module* module = LoadBytes(s3m.Bytes());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->songLength, 3);
    EXPECT_EQ(module->orders[0], 0);
    EXPECT_EQ(module->orders[1], 1);
    EXPECT_EQ(module->orders[2], 2);
    EXPECT_EQ(module->patternCount, 3);  // patterns 1 and 2 are referenced but absent: empty
    EXPECT_EQ(module->patterns[2].rows, 64);
    EXPECT_EQ(module->channelCount, 3);
    EXPECT_EQ(module->channelPan[0], 64);
    EXPECT_EQ(module->channelPan[1], 191);
    EXPECT_EQ(module->channelPan[2], 64);
    EXPECT_EQ(module->initialGlobalVolume, 32);
    EXPECT_EQ(module->flags, 1);
    // Cells lie row after row with channelCount cells each, here 3, so row 1 starts at index 3.
    const Cell* row0 = module->patterns[0].cells;
    // 0x50 is octave 5, semitone 0: 5 * 12 + 0 + 1 = 61.
    EXPECT_EQ(row0[0].note, 61);
    EXPECT_EQ(row0[0].instrument, 1);
    EXPECT_EQ(row0[0].volume, 1);   // volume 0 is stored + 1
    EXPECT_EQ(row0[2].volume, 41);  // file channel 3 maps to channel 2
    EXPECT_EQ(row0[2].effect, 1);
    EXPECT_EQ(row0[2].param, 6);
    EXPECT_EQ(row0[1].note, 0);                                 // the disabled channel's note went nowhere
    EXPECT_EQ(module->patterns[0].cells[1 * 3 + 0].note, 255);  // row 1: note cut
    const int8_t* data = static_cast<const int8_t*>(module->samples[0]->data);
    EXPECT_EQ(data[0], 0);
    EXPECT_EQ(data[1], 1);
    EXPECT_EQ(data[2], -1);
    EXPECT_EQ(data[3], -128);
    FreeModule(module);
}

TEST(S3mLoader, PanningAndSamples)
{
    struct Case {
        const char* what;
        int master;
        bool panTable;
        int expectedPan0, expectedPan1;
    };
    // The top bit of the master volume means stereo: 0xB0 has it and 0x30 has not, which puts both
    // channels in the centre at 128 whatever the table says. In stereo a table entry counts only
    // with bit 5 set, and its low nibble is scaled by 16: 0x23 gives 3 * 16 = 48.
    const Case cases[] = {
        {"stereo, no pan table", 0xB0, false, 64, 191},
        {"stereo, pan table", 0xB0, true, 48, 191},
        {"mono even with a pan table", 0x30, true, 128, 128},
    };
    for (const Case& c : cases) {
        S3mBuilder s3m;
        s3m.masterVolume = c.master;
        s3m.panTable = c.panTable;
        s3m.pans[0] = 0x20 | 3;
        s3m.pans[1] = 0x0F;  // bit 5 clear: keeps the default
        Module* module = LoadBytes(s3m.Bytes());
        ASSERT_NE(module, nullptr) << c.what;
        EXPECT_EQ(module->channelPan[0], c.expectedPan0) << c.what;
        EXPECT_EQ(module->channelPan[1], c.expectedPan1) << c.what;
        FreeModule(module);
    }

    struct SampleCase {
        const char* what;
        S3mSampleDef def;
        uint8_t loopMode;
        uint32_t loopStart, loopLength, length;
        uint8_t bits;
    };
    auto def = [](uint32_t length, uint32_t begin, uint32_t end, int flags) {
        S3mSampleDef s;
        s.length = length;
        s.loopBegin = begin;
        s.loopEnd = end;
        s.flags = flags;
        // length counts frames, so a 16-bit sample (flag 4) needs two bytes for each.
        s.data.assign(length * ((flags & 4) ? 2 : 1), 0x80);
        return s;
    };
    // The loop end is exclusive: 10 to 12 is 2 frames, too short to loop, and 10 to 13 is 3. An
    // end of 400 is brought back to the sample's 100, which leaves 100 - 50 = 50. A sample without
    // a loop reports start 0 and its whole length as the loop length.
    const SampleCase samples[] = {
        {"loop of 2 frames is no loop", def(100, 10, 12, 1), LOOP_NONE, 0, 100, 100, 8},
        {"loop of 3 frames loops", def(100, 10, 13, 1), LOOP_FORWARD, 10, 3, 100, 8},
        {"loop flag clear", def(100, 10, 50, 0), LOOP_NONE, 0, 100, 100, 8},
        {"loop past the end is cut at the end", def(100, 50, 400, 1), LOOP_FORWARD, 50, 50, 100, 8},
        {"loop end before begin is no loop", def(100, 50, 20, 1), LOOP_NONE, 0, 100, 100, 8},
        {"16-bit", def(10, 0, 10, 4 | 1), LOOP_FORWARD, 0, 10, 10, 16},
    };
    for (const SampleCase& c : samples) {
        S3mBuilder s3m;
        s3m.samples.push_back(c.def);
        Module* module = LoadBytes(s3m.Bytes());
        ASSERT_NE(module, nullptr) << c.what;
        SampleRecord* s = module->samples[0];
        EXPECT_EQ(s->loopMode, c.loopMode) << c.what;
        EXPECT_EQ(s->loopStart, c.loopStart) << c.what;
        EXPECT_EQ(s->loopLength, c.loopLength) << c.what;
        EXPECT_EQ(s->length, c.length) << c.what;
        EXPECT_EQ(s->bits, c.bits) << c.what;
        EXPECT_EQ(s->middleCRate, 8363u) << c.what;
        FreeModule(module);
    }
}

TEST(S3mLoader, SixteenBitDataAreReadWhole)
{
    S3mBuilder s3m;
    S3mSampleDef s;
    s.length = 2;
    s.flags = 4;
    // Low byte first. Loading subtracts 0x8000 from each 16-bit value, so 0x8000 becomes 0 and
    // 0x7FFF becomes -1. Converting byte by byte would give other values.
    s.data = {0x00, 0x80, 0xFF, 0x7F};  // unsigned 0x8000 and 0x7FFF
    s3m.samples.push_back(s);
    Module* module = LoadBytes(s3m.Bytes());
    ASSERT_NE(module, nullptr);
    const int16_t* data = static_cast<const int16_t*>(module->samples[0]->data);
    EXPECT_EQ(data[0], 0);
    EXPECT_EQ(data[1], -1);
    FreeModule(module);
}

// An AdLib instrument keeps the FM chip's registers where a sample has its length, and no data
// pointer: it loads without sample data (the file's first bytes would play as noise), AdLib
// channels are dropped like disabled ones, and both are counted.
TEST(S3mLoader, AdlibInstrumentsAndChannelsAreCountedAndPlayNothing)
{
    S3mBuilder s3m;
    s3m.channelSettings[1] = 16;  // AdLib melody 1
    s3m.channelSettings[2] = 8;
    S3mSampleDef sample;
    sample.length = 4;
    sample.data = {0x90, 0x90, 0x90, 0x90};
    S3mSampleDef adlib;
    adlib.type = 2;
    // Taken as a length this would be more than five million frames, so a loader that did not look
    // at the type would show it at once in samples[1]->length.
    adlib.length = 0x004F2121;  // registers D00..D03 read as a length
    adlib.loopBegin = 0x00F2F2F0;
    s3m.samples = {sample, adlib};
    std::vector<uint8_t> bytes = s3m.Bytes();
    // The table of instrument pointers follows the 96-byte header and the order list. Each entry
    // has two bytes, low byte first, and counts units of 16 bytes. Offsets 2 and 3 are therefore
    // the second instrument, the AdLib one.
    const size_t pointers = 96 + s3m.orders.size();
    const size_t header = static_cast<size_t>(bytes[pointers + 2] | bytes[pointers + 3] << 8) * 16;
    // In a sample's header these three bytes point to its data; at zero they would point to the
    // start of the file.
    bytes[header + 13] = bytes[header + 14] = bytes[header + 15] = 0;  // the chip's reserved bytes
    Module* module = LoadBytes(bytes);
    ASSERT_NE(module, nullptr);
    // Channel 0 and channel 2 are left; the AdLib channel between them is only counted.
    EXPECT_EQ(module->channelCount, 2);
    EXPECT_EQ(module->adlibChannels, 1);
    EXPECT_EQ(module->adlibInstruments, 1);
    // The ordinary sample beside it keeps its length, so leaving out the AdLib one does not
    // disturb its neighbours.
    EXPECT_EQ(module->samples[0]->length, 4u);
    EXPECT_EQ(module->samples[1]->length, 0u);
    EXPECT_EQ(module->samples[1]->loopLength, 0u);
    EXPECT_EQ(module->samples[1]->data, nullptr);
    FreeModule(module);
}

TEST(S3mLoader, TruncatedFileLoadsWithZeros)
{
    S3mBuilder s3m;
    S3mSampleDef s;
    s.length = 1000;
    s.data.assign(1000, 0xC0);
    s3m.samples.push_back(s);
    std::vector<uint8_t> bytes = s3m.Bytes();
    // Half of the sample's bytes are cut off the end of the file. The length stays at the 1000
    // frames the header promises, and the missing part is filled in.
    bytes.resize(bytes.size() - 500);
    Module* module = LoadBytes(bytes);
    ASSERT_NE(module, nullptr);
    const int8_t* data = static_cast<const int8_t*>(module->samples[0]->data);
    EXPECT_EQ(module->samples[0]->length, 1000u);
    // 0xC0 - 0x80 = 0x40: the frames that are present are converted as usual.
    EXPECT_EQ(data[0], 0x40);
    // The missing file bytes are zeros, which unsigned data read as the lowest level.
    EXPECT_EQ(data[999], -128);
    FreeModule(module);
}

TEST(S3mLoader, BrokenLengthsCannotOutgrowTheFile)
{
    // 300 headers each claiming a million frames that the file does not hold: only the first
    // 255 can ever be named by a cell, and all of them together stay within what the file's
    // size allows.
    S3mBuilder s3m;
    S3mSampleDef huge;
    // Only the length is set; the builder gets no data to go with it.
    huge.length = 1000000;
    s3m.samples.assign(300, huge);
    std::vector<uint8_t> bytes = s3m.Bytes();
    Module* module = LoadBytes(bytes);
    ASSERT_NE(module, nullptr);
    // A cell names its instrument in one byte with 0 for none, which leaves 1 to 255.
    EXPECT_EQ(module->sampleCount, 255);
    size_t total = 0;
    for (int i = 0; i < module->sampleCount; ++i)
        total += module->samples[i]->length;
    // The sum is held to a multiple of the file's size plus a fixed allowance, so a small file
    // cannot ask for 255 million frames. The allowance is also why the first sample still gets
    // 65536.
    EXPECT_LE(total, bytes.size() * 8 + 65536);
    EXPECT_EQ(module->samples[0]->length, 65536u);
    FreeModule(module);
}

// ---- XM ----

TEST(XmLoader, PatternCells)
{
    XmBuilder xm;
    xm.songLength = 2;
    // Order 2 names a pattern that is not stored: with the two pushed below, the count must still
    // come out as 3.
    xm.orders = {0, 2};
    XmPatternDef p;
    p.rows = 2;
    // Row 0: channel 0 0x83 note 97 instrument 5; channel 1 0x80 empty.
    // Row 1: channel 0 uncompressed note 49 with all four bytes; channel 1 0x90 param only.
    p.packed = {0x83, 97, 5, 0x80, 49, 1, 0x40, 12, 0x20, 0x90, 0x33};
    xm.patterns.push_back(p);
    // A pattern header with a row count but no packed data.
    XmPatternDef empty;
    empty.rows = 32;
    xm.patterns.push_back(empty);
    Module* module = LoadBytes(xm.Bytes());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->patternCount, 3);
    // Two channels, so c[2] and c[3] are row 1. In the packed data a byte with bit 7 set tells by
    // its low bits which fields follow: 0x83 has note and instrument, 0x90 only the parameter,
    // 0x80 nothing. A byte without bit 7, such as 49, is itself the note and the other four fields
    // follow. Note 97 is key off and becomes 255.
    const Cell* c = module->patterns[0].cells;
    EXPECT_EQ(c[0].note, 255);
    EXPECT_EQ(c[0].instrument, 5);
    EXPECT_EQ(c[0].volume, 0);
    EXPECT_EQ(c[1].note, 0);
    EXPECT_EQ(c[1].instrument, 0);
    EXPECT_EQ(c[2].note, 49);
    EXPECT_EQ(c[2].instrument, 1);
    EXPECT_EQ(c[2].volume, 0x40);
    EXPECT_EQ(c[2].effect, 12);
    EXPECT_EQ(c[2].param, 0x20);
    EXPECT_EQ(c[3].param, 0x33);
    EXPECT_EQ(module->patterns[1].rows, 32);  // packed size 0: empty cells, rows from the header
    // Index 63 is the last cell of 32 rows with 2 channels, so the whole pattern is seen to exist.
    EXPECT_EQ(module->patterns[1].cells[63].note, 0);
    EXPECT_EQ(module->patterns[2].rows, 64);  // referenced, absent
    FreeModule(module);
}

TEST(XmLoader, InstrumentsAndSamples)
{
    XmBuilder xm;
    xm.patterns.push_back(XmBuilder::Pattern(1, 2, {}));
    // An instrument without samples still counts, so that the numbers of those after it stay
    // right.
    XmInstrumentDef empty;
    XmInstrumentDef ins;
    ins.fadeout = 0x0400;
    ins.volume.points = {{0, 64}};  // one point: the envelope is off
    ins.volume.flags = 1;
    // Two points are enough for an envelope to stay on, unlike the single point of the volume
    // envelope above. Points are {tick, value}, the reverse of the IT builder's nodes.
    ins.panning.points = {{0, 32}, {10, 0}};
    ins.panning.flags = 1 | 2;
    ins.noteSample[40] = 1;
    XmSampleDef s16;
    // 16 means 16-bit data and 1 a forward loop. XM gives lengths and loop points in bytes, so
    // 1000, 200 and 400 become 500, 100 and 200 frames.
    s16.type = 16 | 1;
    s16.length = 1000;
    s16.loopStart = 200;
    s16.loopLength = 400;
    s16.data.assign(1000, 0);
    s16.data[0] = 0x10;  // delta-coded: every value 0x0010 after the first
    s16.data[2] = 0x00;
    XmSampleDef s8;
    s8.type = 1;
    s8.length = 4;
    s8.loopStart = 2;
    s8.loopLength = 0;  // loop type 1 with length 0: no loop
    // Deltas, each added to the running value: 5, then +1, -1 (0xFF) and +2 give 5, 6, 5, 7.
    s8.data = {5, 1, 0xFF, 2};
    s8.finetune = -16;
    s8.relativeNote = -12;
    s8.panning = 200;
    ins.samples = {s16, s8};
    xm.instruments = {empty, ins};
    Module* module = LoadBytes(xm.Bytes());
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(module->instrumentCount, 2);
    const Instrument& i0 = module->instruments[0];
    // Slots without a sample point at the shared InvalidSample and not at null, so a lookup
    // through them finds a record. This holds for an empty instrument and, further down, for slots
    // behind the last sample.
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ(i0.samples[s], &InvalidSample);
    const Instrument& i1 = module->instruments[1];
    EXPECT_EQ(i1.sampleCount, 2);
    // The model's fadeout runs in units half as large, so 0x0400 is doubled to 0x0800.
    EXPECT_EQ(i1.fadeout, 0x0800);
    EXPECT_EQ(i1.noteSample[40], 1);
    EXPECT_EQ(i1.volumeEnvelope.flags, 0);
    EXPECT_EQ(i1.panningEnvelope.flags, ENVELOPE_ON | ENVELOPE_SUSTAIN);
    EXPECT_EQ(XmEnvelopeTick(i1.panningEnvelope, 1), 10);
    EXPECT_EQ(XmEnvelopeValue(i1.panningEnvelope, 0), 32);
    const SampleRecord* a = i1.samples[0];
    EXPECT_EQ(a->bits, 16);
    EXPECT_EQ(a->length, 500u);
    EXPECT_EQ(a->loopStart, 100u);
    EXPECT_EQ(a->loopLength, 200u);
    EXPECT_EQ(a->loopMode, LOOP_FORWARD);
    EXPECT_EQ(static_cast<const int16_t*>(a->data)[499], 0x10);
    const SampleRecord* b = i1.samples[1];
    EXPECT_EQ(b->loopMode, LOOP_NONE);
    EXPECT_EQ(b->loopStart, 0u);
    EXPECT_EQ(b->loopLength, 4u);
    EXPECT_EQ(b->finetune, -16);
    EXPECT_EQ(b->relativeNote, -12);
    EXPECT_EQ(b->panning, 200);
    const int8_t* d = static_cast<const int8_t*>(b->data);
    EXPECT_EQ(d[0], 5);
    EXPECT_EQ(d[1], 6);
    EXPECT_EQ(d[2], 5);
    EXPECT_EQ(d[3], 7);
    EXPECT_EQ(i1.samples[2], &InvalidSample);
    FreeModule(module);
}

TEST(XmLoader, LoopKinds)
{
    struct Case {
        int type;
        uint8_t loopMode;
    };
    // The low two bits choose the loop. Type 3 has both set and is played like 2, back and forth.
    const Case cases[] = {{0, LOOP_NONE}, {1, LOOP_FORWARD}, {2, LOOP_PINGPONG}, {3, LOOP_PINGPONG}};
    for (const Case& c : cases) {
        XmBuilder xm;
        xm.patterns.push_back(XmBuilder::Pattern(1, 2, {}));
        XmInstrumentDef ins;
        XmSampleDef s;
        s.type = c.type;
        s.length = 100;
        s.loopStart = 10;
        s.loopLength = 20;
        s.data.assign(100, 0);
        ins.samples = {s};
        xm.instruments = {ins};
        Module* module = LoadBytes(xm.Bytes());
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->instruments[0].samples[0]->loopMode, c.loopMode) << c.type;
        FreeModule(module);
    }
}

// ---- IT ----

TEST(ItLoader, SongLengthAndPatternPacking)
{
    ItBuilder it = OneSampleIt();
    // Only the 255 at the very end is cut off. Those in the middle are kept in the list, where
    // playback deals with them, so the length is 5.
    it.orders = {0, 1, 255, 255, 1, 255};
    // Pattern 0: channel 0 note 60 with a new mask; then 0x01 alone repeats the mask and reads a
    // new note; channel 1: note 253.
    std::vector<uint8_t> p0 = {0x81, 0x01, 60, 0x82, 0x01, 253, 0, 0x01, 62, 0};
    // Pattern 1: mask bit 4 alone on channel 0 repeats channel 0's last note from pattern 0.
    std::vector<uint8_t> p1 = {0x81, 0x10, 0, 0x81, 0x05, 254, 20, 0};
    // Pattern 0 claims 4 rows but its data ends after 2; a 0 byte closes a row. A channel byte
    // with bit 7 set is followed by a new mask, and 0x01 without it uses channel 0's former mask
    // again.
    it.patterns = {{4, p0}, {2, p1}};
    Module* module = LoadBytes(it.Bytes());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->songLength, 5);
    EXPECT_EQ(module->channelCount, 64);
    // Every row has 64 cells whatever the pattern uses, so index 64 is row 1, channel 0. Notes are
    // stored + 1: 60 becomes 61 and 62 becomes 63.
    const Cell* c0 = module->patterns[0].cells;
    EXPECT_EQ(c0[0].note, 61);
    EXPECT_EQ(c0[1].note, 254);  // note 253 is stored + 1
    EXPECT_EQ(c0[64].note, 63);
    const Cell* c1 = module->patterns[1].cells;
    EXPECT_EQ(module->patterns[1].rows, 2);
    EXPECT_EQ(c1[0].note, 63);    // remembered from the earlier pattern
    EXPECT_EQ(c1[64].note, 254);  // note cut stays
    // Mask 0x05 brings a note and a volume. The volume 20 is stored + 1, which keeps 0 free for a
    // cell without one.
    EXPECT_EQ(c1[64].volume, 21);
    FreeModule(module);
}

TEST(ItLoader, SamplesAndEnvelopes)
{
    struct LoopCase {
        int flags;
        uint8_t loopMode;
    };
    // 16 switches the loop on and 64 only changes its kind, so 64 without 16 gives no loop.
    const LoopCase loops[] = {
        {1, LOOP_NONE}, {1 | 16, LOOP_FORWARD}, {1 | 16 | 64, LOOP_PINGPONG}, {1 | 64, LOOP_NONE}};
    for (const LoopCase& c : loops) {
        ItBuilder it = OneSampleIt();
        it.samples[0].flags = c.flags;
        it.samples[0].loopBegin = 1;
        it.samples[0].loopEnd = 3;
        Module* module = LoadBytes(it.Bytes());
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->samples[0]->loopMode, c.loopMode) << c.flags;
        FreeModule(module);
    }

    ItBuilder it = OneSampleIt();
    ItInstrumentDef& ins = it.instruments[0];
    ins.volume.flags = 1 | 2 | 4;
    ins.volume.nodes = {{64, 0}, {32, 10}, {0, 20}};
    // Loop and sustain points are node numbers, not ticks: loopEnd 2 is the node at tick 20.
    ins.volume.loopStart = 0;
    ins.volume.loopEnd = 2;
    ins.volume.sustainStart = 1;
    ins.volume.sustainEnd = 1;
    ins.panning.flags = 1;
    ins.panning.nodes = {{0, 0}};  // one node: off
    // Bit 0x80 makes the pitch envelope steer a filter. It must not bend the pitch, so it is
    // switched off although it has two nodes.
    ins.pitch.flags = 0x80 | 1;    // a filter envelope
    ins.pitch.nodes = {{0, 0}, {10, 10}};
    Module* module = LoadBytes(it.Bytes());
    ASSERT_NE(module, nullptr);
    const Instrument& i = module->instruments[0];
    EXPECT_EQ(i.volumeEnvelope.flags, ENVELOPE_ON | ENVELOPE_LOOP | ENVELOPE_SUSTAIN);
    EXPECT_EQ(ItEnvelopeValue(i.volumeEnvelope, 1), 32);
    EXPECT_EQ(ItEnvelopeTick(i.volumeEnvelope, 2), 20);
    EXPECT_EQ(i.panningEnvelope.flags, 0);
    EXPECT_EQ(i.pitchEnvelope.flags, 0);
    FreeModule(module);
}

TEST(ItLoader, SampleDataRawCompressedAndStereo)
{
    struct Case {
        const char* what;
        int compatible, flags, convert;
        std::vector<uint8_t> data;
        uint32_t length;
        std::vector<int> expected;  // int8 frames as stored
    };
    // One compressed block: 9-bit values 5, 3 (deltas): 5, 8.
    std::vector<uint8_t> block = {4, 0, 0x05, 0x06, 0x00, 0x00};
    // convert bit 0 means signed data; without it 0x80 is taken off each byte, so 0x81, 0x7F, 0x80
    // become 1, -1, 0. The compression flag counts only from compatible version 0x214: at 0x213
    // the bytes 4, 0, 5 are plain frames. For stereo, length counts frames per side, so 3 frames
    // take 6 bytes.
    const Case cases[] = {
        {"raw signed", 0x214, 1, 1, {1, 0xFF, 3}, 3, {1, -1, 3}},
        {"raw unsigned", 0x214, 1, 0, {0x81, 0x7F, 0x80}, 3, {1, -1, 0}},
        {"compressed from 2.14 on", 0x214, 1 | 8, 1, block, 2, {5, 8}},
        {"compressed flag before 2.14 reads raw", 0x213, 1 | 8, 1, {4, 0, 5}, 3, {4, 0, 5}},
        {"stereo: left frames then right, interleaved",
         0x214,
         1 | 4,
         1,
         {1, 2, 3, 10, 20, 30},
         3,
         {1, 10, 2, 20, 3, 30}},
    };
    for (const Case& c : cases) {
        ItBuilder it = OneSampleIt();
        it.compatibleVersion = c.compatible;
        it.samples[0].flags = c.flags;
        it.samples[0].convert = c.convert;
        it.samples[0].length = c.length;
        it.samples[0].data = c.data;
        Module* module = LoadBytes(it.Bytes());
        ASSERT_NE(module, nullptr) << c.what;
        // Indexed by stored value, so a stereo sample has two entries per frame, left before
        // right.
        const int8_t* d = static_cast<const int8_t*>(module->samples[0]->data);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(d[i], c.expected[i]) << c.what << " frame byte " << i;
        FreeModule(module);
    }
}

// ---- Older layouts ----

// XM 1.02 and 1.03 keep the instruments before the patterns and every sample's data after them;
// each version loads the same song with the same samples.
TEST(XmLoader, OlderVersionsLoadTheirPatternsAndSamples)
{
    for (int version : {0x102, 0x103, 0x104}) {
        XmBuilder xm;
        xm.version = version;
        xm.songLength = 2;
        xm.orders = {0, 1};
        // The patterns differ in row count, 3 and 5, and each has a mark in its last row, so
        // patterns read from a wrong offset or in the wrong order are noticed.
        xm.patterns.push_back(XmBuilder::Pattern(3, 2, {{2, 1, 49, 2, 0, 0, 0}}));
        xm.patterns.push_back(XmBuilder::Pattern(5, 2, {{4, 0, 61, 1, 0, 0xF, 3}}));
        for (int i = 0; i < 2; ++i) {
            XmInstrumentDef ins;
            XmSampleDef s;
            s.length = 4;
            // The first delta is 10 or 20 and tells the two samples apart; three steps of 1 then
            // make the last value 13 or 23. Data handed to the wrong instrument would show in both
            // checks.
            s.data = {static_cast<uint8_t>(10 * (i + 1)), 1, 1, 1};  // delta-coded
            ins.samples = {s};
            xm.instruments.push_back(ins);
        }
        Module* module = LoadBytes(xm.Bytes());
        ASSERT_NE(module, nullptr) << std::hex << version << ": " << int(LoadStatus);
        EXPECT_STREQ(module->variant->name, version < 0x104 ? "FastTracker 2 (XM 1.02/1.03)" : "FastTracker 2");
        ASSERT_EQ(module->patternCount, 2);
        EXPECT_EQ(module->patterns[0].rows, 3) << std::hex << version;
        EXPECT_EQ(module->patterns[1].rows, 5) << std::hex << version;
        // Row 2, channel 1 with two channels a row.
        EXPECT_EQ(module->patterns[0].cells[2 * 2 + 1].note, 49) << std::hex << version;
        EXPECT_EQ(module->patterns[1].cells[4 * 2].effect, 0xF) << std::hex << version;
        ASSERT_EQ(module->instrumentCount, 2);
        for (int i = 0; i < 2; ++i) {
            const SampleRecord* sample = module->instruments[i].samples[0];
            ASSERT_EQ(sample->length, 4u) << std::hex << version;
            const int8_t* d = static_cast<const int8_t*>(sample->data);
            EXPECT_EQ(d[0], 10 * (i + 1)) << std::hex << version;
            EXPECT_EQ(d[3], 10 * (i + 1) + 3) << std::hex << version;
        }
        FreeModule(module);
    }
}

// Impulse Tracker 1.x files: LoadModule refuses them as before; with the load option they load
// with the old instrument layout read into the model's.
TEST(ItLoader, OldInstrumentsLoadWithTheOption)
{
    ItBuilder it = OneSampleIt();
    it.compatibleVersion = 0x100;
    ItInstrumentDef& ins = it.instruments[0];
    ins.volume.nodes = {{64, 0}, {32, 10}, {0, 20}};
    ins.volume.flags = 1 | 2;
    ins.volume.loopStart = 0;
    ins.volume.loopEnd = 1;
    ins.fadeout = 10;
    ins.newNoteAction = 2;
    ins.duplicateCheckType = 1;
    // The keyboard holds two bytes per note, the note to play and then the sample number, so 2 *
    // 60 + 1 is the sample for C-5.
    ins.keyboard[2 * 60 + 1] = 3;
    const std::vector<uint8_t> bytes = it.Bytes();

    // The same bytes are first loaded without the option, so the success below is due to the
    // option alone.
    EXPECT_EQ(LoadBytes(bytes), nullptr);
    EXPECT_EQ(LoadStatus, LOAD_OLD_IT);
    EXPECT_STREQ(LoadStatusText(LoadStatus), "IT file too old");

    LoadOptions options;
    options.oldImpulseTracker = true;
    Module* module = LoadModuleFromMemoryWith(bytes.data(), bytes.size(), options);
    ASSERT_NE(module, nullptr) << int(LoadStatus);
    EXPECT_STREQ(module->variant->name, "Impulse Tracker 1.x");
    const Instrument& i = module->instruments[0];
    EXPECT_EQ(i.fadeout, 20);  // half the units of the later layout
    EXPECT_EQ(i.newNoteAction, 2);
    EXPECT_EQ(i.duplicateCheckType, 1);
    // This and globalVolume are not set by the test; an old instrument comes out with action 0,
    // cut, and full volume 128.
    EXPECT_EQ(i.duplicateCheckAction, 0);
    EXPECT_EQ(i.globalVolume, 128);
    EXPECT_EQ(i.keyboard[2 * 60 + 1], 3);
    EXPECT_EQ(i.volumeEnvelope.pointCount, 3);
    EXPECT_EQ(i.volumeEnvelope.flags, ENVELOPE_ON | ENVELOPE_LOOP);
    // The nodes must arrive with their ticks and values the right way round: node 1 is value 32 at
    // tick 10.
    EXPECT_EQ(ItEnvelopeTick(i.volumeEnvelope, 1), 10);
    EXPECT_EQ(ItEnvelopeValue(i.volumeEnvelope, 1), 32);
    EXPECT_EQ(ItEnvelopeTick(i.volumeEnvelope, 2), 20);
    EXPECT_EQ(i.panningEnvelope.flags, 0);
    EXPECT_EQ(i.pitchEnvelope.flags, 0);
    FreeModule(module);

    // A current file loads the same with the option as without it.
    Module* current = LoadModuleFromMemoryWith(OneSampleIt().Bytes().data(), OneSampleIt().Bytes().size(), options);
    ASSERT_NE(current, nullptr);
    // The variant follows the version in the file. The option only admits old files and does not
    // make a current one go through the old layout.
    EXPECT_STREQ(current->variant->name, "Impulse Tracker");
    FreeModule(current);
}

// The S3M tracker word's top nibble names the tracker; Impulse Tracker's files get its rules, Imago
// Orpheus' and Schism Tracker's their per-channel loops.
TEST(S3mLoader, TheTrackerWordNamesTheVariant)
{
    struct Case {
        int version;
        const char* variant;
        int rulesOf;  // the tracker word whose rules the file gets
    };
    // Only the top nibble decides: 0x3214 and 0x3000 are both Impulse Tracker. Nibbles without
    // rules of their own, such as 5, 0 and 7, get those of Scream Tracker 3, so the name and the
    // rules are listed separately.
    const Case cases[] = {
        {0x1320, "Scream Tracker 3", 0x1000},
        {0x2104, "Imago Orpheus", 0x2000},
        {0x3214, "Impulse Tracker", 0x3000},
        {0x4fff, "Schism Tracker", 0x4000},
        {0x5130, "OpenMPT", 0x1000},
        {0x0000, "an unnamed S3M tracker", 0x1000},
        {0x7000, "an unnamed S3M tracker", 0x1000},
    };
    for (const Case& c : cases) {
        S3mBuilder s3m;
        s3m.version = c.version;
        Module* module = LoadBytes(s3m.Bytes());
        ASSERT_NE(module, nullptr) << std::hex << c.version;
        EXPECT_STREQ(module->variant->name, c.variant) << std::hex << c.version;
        // The rules depend on the profile too, so the tracker's own are asked for before they are
        // compared.
        SetPlaybackProfile(module, PROFILE_TRACKER);
        // rules is a pointer, and being equal means that both words lead to the very same set of
        // rules.
        EXPECT_EQ(module->rules, ProfileRules(PROFILE_TRACKER, FORMAT_S3M, c.rulesOf)) << std::hex << c.version;
        // Of the rule sets used here only Scream Tracker 3's, word 0x1000, shares one pattern loop
        // among all channels.
        EXPECT_EQ(module->rules->sharedPatternLoop, (c.rulesOf >> 12) == 1) << std::hex << c.version;
        FreeModule(module);
    }
}

}  // namespace
