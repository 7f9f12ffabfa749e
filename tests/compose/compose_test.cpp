// compose_test.cpp -- checks the module bytes the compose tool writes: header, samples, order
// list, patterns, the effects the song plays, its length in time, and that it is reproducible.
#include <gtest/gtest.h>

#include "compose.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

namespace {

// The parts add up as 20 + 31 * 30 + 2 + 128 + 4 = 1084, which is why the offsets below are 950
// for the song length, 952 for the orders and 1080 for the tag.
const size_t HEADER_BYTES = 1084;   // title, 31 sample headers, song length, orders, tag
const size_t PATTERN_BYTES = 1024;  // 64 rows of 4 cells of 4 bytes

// Amiga periods of C-1 .. B-3, the notes of a four-channel module.
const std::array<int, 36> NOTE_PERIODS = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
    302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
};

// Module words are stored high byte first: the bytes 0x01 0xAC give 428. Nothing checks the range
// here, so callers make sure of the file size before they read.
int Word(const std::vector<uint8_t>& file, size_t at)
{
    return file[at] << 8 | file[at + 1];
}

// Lengths and loop points count 2-byte words, so they are doubled wherever they become byte
// offsets.
struct Header {
    int lengthWords, finetune, volume, loopStartWords, loopLengthWords;
};

Header SampleHeader(const std::vector<uint8_t>& file, int sample)
{
    // Samples are counted from 0 here, while cells name them from 1. Each header takes 30 bytes
    // after the 20-byte title and begins with a 22-byte name, so the numbers of sample 0 start at
    // byte 42.
    const size_t at = 20 + 30 * static_cast<size_t>(sample) + 22;
    return Header{Word(file, at), file[at + 2], file[at + 3], Word(file, at + 4), Word(file, at + 6)};
}

struct Cell {
    int sample, period, effect, param;
};

// Unpacks the four bytes of a cell. The sample number is split, its high half in the first byte
// and its low half in the third; the period takes the remaining 12 bits of the first two. The
// bytes 11 AC 2C 40 give sample 18 (0x12), period 428 (0x1AC), effect 0xC and parameter 0x40.
Cell CellAt(const std::vector<uint8_t>& file, int pattern, int row, int channel)
{
    const size_t at = HEADER_BYTES + PATTERN_BYTES * pattern + 16 * row + 4 * channel;
    const uint8_t* b = &file[at];
    return Cell{(b[0] & 0xF0) | (b[2] >> 4), (b[0] & 0x0F) << 8 | b[1], b[2] & 0x0F, b[3]};
}

int PatternCount(const std::vector<uint8_t>& file)
{
    int highest = 0;
    // All 128 entries count, also those past the song's end, because the sample data starts after
    // the highest pattern named anywhere in the table.
    for (int i = 0; i < 128; i++)
        highest = std::max<int>(highest, file[952 + i]);
    return highest + 1;
}

// What one pass through the song plays: each row once, following breaks and jumps.
struct SongWalk {
    std::array<int, 16> effectRows{};  // rows per effect number that carry it (0 only with a parameter)
    double seconds = 0.0;              // play time at the speeds and tempos set on the way
    int rows = 0;
};

