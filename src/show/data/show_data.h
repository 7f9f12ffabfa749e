// show_data.h -- the show's constant data: pictures, palettes, fonts, sprite, texts and tables.
//
// The tables are generated at build time by tools/showdata from the sources in this folder.
// Blocks in the Atari STE's own formats are declared without const: start-up converts each of
// them once, in place (palettes to native pixels, bitplanes to packed 4-bit pixels, the title
// picture to native pixels); converting one twice destroys it. Blocks read as stored are const.
//
// Byte order: every 16-bit word block below holds, in memory, the bytes in the order the STE
// format gives (palette and bitplane words most significant byte first, title picture, masks
// and star records least significant byte first). On a little-endian machine a
// most-significant-first word therefore does not read as its value through uint16_t; read
// such words with SteWord.
#pragma once

#include <cstdint>

// ---- Sizes -----------------------------------------------------------------------------------

constexpr int PaletteColours = 16;       // colours per palette
constexpr int BitplaneBlockPixels = 16;  // pixels per STE bitplane block
constexpr int BitplaneBlockWords = 4;    // words per block (one per plane)

// Words of STE bitplane data holding `pixels` pixels (whole blocks).
constexpr int BitplaneWords(int pixels)
{
    return (pixels + BitplaneBlockPixels - 1) / BitplaneBlockPixels * BitplaneBlockWords;
}

constexpr int TitleWidth = 640;  // title picture, pixels
constexpr int TitleHeight = 480;
constexpr int TitlePixels = TitleWidth * TitleHeight;

constexpr int BandWidth = 416;  // dissolve band picture, pixels
constexpr int BandHeight = 30;
constexpr int BandPixels = BandWidth * BandHeight;
constexpr int PatternWidth = 176;  // pattern distorter's tile, pixels
constexpr int PatternHeight = 45;
constexpr int PatternPixels = PatternWidth * PatternHeight;
constexpr int RockGlyphs = 34;  // RockScroller font: glyphs of 32 x 16 pixels
constexpr int RockGlyphWidth = 32;
constexpr int RockGlyphHeight = 16;
constexpr int RockFontPixels = RockGlyphs * RockGlyphWidth * RockGlyphHeight;
constexpr int DistortWidth = 416;  // picture distorter's picture, pixels
constexpr int DistortHeight = 274;
constexpr int DistortPixels = DistortWidth * DistortHeight;
constexpr int WaveLinePixels = 776;   // first wave distorter's line, pixels
constexpr int TypewriterWidth = 224;  // typewriter page's picture, pixels
constexpr int TypewriterHeight = 143;
constexpr int TypewriterPixels = TypewriterWidth * TypewriterHeight;
constexpr int FrameWidth = 640;  // one frame of FrameStrip, pixels
constexpr int FrameCount = 20;
constexpr int FrameStripPixels = FrameWidth * FrameCount;

constexpr int TextPageCount = 74;     // text pages, in show order
constexpr int TextPageMaxChars = 40;  // characters of a page text (one page has 36)
constexpr int TextGlyphs = 47;        // TextFont: glyphs of 8 x 14 pixels
constexpr int TextGlyphBytes = 28;    // 14 rows of 2 bytes (plane 0, plane 1)
constexpr int BallSize = 16;          // BallSprite: 16 rows of 16 bytes
constexpr int DissolveLevels = 150;   // DissolveMasks: one 16 x 16 mask per level
constexpr int StarCount = 20;
constexpr int SpanShapeCount = 5;
constexpr int SpanShapeSpans[SpanShapeCount] = {860, 924, 849, 779, 1140};  // spans per shape
constexpr int SpanRecordBytes = 3;
constexpr int OffsetPairCount = 2501;  // OffsetPairs, before the end mark
constexpr int RockTextChars = 227;     // 13 spaces, the message, 16 spaces
constexpr int RockTextLeadingSpaces = 13;
constexpr int RockTextTrailingSpaces = 16;
constexpr int TypewriterTextCount = 4;
constexpr int TypewriterTextLines[TypewriterTextCount] = {32, 31, 33,
                                                          31};  // lines per text, the last ended by the end mark
