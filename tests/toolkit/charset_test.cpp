// charset_test.cpp -- character-set stack, text extents, and glyph drawing: clipping, transparency,
// selection, caret, comments, vertical writing and outlines.
#include "toolkit/charset.h"

#include "headless_fixture.h"

#include "core/framework.h"
#include "input/keyboard_mouse.h"

#include <gtest/gtest.h>

#include <string>

using namespace brix;

namespace {

constexpr uint16_t INK = 0xF800, PAPER = 0x001F, BACK = 0x1111, SELECT_INK = 0x07E0, SELECT_PAPER = 0x0841,
                   COMMENT = 0xFFE0, OUTLINE = 0x4444;

TEST(TextExtent, SizesOfTexts)
{
    struct Case {
        const char* text;
        int width, height;
    } cases[] = {{"", 8, 8}, {"ab\nabc", 24, 16}, {"abcd", 32, 8}, {"\n", 8, 16}, {"a\n\nxyz\n", 24, 32}};
    for (const Case& c : cases) {
        const TextSize s = TextExtent(c.text);
        EXPECT_EQ(s.Width, c.width) << c.text;
        EXPECT_EQ(s.Height, c.height) << c.text;
    }
}

TEST(FormatReal, TrailingZerosAndPointRemoved)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {{2.5, "2.5"},
                 {3.0, "3"},
                 {42, "42"},
                 {-2.75, "-2.75"},
                 {0, "0"},
                 {0.1, "0.10000000000000000555"},
                 {1e20, "100000000000000000000"},
                 {100, "100"}};
    for (const Case& c : cases)
        EXPECT_STREQ(FormatReal(c.value), c.text);
}

TEST(CharSetStack, PushesCopiesAndPopsBack)
{
    CharSetReset(INK, PAPER);
    CharSetMemorise();
    EXPECT_EQ(CharSetDepth, 1);
    EXPECT_EQ(CurrentCharSet->Ink, INK);
    CharSetInk(0x1234);
    CharSetTransparent(1);
    CharSetSelection(1, 2, 3, SELECT_INK, SELECT_PAPER);
    EXPECT_EQ(CurrentCharSet->Flags, CHARSET_TRANSPARENT | CHARSET_SELECTION);
    CharSetRestore();
    EXPECT_EQ(CharSetDepth, 0);
    EXPECT_EQ(CurrentCharSet->Ink, INK);
    EXPECT_EQ(CurrentCharSet->Flags, 0);
}

TEST(CharSetStackDeath, OverflowAndUnderflow)
{
    CharSetReset(INK, PAPER);
    EXPECT_EXIT(
        {
            for (int i = 0; i <= CHARSET_STACK_DEPTH; ++i)
                CharSetMemorise();
        },
        ::testing::ExitedWithCode(1), "CharSetMemorise: Stack overflow");
    EXPECT_EXIT(CharSetRestore(), ::testing::ExitedWithCode(1), "CharSetRestore");
}

class Glyphs : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartHeadlessFramework();
        std::memset(font, 0, sizeof font);
        for (int c = 33; c < 127; ++c)
            for (int r = 0; r < 8; ++r)
                font[c][r] = 0xF0;  // left half ink, right half paper
        font[int('L')][0] = 0x80;   // a single pixel, top left
        for (int r = 1; r < 8; ++r)
            font[int('L')][r] = 0;
        savedFont = Glyph8Font;
        Glyph8Font = &font[0][0];
        CharSetReset(INK, PAPER);
        BeginFrame();
        ClearScreen(BACK);
    }
    void TearDown() override
    {
        ResetClip();
        EndFrame();
        Glyph8Font = savedFont;
        CharSetReset(GetRgb(255, 255, 255), GetRgb(0, 0, 0));
        BlinkPhase = 0;
        InsertMode = -1;
    }
    // The colour of the left (ink) and right (paper) half of cell i of a line drawn at (x, y).
    uint16_t InkOf(int x, int y, int i) { return PixelAt(x + 8 * i + 1, y + 3); }
    uint16_t PaperOf(int x, int y, int i) { return PixelAt(x + 8 * i + 6, y + 3); }
    uint8_t font[256][8];
    const uint8_t* savedFont = nullptr;
};

