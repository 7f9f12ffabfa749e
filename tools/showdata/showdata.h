// showdata.h -- the generator's shared pieces: source reading, STE encoders and the picture makers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An indexed picture: one colour index (0-15) per pixel, line after line.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// A 15-bit picture: 0RRRRRGGGGGBBBBB per pixel, line after line.
struct TrueImage {
    int width = 0;
    int height = 0;
    std::vector<uint16_t> pixels;
};

// Ends the generator with a message (exit code 1).
[[noreturn]] void Fail(const std::string& message);

// Whole file as text; fails when it cannot be read.
std::string ReadTextFile(const std::string& path);

// Lines of a source file with "#" comment lines and trailing '\r' removed (blank lines kept).
std::vector<std::string> ReadSourceLines(const std::string& path);

// Interleaved bitplane words of an indexed image (width a multiple of 16).
std::vector<uint16_t> EncodeBitplanes(const IndexedImage& image);

// Named palettes read from palettes.pal: each a list of STE colour words.
struct PaletteSet {
    std::vector<std::string> names;
    std::vector<std::vector<uint16_t>> colours;
    const std::vector<uint16_t>& Get(const std::string& name, size_t count) const;
};
PaletteSet ReadPalettes(const std::string& path);

// The pictures; the title and the band read their letters from the fonts in `dir`.
TrueImage MakeTitlePicture(const std::string& dir);
IndexedImage MakeBandPicture(const std::string& dir);
IndexedImage MakePatternPicture();
IndexedImage MakeDistortPicture();
IndexedImage MakeWaveLine();
IndexedImage MakeTypewriterPicture();
IndexedImage MakeFrameStrip();

// Tables made by rule.
std::vector<uint16_t> MakeDissolveMasks();                                 // 150 x 16 words
std::vector<int8_t> MakeOffsetPairs();                                     // 2501 pairs and the end mark
std::vector<std::vector<uint8_t>> MakeSpanShapes(const std::string& dir);  // five span lists

// Character maps: code -> TextFont glyph, code -> RockFont glyph.
std::vector<uint8_t> MakeGlyphMap();
std::vector<uint8_t> MakeRockMap();

// ASCII-art sources.
std::vector<uint8_t> ReadTextFont(const std::string& path);    // 47 x 28 bytes
IndexedImage ReadRockFont(const std::string& path);            // 34 glyphs, one 32 x 544 image
std::vector<uint8_t> ReadBallSprite(const std::string& path);  // 256 bytes

// Deterministic pseudo-random numbers (a 32-bit xorshift), so every build makes the same data.
struct Random {
    uint32_t state;
    explicit Random(uint32_t seed) : state(seed ? seed : 1) {}
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};
