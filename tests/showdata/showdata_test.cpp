// showdata_test.cpp -- checks the show's generated data against the sizes and rules the show relies on.
#include "show/data/show_data.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Colour index of pixel `pixel` of an STE bitplane image (before its conversion).
int PlaneIndex(const uint16_t* words, long pixel)
{
    // A block of 16 pixels is four words, one per plane, with the leftmost pixel in bit 15. Pixel
    // 17 lies in block 1 at bit 14, where words 4 to 7 supply index bits 0 to 3.
    long block = pixel / 16;
    int bit = 15 - static_cast<int>(pixel % 16);
    int index = 0;
    for (int plane = 0; plane < 4; plane++)
        index |= (SteWord(words, static_cast<int>(block * 4 + plane)) >> bit & 1) << plane;
    return index;
}

// The code must not be 0, because strchr also finds the terminator and would accept it; both
// callers deal with zero bytes before they ask. Code 189 is tested by itself since GlyphMap gives
// it a glyph of its own.
bool PageCharacter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::strchr(" .,:!?-'", c) != nullptr || c == 189;
}

// One decoded span record.
struct Span {
    // right is exclusive, so a span covers right - left pixels and none when left >= right. dy is
    // the step down from the previous record's line, and it counts even for an empty span.
    int left, right, dy;
};

// The records of a span list up to its end mark, decoded by the bit-reversal rule.
std::vector<Span> DecodeSpans(const uint8_t* list)
{
    std::vector<Span> spans;
    // Two 0xFF bytes cannot begin a real record: they would decode to left 511 and right at least
    // 508, while the shapes keep right at 320 or less.
    for (const uint8_t* p = list; !(p[0] == 0xFF && p[1] == 0xFF); p += 3) {
        uint32_t v = p[0] | p[1] << 8 | p[2] << 16;
        uint32_t r = 0;
        // The three bytes form a 24-bit value, low byte first, whose bits are then mirrored,
        // leaving left in the top nine bits, right in the next nine and dy in the last six. Bytes
        // 01 00 80 give left 256, right 0, dy 1.
        for (int i = 0; i < 24; i++)
            if (v >> i & 1)
                r |= 1u << (23 - i);
        spans.push_back({static_cast<int>(r >> 15), static_cast<int>(r >> 6 & 511), static_cast<int>(r & 63)});
        // The longest list expected has 1140 records, so a list whose end mark is lost stops here
        // and then fails the count check.
        if (spans.size() > 5000)
            break;
    }
    return spans;
}

}  // namespace

