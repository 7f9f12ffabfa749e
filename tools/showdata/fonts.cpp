// fonts.cpp -- reads the ASCII-art fonts and the ball sprite of src/show/data.
#include "showdata.h"
#include "show/data/show_data.h"

namespace {

// Value of one art character: '.' is 0, '1'-'9' and 'A'-'F' are 1-15; above `highest` fails.
int ArtValue(char c, int highest, const std::string& path)
{
    // Staying at -1 makes an unlisted character, lower-case letters included, fail the same range
    // check as a value above the limit.
    int v = -1;
    if (c == '.')
        v = 0;
    else if (c >= '1' && c <= '9')
        v = c - '0';
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    if (v < 0 || v > highest)
        Fail(path + ": art character '" + std::string(1, c) + "' out of range");
    return v;
}

// The glyphs of a font file: blocks of `rows` lines of `width` art characters, each block
// opened by a line "glyph <name>".
std::vector<std::vector<std::string>> ReadGlyphBlocks(const std::string& path, int width, int rows)
{
    std::vector<std::vector<std::string>> glyphs;
    for (const std::string& line : ReadSourceLines(path)) {
        // The name after "glyph" is not kept: a glyph is known only by its position in the file,
        // which must therefore match the character maps.
        if (line.rfind("glyph", 0) == 0) {
            glyphs.emplace_back();
            continue;
        }
        if (line.empty())
            continue;
        // Rejects a row before the first heading, a row of the wrong width and a row too many. The
        // empty test comes first because back() needs an element.
        if (glyphs.empty() || static_cast<int>(line.size()) != width || static_cast<int>(glyphs.back().size()) == rows)
            Fail(path + ": glyph row out of place: " + line);
        glyphs.back().push_back(line);
    }
    // Too few rows can only be seen once the whole file is read.
    for (const auto& glyph : glyphs)
        if (static_cast<int>(glyph.size()) != rows)
            Fail(path + ": a glyph without its " + std::to_string(rows) + " rows");
    return glyphs;
}

}  // namespace

// Each glyph becomes 28 bytes: 14 rows of two bytes, plane 0 before plane 1.
std::vector<uint8_t> ReadTextFont(const std::string& path)
{
    auto glyphs = ReadGlyphBlocks(path, 8, 14);
    if (glyphs.size() != TextGlyphs)
        Fail(path + ": " + std::to_string(glyphs.size()) + " glyphs instead of 47");
    std::vector<uint8_t> bytes;
    for (const auto& glyph : glyphs) {
        for (const std::string& row : glyph) {
            uint8_t plane0 = 0, plane1 = 0;
            for (int x = 0; x < 8; x++) {
                int v = ArtValue(row[static_cast<size_t>(x)], 3, path);
                // Column 0 goes to bit 7, so a '2' there leaves plane0 alone and sets 0x80 in
                // plane1.
                plane0 |= static_cast<uint8_t>((v & 1) << (7 - x));
                plane1 |= static_cast<uint8_t>((v >> 1) << (7 - x));
            }
            bytes.push_back(plane0);
            bytes.push_back(plane1);
        }
    }
    return bytes;
}

// Stacks the glyphs in one column, one byte per pixel, so glyph g starts at row g *
// RockGlyphHeight. RockFace finds its pixels by that layout.
IndexedImage ReadRockFont(const std::string& path)
{
    auto glyphs = ReadGlyphBlocks(path, RockGlyphWidth, RockGlyphHeight);
    if (glyphs.size() != RockGlyphs)
        Fail(path + ": " + std::to_string(glyphs.size()) + " glyphs instead of 34");
    IndexedImage image;
    image.width = RockGlyphWidth;
    image.height = RockGlyphHeight * RockGlyphs;
    for (const auto& glyph : glyphs)
        for (const std::string& row : glyph)
            for (char c : row)
                image.pixels.push_back(static_cast<uint8_t>(ArtValue(c, 15, path)));
    return image;
}

// Blank lines are dropped before the rows are counted, so they may separate rows freely.
std::vector<uint8_t> ReadBallSprite(const std::string& path)
{
    std::vector<std::string> rows;
    for (const std::string& line : ReadSourceLines(path))
        if (!line.empty())
            rows.push_back(line);
    if (rows.size() != BallSize)
        Fail(path + ": the ball is 16 rows");
    std::vector<uint8_t> bytes(BallSize * BallSize, 0);
    for (int r = 0; r < BallSize; r++) {
        if (rows[static_cast<size_t>(r)].size() != BallSize)
            Fail(path + ": ball row not 16 wide");
        // The row is drawn with bit k of each word at pixel k, so the art's column k is bit k.
        unsigned a = 0, b = 0;
        for (int k = 0; k < BallSize; k++) {
            int m = ArtValue(rows[static_cast<size_t>(r)][static_cast<size_t>(k)], 3, path);
            a |= static_cast<unsigned>(m & 1) << k;
            b |= static_cast<unsigned>(m >> 1) << k;
        }
        // A row takes 16 bytes, of which only 4-7 are filled and the rest stay zero. Both words
        // are stored high byte first: a '3' in column 0 alone gives a = b = 1, so bytes 5 and 7
        // become 1.
        uint8_t* row = &bytes[static_cast<size_t>(r * BallSize)];
        row[4] = static_cast<uint8_t>(a >> 8);
        row[5] = static_cast<uint8_t>(a);
        row[6] = static_cast<uint8_t>(b >> 8);
        row[7] = static_cast<uint8_t>(b);
    }
    return bytes;
}
