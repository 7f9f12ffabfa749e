// ste_convert_test.cpp -- STE palette, bitplane and title conversions, colour arithmetic and the line palette table.
#include "show/ste_convert.h"

#include "show_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using namespace brix;

namespace {

// Checks the conversions from STE and true-colour data to 5-6-5 pixels, the blend and fade
// arithmetic, and the table of line palettes with the curtain that closes over it. The fixture
// fills the colour tables first, because the expected values come from Pixel565, which reads them.
// The conversions work in place, so the tests build input in its stored byte order, convert it and
// compare the same memory. LinePaletteTable adds a known state of the shared line table, on which
// SetLinePalettes and CurtainStep then act.
class SteConvert : public ::testing::Test {
protected:
    void SetUp() override { Build565Tables(); }
};

// A word as stored in memory: byte 0 first (for an STE colour 0000RRRR, then GGGGBBBB).
uint16_t StoredWord(int byte0, int byte1)
{
    // Copying the bytes keeps their order in memory whatever the byte order of the machine; a word
    // built by shifts would not.
    uint16_t w;
    uint8_t b[2] = {static_cast<uint8_t>(byte0), static_cast<uint8_t>(byte1)};
    std::memcpy(&w, b, 2);
    return w;
}

TEST_F(SteConvert, PaletteWordsBecomeNativePixels)
{
    struct Case {
        int byte0, byte1;
        int r, g, b;
    };
    // In an STE component the nibble's top bit is the least significant one, so 0x8 gives 1 x 16 =
    // 16, 0x1 gives 2 x 16 = 32 and 0x7 gives 14 x 16 = 224.
    const Case cases[] = {
        {0x0F, 0xFF, 240, 240, 240},                           // 0x0FFF
        {0x08, 0x88, 16, 16, 16},                              // 0x0888
        {0xF8, 0x88, 16, 16, 16},                              // the high nibble of byte 0 is not read
        {0x01, 0x7F, 32, 224, 240},                            // components 0x1, 0x7, 0xF
        {0x00, 0x00, 0, 0, 0},       {0x09, 0x80, 48, 16, 0},  // 0x9: (1 << 1 | 1) x 16
    };
    for (const Case& c : cases) {
        uint16_t colour = StoredWord(c.byte0, c.byte1);
        ConvertStePalette(&colour, 1);
        EXPECT_EQ(colour, Pixel565(c.r, c.g, c.b)) << std::hex << c.byte0 << " " << c.byte1;
    }
}

TEST_F(SteConvert, PaletteCountZeroOrNegativeTouchesNothing)
{
    for (int count : {0, -1, -16}) {
        uint16_t colour = StoredWord(0x0F, 0xFF);
        ConvertStePalette(&colour, count);
        EXPECT_EQ(colour, StoredWord(0x0F, 0xFF));
    }
}

// Four plane words, most significant byte first.
std::array<uint8_t, 8> Block(uint16_t p0, uint16_t p1, uint16_t p2, uint16_t p3)
{
    // The words are split by shifts, high byte first, so 0x8000 becomes 0x80, 0x00 on any machine.
    uint16_t w[4] = {p0, p1, p2, p3};
    std::array<uint8_t, 8> b{};
    for (int i = 0; i < 4; i++) {
        b[2 * i] = static_cast<uint8_t>(w[i] >> 8);
        b[2 * i + 1] = static_cast<uint8_t>(w[i]);
    }
    return b;
}

TEST_F(SteConvert, BitplaneBlocksBecomePackedPixels)
{
    // Sixteen pixels take 8 bytes both as four plane words and as packed nibbles, which is why the
    // conversion fits in place. In the output the left pixel of a pair is the high nibble.
    struct Case {
        std::array<uint8_t, 8> in;
        std::array<uint8_t, 8> out;
    };
    // Bit 15 of a plane word is pixel 0 and plane k adds 1 << k to the index: 0x8000 in plane 0
    // sets pixel 0 to 1 (0x10), 0x4000 in plane 3 sets pixel 1 to 8 (0x08).
    const Case cases[] = {
        {Block(0x8000, 0, 0, 0), {0x10, 0, 0, 0, 0, 0, 0, 0}},
        {Block(0x0001, 0, 0, 0), {0, 0, 0, 0, 0, 0, 0, 0x01}},
        {Block(0, 0, 0, 0x4000), {0x08, 0, 0, 0, 0, 0, 0, 0}},
        {Block(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        // pixel p has index p: plane k holds bit k of p at bit 15 - p
        {Block(0x5555, 0x3333, 0x0F0F, 0x00FF), {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
    };
    for (const Case& c : cases) {
        std::array<uint8_t, 8> data = c.in;
        ConvertBitplanes(data.data(), 16);
        EXPECT_EQ(data, c.out);
    }
}

TEST_F(SteConvert, BitplanesConvertWholeBlocksOnly)
{
    // 776 pixels are 49 blocks (392 bytes); byte 392 stays.
    std::vector<uint8_t> data(400, 0);
    for (int i = 0; i < 400; i += 8)
        data[i] = 0x80;  // plane 0, pixel 0 of every block
    // 776 / 16 is 48.5, so the count is rounded up to a full block.
    ConvertBitplanes(data.data(), 776);
    for (int i = 0; i < 392; i += 8)
        EXPECT_EQ(data[i], 0x10) << i;
    // Byte 392 opens the fiftieth block and must still hold its plane data.
    EXPECT_EQ(data[392], 0x80);
    std::vector<uint8_t> untouched = data;
    ConvertBitplanes(data.data(), 0);
    EXPECT_EQ(data, untouched);
}

TEST_F(SteConvert, TrueColourWordsBecomeNativePixels)
{
    struct Case {
        int byte0, byte1;  // the word as stored, least significant byte first
        int r, g, b;
    };
    // A 5-bit field is scaled by 8, so 31 becomes 248 and 1 becomes 8.
    const Case cases[] = {
        {0xFF, 0x7F, 248, 248, 248},  // 0x7FFF
        {0xFF, 0xFF, 248, 248, 248},  // bit 15 is not read
        {0x1F, 0x00, 0, 0, 248},      // blue in bits 4-0
        {0x00, 0x7C, 248, 0, 0},      // red in bits 14-10
        {0xE0, 0x03, 0, 248, 0},      // green in bits 9-5
        {0x21, 0x04, 8, 8, 8},        // 1 in each field
    };
    for (const Case& c : cases) {
        uint16_t word = StoredWord(c.byte0, c.byte1);
        ConvertTrueColour(&word, 1);
        EXPECT_EQ(word, Pixel565(c.r, c.g, c.b)) << std::hex << c.byte0 << " " << c.byte1;
    }
}

TEST_F(SteConvert, BlendTruncatesTowardZero)
{
    // These components survive 5-6-5 unchanged (multiples of 8 for red and blue, of 4 for green),
    // so the arithmetic below starts from exactly these numbers.
    uint16_t from[2] = {Pixel565(200, 100, 0), Pixel565(0, 0, 0)};
    uint16_t to[2] = {Pixel565(0, 100, 248), Pixel565(248, 252, 248)};
    uint16_t out[2];
    // The level counts in 256ths: 0 gives the first palette back.
    BlendPalette(from, to, out, 0, 2);
    EXPECT_EQ(out[0], Pixel565(200, 100, 0));
    EXPECT_EQ(out[1], Pixel565(0, 0, 0));
    BlendPalette(from, to, out, 16, 2);
    // 200 - 200 x 16 / 256 = 200 - 12 = 188 (not 187); 248 x 16 / 256 = 15
    EXPECT_EQ(out[0], Pixel565(188, 100, 15));
    EXPECT_EQ(out[1], Pixel565(15, 15, 15));
    BlendPalette(from, to, out, 240, 1);
    // Red is 200 - 187 = 13, as 200 x 240 / 256 = 187.5 loses its fraction; blue is 232.5 cut to
    // 232.
    EXPECT_EQ(out[0], Pixel565(13, 100, 232));
}

TEST_F(SteConvert, FadeLevels)
{
    uint16_t palette[16];
    for (int i = 0; i < 16; i++)
        palette[i] = Pixel565(16 * i, 255 - 16 * i, 128);
    uint16_t same[16];
    std::memcpy(same, palette, sizeof palette);
    // Fade levels count in 255ths, unlike the blend's 256ths, so 255 must leave the palette as it
    // was.
    FadePalette(same, 255);
    EXPECT_EQ(0, std::memcmp(same, palette, sizeof palette));
    uint16_t half[16];
    std::memcpy(half, palette, sizeof palette);
    FadePalette(half, 128);
    // Entry 15 was made with green 255 - 240 = 15, but 5-6-5 keeps 15 >> 2 = 3, which reads back
    // as 12. The fade therefore starts from 12 and gives 128 x 12 / 255 = 6.
    EXPECT_EQ(half[15], Pixel565(128 * 240 / 255, 128 * 12 / 255, 128 * 128 / 255));
    FadePalette(palette, 0);
    for (uint16_t p : palette)
        EXPECT_EQ(p, 0);
}

class LinePaletteTable : public SteConvert {
protected:
    void SetUp() override
    {
        // The base set-up must come first, since Pixel565 below needs its tables. The filler
        // 0x1234 then shows which slots a call has left alone, and the palette's sixteen equal
        // entries let one entry speak for a slot.
        SteConvert::SetUp();
        ResetLinePalettes();
        for (auto& slot : LinePalettes)
            FillPalette(slot, 0x1234);
        for (int i = 0; i < 16; i++)
            palette[i] = Pixel565(248, 252, 248);
    }
    uint16_t palette[16];
};

TEST_F(LinePaletteTable, CopiesIntoVisibleSlotsOnly)
{
    SetLinePalettes(palette, 0);
    // The table reaches beyond the 137 visible slots at both ends; the curtain's bars use that
    // room to slide in and out.
    for (int s = -10; s < 147; s++)
        EXPECT_EQ(LineSlot(s)[5], s >= 0 && s < 137 ? palette[5] : 0x1234) << s;
}

TEST_F(LinePaletteTable, EdgeFadeRunsFromBlackOnSlotZero)
{
    SetLinePalettes(palette, 1);
    // Slot k and slot 137 - k share the level 32 x k, so slot 7 has 224 and slot 8 is the first at
    // full colour. The lower ramp starts at slot 137, one past the visible ones.
    for (int k = 0; k < 8; k++) {
        uint16_t expected[16];
        std::memcpy(expected, palette, sizeof expected);
        FadePalette(expected, 32 * k);
        EXPECT_EQ(LineSlot(k)[3], expected[3]) << k;
        EXPECT_EQ(LineSlot(137 - k)[3], expected[3]) << k;
    }
    EXPECT_EQ(LineSlot(0)[0], 0);
    EXPECT_NE(LineSlot(136)[0], 0);  // level 32: the last visible slot is not black
    EXPECT_EQ(LineSlot(8)[0], palette[0]);
    EXPECT_EQ(LineSlot(129)[0], palette[0]);
}

TEST_F(LinePaletteTable, CurtainMeetsAtTheSeventyFourthStep)
{
    SetLinePalettes(palette, 0);
    for (int step = 1; step <= 73; step++)
        ASSERT_EQ(CurtainStep(), 1) << step;
    EXPECT_EQ(CurtainStep(), 0);
    // Each edge moves one slot a step: the top from -10 to 64 and the bottom from 137 to 63 in 74
    // steps.
    EXPECT_EQ(CurtainTop, 64);
    EXPECT_EQ(CurtainBottom, 63);
    // The two bars overlap on the last step, and the green one must win: no red is left in slots
    // 64 to 67, and the other visible slots are black.
    const int green[4] = {182, 255, 182, 72};
    for (int s = 0; s < 137; s++) {
        uint16_t expected = s >= 64 && s <= 67 ? Pixel565(0, green[s - 64], 0) : 0;
        for (int i = 0; i < 16; i++)
            ASSERT_EQ(LineSlot(s)[i], expected) << "slot " << s << " entry " << i;
    }
}

TEST_F(LinePaletteTable, CurtainBarsOnTheirWay)
{
    SetLinePalettes(palette, 0);
    CurtainStep();
    CurtainStep();
    // After two steps the red bar covers slots -9 to -5 (black behind at -10) and the green bar
    // slots 136 to 140.
    EXPECT_EQ(LineSlot(-5)[0], Pixel565(182, 0, 0));
    EXPECT_EQ(LineSlot(-6)[0], Pixel565(255, 0, 0));
    // Between the bars the palette set before is still in place.
    EXPECT_EQ(LineSlot(0)[0], palette[0]);
    EXPECT_EQ(LineSlot(136)[0], Pixel565(0, 182, 0));
    EXPECT_EQ(LineSlot(137)[0], Pixel565(0, 255, 0));
    EXPECT_EQ(LineSlot(135)[0], palette[0]);
    // The curtain's position outlives a run, so a reset has to put both edges back before the next
    // one.
    ResetLinePalettes();
    EXPECT_EQ(CurtainTop, -10);
    EXPECT_EQ(CurtainBottom, 137);
}

}  // namespace