TEST(ShowDataSizes, BlocksHaveTheirFormatSizes)
{
    struct Case {
        const char* name;
        size_t bytes;
        size_t expected;
    };
    // Four-bit pictures are written as pixels / 2 bytes. An area adds two margins of two-byte
    // words, hence 4 x the margin count. WaveLine is 49 whole blocks for its 776 pixels,
    // OffsetPairs has two end bytes after its 2501 pairs, and RockText counts its terminator.
    // TextPages is the one entry measured in elements.
    const Case cases[] = {
        {"TitlePicture", sizeof TitlePicture, 614400},
        {"TiltPalettesB", sizeof TiltPalettesB, 256 * 2},
        {"TiltPalettesA", sizeof TiltPalettesA, 256 * 2},
        {"PicturePalette", sizeof PicturePalette, 32},
        {"TiltPalette", sizeof TiltPalette, 32},
        {"BandPalettes", sizeof BandPalettes, 480 * 2},
        {"ShapePalette", sizeof ShapePalette, 32},
        {"TextPalette", sizeof TextPalette, 32},
        {"ScrollerPalette", sizeof ScrollerPalette, 32},
        {"TypewriterPalette", sizeof TypewriterPalette, 32},
        {"WavePalettes", sizeof WavePalettes, 144 * 2},
        {"ScrollerRasters", sizeof ScrollerRasters, 512 * 2},
        {"ScrollerShades", sizeof ScrollerShades, 117 * 2},
        {"BandPicture", sizeof BandPicture, 12480 / 2},
        {"RockFont", sizeof RockFont, 17408 / 2},
        {"TypewriterPicture", sizeof TypewriterPicture, 32032 / 2},
        {"WaveLine", sizeof WaveLine, 49 * 8},
        {"DistortPictureArea", sizeof DistortPictureArea, 113984 / 2 + 4 * DistortMarginWords},
        {"PatternPictureArea", sizeof PatternPictureArea, 7920 / 2 + 4 * PatternMarginWords},
        {"FrameStripArea", sizeof FrameStripArea, 12800 / 2 + 4 * FrameMarginWords},
        {"TextPages", sizeof TextPages / sizeof TextPages[0], 74},
        {"GlyphMap", sizeof GlyphMap, 256},
        {"TextFont", sizeof TextFont, 47 * 28},
        {"BallSprite", sizeof BallSprite, 256},
        {"DissolveMasks", sizeof DissolveMasks, 150 * 32},
        {"StarField", sizeof StarField, 20 * 8},
        {"OffsetPairs", sizeof OffsetPairs, 2501 * 2 + 2},
        {"RockText", sizeof RockText, 228},
        {"RockMap", sizeof RockMap, 256},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, c.expected) << c.name;
    // The sources sit inside their areas, each with at least one source line of margin on
    // both sides (the distorters read a little beyond both ends).
    EXPECT_EQ(DistortPicture, DistortPictureArea + DistortMarginWords);
    EXPECT_GE(DistortMarginWords * 2, 208);
    EXPECT_EQ(PatternPicture, PatternPictureArea + PatternMarginWords);
    // The left side is in bytes. 88 bytes are 176 four-bit pixels, the line width of the pattern
    // picture.
    EXPECT_GE(PatternMarginWords * 2, 88);
    EXPECT_EQ(FrameStrip, FrameStripArea + FrameMarginWords);
    EXPECT_GE(FrameMarginWords * 2, 16);
}

TEST(ShowDataPalettes, OnlyStePaletteBitsAreSet)
{
    struct Block {
        const char* name;
        const uint16_t* words;
        int count;
    };
    const Block blocks[] = {
        {"TiltPalettesB", TiltPalettesB, 256},
        {"TiltPalettesA", TiltPalettesA, 256},
        {"PicturePalette", PicturePalette, 16},
        {"TiltPalette", TiltPalette, 16},
        {"BandPalettes", BandPalettes, 480},
        {"ShapePalette", ShapePalette, 16},
        {"TextPalette", TextPalette, 16},
        {"ScrollerPalette", ScrollerPalette, 16},
        {"TypewriterPalette", TypewriterPalette, 16},
        {"WavePalettes", WavePalettes, 144},
        {"ScrollerRasters", ScrollerRasters, 512},
        {"ScrollerShades", ScrollerShades, 117},
    };
    for (const Block& block : blocks) {
        std::set<uint16_t> distinct;
        for (int i = 0; i < block.count; i++) {
            // ConvertStePalette ignores the top nibble, so a stray bit there would never show on
            // screen; only this check finds it. It also catches most words stored in the wrong
            // byte order.
            EXPECT_EQ(SteWord(block.words, i) & 0xF000, 0) << block.name << " colour " << i;
            distinct.insert(SteWord(block.words, i));
        }
        // A block of one repeated word would be a palette that was never filled in.
        EXPECT_GT(distinct.size(), 2u) << block.name;
    }
    // Palette words are stored high byte first: byte 0 holds only the red nibble.
    const uint8_t* text = reinterpret_cast<const uint8_t*>(TextPalette);
    for (int i = 0; i < 32; i += 2)
        EXPECT_EQ(text[i] & 0xF0, 0) << "TextPalette byte " << i;
}

TEST(ShowDataTitle, FifteenBitWordsWithAFramedFace)
{
    int bitFifteen = 0;
    // The top bits are summed so that a bad picture gives one failure with a count, not one for
    // each pixel.
    for (int i = 0; i < TitlePixels; i++)
        bitFifteen += LittleWord(TitlePicture, i) >> 15;
    EXPECT_EQ(bitFifteen, 0);
    // The lip just outside the face (column 112, line 102: inside the parts' clip) is near
    // black, so the parts' clears leave no visible cut in the frame.
    auto dark = [](int x, int y) {
        // A field below 4 is at most 3 x 8 = 24 once widened to eight bits, and all three fields
        // must pass.
        uint16_t w = LittleWord(TitlePicture, y * TitleWidth + x);
        return (w >> 10 & 31) < 4 && (w >> 5 & 31) < 4 && (w & 31) < 4;
    };
    for (int y = 102; y <= 376; y++)
        EXPECT_TRUE(dark(112, y)) << "line " << y;
    for (int x = 112; x <= 528; x++)
        EXPECT_TRUE(dark(x, 102)) << "column " << x;
    // The case around the face is lighter than the face's lip.
    EXPECT_FALSE(dark(80, 240));
    EXPECT_FALSE(dark(320, 60));
}