// Keeps a position (order, row) and the current speed and tempo, and plays row after row until a
// position comes up a second time. There are finitely many positions, so a song that jumps back to
// its start still ends the walk. Effect 0xE is counted but changes neither the path nor the time.
SongWalk Walk(const std::vector<uint8_t>& file)
{
    SongWalk walk;
    const int songLength = file[950];
    // Speed 6 and tempo 125 are what a module starts with before it sets its own: 6 * 2.5 / 125 =
    // 0.12 seconds a row.
    int speed = 6;
    int tempo = 125;
    int order = 0;
    int row = 0;
    std::set<std::pair<int, int>> seen;
    while (seen.insert({order, row}).second) {
        const int pattern = file[952 + order];
        // -1 means that no channel of this row has asked for a move yet.
        int nextOrder = -1;
        int nextRow = -1;
        for (int c = 0; c < 4; c++) {
            const Cell cell = CellAt(file, pattern, row, c);
            // Effect 0 with parameter 0 is an empty cell, so it must not count as a use of effect
            // 0.
            if (cell.effect != 0 || cell.param != 0)
                walk.effectRows[cell.effect]++;
            if (cell.effect == 0x0B) {
                // A jump to an order past the song's end starts the song again. The row goes back
                // to 0 as well, so a break on a lower channel loses its row to a jump on a higher
                // one.
                nextOrder = cell.param < songLength ? cell.param : 0;
                nextRow = 0;
            }
            if (cell.effect == 0x0D) {
                // The row is written as two decimal digits, one in each half of the byte: 0x12
                // means row 12, not 18. Rows above 63 become 0.
                nextRow = (cell.param >> 4) * 10 + (cell.param & 0x0F);
                if (nextRow > 63)
                    nextRow = 0;
                // A jump found on an earlier channel keeps its order, and the break then only
                // chooses the row. Without a jump the break goes to the next order, or to 0 after
                // the last.
                if (nextOrder < 0)
                    nextOrder = order + 1 < songLength ? order + 1 : 0;
            }
            // One effect sets two things: parameters below 32 are the speed in ticks per row, with
            // 0 taken as 1, and those from 32 up are the tempo. The tempo therefore can't become
            // 0, and the division below is defined.
            if (cell.effect == 0x0F && cell.param < 32)
                speed = cell.param == 0 ? 1 : cell.param;
            else if (cell.effect == 0x0F)
                tempo = cell.param;
        }
        // A tick lasts 2.5 / tempo seconds. The time is added after all four channels are read, so
        // a new speed or tempo already counts for its own row.
        walk.seconds += speed * 2.5 / tempo;
        walk.rows++;
        // With neither jump nor break the walk takes the next row, and after row 63 the next
        // order, going round to 0 at the end.
        if (nextRow < 0) {
            nextRow = row + 1;
            nextOrder = order;
            if (nextRow == 64) {
                nextRow = 0;
                nextOrder = order + 1 < songLength ? order + 1 : 0;
            }
        }
        order = nextOrder;
        row = nextRow;
    }
    return walk;
}

// The module made of the score in tools/compose/score; empty when the score cannot be read.
std::vector<uint8_t> ComposeTheScore()
{
    Score score;
    std::string error;
    // On failure the reason is reported here and an empty module is returned. The tests then stop
    // at their size check instead of reading past the end of the vector.
    if (!ReadScore(ZEPHYRINE_SCORE_DIR, &score, &error)) {
        ADD_FAILURE() << error;
        return {};
    }
    return ComposeModule(score);
}

// The module is composed once for the whole suite and shared by its tests, which only read it.
class ComposedModule : public ::testing::Test {
protected:
    static void SetUpTestSuite() { File = new std::vector<uint8_t>(ComposeTheScore()); }
    static void TearDownTestSuite()
    {
        delete File;
        File = nullptr;
    }
    static std::vector<uint8_t>* File;
};

std::vector<uint8_t>* ComposedModule::File = nullptr;

TEST_F(ComposedModule, HasTheFourChannelTagAndAPlausibleOrderList)
{
    const std::vector<uint8_t>& file = *File;
    // This check comes first in each test of the suite, as the ones below read fixed offsets in
    // the header.
    ASSERT_GT(file.size(), HEADER_BYTES);
    EXPECT_EQ(std::string(file.begin() + 1080, file.begin() + 1084), "M.K.");
    const int songLength = file[950];
    EXPECT_GE(songLength, 1);
    EXPECT_LE(songLength, 128);
    for (int i = 0; i < 128; i++)
        EXPECT_LT(file[952 + i], 128) << "order " << i;
    // Every stored pattern is played: none is there only for an order past the song's end.
    for (int i = songLength; i < 128; i++)
        EXPECT_EQ(file[952 + i], 0) << "order " << i;
    // PatternCount is the highest number plus one, so equal counts mean there are no gaps. Orders
    // 0, 2 would give 2 played patterns against a count of 3, and pattern 1 would be stored for
    // nothing.
    std::set<int> played(file.begin() + 952, file.begin() + 952 + songLength);
    EXPECT_EQ(static_cast<int>(played.size()), PatternCount(file));
}

TEST_F(ComposedModule, FileSizeMatchesPatternsAndSampleLengths)
{
    const std::vector<uint8_t>& file = *File;
    ASSERT_GT(file.size(), HEADER_BYTES);
    size_t sampleBytes = 0;
    for (int s = 0; s < 31; s++)
        sampleBytes += 2 * static_cast<size_t>(SampleHeader(file, s).lengthWords);
    // Patterns and samples follow the header without padding, so the three parts must account for
    // every byte.
    EXPECT_EQ(file.size(), HEADER_BYTES + PATTERN_BYTES * PatternCount(file) + sampleBytes);
}

