// debug_overlay_test.cpp -- the text layout of the monochrome screen, its attributes, tabs, line
// ends, scrolling, title row and refresh period.
#include "toolkit/debug_overlay.h"

#include "headless_fixture.h"

#include "config/interface_config.h"
#include "input/keyboard_mouse.h"
#include "platform/facade/mono_display.h"

#include <gtest/gtest.h>

#include <string>

using namespace brix;

namespace {

// Checks a text screen of 80 by 25 cells by writing through the Debug functions and reading the
// display memory back, where a cell is a character byte followed by an attribute byte. Small
// readers turn columns and rows into offsets in that memory. The cursor, print position and
// attribute are shared globals, so the base fixture resets them around each test. The derived
// fixture adds a headless framework and a 500 ms refresh period; its tests set the block flags and
// FrameClockMs by hand, draw the overlay and then read the rows.
uint8_t Char(int x, int y)
{
    return DebugScreen[(y * 80 + x) * 2];
}
uint8_t Attr(int x, int y)
{
    return DebugScreen[(y * 80 + x) * 2 + 1];
}
// Both bytes must be zero, which is what tabs and clearing line ends leave. DebugClear writes
// spaces with the current attribute instead, so its cells do not count as blank here.
bool Blank(int x, int y)
{
    return Char(x, y) == 0 && Attr(x, y) == 0;
}

// Zero cells stay in the string as '\0', so the result has count characters and a blank cell must
// be matched by an explicit '\0'.
std::string Row(int y, int from, int count)
{
    std::string s;
    for (int x = from; x < from + count; ++x)
        s += char(Char(x, y));
    return s;
}

class Overlay : public ::testing::Test {
protected:
    void SetUp() override { DebugReset(); }
    void TearDown() override { DebugReset(); }
};

TEST_F(Overlay, TheTextMemoryIsTheMonochromeDisplays)
{
    // The addresses must be equal: a write is then in the display's memory at once, without a
    // copying step.
    EXPECT_EQ(DebugScreen, MonoDisplayMemory());
    DebugWrite(0, 0, "A");
    EXPECT_EQ(MonoDisplayMemory()[0], 'A');
    EXPECT_EQ(MonoDisplayMemory()[1], 3);  // the initial attribute
}

TEST_F(Overlay, WritingWrapsAtTheRightEdge)
{
    DebugWrite(79, 0, "ab");
    EXPECT_EQ(Char(79, 0), 'a');
    EXPECT_EQ(Char(0, 1), 'b');
    EXPECT_EQ(DebugCursorX, 1);
    EXPECT_EQ(DebugCursorY, 1);
    DebugWrite(10, 3, "\xdb\xb0");  // codes above 127 are characters like any other
    // Cells are read as uint8_t, so 0xDB and 0xB0 compare as 219 and 176 even where char is
    // signed.
    EXPECT_EQ(Char(10, 3), 219);
    EXPECT_EQ(Char(11, 3), 176);
}

TEST_F(Overlay, TabStopsEveryFourColumns)
{
    // A tab moves to the next multiple of four, even from a stop (4 goes to 8), but no further
    // than column 79: 76 and 77 would reach 80 and are held at 79.
    struct Case {
        int column, end;
    } cases[] = {{4, 8}, {0, 4}, {5, 8}, {77, 79}, {76, 79}, {79, 79}};
    for (const Case& c : cases) {
        // The row is filled first so that blanked cells show. From column 77 the tab blanks 77 and
        // 78 and leaves the 'x' at 79.
        DebugPutChars(0, 2, 80, 'x');
        DebugWrite(c.column, 2, "\t");
        EXPECT_EQ(DebugCursorX, c.end) << c.column;
        for (int x = 0; x < 80; ++x)
            EXPECT_EQ(Blank(x, 2), x >= c.column && x < c.end) << "tab at " << c.column << " column " << x;
    }
}

TEST_F(Overlay, LineEndsClearTheRestOfTheRowUnlessSwitchedOff)
{
    for (const char* end : {"\n", "\r"}) {
        for (int clear : {1, 0}) {
            DebugPutChars(0, 5, 80, 'x');
            DebugClearToEol = clear;
            DebugWrite(3, 5, (std::string("ab") + end + "c").c_str());
            // The '\0' is appended as a char because a literal holding it would be cut off there.
            // With clearing off, the old 'x' survives in column 5.
            EXPECT_EQ(Row(5, 0, 6), clear ? std::string("xxxab") + '\0' : "xxxabx");
            EXPECT_EQ(Blank(79, 5), clear == 1);
            EXPECT_EQ(Char(0, 6), 'c');
            EXPECT_EQ(DebugCursorX, 1);
            EXPECT_EQ(DebugCursorY, 6);
        }
    }
    // "\r\n" is two line ends.
    DebugClearToEol = 1;
    DebugWrite(0, 8, "a\r\nb");
    EXPECT_EQ(Char(0, 10), 'b');
}

TEST_F(Overlay, ALineEndOnTheLastRowScrolls)
{
    DebugWrite(0, 0, "top");
    DebugWrite(0, 1, "second");
    DebugWrite(0, 24, "bottom\n");
    // Everything moves up one row: "top" is lost, "second" goes from row 1 to 0 and "bottom" from
    // 24 to 23.
    EXPECT_EQ(Row(0, 0, 6), "second");
    EXPECT_EQ(Row(23, 0, 6), "bottom");
    EXPECT_EQ(DebugCursorX, 0);
    EXPECT_EQ(DebugCursorY, 24);
    for (int x = 0; x < 80; ++x)
        EXPECT_TRUE(Blank(x, 24));
    // Text past the last cell scrolls too.
    DebugWrite(79, 24, "yz");
    EXPECT_EQ(Char(79, 23), 'y');
    EXPECT_EQ(Char(0, 24), 'z');
}

TEST_F(Overlay, PrintFollowsThePrintPosition)
{
    DebugRow = 2;
    DebugColumn = 5;
    // "n=42;" fills columns 5 to 9, so the next print goes on at column 10 without the position
    // being set again.
    DebugPrint("n=%d;", 42);
    DebugPrint("%s\n", "ok");
    EXPECT_EQ(Row(2, 5, 7), "n=42;ok");
    EXPECT_EQ(DebugRow, 3);
    EXPECT_EQ(DebugColumn, 0);
}

TEST_F(Overlay, Attributes)
{
    // In styles 1 and 3 the top bit is added to the attributes of 0 and 2: 0x07 becomes 0x87, 0x77
    // becomes 0xF7. Styles 6 and 10 must leave both variables alone.
    struct Case {
        int style;
        bool changes;
        uint8_t attribute;
    } cases[] = {{0, true, 0x07}, {2, true, 0x77}, {4, true, 0x0F}, {1, true, 0x87},
                 {3, true, 0xF7}, {6, false, 0},   {10, false, 0},  {8, true, 0x07}};
    for (const Case& c : cases) {
        // No style yields 0x42 or 0x11, so a saved, a replaced and an untouched value can be told
        // apart.
        DebugAttribute = 0x42;
        DebugSavedAttribute = 0x11;
        DebugSetAttribute(c.style);
        EXPECT_EQ(DebugAttribute, c.changes ? c.attribute : 0x42) << c.style;
        EXPECT_EQ(DebugSavedAttribute, c.changes ? 0x42 : 0x11) << c.style;
    }
    DebugSetAttribute(2);
    DebugPutChars(0, 0, 2, '#');
    DebugRestoreAttribute();
    DebugPutChars(2, 0, 1, '#');
    EXPECT_EQ(Attr(0, 0), 0x77);
    EXPECT_EQ(Attr(1, 0), 0x77);
    EXPECT_EQ(Attr(2, 0), DebugAttribute);
}

TEST_F(Overlay, RulesClearAndPutChars)
{
    DebugRule(3);
    for (int x = 0; x < 80; ++x)
        EXPECT_EQ(Char(x, 3), 205);
    DebugPutChars(78, 4, 4, 'q');  // runs on into the next row
    EXPECT_EQ(Char(79, 4), 'q');
    EXPECT_EQ(Char(1, 5), 'q');
    EXPECT_TRUE(Blank(2, 5));
    DebugPutChars(79, 24, 5, 'r');  // nothing past the last cell
    EXPECT_EQ(Char(79, 24), 'r');
    // Values other than zero, so that the reset of the print position by DebugClear can be seen.
    DebugRow = DebugColumn = 9;
    DebugClear();
    EXPECT_EQ(DebugRow, 0);
    EXPECT_EQ(DebugColumn, 0);
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_TRUE(Char(x, y) == ' ' && Attr(x, y) == DebugAttribute);
}

TEST_F(Overlay, TitleRow)
{
    DebugTitle(" Lib Debug ");
    EXPECT_EQ(Char(28, 0), 205);
    EXPECT_EQ(Char(29, 0), 181);
    EXPECT_EQ(Row(0, 30, 11), " Lib Debug ");
    EXPECT_EQ(Char(41, 0), 198);
    EXPECT_EQ(Char(71, 0), 181);
    // The time is not known in advance, so only its shape is tested: digits, with colons at 2 and
    // 5.
    const std::string clock = Row(0, 72, 8);
    EXPECT_EQ(clock[2], ':');
    EXPECT_EQ(clock[5], ':');
    for (int i : {0, 1, 3, 4, 6, 7})
        EXPECT_TRUE(clock[size_t(i)] >= '0' && clock[size_t(i)] <= '9') << clock;
    for (int x = 0; x < 80; ++x)
        EXPECT_EQ(Attr(x, 0), 0x77);
    EXPECT_EQ(DebugAttribute, 3);  // restored
    EXPECT_EQ(DebugRow, 1);
    EXPECT_EQ(DebugColumn, 0);
}

// The two configuration variables outlive a test, so they are saved in SetUp and put back in
// TearDown.
class OverlayRefresh : public Overlay {
protected:
    void SetUp() override
    {
        // The framework starts before the overlay is reset, so that each test begins from the
        // reset screen state.
        StartHeadlessFramework();
        Overlay::SetUp();
        savedFlags = BrixConfigHerculesDebug;
        savedSpeed = BrixConfigHerculesUpdateSpeed;
        BrixConfigHerculesUpdateSpeed = 500;
    }
    void TearDown() override
    {
        BrixConfigHerculesDebug = savedFlags;
        BrixConfigHerculesUpdateSpeed = savedSpeed;
        Overlay::TearDown();
    }
    int savedFlags = 0, savedSpeed = 0;
};

TEST_F(OverlayRefresh, RefreshesNoSoonerThanThePeriod)
{
    BrixConfigHerculesDebug = 0x03;
    FrameClockMs = 1000;
    // Presentations are counted from here, as the counter need not stand at zero.
    const int presents = MonoDisplayPresentCount();
    DrawDebugOverlay();
    EXPECT_EQ(MonoDisplayPresentCount(), presents + 1);
    EXPECT_EQ(Row(1, 0, 6), "Speed:");
    EXPECT_EQ(Row(2, 0, 7), "Chrono:");
    EXPECT_EQ(Char(0, 3), 205);

    // Row 10 lies outside the rows this page writes, so the mark is lost only if the screen is
    // cleared.
    DebugWrite(0, 10, "mark");
    FrameClockMs = 1499;  // too soon: nothing changes
    DrawDebugOverlay();
    EXPECT_EQ(MonoDisplayPresentCount(), presents + 1);
    EXPECT_EQ(Row(10, 0, 4), "mark");
    FrameClockMs = 1500;  // the same flags: the page is rewritten over what is there
    DrawDebugOverlay();
    EXPECT_EQ(MonoDisplayPresentCount(), presents + 2);
    EXPECT_EQ(Row(10, 0, 4), "mark");
}

TEST_F(OverlayRefresh, ChangingTheBlocksClearsTheScreen)
{
    BrixConfigHerculesDebug = 0x03;
    FrameClockMs = 1000;
    DrawDebugOverlay();
    DebugWrite(0, 10, "mark");
    // Adding 0x10 changes the set of blocks, which forces a clear; row 10 then holds a space, not
    // a zero. The new block starts on row 4, below the rule on row 3.
    BrixConfigHerculesDebug = 0x13;
    FrameClockMs = 2000;
    DrawDebugOverlay();
    EXPECT_EQ(Char(0, 10), ' ');
    EXPECT_EQ(Row(4, 0, 11), "FlagRedraw:");
    EXPECT_EQ(Row(5, 0, 9), "RGB mask:");
    EXPECT_EQ(Row(6, 0, 9), "RGB size:");
}

TEST_F(OverlayRefresh, BenchBlockSaysWhenTheBenchIsOff)
{
    const int bench = PolyBenchFlag;
    BrixConfigHerculesDebug = 0x21;
    PolyBenchFlag = 0;
    FrameClockMs = 9000;
    DrawDebugOverlay();
    EXPECT_EQ(Row(2, 0, 31), "PolyBenchFlag not activated !!!");
    EXPECT_EQ(Char(0, 4), 205);
    PolyBenchFlag = 1;
    PrimitiveBenchStats = {12, 1, 2, 3, 4, 5, 6};
    FrameClockMs = 10000;
    DrawDebugOverlay();
    EXPECT_EQ(Row(1, 0, 26), "NbFrames for PolyBench; 12");
    EXPECT_EQ(Row(2, 0, 29), "NbDrawPrim: (1<2<3) Average:2");
    // The earlier message had 31 characters and this line has 29, so column 29 would still show a
    // '!'.
    EXPECT_TRUE(Blank(29, 2));  // the line end cleared what the earlier page left
    PolyBenchFlag = bench;
    PrimitiveBenchStats = {};
}

TEST_F(OverlayRefresh, InputBlockDrawsPadBitsAndTheKeyMap)
{
    BrixConfigHerculesDebug = 0x05;
    PadBits1 = 0x8001;
    PadBits2 = 0x0002;
    // A pair is the key code divided by two: 0x44 and 0x45 are both pair 34. With 32 pairs a row
    // from column 48, it lands at 48 + 34 - 32 = 50.
    KeyState[0x40] = 1;                   // pair 32: first of the pair
    KeyState[0x44] = KeyState[0x45] = 1;  // 'D' and 'E' (pair 34: both)
    KeyState[0x47] = 1;                   // 'G' (pair 35: second of the pair)
    FrameClockMs = 5000;
    DrawDebugOverlay();
    // The key and pad globals are not restored by the fixture, so they are cleared here; the
    // expectations read only what is already drawn.
    KeyState[0x40] = KeyState[0x44] = KeyState[0x45] = KeyState[0x47] = 0;
    PadBits1 = PadBits2 = 0;
    const int r = 1;
    EXPECT_EQ(Row(r, 32, 16), "1000000000000001");
    EXPECT_EQ(Row(r + 1, 32, 16), "0000000000000010");
    // Pairs 32, 34 and 35 are on row r + 1, columns 48, 50, 51.
    EXPECT_EQ(Char(48, r + 1), 221);
    EXPECT_EQ(Char(50, r + 1), 219);
    EXPECT_EQ(Char(51, r + 1), 222);
    EXPECT_EQ(Char(49, r + 1), 176);
    EXPECT_EQ(Row(r, 0, 11), "MouseClick=");  // written without clearing the digits beside it
    EXPECT_EQ(Char(79, r), 176);
    EXPECT_EQ(Row(r + 3, 0, 6), "NbJoy:");
    // Clearing must be on again after the block, or later pages would keep the ends of longer old
    // lines.
    EXPECT_EQ(DebugClearToEol, 1);
}

}  // namespace
