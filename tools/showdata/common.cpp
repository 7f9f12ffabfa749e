// common.cpp -- source reading and the STE encoders of the generator.
#include "showdata.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

// Reads the generator's text sources and builds palettes, bitplane words and character maps from
// them or from values passed in. Palette text passes from ReadTextFile through ReadSourceLines,
// which drops comment lines, to ReadPalettes, whose result is then queried by name and expected
// size. Bad input ends the process with status 1 through Fail, which does not return, so code
// after a check may rely on it.
void Fail(const std::string& message)
{
    std::fprintf(stderr, "showdata: %s\n", message.c_str());
    std::exit(1);
}

std::string ReadTextFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        Fail("cannot read " + path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Blank lines are kept, so callers skip them themselves. Only a '#' in the first column marks a
// comment. The file is read in binary, hence the removal of a trailing carriage return.
std::vector<std::string> ReadSourceLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::istringstream text(ReadTextFile(path));
    std::string line;
    while (std::getline(text, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '#')
            continue;
        lines.push_back(line);
    }
    return lines;
}

std::vector<uint16_t> EncodeBitplanes(const IndexedImage& image)
{
    // A width in whole 16-pixel blocks keeps a block from straddling two rows, and the size match
    // keeps every read below inside pixels.
    if (image.width % 16 != 0 || image.pixels.size() != static_cast<size_t>(image.width * image.height))
        Fail("bitplane image width not a multiple of 16");
    int total = image.width * image.height / 16;
    std::vector<uint16_t> words(static_cast<size_t>(total) * 4, 0);
    for (int b = 0; b < total; b++) {
        for (int p = 0; p < 16; p++) {
            int index = image.pixels[static_cast<size_t>(b * 16 + p)];
            if (index > 15)
                Fail("colour index above 15 in a bitplane image");
            // Each block becomes four consecutive words, one per plane, with the leftmost pixel in
            // the top bit. Index 5 at pixel 0 sets 0x8000 in words 0 and 2.
            for (int plane = 0; plane < 4; plane++)
                if (index >> plane & 1)
                    words[static_cast<size_t>(b * 4 + plane)] |= static_cast<uint16_t>(0x8000 >> p);
        }
    }
    return words;
}

// The first block of that name wins. The reference points into this set, so it lasts only while
// the set lives and its colours stay unchanged.
const std::vector<uint16_t>& PaletteSet::Get(const std::string& name, size_t count) const
{
    for (size_t i = 0; i < names.size(); i++) {
        if (names[i] == name) {
            if (colours[i].size() != count)
                Fail("palette " + name + " has " + std::to_string(colours[i].size()) + " colours instead of " +
                     std::to_string(count));
            return colours[i];
        }
    }
    Fail("palette " + name + " missing from palettes.pal");
}

// palettes.pal: "name:" starts a palette block; the words that follow are STE colour words
// written $0RGB (the hardware's nibbles).
PaletteSet ReadPalettes(const std::string& path)
{
    PaletteSet set;
    for (const std::string& line : ReadSourceLines(path)) {
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            if (word.back() == ':') {
                // Names and colours grow together, so one index serves both.
                set.names.push_back(word.substr(0, word.size() - 1));
                set.colours.emplace_back();
                continue;
            }
            if (word[0] != '$' || word.size() != 5 || set.names.empty())
                Fail(path + ": not an STE colour word: " + word);
            char* end = nullptr;
            unsigned long value = std::strtoul(word.c_str() + 1, &end, 16);
            // Catches stray characters after the hex digits and a non-zero top nibble: $0F80
            // passes, $1000 fails.
            if (*end != 0 || value > 0x0FFF)
                Fail(path + ": not an STE colour word: " + word);
            set.colours.back().push_back(static_cast<uint16_t>(value));
        }
    }
    return set;
}

// Letters of either case share 0-25, punctuation takes 26-33 and digits 35-44. Characters not
// listed stay 0, the same glyph as 'A'.
std::vector<uint8_t> MakeGlyphMap()
{
    std::vector<uint8_t> map(256, 0);
    for (int c = 0; c < 26; c++) {
        map['A' + c] = static_cast<uint8_t>(c);
        map['a' + c] = static_cast<uint8_t>(c);
    }
    const char* punctuation = ".,;:!?'\"";
    for (int i = 0; punctuation[i]; i++)
        map[static_cast<unsigned char>(punctuation[i])] = static_cast<uint8_t>(26 + i);
    map[189] = 34;
    for (int d = 0; d < 10; d++)
        map['0' + d] = static_cast<uint8_t>(35 + d);
    map['-'] = 45;
    map[' '] = 46;
    return map;
}

// The space ends the punctuation list, so it lands on 26 + 6 = 32, the index RockFace also uses
// for it.
std::vector<uint8_t> MakeRockMap()
{
    std::vector<uint8_t> map(256, 0);
    for (int c = 0; c < 26; c++) {
        map['A' + c] = static_cast<uint8_t>(c);
        map['a' + c] = static_cast<uint8_t>(c);
    }
    const char* punctuation = ".,!?() ";
    for (int i = 0; punctuation[i]; i++)
        map[static_cast<unsigned char>(punctuation[i])] = static_cast<uint8_t>(26 + i);
    return map;
}