TEST(ShowDataTextPages, DurationsAndLengths)
{
    std::vector<unsigned> durations;
    auto repeat = [&](unsigned value, int n) { durations.insert(durations.end(), static_cast<size_t>(n), value); };
    repeat(71, 13);
    repeat(85, 18);
    repeat(90, 6);
    repeat(85, 33);
    repeat(200, 2);
    repeat(150, 1);
    repeat(200, 1);
    // The runs add up to 13 + 18 + 6 + 33 + 2 + 1 + 1 = 74. The check is fatal because the loop
    // below indexes this list by page.
    ASSERT_EQ(durations.size(), 74u);
    int forty = 0, thirtySix = 0;
    for (int i = 0; i < TextPageCount; i++) {
        EXPECT_EQ(TextPages[i].duration, durations[static_cast<size_t>(i)]) << "page " << i;
        size_t length = std::strlen(TextPages[i].text);
        // Each comparison adds 0 or 1. The expected 73 and 1 together make up the 74 pages, so a
        // page of any third length breaks a total.
        forty += length == 40;
        thirtySix += length == 36;
        for (size_t k = 0; k < length; k++)
            EXPECT_TRUE(PageCharacter(static_cast<unsigned char>(TextPages[i].text[k])))
                << "page " << i << " character " << k;
    }
    EXPECT_EQ(forty, 73);
    EXPECT_EQ(thirtySix, 1);
}

TEST(ShowDataMaps, GlyphMapAndRockMap)
{
    for (int c = 0; c < 26; c++) {
        EXPECT_EQ(GlyphMap['A' + c], c);
        EXPECT_EQ(GlyphMap['a' + c], c);
        EXPECT_EQ(RockMap['A' + c], c);
        EXPECT_EQ(RockMap['a' + c], c);
    }
    // Digits run from 35 to 44 and the blank glyph is 46. Codes without a glyph map to 0, which is
    // also the letter A, so such a character in a text would appear as an A and not as a gap.
    const std::pair<int, int> glyphs[] = {{'.', 26},  {',', 27}, {';', 28}, {':', 29}, {'!', 30}, {'?', 31},
                                          {'\'', 32}, {'"', 33}, {189, 34}, {'0', 35}, {'9', 44}, {'-', 45},
                                          {' ', 46},  {'~', 0},  {0, 0},    {255, 0},  {'(', 0}};
    for (auto [code, glyph] : glyphs)
        EXPECT_EQ(GlyphMap[code], glyph) << "code " << code;
    // This map has no digits and no hyphen: they fall to 0 as well, so the scroller text has to do
    // without them.
    const std::pair<int, int> rock[] = {{'.', 26}, {',', 27}, {'!', 28}, {'?', 29}, {'(', 30}, {')', 31},
                                        {' ', 32}, {'-', 0},  {'0', 0},  {189, 0},  {255, 0}};
    for (auto [code, glyph] : rock)
        EXPECT_EQ(RockMap[code], glyph) << "code " << code;
}

TEST(ShowDataRockText, FramedBySpaces)
{
    std::string text(RockText);
    ASSERT_EQ(text.size(), 227u);
    EXPECT_EQ(text.find_first_not_of(' '), 13u);
    // The last visible character is at 227 - 17 = 210, which leaves 16 spaces after it; 13 stand
    // before the first.
    EXPECT_EQ(text.find_last_not_of(' '), 227u - 17u);
    for (char c : text)
        EXPECT_TRUE((c >= 'a' && c <= 'z') || c == ' ' || c == '.' || c == ',' || c == '!') << c;
}