TEST_F(ComposedModule, SampleHeadersStayInsideTheirData)
{
    const std::vector<uint8_t>& file = *File;
    ASSERT_GT(file.size(), HEADER_BYTES);
    int withData = 0;
    int looping = 0;
    for (int s = 0; s < 31; s++) {
        const Header h = SampleHeader(file, s);
        EXPECT_LE(h.finetune, 15) << "sample " << s + 1;
        EXPECT_LE(h.volume, 64) << "sample " << s + 1;
        // A loop length of one word is how the format says that a sample does not loop, so 0 is
        // refused even for an empty sample.
        EXPECT_GE(h.loopLengthWords, 1) << "sample " << s + 1;
        if (h.lengthWords == 0)
            continue;
        withData++;
        EXPECT_GT(h.volume, 0) << "sample " << s + 1;
        EXPECT_LE(h.loopStartWords + h.loopLengthWords, h.lengthWords) << "sample " << s + 1;
        // More than one word is a real loop. A sample without one must also have its loop start at
        // 0.
        if (h.loopLengthWords > 1) {
            looping++;
        } else {
            EXPECT_EQ(h.loopStartWords, 0) << "sample " << s + 1;
        }
    }
    EXPECT_GE(withData, 9);
    EXPECT_GE(looping, 3);
}

TEST_F(ComposedModule, LoopsJoinWithoutAClick)
{
    const std::vector<uint8_t>& file = *File;
    ASSERT_GT(file.size(), HEADER_BYTES);
    size_t data = HEADER_BYTES + PATTERN_BYTES * PatternCount(file);
    for (int s = 0; s < 31; s++) {
        const Header h = SampleHeader(file, s);
        const size_t start = data + 2 * static_cast<size_t>(h.loopStartWords);
        const size_t end = start + 2 * static_cast<size_t>(h.loopLengthWords);
        // Moves on to the next sample before the skip below, so that samples without a loop still
        // shift the offset.
        data += 2 * static_cast<size_t>(h.lengthWords);
        if (h.lengthWords == 0 || h.loopLengthWords <= 1 || end > file.size())
            continue;
        // Sample bytes are signed: 0xFF is -1, next to 0. Read as unsigned it would look like a
        // step of 255.
        auto frame = [&](size_t at) { return static_cast<int>(static_cast<int8_t>(file[at])); };
        int steepest = 0;
        // The largest step between neighbours inside the loop is the measure for the seam, so a
        // bright waveform may have a larger seam than a smooth one.
        for (size_t i = start + 1; i < end; i++)
            steepest = std::max(steepest, std::abs(frame(i) - frame(i - 1)));
        // Going round the loop, the step from its last frame to its first is an ordinary one.
        EXPECT_LE(std::abs(frame(start) - frame(end - 1)), steepest) << "sample " << s + 1;
    }
}

// Middle-C playback rates by finetune 0..15 (8..15 are -8..-1), in frames per second.
const std::array<double, 16> FINETUNE_RATES = {8363, 8413, 8463, 8529, 8581, 8651, 8723, 8757,
                                               7895, 7941, 7985, 8046, 8107, 8169, 8232, 8280};

// Shortest lag, in frames, at which the loop best matches itself going round: the first peak
// of its circular correlation that reaches 0.95 of its energy; 0 if there is none.
int LoopPeriod(const std::vector<int>& loop)
{
    const size_t size = loop.size();
    // The index wraps at the end of the loop, as playback does, so every lag compares the same
    // number of frames.
    auto correlation = [&](size_t lag) {
        double sum = 0.0;
        for (size_t i = 0; i < size; i++)
            sum += static_cast<double>(loop[i]) * loop[(i + lag) % size];
        return sum;
    };
    const double energy = correlation(0);
    // Lags below 8 are left out, since close neighbours in a smooth wave resemble each other
    // without being a period. A lag of the whole loop gives the full energy again, so a loop with
    // no shorter repeat returns its own size. 0 is left for a silent loop or one shorter than 8
    // frames.
    for (size_t lag = 8; lag <= size; lag++) {
        const double here = correlation(lag);
        if (here > 0.95 * energy && here >= correlation(lag - 1) && here >= correlation(lag + 1))
            return static_cast<int>(lag);
    }
    return 0;
}

