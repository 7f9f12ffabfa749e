// compose_module.cpp -- turns the score text and the synthesised instruments into the bytes of a
// four-channel "M.K." module.
#include "compose.h"

#include <iterator>
#include <string_view>

namespace {

const int CHANNELS = 4;
const int ROWS = 64;          // rows in a pattern
const int BAR_ROWS = 16;      // rows in a bar
const int SAMPLE_SLOTS = 31;  // sample headers in the file

// Amiga periods of C-1 .. B-3 (finetune 0), the notes a four-channel tracker writes.
const int PERIODS[36] = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
    302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
};

// Names of the unused sample slots, as trackers use them for credits: a blank line after the
// instruments, then the text.
const char* const CREDITS[] = {
    "", "zephyrine", "music made by the", "compose tool: every", "sound synthesised", "from oscillators", "and noise"};

// One cell as written: note index 0..35 into PERIODS or -1, sample 0..31, effect, parameter.
struct ScoreCell {
    int note = -1;
    int sample = 0;
    int effect = 0;
    int param = 0;
};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads "C-2", "C#2" or "---" into a note index; returns 0 on a bad note.
int ParseNote(std::string_view text, int& note)
{
    static const char* const NAMES = "C-C#D-D#E-F-F#G-G#A-A#B-";
    if (text == "---") {
        note = -1;
        return 1;
    }
    const int octave = text[2] - '1';
    if (octave < 0 || octave > 2)
        return 0;
    for (int i = 0; i < 12; i++) {
        if (text[0] == NAMES[2 * i] && text[1] == NAMES[2 * i + 1]) {
            note = octave * 12 + i;
            return 1;
        }
    }
    return 0;
}

// Reads one line "NNN SS EEE" (or a bare "---"); returns 0 on a malformed cell.
int ParseCell(std::string_view line, ScoreCell& cell)
{
    cell = ScoreCell{};
    if (line == "---")
        return 1;
    if (line.size() < 10 || line[3] != ' ' || line[6] != ' ')
        return 0;
    if (line.size() > 10 && line[10] != ' ')
        return 0;
    if (!ParseNote(line.substr(0, 3), cell.note))
        return 0;
    if (line.substr(4, 2) != "..") {
        const int high = HexDigit(line[4]);
        const int low = HexDigit(line[5]);
        if (high < 0 || low < 0 || high * 16 + low > SAMPLE_SLOTS)
            return 0;
        cell.sample = high * 16 + low;
    }
    if (line.substr(7, 3) != "...") {
        const int digits[3] = {HexDigit(line[7]), HexDigit(line[8]), HexDigit(line[9])};
        if (digits[0] < 0 || digits[1] < 0 || digits[2] < 0)
            return 0;
        cell.effect = digits[0];
        cell.param = digits[1] * 16 + digits[2];
    }
    return 1;
}

const ScoreBar* FindBar(const Score& score, std::string_view name)
{
    for (const ScoreBar& bar : score.bars)
        if (name == bar.name)
            return &bar;
    return nullptr;
}

// Reads a bar's rows into 16 cells; returns 0 on a malformed row or more than 16 rows.
int ParseBar(const ScoreBar& bar, ScoreCell cells[BAR_ROWS])
{
    for (int r = 0; r < BAR_ROWS; r++)
        cells[r] = ScoreCell{};
    std::string_view text = bar.rows;
    int row = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        while (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
        if (line.empty())
            continue;
        if (row >= BAR_ROWS || !ParseCell(line, cells[row]))
            return 0;
        row++;
    }
    return 1;
}

// Fills 16 rows of one channel from a reference "name", "name+n", "name-n" or "-".
int PlaceBar(const Score& score, std::string_view reference, ScoreCell cells[BAR_ROWS])
{
    if (reference == "-") {
        for (int r = 0; r < BAR_ROWS; r++)
            cells[r] = ScoreCell{};
        return 1;
    }
    int shift = 0;
    const size_t sign = reference.find_first_of("+-");
    if (sign != std::string_view::npos) {
        const std::string_view amount = reference.substr(sign + 1);
        if (amount.empty() || amount.size() > 2)
            return 0;
        for (char c : amount) {
            if (c < '0' || c > '9')
                return 0;
            shift = shift * 10 + (c - '0');
        }
        if (reference[sign] == '-')
            shift = -shift;
        reference = reference.substr(0, sign);
    }
    const ScoreBar* bar = FindBar(score, reference);
    if (bar == nullptr || !ParseBar(*bar, cells))
        return 0;
    for (int r = 0; r < BAR_ROWS; r++) {
        if (cells[r].note < 0)
            continue;
        cells[r].note += shift;
        if (cells[r].note < 0 || cells[r].note >= 36)
            return 0;
    }
    return 1;
}