TEST_F(Glyphs, OpaqueAndTransparentCells)
{
    TextPrintPlain(0, 0, "ab");
    EXPECT_EQ(InkOf(0, 0, 0), INK);
    EXPECT_EQ(PaperOf(0, 0, 0), PAPER);
    CharSetTransparent(1);
    TextPrintPlain(0, 20, "ab");
    EXPECT_EQ(InkOf(0, 20, 1), INK);
    EXPECT_EQ(PaperOf(0, 20, 1), BACK);
}

TEST_F(Glyphs, ExtentsOfPrintedTexts)
{
    struct Case {
        const char* text;
        bool transparent;
        int width, height;
    } cases[] = {{"a b", true, 24, 0}, {"ab\nabc", false, 24, 8}, {"", false, 0, 0}, {"a\tb", false, 24, 0}};
    for (const Case& c : cases) {
        CharSetTransparent(c.transparent);
        const TextSize s = TextPrintPlain(100, 100, c.text);
        EXPECT_EQ(s.Width, c.width) << c.text;
        EXPECT_EQ(s.Height, c.height) << c.text;
    }
    // A transparent space draws nothing; an opaque one draws its paper.
    ClearScreen(BACK);
    CharSetTransparent(1);
    TextPrintPlain(0, 0, "a b");
    EXPECT_EQ(InkOf(0, 0, 1), BACK);
    EXPECT_EQ(InkOf(0, 0, 2), INK);
    CharSetTransparent(0);
    TextPrintPlain(0, 10, "a b");
    EXPECT_EQ(InkOf(0, 10, 1), PAPER);
}

TEST_F(Glyphs, TextPrintFormatsAndReturnsTheExtent)
{
    const TextSize s = TextPrint(0, 0, "%d%s", 12, "ab");
    EXPECT_EQ(s.Width, 32);
    EXPECT_EQ(InkOf(0, 0, 3), INK);
}

TEST_F(Glyphs, ClippingCutsGlyphsAtTheRectangle)
{
    SetClip(4, 2, 19, 5);
    TextPrintPlain(0, 0, "LL\nL");
    ResetClip();
    EXPECT_EQ(PixelAt(0, 0), BACK);   // glyph 0's pixel lies left of the clip
    EXPECT_EQ(PixelAt(8, 0), BACK);   // glyph 1's pixel lies above it
    EXPECT_EQ(PixelAt(9, 2), PAPER);  // inside: paper
    EXPECT_EQ(PixelAt(3, 3), BACK);
    EXPECT_EQ(PixelAt(19, 5), BACK);  // glyph 2 would start at x 16 but its row 0 is y 0; clear bits in reach
    EXPECT_EQ(PixelAt(4, 8), BACK);   // the second line lies below the clip
    EXPECT_EQ(PixelAt(20, 3), BACK);
    // Wholly outside: nothing at all.
    SetClip(200, 200, 300, 300);
    TextPrintPlain(0, 100, "LLLL");
    ResetClip();
    EXPECT_EQ(PixelAt(0, 100), BACK);
}

TEST_F(Glyphs, SelectionColoursAreOpaque)
{
    CharSetTransparent(1);
    CharSetSelection(1, 2, 3, SELECT_INK, SELECT_PAPER);
    TextPrintPlain(0, 0, "abcdefg");
    for (int i = 0; i < 7; ++i) {
        const bool selected = i >= 2 && i <= 4;
        EXPECT_EQ(InkOf(0, 0, i), selected ? SELECT_INK : INK) << i;
        EXPECT_EQ(PaperOf(0, 0, i), selected ? SELECT_PAPER : BACK) << i;
    }
}

