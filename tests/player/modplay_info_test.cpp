// modplay_info_test.cpp -- modplay --info describes XM and IT instruments (settings, envelopes, keyboard) as loaded.
#include "player/it_loader.h"
#include "../support/corpus.h"
#include "player/player.h"
#include "player/xm_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

using namespace brix;

namespace {

namespace fs = std::filesystem;

// Instrument lines put their values here, after a two-blank indent and the label.
constexpr size_t VALUE_COLUMN = 15;

// The name joins a steady clock reading with a counter, so two calls within one clock tick still
// get different names. The tag ends the name and so serves as its extension, such as ".it". No
// file is created here; whoever writes one under this name also removes it.
std::string TempPath(const std::string& tag)
{
    static int count = 0;
    return (fs::temp_directory_path() /
            ("modplay_info_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "_" +
             std::to_string(count++) + tag))
        .string();
}

// Standard output of modplay --info on path; empty when it does not exit with 0.
std::string Info(const std::string& path)
{
    std::string log = TempPath(".txt");
    // Both paths stand in single quotes so that the shell leaves blanks and special characters in
    // them alone; path itself must therefore hold no single quote. Error output is dropped and
    // does not reach the checked text.
    std::string command =
        std::string(ZEPHYRINE_BINARY_DIR) + "/modplay --info '" + path + "' > '" + log + "' 2>/dev/null";
    int status = std::system(command.c_str());
    // std::system hands back a status but no text, so the output takes the way through the log
    // file, which has to be read in full before it is removed.
    std::ifstream in(log);
    std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(log.c_str());
    // A failed run gives the same empty string as a run that printed nothing, so callers test for
    // an empty result before they look into the text.
    return status == 0 ? out : std::string();
}

// Splits at line feeds and drops them. Empty lines in the middle are kept, because InstrumentBlock
// ends a block at one, but a final line feed adds no extra line: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a line feed still counts. Its start then moves past the end of the
        // text, which ends the loop.
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The lines of instrument number's block: its title line, then everything up to the blank line.
std::vector<std::string> InstrumentBlock(const std::string& out, int number)
{
    std::vector<std::string> lines = Lines(out);
    // The colon belongs to the searched title: without it, number 1 would also match the title of
    // instrument 10.
    std::string title = "Instrument " + std::to_string(number) + ":";
    std::vector<std::string> block;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].compare(0, title.size(), title) != 0)
            continue;
        // The copy begins with the title line itself, so block[0] is the title and the labelled
        // lines start at index 1. A block at the very end of the output needs no blank line after
        // it.
        for (size_t j = i; j < lines.size() && !lines[j].empty(); ++j)
            block.push_back(lines[j]);
        break;
    }
    return block;
}

// A continuation has nothing but blanks before the value column and text exactly there. A labelled
// line fails this because its label starts at column 2, which is how Field knows where a value
// ends.
bool IsContinuation(const std::string& line)
{
    return line.size() > VALUE_COLUMN && line.find_first_not_of(' ') == VALUE_COLUMN;
}

// The value of the line labelled label, with its continuation lines: the first element is the
// value on the label's line. Empty when the block has no such line.
std::vector<std::string> Field(const std::vector<std::string>& block, const std::string& label)
{
    std::vector<std::string> value;
    for (size_t i = 0; i < block.size(); ++i) {
        const std::string& line = block[i];
        // The label must start at column 2, and the next text after it must stand at the value
        // column. The second condition rejects longer labels with the same beginning: "Pitch" does
        // not match a "Pitch env" line, since the "e" comes at column 8.
        if (line.size() <= VALUE_COLUMN || line.compare(0, 2 + label.size(), "  " + label) != 0 ||
            line.find_first_not_of(' ', 2 + label.size()) != VALUE_COLUMN)
            continue;
        value.push_back(line.substr(VALUE_COLUMN));
        // Wrapped lines join the value until the next label or the end of the block. They stay
        // separate elements, so a caller can still check where the text was wrapped.
        for (size_t j = i + 1; j < block.size() && IsContinuation(block[j]); ++j)
            value.push_back(block[j].substr(VALUE_COLUMN));
        break;
    }
    return value;
}

// The second column of a two-column line: the text after "label  " up to the next wide gap.
std::string Column(const std::string& value, const std::string& label)
{
    // Two blanks after the label tell it from the same words inside a value. In "300
    // Global volume  96          Default pan  32", the label "Global volume" is found at 12, the
    // value starts at 27 and ends at the next double blank, giving "96".
    size_t at = value.find(label + "  ");
    if (at == std::string::npos)
        return "";
    size_t start = value.find_first_not_of(' ', at + label.size());
    // Single blanks belong to the value, so "same note -> note fade" comes back whole. The last
    // column has no gap after it and runs to the end of the line.
    size_t end = value.find("  ", start);
    return value.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Despite the name this is the whole first column, up to the first double blank: "note fade
// Duplicates ..." gives "note fade". When there is no gap, find returns npos and the full value
// comes back.
std::string FirstWord(const std::string& value)
{
    return value.substr(0, value.find("  "));
}

// The separator goes in once text holds something, so there is none before the first part or after
// the last.
std::string Join(const std::vector<std::string>& parts, const char* separator)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : separator) + part;
    return text;
}

