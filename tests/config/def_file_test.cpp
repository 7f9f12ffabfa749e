// def_file_test.cpp -- DEF files: lookups, reads, in-place edits, growth and the file written only when changed.
#include "../support/headless_session.h"

#include "config/def_file.h"
#include "../support/scratch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

using namespace brix;

namespace fs = std::filesystem;

namespace {

// The fixture makes the scratch folder before each test body and deletes it with all its contents
// afterwards, so no test finds a DEF file that another one left behind.
class DefFiles : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override { dir = MakeScratchFolder("def"); }
    void TearDown() override { fs::remove_all(dir); }

    // Each call writes the same test.def and replaces what an earlier call put there. The unnamed
    // stream is destroyed at the end of its statement, which flushes and closes the file before
    // the path goes back to the caller. Binary mode keeps \r\n and a lone \n exactly as the test
    // gives them.
    fs::path Write(const std::string& text)
    {
        const fs::path file = dir / "test.def";
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    static std::string Read(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_F(DefFiles, MissingFileReadsDefaultsAndIsNeverCreated)
{
    const fs::path file = dir / "absent.def";
    DEF_FILE* def = OpenDefFile(file.c_str());
    int v = 0;
    // v starts at 0, so a 42 can only have come from the default.
    DefReadInt(def, "Anything", &v, 42);
    EXPECT_EQ(v, 42);
    char text[32];
    DefReadString(def, "Name", text, "fallback", sizeof text);
    EXPECT_STREQ(text, "fallback");
    EXPECT_EQ(def->size, 0);
    EXPECT_EQ(def->capacity, 2049 + 2048);
    CloseDefFile(def);
    EXPECT_FALSE(fs::exists(file));
}

struct ReadCase {
    const char* name;
    std::string text;
    const char* key;
    std::string value;  // DefReadString with the default "D"
    int number;         // DefReadInt with the default -1
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in ReadCase's namespace; a
// failure then prints the case's name instead of the struct's bytes.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class DefReads : public DefFiles, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(DefReads, ValueAfterTheSeparatorAndOneCharacter)
{
    const ReadCase& c = GetParam();
    DEF_FILE* def = OpenDefFile(Write(c.text).c_str());
    char text[260];
    // The default is a visible "D" so that a key found with an empty value, which gives "", can be
    // told from a key that is not found.
    DefReadString(def, c.key, text, "D", sizeof text);
    EXPECT_EQ(std::string(text), c.value);
    int n = 0;
    DefReadInt(def, c.key, &n, -1);
    EXPECT_EQ(n, c.number);
    CloseDefFile(def);
}

// The value starts two characters after the start of the separator, whatever the second one is:
// "Speed=5" loses its 5, so the string is empty and the integer falls back to -1. Text that is no
// number reads as 0, not as the default, and a number too large stops at 2147483647. A key also
// matches a longer name that begins with it: PaddLeftKeys1 stops at the line of PaddLeftKeys10 and
// returns 7. The explicit length 17 keeps the bytes behind the zero in the test text.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefReads,
    ::testing::Values(
        ReadCase{"Colon", "Speed: 5\r\n", "Speed", "5", 5},
        ReadCase{"EqualsWithSpace", "Speed= 5\r\n", "Speed", "5", 5},
        ReadCase{"EqualsSkipsTheDigit", "Speed=5\r\n", "Speed", "", -1},
        ReadCase{"Negative", "Speed: -12\r\n", "Speed", "-12", -12},
        ReadCase{"NotANumber", "Speed: fast\r\n", "Speed", "fast", 0},
        ReadCase{"TrailingText", "Speed: 12px\r\n", "Speed", "12px", 12},
        ReadCase{"Huge", "Speed: 99999999999999\r\n", "Speed", "99999999999999", 2147483647},
        ReadCase{"LastLineWithoutEnd", "A: 1\r\nSpeed: 77", "Speed", "77", 77},
        ReadCase{"LfOnly", "Speed: 3\nNext: 4\n", "Next", "4", 4}, ReadCase{"Absent", "Other: 1\r\n", "Speed", "D", -1},
        ReadCase{"EmptyValueAtTheEnd", "Speed:", "Speed", "D", -1},
        ReadCase{"KeyWithoutSeparatorThenTheRealLine", "Speed\r\nSpeed: 9\r\n", "Speed", "9", 9},
        ReadCase{"FirstMatchWins", "Speed: 1\r\nSpeed: 2\r\n", "Speed", "1", 1},
        ReadCase{"SlotTenBeforeSlotOne", "PaddLeftKeys10: 7\r\nPaddLeftKeys1: 5\r\n", "PaddLeftKeys1", "7", 7},
        ReadCase{"CaseMatters", "speed: 1\r\n", "Speed", "D", -1},
        ReadCase{"KeyBeginningWithALineEndEnds", "A: 1\r\nB: 2\r\n", "\nB", "D", -1},
        ReadCase{"BytesAfterAZeroAreNotSeen", std::string("A: 1\r\n\0Speed: 2\r\n", 17), "Speed", "D", -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DefFiles, ValuesAreCutToTheDestination)
{
    DEF_FILE* def = OpenDefFile(Write("Name: abcdefghij\r\n").c_str());
    // Five bytes hold four characters and the terminating zero, so "abcdefghij" comes back as
    // "abcd".
    char small[5];
    DefReadString(def, "Name", small, "", sizeof small);
    EXPECT_STREQ(small, "abcd");
    CloseDefFile(def);
}

struct WriteCase {
    const char* name;
    std::string before;
    const char* key;
    const char* value;
    std::string after;
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class DefWrites : public DefFiles, public ::testing::WithParamInterface<WriteCase> {};

// The edit is checked twice: first in memory, where the text, its end and the free room must agree
// after the bytes have moved, then on disk, because the file gets the new text when it is closed.
TEST_P(DefWrites, EditInPlaceAndWriteOnClose)
{
    const WriteCase& c = GetParam();
    const fs::path file = Write(c.before);
    DEF_FILE* def = OpenDefFile(file.c_str());
    DefWriteStringTest(def, c.key, c.value);
    EXPECT_EQ(def->flags & DEF_MODIFIED, DEF_MODIFIED);
    EXPECT_EQ(std::string(def->text, def->size), c.after);
    EXPECT_EQ(def->end, def->text + def->size);
    EXPECT_EQ(def->free, def->capacity - def->size);
    CloseDefFile(def);
    EXPECT_EQ(Read(file), c.after);
}

// Only the value is replaced; the separator, the other lines and their line ends stay, so "A= 1\n"
// becomes "A= 22\n". A key not found is appended as "key: value\r\n" directly behind the last
// byte: after "A: 1" without a line end this gives "A: 1New: 2\r\n". Replacing the value of an
// unended last line does add the \r\n.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefWrites,
    ::testing::Values(WriteCase{"SameLength", "A: 1\r\nB: 2\r\n", "A", "9", "A: 9\r\nB: 2\r\n"},
                      WriteCase{"Shorter", "A: 1000\r\nB: 2\r\n", "A", "7", "A: 7\r\nB: 2\r\n"},
                      WriteCase{"Longer", "A: 1\r\nB: 2\r\n", "A", "12345", "A: 12345\r\nB: 2\r\n"},
                      WriteCase{"AbsentAppends", "A: 1\r\n", "New", "x y", "A: 1\r\nNew: x y\r\n"},
                      WriteCase{"AbsentAfterUnendedLine", "A: 1", "New", "2", "A: 1New: 2\r\n"},
                      WriteCase{"UnendedLastLineGetsItsEnd", "A: 1\r\nB: 2", "B", "345", "A: 1\r\nB: 345\r\n"},
                      WriteCase{"OtherTextKeptByteForByte", "# note\r\n\r\nA= 1\nB: 2\r\n", "A", "22",
                                "# note\r\n\r\nA= 22\nB: 2\r\n"},
                      WriteCase{"EmptyFile", "", "K", "-3", "K: -3\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DefFiles, GrowthExpandsIn2048ByteStepsAsOftenAsNeeded)
{
    const fs::path file = Write("A: 1\r\nB: 2\r\n");
    DEF_FILE* def = OpenDefFile(file.c_str());
    const int capacity = def->capacity;
    // The value grows from 1 to 10000 characters, which is 9999 bytes more and over four steps of
    // 2048, so a single step cannot be relied on to make room.
    const std::string big(10000, 'v');
    DefWriteStringTest(def, "A", big.c_str());
    EXPECT_EQ((def->capacity - capacity) % 2048, 0);
    // One byte beyond the text is needed for its terminating zero: here the text is 10011 bytes,
    // so the capacity must be at least 10012.
    EXPECT_GE(def->capacity, def->size + 1);
    EXPECT_EQ(std::string(def->text, def->size), "A: " + big + "\r\nB: 2\r\n");
    char back[20];
    DefReadString(def, "B", back, "", sizeof back);
    EXPECT_STREQ(back, "2");
    CloseDefFile(def);
}

TEST_F(DefFiles, IntegersRoundTrip)
{
    const fs::path file = dir / "numbers.def";
    DEF_FILE* def = OpenDefFile(file.c_str());
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, so its
    // negation would not be an int constant.
    const int values[] = {0, 1, -1, 2147483647, -2147483647 - 1, 500};
    for (int i = 0; i < 6; ++i)
        DefWriteInt(def, ("Key" + std::to_string(i) + "_").c_str(), values[i]);
    CloseDefFile(def);
    def = OpenDefFile(file.c_str());
    for (int i = 0; i < 6; ++i) {
        // The start value 12345 is none of the values written, so a read that left v alone would
        // fail the comparison.
        int v = 12345;
        DefReadInt(def, ("Key" + std::to_string(i) + "_").c_str(), &v, 0);
        EXPECT_EQ(v, values[i]);
    }
    // Reads alone must leave the modified flag clear, or closing would write the file again.
    EXPECT_EQ(def->flags, 0);
    CloseDefFile(def);
}

TEST_F(DefFiles, UnchangedFileIsNotWritten)
{
    const fs::path file = Write("A: 1\r\n");
    const auto stamp = fs::last_write_time(file);
    // Without write permission an attempt to rewrite the file fails for an ordinary user; the time
    // stamp also shows a rewrite where permissions do not stop it.
    fs::permissions(file, fs::perms::owner_read);
    DEF_FILE* def = OpenDefFile(file.c_str());
    int v;
    DefReadInt(def, "A", &v, 0);
    CloseDefFile(def);
    EXPECT_EQ(fs::last_write_time(file), stamp);
    fs::permissions(file, fs::perms::owner_all);
}

TEST_F(DefFiles, FolderInPlaceOfTheFileReadsAsEmpty)
{
    fs::create_directories(dir / "folder.def");
    DEF_FILE* def = OpenDefFile((dir / "folder.def").c_str());
    EXPECT_EQ(def->size, 0);
    CloseDefFile(def);
}

TEST_F(DefFiles, WriteThatCannotCreateTheFileIsFatal)
{
    // The statement runs in a child process, since the fatal error ends the process. Opening the
    // path in a missing folder succeeds with an empty text, and the failure only shows when
    // CloseDefFile tries to write the change.
    EXPECT_EXIT(
        {
            DEF_FILE* def = OpenDefFile((dir / "no" / "such" / "folder.def").c_str());
            DefWriteInt(def, "A", 1);
            CloseDefFile(def);
        },
        ::testing::ExitedWithCode(1), ::testing::HasSubstr("Fatal Error: CloseDefFile: SizeWrite!=FileSize"));
}

TEST_F(DefFiles, AFileTooLargeForSettingsIsRefusedSayingSo)
{
    const fs::path file = dir / "large.def";
    std::ofstream(file, std::ios::binary) << "A: 1\r\n";
    // Extending the file fills it with zero bytes. The line at the front still reads, and size
    // counts the zeros too.
    fs::resize_file(file, DEF_FILE_MAX_BYTES);  // the largest that reads
    DEF_FILE* def = OpenDefFile(file.c_str());
    int v = 0;
    DefReadInt(def, "A", &v, 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(def->size, DEF_FILE_MAX_BYTES);
    CloseDefFile(def);
    // The cast comes before the addition so that the sum is made in the wide type that resize_file
    // takes.
    fs::resize_file(file, static_cast<uintmax_t>(DEF_FILE_MAX_BYTES) + 1);
    EXPECT_EXIT(
        OpenDefFile(file.c_str()), ::testing::ExitedWithCode(1),
        ::testing::AllOf(::testing::HasSubstr("OpenDefFile: " + file.string() + " is too large for a settings file"),
                         ::testing::Not(::testing::HasSubstr("allocate"))));
}

TEST_F(DefFiles, RandomBytesNeverBreakReadsOrWrites)
{
    // The fixed seed gives the same bytes in each run, so a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        // Lengths run from 0 to 599, so an empty file can occur as well.
        std::string bytes(random() % 600, '\0');
        // About one byte in four is drawn from the separators and line ends, which makes broken
        // keys and lines far more frequent than evenly spread bytes would.
        for (char& b : bytes)
            b = static_cast<char>(random() % 4 == 0 ? ":=\r\n"[random() % 4] : random());
        DEF_FILE* def = OpenDefFile(Write(bytes).c_str());
        char text[260];
        int v;
        // The keys ":" and "\r" are themselves a separator and a line end, the characters a lookup
        // must tell apart from names.
        for (const char* key : {"A", ":", "\r", "Speed", "x"}) {
            DefReadString(def, key, text, "", sizeof text);
            DefReadInt(def, key, &v, 0);
        }
        DefWriteStringTest(def, "A", "1234567890");
        DefWriteInt(def, "Speed", -5);
        // These must hold after every edit: end points just past the last byte, and a zero stands
        // there to stop the text scans.
        ASSERT_EQ(def->end, def->text + def->size);
        ASSERT_EQ(def->text[def->size], 0);
        // The value is not compared, as the random bytes may decide which text the key matches;
        // the read only has to come back.
        DefReadInt(def, "Speed", &v, 0);
        CloseDefFile(def);
    }
}

}  // namespace
