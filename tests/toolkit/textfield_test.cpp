// textfield_test.cpp -- the numeric entry's editing table: selection, clipboard, cursor keys,
// numbers read on Enter, Escape, and the drawing of a long text.
#include "toolkit/textfield.h"

#include "headless_fixture.h"

#include "input/keyboard_mouse.h"
#include "platform/facade/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace brix;

namespace {

// A key as the character queue holds it: a character, or an editing key with Shift or not.
struct Key {
    int character;
    int editCode;  // -1 for a plain character
    bool shift;
};
Key C(int c)
{
    return {c, -1, false};
}
Key E(int code, bool shift = false)
{
    return {CHAR_EDIT_KEY, code, shift};
}

class Field : public ::testing::Test {
protected:
    void SetUp() override { FrameworkReset(PLATFORM_HEADLESS); }
    // The focus names a field on this test's stack: it must not outlive the test.
    void TearDown() override { FrameworkReset(PLATFORM_HEADLESS); }
    // Queues the keys as the keyboard does and lets the field handle them; returns 1 when closed.
    int Type(TextField* f, const std::vector<Key>& keys)
    {
        int closed = 0;
        for (const Key& k : keys) {
            KeyModifiers = k.shift ? 1 : 0;
            if (k.editCode >= 0)
                PushExtKey(k.editCode);
            else
                PushChar(k.character);
            KeyModifiers = 0;
            while (CharQueueNotEmpty() && !closed)
                closed = TextFieldHandleChar(f, PopChar());
        }
        return closed;
    }
};

TEST_F(Field, OpensOnTheValueSelectedWhole)
{
    double value = 42;
    TextField f;
    TextFieldInit(&f, &value);
    EXPECT_STREQ(f.Text, "42");
    EXPECT_EQ(f.Length, 2);
    EXPECT_EQ(f.Cursor, 2);
    EXPECT_EQ(f.SelectionActive, 1);
    EXPECT_EQ(f.SelectionStart, 0);
    EXPECT_EQ(f.SelectionEnd, 2);
    EXPECT_EQ(f.Mode, FIELD_NUMERIC_ENTRY);
    EXPECT_TRUE(f.State & FIELD_FOCUS);
    EXPECT_EQ(FocusedField, &f);
    value = 2.5;
    TextFieldInit(&f, &value);
    EXPECT_STREQ(f.Text, "2.5");
}

// Ctrl+C then Ctrl+V from the keyboard, as the window backend turns them into characters: the
// freshly opened 123 is copied and pasted after itself.
TEST_F(Field, ControlKeysFromTheKeyboardCopyAndPaste)
{
    double value = 123;
    TextField f;
    TextFieldInit(&f, &value);
    KeyModifiers = 2;
    for (int key : {'C', 'V'}) {
        const int c = ControlCharacterOf(key, true, false);
        ASSERT_NE(c, 0) << key;
        OnChar(c, 0);
    }
    KeyModifiers = 0;
    while (CharQueueNotEmpty())
        ASSERT_EQ(TextFieldHandleChar(&f, PopChar()), 0);
    EXPECT_STREQ(f.Text, "123123");
}

TEST_F(Field, EditingTable)
{
    struct Case {
        const char* name;
        double start;
        std::vector<Key> keys;
        const char* text;  // the text after the keys
        int cursor;
        bool closes;
        double value;  // the value when closed
    } cases[] = {
        {"typing replaces the selection", 42, {C('7'), C(13)}, "7", 1, true, 7},
        {"an exponent", 0, {C(8), C('1'), C('e'), C('3'), C(13)}, "1e3", 3, true, 1000},
        {"capital exponent", 0, {C(8), C('2'), C('E'), C('2'), C(13)}, "2E2", 3, true, 200},
        {"letters are refused", 5, {C('x'), C('Q'), C(13)}, "5", 1, true, 5},
        {"refused letters keep the selection", 5, {C('x'), C('9'), C(13)}, "9", 1, true, 9},
        {"empty text reads 0", 42, {C(8), C(13)}, "", 0, true, 0},
        {"the longest number prefix", 0, {C(8), C('1'), C('2'), C('-'), C('3'), C(13)}, "12-3", 4, true, 12},
        {"leading blanks are skipped", 0, {C(8), C(' '), C('4'), C(13)}, " 4", 2, true, 4},
        {"Escape restores", 42, {C('9'), C('9'), C(27)}, "99", 2, true, 42},
        {"Backspace at 0 does nothing", 12, {E(EDIT_KEY_HOME), C(8)}, "12", 0, false, 0},
        {"Delete at the end does nothing", 12, {E(EDIT_KEY_END), E(EDIT_KEY_DELETE)}, "12", 2, false, 0},
        {"Delete removes the next character", 123, {E(EDIT_KEY_HOME), E(EDIT_KEY_DELETE)}, "23", 0, false, 0},
        {"Backspace removes the previous one", 123, {E(EDIT_KEY_RIGHT), C(8)}, "12", 2, false, 0},
        {"Left stops at 0", 12, {E(EDIT_KEY_LEFT), E(EDIT_KEY_LEFT), E(EDIT_KEY_LEFT)}, "12", 0, false, 0},
        {"Right stops at the end", 12, {E(EDIT_KEY_RIGHT), E(EDIT_KEY_RIGHT)}, "12", 2, false, 0},
        {"inserting in the middle", 13, {E(EDIT_KEY_LEFT), C('2')}, "123", 2, false, 0},
        {"Shift+Left twice selects the last two",
         123,
         {E(EDIT_KEY_RIGHT), E(EDIT_KEY_LEFT, true), E(EDIT_KEY_LEFT, true), C('9')},
         "19",
         2,
         false,
         0},
        {"Shift+Home selects to the start", 123, {E(EDIT_KEY_RIGHT), E(EDIT_KEY_HOME, true), C('5')}, "5", 1, false, 0},
        {"Ctrl+A then typing", 123, {E(EDIT_KEY_LEFT), C(1), C('8')}, "8", 1, false, 0},
        {"copy then paste", 123, {C(3), C(22)}, "123123", 6, false, 0},
        {"cut then paste twice", 123, {C(24), C(22), C(22)}, "123123", 6, false, 0},
        {"paste over a selection", 45, {C(3), C(1), C(22), C(22)}, "4545", 4, false, 0},
        {"a percent sign is a character", 0, {C(8), C('%'), C('s')}, "%", 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditClipboard[0] = 0;
        double value = c.start;
        TextField f;
        TextFieldInit(&f, &value);
        const int closed = Type(&f, c.keys);
        EXPECT_STREQ(f.Text, c.text);
        EXPECT_EQ(f.Length, int(std::string(c.text).size()));
        EXPECT_EQ(f.Cursor, c.cursor);
        EXPECT_EQ(closed == 1, c.closes);
        if (c.closes) {
            EXPECT_EQ(value, c.value);
            EXPECT_FALSE(f.State & FIELD_FOCUS);
            EXPECT_EQ(FocusedField, nullptr);
        }
    }
}

TEST_F(Field, DeleteWithASelectionCopiesItBackspaceDoesNot)
{
    double value = 123;
    TextField f;
    TextFieldInit(&f, &value);
    Type(&f, {C(8)});
    EXPECT_STREQ(f.Text, "");
    EXPECT_STREQ(EditClipboard, "");
    TextFieldInit(&f, &value);
    Type(&f, {E(EDIT_KEY_DELETE)});
    EXPECT_STREQ(f.Text, "");
    EXPECT_STREQ(EditClipboard, "123");
}

TEST_F(Field, CopyDropsTheSelectionAndMovingWithoutShiftDoesToo)
{
    double value = 77;
    TextField f;
    TextFieldInit(&f, &value);
    Type(&f, {C(3)});
    EXPECT_EQ(f.SelectionActive, 0);
    Type(&f, {E(EDIT_KEY_LEFT, true)});
    EXPECT_EQ(f.SelectionActive, 1);
    EXPECT_EQ(f.SelectionStart, 2);
    EXPECT_EQ(f.SelectionEnd, 1);
    Type(&f, {E(EDIT_KEY_LEFT)});
    EXPECT_EQ(f.SelectionActive, 0);
}

TEST_F(Field, TheTextHoldsAtMost2047Characters)
{
    double value = 1;
    TextField f;
    TextFieldInit(&f, &value);
    Type(&f, {C(8)});
    for (int i = 0; i < TEXT_FIELD_MAX + 10; ++i)
        TextFieldHandleChar(&f, '7');
    EXPECT_EQ(f.Length, TEXT_FIELD_MAX);
    TextFieldHandleChar(&f, 1);         // select all
    TextFieldHandleChar(&f, 3);         // copy 2047 characters
    TextFieldHandleChar(&f, 0x80 + 0);  // an editing key without its code pops 0: Left
    EXPECT_EQ(int(std::string(EditClipboard).size()), TEXT_FIELD_MAX);
    TextFieldHandleChar(&f, 8);
    TextFieldHandleChar(&f, 22);  // the paste is cut to what fits
    EXPECT_EQ(f.Length, TEXT_FIELD_MAX);
}

TEST_F(Field, EnterLeavesTheKeysBehindItQueued)
{
    double value = 3;
    TextField f;
    TextFieldInit(&f, &value);
    PushChar('4');
    PushChar(13);
    PushChar('5');
    EXPECT_EQ(TextFieldRun(&f, 0, 0, 41, 9), 1);
    EXPECT_EQ(value, 4);
    EXPECT_TRUE(CharQueueNotEmpty());
    EXPECT_EQ(PopChar(), '5');
}

class FieldDrawing : public Field {
protected:
    void SetUp() override
    {
        StartHeadlessFramework();
        for (int c = 0; c < 256; ++c)
            for (int r = 0; r < 8; ++r)
                font[c][r] = 0xFF;  // every glyph a full cell, to see where text lands
        savedFont = Glyph8Font;
        Glyph8Font = &font[0][0];
        BeginFrame();
        ClearScreen(0x1234);
        CharSetMemorise();
        CharSetInk(0xFFFF);
        CharSetPaper(0x0000);
    }
    void TearDown() override
    {
        CharSetRestore();
        EndFrame();
        Glyph8Font = savedFont;
        Field::TearDown();
    }
    uint8_t font[256][8];
    const uint8_t* savedFont = nullptr;
};

TEST_F(FieldDrawing, ALongTextScrollsSoTheCaretCellEndsAtTheRightEdge)
{
    double value = 1;
    TextField f;
    TextFieldInit(&f, &value);
    Type(&f, {C(8)});
    for (int i = 0; i < 40; ++i)
        TextFieldHandleChar(&f, '1');
    ASSERT_EQ(f.Cursor, 40);
    TextFieldRun(&f, 100, 100, 41, 9);
    // The origin is 100 + 41 - 8 - 320: character 39 covers 453 - 8 .. 452 - 8, the caret's cell 453 .. 460,
    // cut at the field's clip (100 .. 141).
    EXPECT_EQ(PixelAt(132, 102), 0xFFFF);  // the last character, ink
    EXPECT_EQ(PixelAt(141, 101), 0x0000);  // the caret's cell: paper
    EXPECT_EQ(PixelAt(99, 101), 0x1234);   // outside the field: untouched
    EXPECT_EQ(PixelAt(142, 101), 0x1234);
    EXPECT_EQ(PixelAt(101, 102), 0xFFFF);  // text continues to the left edge
}

TEST_F(FieldDrawing, AClickPlacesTheCursorByColumn)
{
    double value = 12345;
    TextField f;
    TextFieldInit(&f, &value);
    MouseButtons = MOUSE_LEFT;
    MouseX = 100 + 2 * 8 + 3;
    MouseY = 100 + 2;
    TextFieldRun(&f, 100, 100, 80, 16);
    EXPECT_EQ(f.Cursor, 2);
    EXPECT_EQ(f.SelectionActive, 1);  // the selection does not change
    MouseX = 100 + 70;
    TextFieldRun(&f, 100, 100, 80, 16);
    EXPECT_EQ(f.Cursor, 5);  // beyond the text: its end
    MouseX = 100 + 8;
    MouseY = 100 + 9;  // second line: the end
    f.Cursor = 0;
    TextFieldRun(&f, 100, 100, 80, 16);
    EXPECT_EQ(f.Cursor, 5);
    MouseButtons = 0;
}

}  // namespace