constexpr int TypewriterTextChars[TypewriterTextCount] = {558, 536, 746, 640};  // characters typed
constexpr int TypewriterEndEmptyLines = 14;  // empty lines that end each text: a pause of 14 steps

// Margins of pixel index 0 before and after the distorter sources, in words of bitplane data
// (four words are 16 pixels, converted or not). The line distorter reads its source as one
// stream and runs a little before and after the block on its first and last lines; these
// margins keep such reads inside the program's own memory and show them as colour 0.
constexpr int DistortMarginWords = BitplaneWords(2 * DistortWidth);  // two picture lines
constexpr int PatternMarginWords = BitplaneWords(3 * PatternWidth);  // three tile lines
constexpr int FrameMarginWords = BitplaneWords(FrameWidth);          // one frame

// ---- Reading stored words ------------------------------------------------------------------

// The value of word `index` of a block stored most significant byte first (STE palettes and
// bitplanes before their conversion).
inline uint16_t SteWord(const uint16_t* block, int index)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(block + index);
    return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

// The value of word `index` of a block stored least significant byte first (title picture,
// dissolve masks, star records).
inline uint16_t LittleWord(const uint16_t* block, int index)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(block + index);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

// ---- Converted in place at start-up --------------------------------------------------------

// Title picture: 640 x 480 15-bit colours, line after line, words least significant byte first,
// bits 14-10 red, 9-5 green, 4-0 blue (bit 15 unused). Becomes 640 x 480 native pixels.
extern uint16_t TitlePicture[TitlePixels];

// Palettes: STE colour words 0x0RGB, most significant byte first (byte 0 = 0000RRRR,
// byte 1 = GGGGBBBB), each 4-bit component with its least significant bit in bit 3.
// Each word becomes one native 16-bit pixel in the same place.
extern uint16_t TiltPalettesB[16 * PaletteColours];         // 16 palettes, tilt variant 3
extern uint16_t TiltPalettesA[16 * PaletteColours];         // 16 palettes, tilt variant 3
extern uint16_t PicturePalette[PaletteColours];             // picture distorter
extern uint16_t TiltPalette[PaletteColours];                // tilt distorter
extern uint16_t BandPalettes[BandHeight * PaletteColours];  // one palette per band line
extern uint16_t ShapePalette[PaletteColours];               // span shapes and stars
extern uint16_t TextPalette[PaletteColours];                // text pages: 0-3 text, 4/8/12 ball
extern uint16_t ScrollerPalette[PaletteColours];            // RockScroller, pattern distorter
extern uint16_t TypewriterPalette[PaletteColours];          // typewriter page: 1-3 typed text
extern uint16_t WavePalettes[9 * PaletteColours];           // 9 palettes, wave gradient
extern uint16_t ScrollerRasters[64 * 8];                    // 64 groups of 8 colours (entries 1-8)
extern uint16_t ScrollerShades[117];                        // 16 groups of 7 used (entries 9-15)

// Bitplane images: runs of 16-pixel blocks of four plane words (plane 0 first), line after line,
// each word most significant byte first; pixel p of a block is bit 15 - p of each plane.
// Each block becomes 8 bytes of packed 4-bit pixels (pixel 2k in the high nibble of byte k).
extern uint16_t BandPicture[BitplaneWords(BandPixels)];              // 416 x 30
extern uint16_t RockFont[BitplaneWords(RockFontPixels)];             // 34 glyphs of 32 x 16, glyph
                                                                     // g at pixel 512 g (byte 256 g)
extern uint16_t TypewriterPicture[BitplaneWords(TypewriterPixels)];  // 224 x 143
// 776 pixels stored as 49 whole blocks (784 pixels; the last 8 are index 0), so that the
// conversion of its 49 blocks stays inside the block.
extern uint16_t WaveLine[BitplaneWords(WaveLinePixels)];