// The name as a terminal shows it: blanks for what is not printable ASCII, trailing blanks cut.
std::string Shown(const char* name, size_t size)
{
    std::string text;
    // The loop stops at a zero byte or at size, so a name that fills its whole field needs no
    // terminator. Bytes above 126 turn into blanks whether char is signed or not: they are either
    // negative or too large for the test.
    for (size_t i = 0; i < size && name[i]; ++i)
        text += (name[i] >= 32 && name[i] < 127) ? name[i] : ' ';
    // For a name of blanks alone find_last_not_of returns npos, and adding 1 wraps it to 0, which
    // gives an empty string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Turns a printed note into its number, counted from C-0 as 0: "C#5" is 1 + 12 * 5 = 61, and "B-9"
// is 119, the last of the 120 notes of an IT keyboard. The octave is a single digit. Text that
// starts with no note name gives -1.
int NoteNumber(const std::string& name)
{
    static const char* const names[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    for (int i = 0; i < 12; ++i) {
        if (name.compare(0, 2, names[i]) == 0)
            return i + 12 * (name[2] - '0');
    }
    return -1;
}

// A keyboard map: note -> (1-based sample, note it plays as), mapped notes only.
using KeyMap = std::map<int, std::pair<int, int>>;

// One printed run of played notes, both ends included. Runs are kept in the order of the text, so
// ExpectKeyboard can compare each with the one before it.
struct ParsedRun {
    int first, last;
};

// Reads the keyboard value back into a map, with the note ranges the runs cover.
KeyMap ParseKeyboard(const std::string& text, std::vector<ParsedRun>* runs)
{
    KeyMap map;
    // An empty map has this wording of its own, which the run pattern below would not match. No
    // runs are recorded for it.
    if (text == "no notes mapped")
        return map;
    // Groups 1 and 2 are the played note or range, 3 the sample, 4 and 5 the note or range it
    // plays as. Group 6 takes the comma and blank before the next run, or matches at the end of
    // the text.
    static const std::regex run(
        R"(([A-G][-#]\d)(?:\.\.([A-G][-#]\d))? -> (\d+)(?: as ([A-G][-#]\d)(?:\.\.([A-G][-#]\d))?)?(, |$))");
    auto begin = std::sregex_iterator(text.begin(), text.end(), run);
    // The iterator searches for matches and would silently skip text between them. Requiring each
    // match to start where the previous one ended makes such text a failure.
    size_t covered = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        EXPECT_EQ(static_cast<size_t>(m.position(0)), covered) << "unreadable keyboard: " << text;
        covered = static_cast<size_t>(m.position(0) + m.length(0));
        int first = NoteNumber(m[1]);
        int last = m[2].matched ? NoteNumber(m[2]) : first;
        int sample = std::stoi(m[3]);
        bool as = m[4].matched;
        // A range with a single target note plays that note throughout: "C-3..B-3 -> 2 as C-5"
        // maps 36 to 47 all to 60. With a target range the notes move together: "C-5..B-5 -> 1 as
        // C-6..B-6" maps 60 to 72 and 71 to 83.
        bool shifted = m[5].matched || (as && first == last);
        int target = as ? NoteNumber(m[4]) : first;
        // A target range must be as long as the played range, or the shift would not be the same
        // for both ends.
        if (m[5].matched) {
            EXPECT_EQ(NoteNumber(m[5]) - target, last - first) << text;
        }
        // Without "as" the target equals first, so target + (n - first) is n itself and the note
        // plays as written.
        for (int n = first; n <= last; ++n)
            map[n] = {sample, !as || shifted ? target + (n - first) : target};
        runs->push_back({first, last});
    }
    // Catches unreadable text after the last match, which the check inside the loop cannot see.
    EXPECT_EQ(covered, text.size()) << "unreadable keyboard: " << text;
    return map;
}

// True when the notes first..last all play one sample, shifted alike or at one note.
bool OneRun(const KeyMap& map, int first, int last)
{
    // Both readings start as possible and are dropped at the first note that breaks them. Notes 60
    // and 61 playing 72 and 73 keep the shift of 12; 36 and 37 both playing 60 keep the fixed
    // note. A mixture loses both.
    bool shifted = true, fixed = true;
    for (int n = first; n <= last; ++n) {
        auto at = map.find(n);
        // The first round looks up first itself and returns if it is unmapped, so map.at(first)
        // always finds its entry. A gap or a change of sample also ends the run.
        if (at == map.end() || at->second.first != map.at(first).first)
            return false;
        shifted = shifted && at->second.second - n == map.at(first).second - first;
        fixed = fixed && at->second.second == map.at(first).second;
    }
    return shifted || fixed;
}

// Rejoins the wrapped value with single blanks, reads it back into a map and compares that with
// the loaded keyboard. Comparing maps leaves the grouping into runs open, so the loop that follows
// checks the grouping separately.
void ExpectKeyboard(const std::vector<std::string>& block, const KeyMap& expected, const std::string& where)
{
    std::vector<std::string> field = Field(block, "Keyboard");
    ASSERT_FALSE(field.empty()) << where;
    std::string text = Join(field, " ");
    std::vector<ParsedRun> runs;
    EXPECT_EQ(ParseKeyboard(text, &runs), expected) << where << ": " << text;
    // Compact: no two neighbouring runs could have been written as one.
    for (size_t r = 1; r < runs.size(); ++r) {
        // Runs with an unmapped note between them can never be one, so only runs that touch are
        // tested.
        if (runs[r - 1].last + 1 == runs[r].first) {
            EXPECT_FALSE(OneRun(expected, runs[r - 1].first, runs[r].last)) << where << ": " << text;
        }
    }
}

// The functions that fetch a point's tick and value. Passing them in lets ExpectEnvelope check
// both formats with the same code.
struct Reader {
    int (*tick)(const Envelope& envelope, int point);
    int (*value)(const Envelope& envelope, int point);
};

// Builds the expected wording for a marked point or range, such as "sustain point 1 (tick 10)" or
// "loop points 0..2 (ticks 0..10)". Points are numbered from 0, and a range of one point takes the
// singular form.
std::string Span(const char* what, int first, int last, const Envelope& envelope, const Reader& reader)
{
    if (first == last)
        return std::string(what) + " point " + std::to_string(first) + " (tick " +
               std::to_string(reader.tick(envelope, first)) + ")";
    return std::string(what) + " points " + std::to_string(first) + ".." + std::to_string(last) + " (ticks " +
           std::to_string(reader.tick(envelope, first)) + ".." + std::to_string(reader.tick(envelope, last)) + ")";
}

// Expects one of three forms: no line at all below two points, the word "off" with the point count
// when the envelope is switched off, or the marks followed by all points when it is on.
void ExpectEnvelope(const std::vector<std::string>& block, const char* label, const Envelope& envelope,
                    const Reader& reader, bool it, const std::string& where)
{
    std::vector<std::string> field = Field(block, label);
    std::string context = where + " " + label;
    if (envelope.pointCount < 2) {
        EXPECT_TRUE(field.empty()) << context;
        return;
    }
    ASSERT_FALSE(field.empty()) << context;
    int count = envelope.pointCount;
    if (!(envelope.flags & ENVELOPE_ON)) {
        EXPECT_EQ(field, std::vector<std::string>{"off (" + std::to_string(count) + " points)"}) << context;
        return;
    }
    // The marks may wrap over several lines; the points follow on lines of their own.
    std::string marks;
    // Lines belong to the marks until one opens with a bracket. Indexing the first character is
    // fine, since Field returns only lines that have text at the value column. The counter then
    // carries on into the loop over the points.
    size_t line = 0;
    for (; line < field.size() && field[line][0] != '('; ++line)
        marks += (marks.empty() ? "" : " ") + field[line];
    std::string expected = "on, " + std::to_string(count) + " points";
    // An IT sustain has a start and an end and is called a loop when they differ, while an XM
    // sustain is one point. The sustain is expected before the loop, in this order.
    if (envelope.flags & ENVELOPE_SUSTAIN)
        expected += ", " + (it ? Span(envelope.sustainStart == envelope.sustainEnd ? "sustain" : "sustain loop",
                                      envelope.sustainStart, envelope.sustainEnd, envelope, reader)
                               : Span("sustain", envelope.sustainPoint, envelope.sustainPoint, envelope, reader));
    if (envelope.flags & ENVELOPE_LOOP)
        expected += ", " + Span("loop", envelope.loopStart, envelope.loopEnd, envelope, reader);
    EXPECT_EQ(marks, expected) << context;
    std::vector<std::pair<int, int>> shown, held;
    // Points are printed as (tick,value). Both numbers may carry a minus sign, as IT panning and
    // pitch values can lie below zero.
    static const std::regex point(R"(\((-?\d+),(-?\d+)\))");
    for (; line < field.size(); ++line) {
        // The iterator hides the bool parameter of the same name inside this loop, so the format
        // cannot be tested here.
        for (auto it = std::sregex_iterator(field[line].begin(), field[line].end(), point);
             it != std::sregex_iterator(); ++it)
            shown.push_back({std::stoi((*it)[1]), std::stoi((*it)[2])});
    }
    // All points are compared in order, with their count, so a missing, extra or swapped point
    // fails.
    for (int p = 0; p < count; ++p)
        held.push_back({reader.tick(envelope, p), reader.value(envelope, p)});
    EXPECT_EQ(shown, held) << context;
}

const Reader XmPoints = {XmEnvelopeTick, XmEnvelopeValue};
const Reader ItPoints = {ItEnvelopeTick, ItEnvelopeValue};

// Checks instrument i (0-based) of module against its block of the --info output.
void ExpectInstrument(const std::string& out, const Module* module, int i, const std::string& file)
{
    const Instrument& instrument = module->instruments[i];
    std::string where = file + " instrument " + std::to_string(i + 1);
    std::vector<std::string> block = InstrumentBlock(out, i + 1);
    // A failed ASSERT leaves this function but not the test that called it, so a caller's loop
    // goes on with the next instrument.
    ASSERT_FALSE(block.empty()) << where;
    std::string name = Shown(instrument.name, sizeof instrument.name);
    std::string title = "Instrument " + std::to_string(i + 1) + ":" + (name.empty() ? "" : " " + name);
    // Only the start of the title line is compared, because an XM title goes on with the number of
    // samples.
    EXPECT_EQ(block[0].compare(0, title.size(), title), 0) << where << ": " << block[0];
    // Every line under the title, down to an XM sample table, is a labelled line or the
    // continuation of one, with its value at the value column.
    for (size_t l = 1; l < block.size() && block[l].compare(0, 7, "    #  ") != 0; ++l) {
        const std::string& line = block[l];
        // A labelled line has its label at column 2, a blank at column 14 and its value at column
        // 15. The blank keeps a long label from running into the value.
        bool labelled = line.size() > VALUE_COLUMN && line.compare(0, 2, "  ") == 0 && line[2] != ' ' &&
                        line[VALUE_COLUMN - 1] == ' ' && line[VALUE_COLUMN] != ' ';
        EXPECT_TRUE(labelled || IsContinuation(line)) << where << ": " << line;
    }
    KeyMap keys;
    if (module->format == FORMAT_XM) {
        // The count is capped at 16 for both the title and the keyboard, so a larger loaded count
        // is still expected to show as 16.
        int owned = std::min(instrument.sampleCount, 16);
        // An XM instrument without samples consists of its title line alone. Comparing the whole
        // block proves that nothing follows, and the field checks below would have nothing to
        // find.
        if (owned == 0) {
            EXPECT_EQ(block, std::vector<std::string>{title + " (no samples)"}) << where;
            return;
        }
        EXPECT_NE(block[0].find("(" + std::to_string(owned) + (owned == 1 ? " sample)" : " samples)")),
                  std::string::npos)
            << where;
        std::vector<std::string> fadeout = Field(block, "Fadeout");
        ASSERT_EQ(fadeout.size(), 1u) << where;
        // The tracker's own fadeout figure: the model keeps it doubled.
        EXPECT_EQ(FirstWord(fadeout[0]), std::to_string(instrument.fadeout / 2)) << where;
        std::string vibrato = Column(fadeout[0], "Vibrato");
        // A depth of 0 shows as "off" whatever the sweep and rate are. Otherwise the three numbers
        // are looked for behind a comma; the text in front of that comma is not checked.
        if (instrument.vibratoDepth == 0)
            EXPECT_EQ(vibrato, "off") << where;
        else
            EXPECT_NE(fadeout[0].find(", sweep " + std::to_string(instrument.vibratoSweep) + ", depth " +
                                      std::to_string(instrument.vibratoDepth) + ", rate " +
                                      std::to_string(instrument.vibratoRate)),
                      std::string::npos)
                << where;
        ExpectEnvelope(block, "Volume env", instrument.volumeEnvelope, XmPoints, false, where);
        ExpectEnvelope(block, "Panning env", instrument.panningEnvelope, XmPoints, false, where);
        EXPECT_TRUE(Field(block, "Pitch env").empty()) << where;
        // XM sample indices count from 0 and the output from 1, hence the + 1. An index at or past
        // the owned count leaves the note unmapped. The note plays as itself, so the target is n.
        for (int n = 0; n < 96; ++n) {
            if (instrument.noteSample[n] < owned)
                keys[n] = {instrument.noteSample[n] + 1, n};
        }
    } else {
        // These words are indexed by the loaded codes. The ASSERT_LT checks before each use keep a
        // code outside the tables from reading past their end.
        static const char* const actions[] = {"cut", "continue", "note off", "note fade"};
        static const char* const checks[] = {"off", "note", "sample", "instrument"};
        static const char* const duplicateActions[] = {"cut", "note off", "note fade"};
        std::vector<std::string> fadeout = Field(block, "Fadeout");
        ASSERT_EQ(fadeout.size(), 1u) << where;
        // The IT figure is compared as loaded, without the halving that the XM branch needs.
        EXPECT_EQ(FirstWord(fadeout[0]), std::to_string(instrument.fadeout)) << where;
        EXPECT_EQ(Column(fadeout[0], "Global volume"), std::to_string(instrument.globalVolume)) << where;
        // Bit 0x80 switches the default pan off: 32 shows as "32", while 160 shows as "off".
        EXPECT_EQ(Column(fadeout[0], "Default pan"),
                  instrument.defaultPan & 0x80 ? "off" : std::to_string(instrument.defaultPan))
            << where;
        std::vector<std::string> newNote = Field(block, "New note");
        ASSERT_EQ(newNote.size(), 1u) << where;
        ASSERT_LT(instrument.newNoteAction, 4) << where;
        EXPECT_EQ(FirstWord(newNote[0]), actions[instrument.newNoteAction]) << where;
        ASSERT_LT(instrument.duplicateCheckType, 4) << where;
        ASSERT_LT(instrument.duplicateCheckAction, 3) << where;
        // The action is expected only when a check is set. Type 1 with action 2 gives "same note
        // -> note fade".
        EXPECT_EQ(Column(newNote[0], "Duplicates"),
                  instrument.duplicateCheckType == 0 ? std::string("off")
                                                     : std::string("same ") + checks[instrument.duplicateCheckType] +
                                                           " -> " + duplicateActions[instrument.duplicateCheckAction])
            << where;
        ExpectEnvelope(block, "Volume env", instrument.volumeEnvelope, ItPoints, true, where);
        ExpectEnvelope(block, "Panning env", instrument.panningEnvelope, ItPoints, true, where);
        ExpectEnvelope(block, "Pitch env", instrument.pitchEnvelope, ItPoints, true, where);
        // The keyboard holds two bytes a note: the note it plays as, then the sample counted from
        // 1, with 0 for none. Note 36 has its pair at bytes 72 and 73. An unmapped note stays out
        // of the map whatever its first byte says.
        for (int n = 0; n < 120; ++n) {
            if (instrument.keyboard[n * 2 + 1] != 0)
                keys[n] = {instrument.keyboard[n * 2 + 1], instrument.keyboard[n * 2]};
        }
    }
    ExpectKeyboard(block, keys, where);
}

std::vector<std::string> CorpusFiles(std::initializer_list<const char*> extensions)
{
    std::vector<std::string> names;
    std::error_code error;
    // With an error code a directory that cannot be opened gives an empty list instead of an
    // exception, which the callers then report as a failed check.
    for (const fs::directory_entry& entry : fs::directory_iterator(ZEPHYRINE_MODULES_DIR, error)) {
        for (const char* extension : extensions) {
            if (entry.path().extension() == extension)
                names.push_back(entry.path().filename().string());
        }
    }
    // Directory order is unspecified. Sorting gives the same order of files, and so of failures,
    // on each run.
    std::sort(names.begin(), names.end());
    return names;
}

std::string CorpusPath(const std::string& name)
{
    return std::string(ZEPHYRINE_MODULES_DIR) + "/" + name;
}

// Loads each XM and IT file in-process and takes that module as the expectation for what the
// separate modplay program prints about the same file.
TEST(ModplayInfo, EveryCorpusInstrumentIsShownAsLoaded)
{
    SKIP_WITHOUT_CORPUS();
    std::vector<std::string> files = CorpusFiles({".xm", ".it"});
    ASSERT_FALSE(files.empty());
    int instruments = 0;
    for (const std::string& file : files) {
        Module* module = LoadModule(CorpusPath(file).c_str());
        ASSERT_NE(module, nullptr) << file;
        std::string out = Info(CorpusPath(file));
        EXPECT_FALSE(out.empty()) << file;
        for (int i = 0; i < module->instrumentCount; ++i)
            ExpectInstrument(out, module, i, file);
        instruments += module->instrumentCount;
        // Asks for the block one past the last number, which must not exist: the output may not
        // list more instruments than the module has.
        EXPECT_TRUE(InstrumentBlock(out, module->instrumentCount + 1).empty()) << file;
        FreeModule(module);
    }
    // Without this the test would pass on files that hold no instruments, having compared nothing.
    EXPECT_GT(instruments, 0);
}

// Corpus instruments that take each path of the description; each case first shows that the
// instrument really has what it is chosen for.
TEST(ModplayInfo, CorpusInstrumentsCoverEachKind)
{
    SKIP_WITHOUT_CORPUS();
    // The predicate in has is checked against the loaded instrument before the output is. If a
    // corpus file changes, the case fails instead of quietly testing something else.
    struct Case {
        const char* file;
        int instrument;  // 1-based
        const char* kind;
        bool (*has)(const Instrument& instrument);
    };
    const Case cases[] = {
        {"pingus-4.it", 1, "IT sustain loop over two points and a duplicate check",
         [](const Instrument& i) {
             const Envelope& e = i.volumeEnvelope;
             return (e.flags & ENVELOPE_SUSTAIN) && e.sustainStart < e.sustainEnd && i.duplicateCheckType != 0;
         }},
        {"pingus-4.it", 1, "IT panning envelope below the centre",
         [](const Instrument& i) {
             return (i.panningEnvelope.flags & ENVELOPE_ON) && ItEnvelopeValue(i.panningEnvelope, 0) < 0;
         }},
        {"gd-myla.it", 2, "IT sustain and loop on one point",
         [](const Instrument& i) {
             const Envelope& e = i.volumeEnvelope;
             return (e.flags & ENVELOPE_SUSTAIN) && (e.flags & ENVELOPE_LOOP) && e.sustainStart == e.sustainEnd &&
                    e.loopStart == e.loopEnd;
         }},
        {"biniax_common00.it", 1, "IT keyboard with unmapped notes at both ends",
         [](const Instrument& i) { return i.keyboard[1] == 0 && i.keyboard[239] == 0 && i.keyboard[121] != 0; }},
        {"biniax_common02.it", 1, "IT instrument that maps no note",
         [](const Instrument& i) {
             // The odd bytes hold the sample numbers, so a single non-zero one among the 120 means
             // that the instrument does map a note.
             for (int n = 0; n < 120; ++n) {
                 if (i.keyboard[n * 2 + 1] != 0)
                     return false;
             }
             return true;
         }},
        {"cerror-bomberclone_numero_2.xm", 2, "XM auto-vibrato, sustain and loops on both envelopes",
         [](const Instrument& i) {
             return i.vibratoDepth != 0 && (i.volumeEnvelope.flags & ENVELOPE_SUSTAIN) &&
                    (i.volumeEnvelope.flags & ENVELOPE_LOOP) && (i.panningEnvelope.flags & ENVELOPE_LOOP);
         }},
        {"cerror-bomberclone_numero_2.xm", 3, "XM instrument without samples",
         [](const Instrument& i) { return i.sampleCount == 0; }},
        {"cerror-bomberclone_numero_2.xm", 5, "XM envelopes never drawn",
         [](const Instrument& i) { return i.volumeEnvelope.pointCount < 2 && i.panningEnvelope.pointCount < 2; }},
        {"zb-tnt.xm", 2, "XM instrument without a name, envelopes off",
         [](const Instrument& i) {
             return i.name[0] == 0 && i.volumeEnvelope.pointCount >= 2 && !(i.volumeEnvelope.flags & ENVELOPE_ON);
         }},
    };
    for (const Case& c : cases) {
        Module* module = LoadModule(CorpusPath(c.file).c_str());
        ASSERT_NE(module, nullptr) << c.file;
        // Has to come before the instrument is read, since the number is used as an index right
        // after it.
        ASSERT_LE(c.instrument, module->instrumentCount) << c.file;
        EXPECT_TRUE(c.has(module->instruments[c.instrument - 1])) << c.file << " " << c.instrument << ": " << c.kind;
        ExpectInstrument(Info(CorpusPath(c.file)), module, c.instrument - 1, c.file);
        FreeModule(module);
    }
}

TEST(ModplayInfo, ModAndS3mHaveNoInstrumentSection)
{
    SKIP_WITHOUT_CORPUS();
    // Takes the first file of each format by what the loader reports, not by its extension.
    for (uint8_t format : {FORMAT_MOD, FORMAT_S3M}) {
        std::string file;
        for (const std::string& name : CorpusFiles({".mod", ".s3m"})) {
            Module* module = LoadModule(CorpusPath(name).c_str());
            bool found = module && module->format == format;
            // The format is read before the module is freed. When loading failed, module is null
            // here, which FreeModule accepts.
            FreeModule(module);
            if (found) {
                file = name;
                break;
            }
        }
        ASSERT_FALSE(file.empty()) << "no corpus module of format " << int(format);
        std::string out = Info(CorpusPath(file));
        ASSERT_FALSE(out.empty()) << file;
        EXPECT_NE(out.find("Instruments:  0"), std::string::npos) << file;
        // The line feed ties the search to the start of a line, and the blank after the word keeps
        // the "Instruments:" count line from matching.
        EXPECT_EQ(out.find("\nInstrument "), std::string::npos) << file;
        EXPECT_EQ(out.find("Keyboard"), std::string::npos) << file;
    }
}

// A small IT file with one instrument (whose keyboard remaps notes) and two empty samples.
std::vector<uint8_t> RemappingIt(uint16_t flags)
{
    // The first 192 bytes are the 64-byte header and two tables of 64 channel bytes. They are
    // filled in place by index; everything later is appended, so the order of the add calls below
    // is the layout of the file.
    std::vector<uint8_t> bytes(192, 0);
    // Writes the low byte first, as IT files store their numbers: 0x214 becomes 0x14, 0x02.
    auto put16 = [&](size_t at, int value) {
        bytes[at] = static_cast<uint8_t>(value);
        bytes[at + 1] = static_cast<uint8_t>(value >> 8);
    };
    auto add = [&](std::initializer_list<int> values) {
        for (int v : values)
            bytes.push_back(static_cast<uint8_t>(v));
    };
    auto add32 = [&](uint32_t v) { add({int(v & 255), int(v >> 8 & 255), int(v >> 16 & 255), int(v >> 24)}); };
    // Fills up to size with zeros, so the fields after a text keep their places. An empty text
    // gives a run of zero bytes.
    auto addText = [&](const char* text, size_t size) {
        for (size_t i = 0; i < size; ++i)
            bytes.push_back(i < std::strlen(text) ? static_cast<uint8_t>(text[i]) : 0);
    };
    std::memcpy(bytes.data(), "IMPM", 4);
    std::memcpy(bytes.data() + 4, "remap", 5);
    put16(32, 2);      // orders
    put16(34, 1);      // instruments
    put16(36, 2);      // samples
    put16(38, 0);      // patterns: order 0 names an empty one
    put16(40, 0x214);  // created with
    put16(42, 0x214);  // compatible with
    put16(44, flags);
    bytes[48] = 128;  // global volume
    bytes[50] = 6;    // speed
    bytes[51] = 125;  // tempo
    // Pan 32 is the centre and 64 the full volume, for all 64 channels.
    for (int c = 0; c < 64; ++c) {
        bytes[64 + c] = 32;
        bytes[128 + c] = 64;
    }
    // Order 255 marks the end of the song.
    add({0, 255});  // orders
    // The instrument follows the 192 fixed bytes, 2 orders and 3 offsets of 4 bytes, so it starts
    // at 206. The samples come at 206 + 550 = 756 and, one 80-byte header later, at 836.
    const uint32_t instrumentAt = 192 + 2 + 12;
    const uint32_t instrumentSize = 550;
    add32(instrumentAt);
    add32(instrumentAt + instrumentSize);
    add32(instrumentAt + instrumentSize + 80);

    addText("IMPI", 4);
    addText("", 13);
    add({3, 1, 2});                  // new note: note fade; duplicates: same note -> note fade
    add({44, 1});                    // fadeout 300
    add({0xFC, 60, 96, 32, 10, 0});  // pitch-pan -4 at C-5, global volume 96, pan 32, random volume 10
    add({0, 0, 2, 0});
    addText("Remapped", 26);
    addText("", 6);
    for (int n = 0; n < 120; ++n) {
        // Covers the three forms of a run: many notes on one, a shifted range, and a note as
        // written. C-6 also plays sample 1 and follows B-5 directly, but its shift is 0 and not
        // 12, so it must be shown as a run of its own.
        if (n >= 36 && n < 48)
            add({60, 2});  // C-3..B-3: sample 2, all at C-5
        else if (n >= 60 && n < 72)
            add({n + 12, 1});  // C-5..B-5: sample 1, an octave up
        else if (n == 72)
            add({n, 1});  // C-6: sample 1 as written
        else
            add({n, 0});
    }
    // Envelopes: flags (bit 0 on, bit 1 loop, bit 2 sustain loop), count, loop, sustain loop, 25
    // nodes of (value, tick), one spare byte.
    auto envelope = [&](int envFlags, int count, int loop0, int loop1, int sus0, int sus1,
                        std::initializer_list<std::pair<int, int>> nodes) {
        add({envFlags, count, loop0, loop1, sus0, sus1});
        size_t written = 0;
        for (auto [value, tick] : nodes) {
            // A negative value is stored as its low byte, so -8 becomes 248. The tick takes two
            // bytes, low one first: 300 becomes 44 and 1.
            add({value & 255, tick & 255, tick >> 8});
            ++written;
        }
        // Unused nodes are filled with zeros, so an envelope takes 6 + 75 + 1 = 82 bytes whatever
        // its count.
        for (; written < 25; ++written)
            add({0, 0, 0});
        add({0});
    };
    // The sustain starts and ends at point 1, which has to be shown as a point and not as a loop.
    // Tick 300 needs its high byte.
    envelope(1 | 4, 3, 0, 0, 1, 1, {{64, 0}, {32, 10}, {0, 300}});
    envelope(0, 2, 0, 0, 0, 0, {{0, 0}, {0, 10}});
    envelope(1 | 2, 3, 0, 2, 0, 0, {{0, 0}, {-8, 5}, {8, 10}});
    // The sample offsets were written before the instrument was built, so its real size has to
    // match the 550 bytes assumed there.
    EXPECT_EQ(bytes.size(), instrumentAt + instrumentSize);
    for (const char* name : {"first", "second"}) {
        addText("IMPS", 4);
        addText("", 13);
        add({64, 0, 64});  // global volume, flags, volume
        addText(name, 26);
        add({1, 32});  // signed, pan
        for (int field = 0; field < 7; ++field)
            add32(field == 3 ? 8363 : 0);  // no frames, C-5 at 8363 Hz, no data
        add({0, 0, 0, 0});
    }
    return bytes;
}

std::string InfoOf(const std::vector<uint8_t>& bytes)
{
    std::string path = TempPath(".it");
    // The stream is a temporary that is closed at the end of this statement, so all bytes are in
    // the file before modplay opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::string out = Info(path);
    std::remove(path.c_str());
    return out;
}

TEST(ModplayInfo, ItInstrumentFromABuiltFile)
{
    // Flag 4 makes the song play through its instruments. It is the one flag that the sample mode
    // test below leaves out.
    std::string out = InfoOf(RemappingIt(1 | 4 | 8));
    ASSERT_FALSE(out.empty());
    std::vector<std::string> block = InstrumentBlock(out, 1);
    ASSERT_FALSE(block.empty()) << out;
    EXPECT_EQ(block[0], "Instrument 1: Remapped");
    struct Line {
        const char* label;
        std::vector<std::string> value;
    };
    // The expected text is written out by hand here, so wrong wording or spacing shows even where
    // the corpus checks read the values back loosely.
    const Line lines[] = {
        {"Fadeout", {"300         Global volume  96          Default pan  32"}},
        {"New note", {"note fade   Duplicates     same note -> note fade"}},
        {"Pitch-pan", {"separation -4 around C-5"}},
        {"Random", {"volume 10%, pan 0"}},
        {"Volume env", {"on, 3 points, sustain point 1 (tick 10)", "(0,64) (10,32) (300,0)"}},
        {"Panning env", {"off (2 points)"}},
        {"Pitch env", {"on, 3 points, loop points 0..2 (ticks 0..10)", "(0,0) (5,-8) (10,8)"}},
        {"Keyboard", {"C-3..B-3 -> 2 as C-5, C-5..B-5 -> 1 as C-6..B-6, C-6 -> 1"}},
    };
    for (const Line& line : lines)
        EXPECT_EQ(Field(block, line.label), line.value) << line.label;
    EXPECT_EQ(out.find("plays its samples directly"), std::string::npos);
}

TEST(ModplayInfo, ItSampleModeSaysTheInstrumentsAreUnused)
{
    std::string out = InfoOf(RemappingIt(1 | 8));
    ASSERT_FALSE(out.empty());
    EXPECT_NE(out.find("(the song plays its samples directly: the instruments are not used)"), std::string::npos)
        << out;
    // The instruments are still described in sample mode; the note is added to them and does not
    // replace them.
    EXPECT_FALSE(InstrumentBlock(out, 1).empty()) << out;
}

// An S3M of one AdLib instrument on one AdLib channel: the chip's registers where a sample's
// length would be, one empty pattern.
std::vector<uint8_t> AdlibS3m()
{
    // Header and channel table take 96 bytes, then come two orders and two pointers. The
    // instrument starts at 112 and the pattern at 192, both multiples of 16, because the pointers
    // count in units of 16 bytes: 7 and 12.
    std::vector<uint8_t> bytes(208, 0);
    bytes[28] = 0x1A;
    bytes[29] = 16;
    bytes[32] = 2;  // orders
    bytes[34] = 1;  // instruments
    bytes[36] = 1;  // patterns
    bytes[40] = 0x20;
    bytes[41] = 0x13;
    bytes[42] = 2;
    std::memcpy(&bytes[44], "SCRM", 4);
    bytes[48] = 64;
    bytes[49] = 6;
    bytes[50] = 125;
    bytes[51] = 0xB0;
    // 255 marks a channel as unused. All 32 are switched off first, and then the first one is
    // given to AdLib.
    std::fill(bytes.begin() + 64, bytes.begin() + 96, 255);
    bytes[64] = 16;  // AdLib melody 1
    bytes[96] = 0;
    bytes[97] = 255;
    bytes[98] = 112 / 16;   // the instrument's paragraph
    bytes[100] = 192 / 16;  // the pattern's
    uint8_t* instrument = &bytes[112];
    instrument[0] = 2;  // AdLib melody
    const uint8_t registers[12] = {0x21, 0x21, 0x4F, 0x00, 0xF2, 0xF2, 0x50, 0x50, 0, 0, 0x0E, 0};
    std::memcpy(instrument + 16, registers, sizeof registers);
    instrument[28] = 64;
    // Low byte first, this reads 0x20AB, which is 8363.
    std::memcpy(instrument + 32, "\xAB\x20", 2);  // C-4 rate 8363
    std::memcpy(instrument + 48, "organ", 5);
    std::memcpy(instrument + 76, "SCRI", 4);
    // The packed length counts its own two bytes: 2 + 64 row ends of one zero byte make 66. The
    // resize appends those zeros and may move the buffer, so the instrument pointer must not be
    // used after it.
    bytes[192] = 66;  // the packed pattern: 64 rows that end at once
    bytes.resize(194 + 64, 0);
    return bytes;
}

TEST(ModplayInfo, S3mSaysItsAdlibInstrumentsAreNotPlayed)
{
    std::string out = InfoOf(AdlibS3m());
    ASSERT_FALSE(out.empty());
    // The file's single channel is an AdLib one, so the count of played channels is 0 and the
    // channel appears in the AdLib line instead.
    EXPECT_NE(out.find("Channels:     0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("AdLib:        1 FM instrument, 1 channel: not played (no FM synthesis)\n"), std::string::npos)
        << out;
}

}  // namespace