TEST(ShowDataTypewriter, LinesCharactersAndPause)
{
    const int lines[4] = {32, 31, 33, 31};
    const int characters[4] = {558, 536, 746, 640};
    const int runSteps[4] = {590, 567, 779, 671};  // a step per character and per line
    for (int t = 0; t < 4; t++) {
        const uint8_t* text = TypewriterTexts[t];
        int lineEnds = 0, charCount = 0, column = 0, lastFilledLine = -1;
        size_t n = 0;
        // A zero byte ends a line and 0xFF ends the text. The limit of 4000 keeps a text without
        // its end mark from running on, and the fatal check after the loop then reports it.
        for (; text[n] != 0xFF && n < 4000; n++) {
            if (text[n] == 0) {
                lineEnds++;
                column = 0;
                continue;
            }
            charCount++;
            column++;
            // Lines count from 0 here. Text 2 has 33 lines, of which the last 14 are empty, so its
            // last filled line is 18, exactly the limit tested below.
            lastFilledLine = lineEnds;
            EXPECT_LE(column, 51) << "text " << t << " line " << lineEnds;
            // The semicolon and the double quote are allowed only here, not on the text pages,
            // though GlyphMap has glyphs for both.
            EXPECT_TRUE(PageCharacter(text[n]) || text[n] == ';' || text[n] == '"') << "text " << t;
        }
        ASSERT_EQ(text[n], 0xFF) << "text " << t;
        // The end mark ends the last line.
        EXPECT_EQ(lineEnds + 1, lines[t]) << "text " << t;
        EXPECT_EQ(charCount, characters[t]) << "text " << t;
        EXPECT_EQ(charCount + lineEnds + 1, runSteps[t]) << "text " << t;
        EXPECT_LE(lastFilledLine, 18) << "text " << t;
        // One empty line first on the first page, one or two on the others, then text.
        EXPECT_EQ(text[0], 0) << "text " << t;
        EXPECT_TRUE(t == 0 ? text[1] != 0 : text[1] != 0 || text[2] != 0) << "text " << t;
        // After the last character: its line's end, then fourteen empty lines, the last of them
        // ended by the end mark.
        ASSERT_GT(n, 15u);
        // These 14 zeros are one line end for the last text line and 13 for empty lines; the end
        // mark closes the fourteenth. The byte before them must be text, or there would be a
        // fifteenth. The check on n above keeps the unsigned n - 15 from wrapping.
        for (size_t k = n - 14; k < n; k++)
            EXPECT_EQ(text[k], 0) << "text " << t << " byte " << k;
        EXPECT_NE(text[n - 15], 0) << "text " << t << ": exactly 14 empty lines";
    }
}

TEST(ShowDataSpanShapes, CountsAndBounds)
{
    const int counts[5] = {860, 924, 849, 779, 1140};
    for (int s = 0; s < 5; s++) {
        std::vector<Span> spans = DecodeSpans(SpanShapes[s]);
        EXPECT_EQ(static_cast<int>(spans.size()), counts[s]) << "shape " << s;
        int line = 0, drawn = 0;
        for (const Span& span : spans) {
            // dy is 0 to 63, so the line never moves back up and staying below 200 here bounds the
            // whole shape.
            line += span.dy;
            EXPECT_LT(line, 200) << "shape " << s;
            EXPECT_LE(span.right, 320) << "shape " << s;
            if (span.left < span.right)
                drawn += span.right - span.left;
        }
        // A silhouette, not a speck nor a filled frame.
        EXPECT_GT(drawn, 3000) << "shape " << s;
        // Both limits are measured against a full area of 320 x 200 = 64000 pixels; spans that
        // overlap are counted twice.
        EXPECT_LT(drawn, 40000) << "shape " << s;
    }
}