TEST_F(ComposedModule, PitchedLoopsPlayACAtPeriod428)
{
    const std::vector<uint8_t>& file = *File;
    ASSERT_GT(file.size(), HEADER_BYTES);
    const std::set<std::string> pitched = {"bass", "lead", "chip chord"};
    size_t data = HEADER_BYTES + PATTERN_BYTES * PatternCount(file);
    int checked = 0;
    for (int s = 0; s < 31; s++) {
        const Header h = SampleHeader(file, s);
        const size_t at = 20 + 30 * static_cast<size_t>(s);
        // A name that fills all 22 bytes has no ending zero, so its length is bounded by the
        // field.
        const std::string name(reinterpret_cast<const char*>(&file[at]),
                               strnlen(reinterpret_cast<const char*>(&file[at]), 22));
        const size_t start = data + 2 * static_cast<size_t>(h.loopStartWords);
        // The offset moves on before the name is tested, so that skipped samples are counted too.
        data += 2 * static_cast<size_t>(h.lengthWords);
        if (pitched.count(name) == 0)
            continue;
        ASSERT_GT(h.loopLengthWords, 1) << name;
        std::vector<int> loop;
        for (size_t i = 0; i < 2 * static_cast<size_t>(h.loopLengthWords); i++)
            loop.push_back(static_cast<int8_t>(file[start + i]));
        const int period = LoopPeriod(loop);
        ASSERT_GT(period, 0) << name;
        // At period 428 the table's rate is the number of frames per second, so dividing by the
        // frames in one wave gives the pitch. Finetune 0 with a wave of 32 frames gives 8363 / 32
        // = 261.3 Hz.
        const double hz = FINETUNE_RATES[h.finetune & 15] / period;
        // Cents above the nearest C.
        const double cents = std::fmod(1200.0 * std::log2(hz / 261.6256) + 12000.5 + 50.0, 1200.0) - 50.5;
        // The 12000 added above is ten octaves and keeps the value given to fmod positive, and the
        // 50 lets a slightly flat note come out below zero instead of near 1200. For 261.34 Hz the
        // remainder is about 48.6, less 50.5 is -1.9 cents.
        EXPECT_LT(std::fabs(cents), 10.0) << name << " plays " << hz << " Hz";
        checked++;
    }
    // Samples are found by name, so a renamed one would simply be skipped; the count makes that
    // fail.
    EXPECT_EQ(checked, 3);
}

TEST_F(ComposedModule, CellsUseKnownNotesAndSamples)
{
    const std::vector<uint8_t>& file = *File;
    ASSERT_GT(file.size(), HEADER_BYTES);
    const int patterns = PatternCount(file);
    for (int p = 0; p < patterns; p++) {
        for (int r = 0; r < 64; r++) {
            for (int c = 0; c < 4; c++) {
                const Cell cell = CellAt(file, p, r, c);
                // Period 0 means the cell has no note, and sample 0 below that it names no sample.
                if (cell.period != 0) {
                    EXPECT_NE(std::find(NOTE_PERIODS.begin(), NOTE_PERIODS.end(), cell.period), NOTE_PERIODS.end())
                        << "pattern " << p << " row " << r << " channel " << c;
                }
                if (cell.sample != 0) {
                    EXPECT_GT(SampleHeader(file, cell.sample - 1).lengthWords, 0)
                        << "pattern " << p << " row " << r << " channel " << c;
                }
                if (cell.effect == 0x0D) {
                    // Walk turns a row above 63 into 0, so such a break would land somewhere other
                    // than where it is written.
                    EXPECT_LE((cell.param >> 4) * 10 + (cell.param & 0x0F), 63);
                }
                if (cell.effect == 0x0B) {
                    EXPECT_LT(cell.param, file[950]);
                }
            }
        }
    }
}

TEST_F(ComposedModule, PlaysEveryEffectNumber)
{
    const std::vector<uint8_t>& file = *File;
    ASSERT_GT(file.size(), HEADER_BYTES);
    const SongWalk walk = Walk(file);
    // Walk sees only rows that are reached. An effect written after a pattern break does not
    // count.
    for (int e = 0; e < 16; e++)
        EXPECT_GT(walk.effectRows[e], 0) << "effect " << std::hex << e;
}