// Writes the 1024 bytes of one pattern; returns 0 when a channel does not name four bars.
int WritePattern(const Score& score, const ScorePattern& pattern, std::vector<uint8_t>& out)
{
    ScoreCell cells[CHANNELS][ROWS];
    for (int c = 0; c < CHANNELS; c++) {
        std::string_view list = pattern.channels[c];
        for (int b = 0; b < 4; b++) {
            while (!list.empty() && list.front() == ' ')
                list.remove_prefix(1);
            const size_t end = list.find(' ');
            const std::string_view reference = list.substr(0, end);
            list = end == std::string_view::npos ? std::string_view{} : list.substr(end);
            if (reference.empty() || !PlaceBar(score, reference, &cells[c][b * BAR_ROWS]))
                return 0;
        }
        while (!list.empty() && list.front() == ' ')
            list.remove_prefix(1);
        if (!list.empty())
            return 0;
    }
    for (int r = 0; r < ROWS; r++) {
        for (int c = 0; c < CHANNELS; c++) {
            const ScoreCell& cell = cells[c][r];
            const int period = cell.note < 0 ? 0 : PERIODS[cell.note];
            out.push_back(static_cast<uint8_t>((cell.sample & 0xF0) | (period >> 8)));
            out.push_back(static_cast<uint8_t>(period & 0xFF));
            out.push_back(static_cast<uint8_t>(((cell.sample & 0x0F) << 4) | cell.effect));
            out.push_back(static_cast<uint8_t>(cell.param));
        }
    }
    return 1;
}

void PutText(std::vector<uint8_t>& out, const std::string& text, size_t size)
{
    for (size_t i = 0; i < size; i++)
        out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

void PutWord(std::vector<uint8_t>& out, int value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value & 0xFF));
}

int FindPattern(const Score& score, std::string_view name)
{
    for (size_t i = 0; i < score.patterns.size(); i++)
        if (name == score.patterns[i].name)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

std::vector<uint8_t> ComposeModule(const Score& score)
{
    const int orderCount = static_cast<int>(score.orders.size());
    const int patternCount = static_cast<int>(score.patterns.size());
    const std::vector<ComposeSample> samples = ComposeSamples();
    if (orderCount < 1 || orderCount > 128 || patternCount > 128 || samples.size() > SAMPLE_SLOTS)
        return {};

    // The file holds as many patterns as the highest order names, so every pattern must be played.
    int highest = -1;
    for (const std::string& order : score.orders) {
        const int pattern = FindPattern(score, order);
        if (pattern < 0)
            return {};
        highest = pattern > highest ? pattern : highest;
    }
    if (highest + 1 != patternCount)
        return {};

    std::vector<uint8_t> out;
    PutText(out, score.title, 20);
    for (int s = 0; s < SAMPLE_SLOTS; s++) {
        if (s < static_cast<int>(samples.size())) {
            const ComposeSample& sample = samples[s];
            PutText(out, sample.name, 22);
            PutWord(out, static_cast<int>(sample.data.size() / 2));
            out.push_back(static_cast<uint8_t>(sample.finetune & 0x0F));
            out.push_back(static_cast<uint8_t>(sample.volume));
            PutWord(out, sample.loopStart / 2);
            // A one-word loop is how the format says "no loop".
            PutWord(out, sample.loopLength == 0 ? 1 : sample.loopLength / 2);
            continue;
        }
        const size_t credit = static_cast<size_t>(s) - samples.size();
        PutText(out, credit < std::size(CREDITS) ? CREDITS[credit] : "", 22);
        PutWord(out, 0);
        out.push_back(0);
        out.push_back(0);
        PutWord(out, 0);
        PutWord(out, 1);
    }

    out.push_back(static_cast<uint8_t>(orderCount));
    out.push_back(0);
    for (int i = 0; i < 128; i++)
        out.push_back(static_cast<uint8_t>(i < orderCount ? FindPattern(score, score.orders[i]) : 0));
    PutText(out, "M.K.", 4);

    for (const ScorePattern& pattern : score.patterns)
        if (!WritePattern(score, pattern, out))
            return {};
    for (const ComposeSample& sample : samples)
        for (int8_t frame : sample.data)
            out.push_back(static_cast<uint8_t>(frame));
    return out;
}