TEST_F(Glyphs, CaretBarUnderTheCharacterAtTheCaretIndex)
{
    CharSetCaret(1, 1);
    BlinkPhase = -1;
    InsertMode = -1;
    TextPrintPlain(0, 0, "abc");
    // Rows 5 .. 7 of cell 1, nine columns wide (8 .. 16), are inverted.
    EXPECT_EQ(PixelAt(9, 5), uint16_t(0xFFFF - INK));
    EXPECT_EQ(PixelAt(14, 7), uint16_t(0xFFFF - PAPER));
    EXPECT_EQ(PixelAt(16, 6), INK);  // the ninth column is drawn over by the next glyph
    EXPECT_EQ(PixelAt(9, 4), INK);
    EXPECT_EQ(PixelAt(1, 6), INK);
    InsertMode = 0;  // overwrite: a taller block, rows 2 .. 7
    TextPrintPlain(0, 20, "abc");
    EXPECT_EQ(PixelAt(9, 22), uint16_t(0xFFFF - INK));
    EXPECT_EQ(PixelAt(9, 21), INK);
    BlinkPhase = 0;  // blinked off
    TextPrintPlain(0, 40, "abc");
    EXPECT_EQ(PixelAt(9, 46), INK);
    // At the end of the text the caret sits in the cell after it.
    BlinkPhase = -1;
    InsertMode = -1;
    CharSetCaret(1, 3);
    TextPrintPlain(0, 60, "abc");
    EXPECT_EQ(PixelAt(25, 66), uint16_t(0xFFFF - BACK));
}

TEST_F(Glyphs, CommentsInTheCommentInk)
{
    struct Case {
        const char* text;
        const char* comment;  // 'c' where the comment ink is expected
    } cases[] = {
        {"a=1; // b", ".....cccc"},
        {"x /* y */ z", "..ccccccc.."},
        {"p//q\nr", ".ccc"},  // the line comment ends with the line
    };
    for (bool on : {true, false}) {
        for (const Case& c : cases) {
            ClearScreen(BACK);
            CharSetComments(on, COMMENT);
            TextPrintPlain(0, 0, c.text);
            const std::string marks = c.comment;
            for (size_t i = 0; i < marks.size(); ++i) {
                if (c.text[i] == ' ')
                    continue;
                const bool comment = on && marks[i] == 'c';
                EXPECT_EQ(InkOf(0, 0, int(i)), comment ? COMMENT : INK) << c.text << " at " << i << " on " << on;
            }
        }
    }
    CharSetComments(1, COMMENT);
    ClearScreen(BACK);
    TextPrintPlain(0, 0, "p//q\nr");
    EXPECT_EQ(InkOf(0, 8, 0), INK);
}

TEST_F(Glyphs, VerticalWritingStartsNewColumnsToTheRight)
{
    CharSetVertical(1);
    const TextSize s = TextPrintPlain(50, 50, "ab\ncd");
    EXPECT_EQ(PixelAt(51, 53), INK);  // a
    EXPECT_EQ(PixelAt(51, 61), INK);  // b below it
    EXPECT_EQ(PixelAt(59, 53), INK);  // c starts a column 8 to the right, at the first y
    EXPECT_EQ(PixelAt(59, 61), INK);  // d
    EXPECT_EQ(s.Width, 8);
    EXPECT_EQ(s.Height, 16);
}

TEST_F(Glyphs, OutlinesSurroundTheGlyph)
{
    CharSetOutline(1, OUTLINE);
    TextPrintPlain(10, 10, "L");
    EXPECT_EQ(PixelAt(10, 10), INK);
    EXPECT_EQ(PixelAt(11, 10), OUTLINE);
    EXPECT_EQ(PixelAt(9, 10), OUTLINE);
    EXPECT_EQ(PixelAt(10, 11), OUTLINE);
    EXPECT_EQ(PixelAt(10, 9), OUTLINE);  // the outline one pixel above, outside the paper square
    EXPECT_EQ(PixelAt(9, 9), BACK);
    EXPECT_EQ(PixelAt(18, 18), PAPER);  // the square's last pixel
    EXPECT_EQ(PixelAt(19, 18), BACK);
}

}  // namespace