TEST_F(ComposedModule, LastsAboutSixAndAHalfMinutes)
{
    const std::vector<uint8_t>& file = *File;
    ASSERT_GT(file.size(), HEADER_BYTES);
    const SongWalk walk = Walk(file);
    EXPECT_GT(walk.seconds, 6 * 60.0);
    EXPECT_LT(walk.seconds, 7 * 60.0);
}

TEST(ComposeModule, GivesTheSameBytesOnEveryCall)
{
    // The score is read and composed afresh each time, so both steps have to be repeatable. Two
    // empty results would be equal as well, hence the check for emptiness.
    const std::vector<uint8_t> first = ComposeTheScore();
    const std::vector<uint8_t> second = ComposeTheScore();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
}

TEST(ReadScoreText, NamesTheFileAndLineOfALineOutOfPlace)
{
    struct Case {
        ScoreFileKind kind;
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {SCORE_BARS, "# drums\nC-3 01 ...\n", "f.txt:2: a row before the first \"bar NAME\" line"},
        {SCORE_BARS, "bar a\n---\nbar two words\n", "f.txt:3: \"bar NAME\" wants one word for the name"},
        {SCORE_PATTERNS, "pattern p\n- - - -\n- - - -\n",
         "f.txt: pattern p wants a line for each of the four channels"},
        {SCORE_PATTERNS, "\nbar p\n", "f.txt:2: \"pattern NAME\" expected"},
        {SCORE_SONG, "title t\nplya p\n", "f.txt:2: \"title TEXT\" or \"play NAME...\" expected"},
    };
    for (const Case& c : cases) {
        Score score;
        std::string error;
        EXPECT_FALSE(ReadScoreText(c.kind, "f.txt", c.text, &score, &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

TEST(ReadScoreText, KeepsRowsNamesAndOrderWithoutComments)
{
    Score score;
    std::string error;
    // Bar b has no rows at all, and that is accepted.
    ASSERT_TRUE(
        ReadScoreText(SCORE_BARS, "b.txt", "bar a\nC-3 01 ...    kick\n\n# next\n---\nbar b\n", &score, &error));
    ASSERT_TRUE(ReadScoreText(SCORE_PATTERNS, "p.txt", "pattern p  # one\na - - -\n- b - -  # Am\n- - - -\n- - - a+2\n",
                              &score, &error));
    ASSERT_TRUE(ReadScoreText(SCORE_SONG, "s.txt", "title two words\nplay p p   # twice\n", &score, &error)) << error;
    ASSERT_EQ(score.bars.size(), 2u);
    EXPECT_EQ(score.bars[0].name, "a");
    // The spacing inside a row is kept, while comment and blank lines are dropped. Each kept row
    // ends with a line end.
    EXPECT_EQ(score.bars[0].rows, "C-3 01 ...    kick\n---\n");
    EXPECT_EQ(score.bars[1].rows, "");
    ASSERT_EQ(score.patterns.size(), 1u);
    // The comment goes together with the spaces before it.
    EXPECT_EQ(score.patterns[0].channels[1], "- b - -");
    EXPECT_EQ(score.patterns[0].channels[3], "- - - a+2");
    EXPECT_EQ(score.title, "two words");
    EXPECT_EQ(score.orders, (std::vector<std::string>{"p", "p"}));
}

TEST(ComposeSamples, AreEightBitSamplesTheFormatCanHold)
{
    const std::vector<ComposeSample> samples = ComposeSamples();
    ASSERT_FALSE(samples.empty());
    // The header has room for 31 samples and for 22 characters of each name.
    ASSERT_LE(samples.size(), 31u);
    for (const ComposeSample& sample : samples) {
        EXPECT_LE(sample.name.size(), 22u) << sample.name;
        EXPECT_EQ(sample.data.size() % 2, 0u) << sample.name;
        EXPECT_GT(sample.data.size(), 0u) << sample.name;
        // 131070 is 2 * 65535, the most that a length stored as a 16-bit count of words can
        // express.
        EXPECT_LE(sample.data.size(), 131070u) << sample.name;
        EXPECT_EQ(sample.loopStart % 2, 0) << sample.name;
        EXPECT_EQ(sample.loopLength % 2, 0) << sample.name;
        EXPECT_LE(static_cast<size_t>(sample.loopStart + sample.loopLength), sample.data.size()) << sample.name;
    }
}

}  // namespace