TEST(ShowDataOffsetPairs, RangesAndEndMark)
{
    // Both start outside the possible range, so the first pair replaces them.
    int lowest = 1000, highest = -1000;
    for (int p = 0; p < 2501; p++) {
        int coarse = OffsetPairs[2 * p], fine = OffsetPairs[2 * p + 1];
        EXPECT_EQ(coarse % 8, 0) << "pair " << p;
        EXPECT_GE(coarse, -112) << "pair " << p;
        EXPECT_LE(coarse, -8) << "pair " << p;
        EXPECT_GE(fine, 0) << "pair " << p;
        EXPECT_LE(fine, 15) << "pair " << p;
        // A coarse step of 8 is worth 16 here and fine fills the 16 values between, so an offset
        // has only one pair: coarse -56 with fine 0 gives 2. The ranges alone would allow -110 to
        // 113; the limits below are tighter.
        int offset = 2 * coarse + fine + 114;
        lowest = std::min(lowest, offset);
        highest = std::max(highest, offset);
    }
    EXPECT_GE(lowest, -98);
    EXPECT_LE(highest, 107);
    EXPECT_LT(lowest, -40);  // the table does bend the picture both ways
    EXPECT_GT(highest, 40);
    // The end bytes follow the last pair at 2 x 2501 = 5002. The entries are signed, so the cast
    // is needed to compare with 0xFF. As -1 is no multiple of 8, the mark cannot be taken for a
    // coarse value.
    EXPECT_EQ(static_cast<uint8_t>(OffsetPairs[5002]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(OffsetPairs[5003]), 0xFF);
}

TEST(ShowDataDissolve, BitCountsPerLevel)
{
    for (int level = 0; level < 150; level++) {
        int bits = 0;
        for (int w = 0; w < 16; w++)
            bits += std::popcount(LittleWord(DissolveMasks[level], w));
        // A mask has 16 x 16 = 256 bits, and the share set grows evenly, rounded to the nearest:
        // none at level 0, 129 at level 75 and all 256 at level 149.
        int wanted = static_cast<int>(256.0 * level / 149.0 + 0.5);
        EXPECT_EQ(bits, wanted) << "level " << level;
    }
    EXPECT_EQ(LittleWord(DissolveMasks[149], 7), 0xFFFF);
}

TEST(ShowDataStars, TheStarTable)
{
    const int16_t stars[20][4] = {
        {0, 20, 78, 1},  {2, 30, 10, 4},  {2, 40, 210, 3},  {0, 50, 310, 2},  {4, 60, 31, 5},
        {2, 70, 225, 4}, {0, 80, 128, 2}, {0, 90, 170, 1},  {2, 100, 315, 3}, {0, 110, 30, 2},
        {2, 120, 60, 3}, {4, 130, 10, 5}, {2, 140, 210, 3}, {0, 150, 66, 1},  {0, 160, 310, 2},
        {2, 170, 50, 4}, {2, 180, 55, 3}, {0, 190, 10, 2},  {2, 200, 70, 4},  {0, 25, 310, 1},
    };
    // The star fields are stored low byte first, unlike the palette words, so they are read with
    // LittleWord and then taken as signed.
    for (int i = 0; i < 20; i++)
        for (int f = 0; f < 4; f++)
            EXPECT_EQ(static_cast<int16_t>(LittleWord(reinterpret_cast<const uint16_t*>(StarField[i]), f)), stars[i][f])
                << "star " << i << " field " << f;
}

TEST(ShowDataFonts, GlyphsAreDrawnAndDistinct)
{
    // The explicit length keeps zero bytes inside a glyph; without it the string would end at the
    // first empty byte and different glyphs could compare equal.
    auto textGlyph = [](int g) { return std::string(reinterpret_cast<const char*>(TextFont + 28 * g), 28); };
    std::set<std::string> seen;
    for (int g = 0; g < 46; g++) {
        EXPECT_NE(textGlyph(g), std::string(28, '\0')) << "text glyph " << g;
        EXPECT_TRUE(seen.insert(textGlyph(g)).second) << "text glyph " << g << " repeats another";
    }
    EXPECT_EQ(textGlyph(46), std::string(28, '\0'));  // space

    auto rockGlyph = [](int g) {
        std::vector<int> pixels;
        // A glyph is 512 consecutive pixels, 32 whole blocks, so glyph g starts on a block
        // boundary. Pixels are compared as indices, not raw words.
        for (int p = 0; p < 512; p++)
            pixels.push_back(PlaneIndex(RockFont, 512L * g + p));
        return pixels;
    };
    std::set<std::vector<int>> rockSeen;
    for (int g = 0; g < 32; g++) {
        std::vector<int> pixels = rockGlyph(g);
        std::set<int> colours(pixels.begin(), pixels.end());
        EXPECT_GT(colours.size(), 4u) << "rock glyph " << g;  // face, bevels and shadow
        EXPECT_TRUE(rockSeen.insert(pixels).second) << "rock glyph " << g << " repeats another";
    }
    std::vector<int> space = rockGlyph(32);
    EXPECT_EQ(std::set<int>(space.begin(), space.end()), std::set<int>{0});
}

TEST(ShowDataBall, OnlyTheReadBytesAndAllThreeShades)
{
    std::set<int> shades;
    for (int r = 0; r < 16; r++) {
        for (int b = 0; b < 16; b++) {
            if (b < 4 || b > 7) {
                EXPECT_EQ(BallSprite[16 * r + b], 0) << "row " << r << " byte " << b;
            }
        }
        // The four bytes read in a row are two 16-bit masks, high byte first. A pixel's shade is
        // its bit in the first plus twice its bit in the second, so a bit set only in the second
        // gives 2.
        unsigned a = BallSprite[16 * r + 4] << 8 | BallSprite[16 * r + 5];
        unsigned bw = BallSprite[16 * r + 6] << 8 | BallSprite[16 * r + 7];
        for (int k = 0; k < 16; k++)
            shades.insert(static_cast<int>((a >> k & 1) + 2 * (bw >> k & 1)));
    }
    EXPECT_EQ(shades, (std::set<int>{0, 1, 2, 3}));
}

TEST(ShowDataPictures, PaddingMarginsAndReservedColours)
{
    // WaveLine's padding after pixel 775 and every margin are index 0.
    for (long p = 776; p < 784; p++)
        EXPECT_EQ(PlaneIndex(WaveLine, p), 0) << "wave line pixel " << p;
    for (int i = 0; i < DistortMarginWords; i++) {
        EXPECT_EQ(DistortPictureArea[i], 0);
        // The rear margin begins right after the picture's own words, which is why the index
        // starts from BitplaneWords of the pixel count.
        EXPECT_EQ(DistortPicture[BitplaneWords(DistortPixels) + i], 0);
    }
    for (int i = 0; i < PatternMarginWords; i++) {
        EXPECT_EQ(PatternPictureArea[i], 0);
        EXPECT_EQ(PatternPicture[BitplaneWords(PatternPixels) + i], 0);
    }
    for (int i = 0; i < FrameMarginWords; i++) {
        EXPECT_EQ(FrameStripArea[i], 0);
        EXPECT_EQ(FrameStrip[BitplaneWords(FrameStripPixels) + i], 0);
    }
    // The pattern's grout lines (44, 0, 1, 2) are index 0, like the margins it reads into.
    for (int line : {0, 1, 2, 44})
        for (int x = 0; x < 176; x++)
            EXPECT_EQ(PlaneIndex(PatternPicture, 176L * line + x), 0) << "pattern line " << line;
    // Typed text owns colours 1-3 of the typewriter page: its picture uses none of them.
    for (long p = 0; p < 224L * 143; p++) {
        int index = PlaneIndex(TypewriterPicture, p);
        EXPECT_TRUE(index == 0 || index >= 4) << "typewriter pixel " << p;
        // One wrong pixel is enough: stopping here spares a failure message for each of the up to
        // 32032 pixels.
        if (index != 0 && index < 4)
            break;
    }
    // Every picture uses a good part of its palette.
    struct Picture {
        const char* name;
        const uint16_t* words;
        long pixels;
        size_t least;
    };
    // The last number is the least count of different indices, with index 0 included, out of the
    // 16 that four planes can give.
    const Picture pictures[] = {
        {"BandPicture", BandPicture, 12480, 6},
        {"PatternPicture", PatternPicture, 7920, 12},
        {"DistortPicture", DistortPicture, 113984, 14},
        {"WaveLine", WaveLine, 776, 12},
        {"TypewriterPicture", TypewriterPicture, 32032, 10},
        {"FrameStrip", FrameStrip, 12800, 12},
    };
    for (const Picture& picture : pictures) {
        std::set<int> used;
        for (long p = 0; p < picture.pixels; p++)
            used.insert(PlaneIndex(picture.words, p));
        EXPECT_GE(used.size(), picture.least) << picture.name;
    }
}
