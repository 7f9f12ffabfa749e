// paths_test.cpp -- the argument vector, library files, the registry-held library folder and the cancelled dialogs.
#include "../support/headless_session.h"
#include "core/paths.h"
#include "input/keyboard_mouse.h"

#include "toolkit/file_dialogs.h"
#include "platform/facade/dialogs.h"
#include "platform/facade/kernel_misc.h"
#include "platform/facade/registry.h"
#include "../support/scratch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace brix;

namespace fs = std::filesystem;

namespace {

// Tests how the library splits a command line, builds file paths, finds its folder and answers
// dialogs when nobody is there to choose. Much of what is tested lives in process-wide state:
// __argc and __argv, LibraryFolder, the registry file and the current directory. The tests
// therefore set that state, call the library and compare, and several put it back for whichever
// test runs next. The argument tests read their result through one helper, which skips the program
// path in __argv[0].
std::vector<std::string> Arguments()
{
    std::vector<std::string> args;
    for (int i = 1; i < __argc; ++i)
        args.push_back(__argv[i]);
    return args;
}

struct ArgvCase {
    // Also becomes the test's name suffix, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    const char* line;
    std::vector<std::string> args;  // after the program path
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown as
// raw bytes.
void PrintTo(const ArgvCase& c, std::ostream* os)
{
    *os << c.name;
}

class ArgvSplitting : public ::testing::TestWithParam<ArgvCase> {};

TEST_P(ArgvSplitting, FollowsTheWindowsRules)
{
    SetArgv(GetParam().line);
    ASSERT_GE(__argc, 1);
    char program[261];
    GetModuleFileNameA(nullptr, program, sizeof program);
    EXPECT_STREQ(__argv[0], program);
    // As in main, a null pointer follows the last argument.
    EXPECT_EQ(__argv[__argc], nullptr);
    EXPECT_EQ(Arguments(), GetParam().args);
}

// Backslashes are special only before a quote. Two of them and a quote give one backslash, and the
// quote opens a quoted part, so the blank in "b c" stays. Three and a quote give one backslash and
// a literal quote. Inside quotes a doubled quote stands for one, and an empty pair still counts as
// an argument.
INSTANTIATE_TEST_SUITE_P(
    Lines, ArgvSplitting,
    ::testing::Values(ArgvCase{"Empty", "", {}}, ArgvCase{"Blanks", " \t  ", {}},
                      ArgvCase{"TwoQuotedWords", "\"one word\" \"two words\"", {"one word", "two words"}},
                      ArgvCase{"TabsAndSpaces", "a\tb  c", {"a", "b", "c"}},
                      ArgvCase{"QuoteInsideWord", "ab\"c d\"e", {"abc de"}},
                      ArgvCase{"DoubledQuoteInQuotes", "\"a\"\"b\"", {"a\"b"}},
                      ArgvCase{"EvenBackslashesThenQuote", "a\\\\\"b c\"", {"a\\b c"}},
                      ArgvCase{"OddBackslashesThenQuote", "a\\\\\\\"b", {"a\\\"b"}},
                      ArgvCase{"LiteralBackslashes", "c:\\dir\\file x\\\\y", {"c:\\dir\\file", "x\\\\y"}},
                      ArgvCase{"EmptyQuoted", "\"\" x", {"", "x"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Argv, CommandLineIsCutAt259Characters)
{
    // One word without blanks, so the cut shows as a shorter argument and not as a different
    // count.
    const std::string line = std::string(300, 'a');
    SetArgv(line.c_str());
    ASSERT_EQ(__argc, 2);
    EXPECT_EQ(std::strlen(__argv[1]), 259u);
}

TEST(Argv, MainsArgumentsComeBackUnchanged)
{
    // Each awkward word needs its own quoting to survive being joined into one command line and
    // split again. The argv entries point into these strings, so the vector must not change while
    // they are in use.
    std::vector<std::string> given = {"plain", "two words", "quote\"inside", "trailing\\", "back\\\"quote", ""};
    std::vector<char*> argv = {const_cast<char*>("zephyrine")};
    for (std::string& s : given)
        argv.push_back(s.data());
    PlatformSetArguments(static_cast<int>(argv.size()), argv.data());
    SetArgv(GetCommandLineA());
    EXPECT_EQ(Arguments(), given);
}

struct LibraryFileCase {
    const char* folder;
    const char* name;
    const char* path;
};

TEST(LibraryFiles, JoinTheFolderWithTheNamesFile)
{
    const LibraryFileCase cases[] = {
        {"", "interface.def", "interface.def"},
        {"/opt/brix/", "interface.def", "/opt/brix/interface.def"},
        {"/opt/brix/", "some/dir/8x8_fnt.pcx", "/opt/brix/8x8_fnt.pcx"},
        {"/opt/brix/lib", "interface.def", "/opt/brix/interface.def"},  // no final separator: last part lost
    };
    for (const LibraryFileCase& c : cases) {
        std::strcpy(LibraryFolder, c.folder);
        EXPECT_STREQ(LibraryFile(c.name), c.path) << c.folder << " + " << c.name;
        // The lost last part is missing from the result only; the stored folder must stay as it
        // was.
        EXPECT_STREQ(LibraryFolder, c.folder);
    }
    char out[260];
    // The final separator is kept, so a file name can be appended directly.
    EXPECT_STREQ(FolderOf(out, "/a/b/c.txt"), "/a/b/");
    EXPECT_STREQ(FolderOf(out, "c.txt"), "");
    LibraryFolder[0] = 0;
}

class LibraryFolderLookup : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override
    {
        dir = MakeScratchFolder("paths");
        fs::create_directories(dir / "brix");
        // Keeps the registry in the scratch folder, so each test starts without stored values.
        RegistrySetFile((dir / "registry.txt").c_str());
        StartHeadlessLibrary();
    }
    void TearDown() override
    {
        RegistrySetFile("");
        fs::remove_all(dir);
        EndHeadlessSession();
    }
    // A failed ASSERT leaves only this helper; the calling test carries on.
    void StoreSystemPath(const std::string& folder)
    {
        HKEY key = OpenLibraryKey(2, "Altamira", "BrixLibrary", "1.xx", "SystemFiles");
        ASSERT_NE(key, nullptr);
        ASSERT_EQ(WriteRegistryString(key, "SystemPath", folder.c_str()), 1);
        ASSERT_EQ(CloseLibraryKey(key), 1);
    }
};

TEST_F(LibraryFolderLookup, RegistryFolderWithTheMarkerIsUsed)
{
    std::ofstream(dir / "brix" / "8x8_fnt.pcx") << "font";
    // The final slash matters: LibraryFile drops whatever follows the last separator.
    StoreSystemPath((dir / "brix").string() + "/");
    const int dialogs = DialogsShown();
    GetLibraryPath();
    EXPECT_EQ(std::string(LibraryFolder), (dir / "brix").string() + "/");
    EXPECT_EQ(DialogsShown(), dialogs);
    EXPECT_EQ(std::string(LibraryFile("interface.def")), (dir / "brix" / "interface.def").string());
}

TEST_F(LibraryFolderLookup, FolderWithoutTheMarkerAsksAndCancellingIsFatal)
{
    std::ofstream(dir / "brix" / "8x8_fnt.pcx");  // present but empty: not the folder
    StoreSystemPath((dir / "brix").string() + "/");
    // The call runs in a child process, so its exit does not end the test run, and the message is
    // matched against the child's stderr.
    EXPECT_EXIT(GetLibraryPath(), ::testing::ExitedWithCode(1),
                ::testing::HasSubstr("Fatal Error: Unable to locate file (2): 8x8_fnt.pcx"));
}

TEST_F(LibraryFolderLookup, NoRegistryValueAsksToo)
{
    EXPECT_EXIT(GetLibraryPath(), ::testing::ExitedWithCode(1),
                ::testing::HasSubstr("Fatal Error: Unable to locate file (2): 8x8_fnt.pcx"));
}

TEST_F(LibraryFolderLookup, RegistryStringsRoundTrip)
{
    EXPECT_EQ(OpenLibraryKey(1, "", "BrixLibrary", "1.xx", nullptr), nullptr);
    EXPECT_EQ(OpenLibraryKey(1, "Altamira", nullptr, "1.xx", nullptr), nullptr);
    HKEY key = OpenLibraryKey(1, "Altamira", "BrixLibrary", "1.xx", nullptr);
    ASSERT_NE(key, nullptr);
    // Filled beforehand to show that reading a missing value empties the buffer.
    char buffer[64] = "junk";
    EXPECT_EQ(ReadRegistryString(key, "Missing", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(WriteRegistryString(key, "Name", "value with spaces"), 1);
    // 17 characters plus the terminating null.
    EXPECT_EQ(ReadRegistryString(key, "Name", buffer, sizeof buffer), 18);
    EXPECT_STREQ(buffer, "value with spaces");
    EXPECT_EQ(CloseLibraryKey(key), 1);
    // The same name under the other root is another value.
    HKEY machine = OpenLibraryKey(2, "Altamira", "BrixLibrary", "1.xx", nullptr);
    EXPECT_EQ(ReadRegistryString(machine, "Name", buffer, sizeof buffer), 0);
    CloseLibraryKey(machine);
}

TEST(Dialogs, AnswerCancelledAndRepaintAfterwards)
{
    StartHeadlessLibrary();
    FrameworkStarted = 1;
    FullRefreshRequested = 0;
    // Set to non-zero, as the refresh flag is set to 0, so that the dialog's effect on both is
    // visible.
    MousePressedBits = 3;
    char name[260] = "";
    EXPECT_EQ(FileSelector(name, "Save SNAP SHOOT", "Fichiers TGA\0*.TGA\0", 2, 0, 260), 0);
    EXPECT_EQ(FullRefreshRequested, 1);
    EXPECT_EQ(MousePressedBits, 0);
    char folder[260] = "x";
    EXPECT_EQ(BrowseFolderWithSlash(folder, "title"), 0);
    EXPECT_STREQ(folder, "");
    EndHeadlessSession();
}

TEST(WorkingDirectory, SavedAndRestored)
{
    const fs::path start = fs::current_path();
    SaveWorkingDirectory();
    EXPECT_EQ(fs::path(SavedWorkingDirectory), start);
    const ScratchFolder elsewhere("working_directory");
    fs::current_path(elsewhere);
    // Must come before the scratch folder is destroyed at the end of the scope, while it is still
    // the current directory.
    RestoreWorkingDirectory();
    EXPECT_EQ(fs::current_path(), start);
}

}  // namespace

namespace {

// A file the program reads is looked for in the current directory, then beside the program.
TEST(ProgramFiles, CurrentFolderFirstThenBesideTheProgram)
{
    namespace fs = std::filesystem;
    char program[1024];
    ASSERT_GT(GetModuleFileNameA(nullptr, program, sizeof program), 0u);
    const fs::path besideFolder = fs::path(program).parent_path();
    const fs::path start = fs::current_path();
    const ScratchFolder work("program_files");
    fs::current_path(work);
    struct Case {
        const char* name;
        bool here, beside;
        bool expectBeside;  // else the plain name
    };
    const Case cases[] = {
        {"zephyrine_pf_here.tmp", true, false, false},
        {"zephyrine_pf_both.tmp", true, true, false},
        {"zephyrine_pf_beside.tmp", false, true, true},
        {"zephyrine_pf_nowhere.tmp", false, false, false},
    };
    for (const Case& c : cases) {
        if (c.here)
            std::ofstream(work / c.name) << "here";
        if (c.beside)
            std::ofstream(besideFolder / c.name) << "beside";
        // A file found in the current folder, or nowhere, gives back the name as passed; only one
        // found beside the program gets a full path.
        const std::string expected = c.expectBeside ? (besideFolder / c.name).string() : c.name;
        EXPECT_EQ(ProgramFile(c.name), expected) << c.name;
        // With no library folder set, LibraryFile must follow the same search as ProgramFile.
        LibraryFolder[0] = 0;
        EXPECT_EQ(LibraryFile(c.name), expected) << c.name;
        // This folder is not a scratch one, so its files are removed by hand; removing one that
        // was not created does no harm.
        fs::remove(besideFolder / c.name);
    }
    fs::current_path(start);
}

}  // namespace
