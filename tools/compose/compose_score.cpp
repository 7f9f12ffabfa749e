// compose_score.cpp -- reads the score of "zephyrine" from its text files in score/: the bars of
// each channel, the patterns built from them and the song order.
#include "compose.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

// Turns the score's text files into one Score. ReadScore empties the score, then goes through the
// table below in order, loading each file whole and passing its text to ReadScoreText, which
// appends what it finds. The kind beside each name picks the line grammar: bars with free-form
// rows, patterns of four channel lines, or title and play lines. Reading stops at the first error,
// which names the file and mostly the line, and the score then keeps whatever was read up to that
// point.
const ScoreFile ScoreFiles[] = {
    {"drums.txt", SCORE_BARS}, {"bass.txt", SCORE_BARS},         {"chords.txt", SCORE_BARS}, {"pads.txt", SCORE_BARS},
    {"lead.txt", SCORE_BARS},  {"patterns.txt", SCORE_PATTERNS}, {"song.txt", SCORE_SONG},
};
const int ScoreFileCount = static_cast<int>(std::size(ScoreFiles));

namespace {

const int CHANNELS = 4;

// The result is a view into the caller's characters, not a copy, so it must not outlive them. Only
// blanks are cut; tabs stay.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// The line without an end-of-line comment, trimmed.
std::string_view WithoutComment(std::string_view line)
{
    // Without a '#', find gives npos and substr keeps the whole line: "bass # low" becomes "bass",
    // "bass" stays as it is.
    return Trimmed(line.substr(0, line.find('#')));
}

// The word after keyword ("bar", "pattern") when line is "keyword WORD"; empty otherwise.
std::string_view NameAfter(std::string_view line, std::string_view keyword)
{
    // The blank after the keyword is required, so "barn x" is not taken for a "bar" line.
    if (line.substr(0, keyword.size()) != keyword || line.size() <= keyword.size() || line[keyword.size()] != ' ')
        return {};
    const std::string_view name = Trimmed(line.substr(keyword.size()));
    // "bar intro" gives "intro"; "bar intro two" gives an empty view, which the caller reports as
    // an error.
    return name.find(' ') == std::string_view::npos ? name : std::string_view{};
}

}  // namespace

bool ReadScoreText(ScoreFileKind kind, const std::string& fileName, const std::string& text, Score* score,
                   std::string* error)
{
    std::istringstream in(text);
    std::string raw;
    int channelsDue = 0;  // channel lines the last pattern still wants
    // Starts false for each file, so a file's first rows cannot slip into the last bar of the file
    // read before it.
    bool inBar = false;
    for (int number = 1; std::getline(in, raw); ++number) {
        const std::string where = fileName + ":" + std::to_string(number) + ": ";
        const std::string_view line = Trimmed(raw);
        if (line.empty() || line.front() == '#')
            continue;
        if (kind == SCORE_BARS) {
            const std::string_view name = NameAfter(line, "bar");
            if (!name.empty()) {
                score->bars.push_back({std::string(name), {}});
                inBar = true;
            } else if (line.substr(0, 4) == "bar ") {
                *error = where + "\"bar NAME\" wants one word for the name";
                return false;
            } else if (!inBar) {
                *error = where + "a row before the first \"bar NAME\" line";
                return false;
            } else {
                // Rows keep their raw text, indentation and any '#' after the first character
                // included; the end-of-line comment is cut only for the other kinds.
                score->bars.back().rows += raw + "\n";
            }
            continue;
        }
        const std::string_view words = WithoutComment(line);
        if (words.empty())
            continue;
        if (kind == SCORE_PATTERNS) {
            if (channelsDue > 0) {
                ScorePattern& pattern = score->patterns.back();
                // Counts down while filling upwards: 4 due writes channel 0, 1 due writes channel
                // 3. Blank and comment lines were skipped above and use up no channel.
                pattern.channels[CHANNELS - channelsDue--] = std::string(words);
                continue;
            }
            const std::string_view name = NameAfter(words, "pattern");
            if (name.empty()) {
                *error = where + "\"pattern NAME\" expected";
                return false;
            }
            score->patterns.push_back({std::string(name), {}});
            channelsDue = CHANNELS;
        } else if (words.substr(0, 6) == "title ") {
            score->title = std::string(Trimmed(words.substr(6)));
        } else if (words.substr(0, 5) == "play ") {
            std::istringstream names{std::string(words.substr(5))};
            for (std::string name; names >> name;)
                score->orders.push_back(name);
        } else {
            *error = where + "\"title TEXT\" or \"play NAME...\" expected";
            return false;
        }
    }
    // The text may end in the middle of a pattern, which no single line could reveal.
    if (channelsDue > 0) {
        *error = fileName + ": pattern " + score->patterns.back().name + " wants a line for each of the four channels";
        return false;
    }
    return true;
}

bool ReadScore(const std::string& dir, Score* score, std::string* error)
{
    *score = Score{};
    for (const ScoreFile& file : ScoreFiles) {
        const std::string path = dir + "/" + file.name;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            *error = "cannot read " + path;
            return false;
        }
        // The extra parentheses around the first argument keep this from being parsed as a
        // function declaration.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!ReadScoreText(file.kind, file.name, text, score, error))
            return false;
    }
    return true;
}