// The distorter sources, each inside an area with the margins above on both sides.
extern uint16_t DistortPictureArea[DistortMarginWords + BitplaneWords(DistortPixels) + DistortMarginWords];
extern uint16_t PatternPictureArea[PatternMarginWords + BitplaneWords(PatternPixels) + PatternMarginWords];
extern uint16_t FrameStripArea[FrameMarginWords + BitplaneWords(FrameStripPixels) + FrameMarginWords];
// 416 x 274, picture distorter; later the typewriter page's canvas.
inline constexpr uint16_t* DistortPicture = DistortPictureArea + DistortMarginWords;
// 176 x 45, pattern distorter.
inline constexpr uint16_t* PatternPicture = PatternPictureArea + PatternMarginWords;
// 20 frames of one 640-pixel line, frame f at pixel 640 f (byte 320 f).
inline constexpr uint16_t* FrameStrip = FrameStripArea + FrameMarginWords;

// ---- Read as stored --------------------------------------------------------------------------

// One text page: how long it stays and its line of text.
struct TextPage {
    uint32_t duration;  // main phase in steps, 0-255 (only the low byte counts)
    const char* text;   // zero-terminated, 40 characters (one page 36)
};
extern const TextPage TextPages[TextPageCount];

// Character code -> TextFont glyph: letters 0-25, . 26, , 27, ; 28, : 29, ! 30, ? 31, ' 32,
// " 33, code 189 34, digits 35-44, - 45, space 46, anything else 0.
extern const uint8_t GlyphMap[256];

// 47 glyphs of 8 x 14 pixels, 28 bytes each: 14 rows of (plane 0, plane 1), bit 7 leftmost;
// pixel value plane 0 + 2 x plane 1 (0-3).
extern const uint8_t TextFont[TextGlyphs * TextGlyphBytes];

// Ball: 16 rows of 16 bytes; bytes 4-5 (word A) and 6-7 (word B) of a row, most significant
// byte first, give pixel k (k = 0 drawn leftmost) the value bit k of A + 2 x bit k of B
// (0 transparent). The other bytes are 0.
extern const uint8_t BallSprite[BallSize * BallSize];

// 150 masks of 16 words, least significant byte first: bit b of word w of mask L reveals band
// pixels x, line i with x & 15 = b and i & 15 = w. Mask L has 256 L / 149 bits set, rounded.
extern const uint16_t DissolveMasks[DissolveLevels][16];

// Stars, moved in place: per star the words colour code (0, 2, 4), line, column (signed),
// speed in pixels per step, each least significant byte first.
extern int16_t StarField[StarCount][4];

// Five span lists of 3-byte records b0 b1 b2; with v = b0 + 256 b1 + 65536 b2 and R the 24 bits
// of v reversed: left = R bits 23-15, right = R bits 14-6 (columns, left <= x < right), dy = R
// bits 5-0 (lines to advance before the span). A record starting 0xFF 0xFF ends a list.
extern const uint8_t* const SpanShapes[SpanShapeCount];

// 2501 pairs of signed bytes (coarse, fine) then 0xFF 0xFF: line offset 2 coarse + fine + 114
// pixels; coarse a multiple of 8 from -112 to -8, fine 0-15, offsets -98 to 107.
extern const int8_t OffsetPairs[2 * OffsetPairCount + 2];

// RockScroller message, zero-terminated, 227 characters: 13 spaces, the message in lower case
// with space . , !, 16 spaces. Turned to upper case in place at start-up.
extern char RockText[RockTextChars + 1];

// Character code (as a signed byte) -> RockFont glyph: letters 0-25, . 26, , 27, ! 28, ? 29,
// ( 30, ) 31, space 32, anything else 0.
extern const int8_t RockMap[256];

// Four typewriter pages: bytes 0 end a line, 0xFF ends the text and its last line, others are
// character codes.
extern const uint8_t* const TypewriterTexts[TypewriterTextCount];
