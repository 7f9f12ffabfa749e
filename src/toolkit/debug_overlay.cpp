// debug_overlay.cpp -- writes the statistics page into the monochrome display's text memory.
#include "toolkit/debug_overlay.h"

#include "core/framework.h"
#include "config/interface_config.h"
#include "display/flipbox.h"
#include "display/surface.h"
#include "input/joystick.h"
#include "input/keyboard_mouse.h"
#include "brix/initial_values.h"
#include "platform/facade/mono_display.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace brix {

// Writes a page of statistics as character and attribute pairs into an 80 by 25 text memory.
// DrawDebugOverlay runs at a limited rate: the title puts the print position at row 1, and each
// enabled block prints downward from there. Printing goes through DebugPrint to DebugWrite, which
// handles wrapping, tabs and scrolling and reports where it ended, while DebugPutChars and
// DebugRule write cells without moving that position.
uint8_t* DebugScreen = MonoDisplayMemory();
int DebugRow = 0, DebugColumn = 0;
int DebugCursorX = 0, DebugCursorY = 0;
uint8_t DebugAttribute = 3;
uint8_t DebugSavedAttribute = 3;
int DebugClearToEol = 1;
int DebugPreviousFlags = 0;
uint32_t DebugLastRefresh = 0;
PrimitiveBenchStatistics PrimitiveBenchStats;

namespace {
// Must stay below the variables it is given: DebugScreen is set by a call during start-up, and
// initialisation within a file follows the order of definition.
const InitialValues DebugOverlayStart(DebugScreen, DebugRow, DebugColumn, DebugCursorX, DebugCursorY, DebugAttribute,
                                      DebugSavedAttribute, DebugClearToEol, DebugPreviousFlags, DebugLastRefresh,
                                      PrimitiveBenchStats);
}  // namespace

void ResetDebugOverlay()
{
    DebugOverlayStart.Restore();
}

// Two bytes per cell: (5, 2) is cell 165 and byte 330. The arguments are not checked.
static uint8_t* Cell(int x, int y)
{
    return DebugScreen + (y * DEBUG_COLUMNS + x) * 2;
}

static void BlankCells(int x, int y, int count)
{
    if (count > 0)
        std::memset(Cell(x, y), 0, size_t(count) * 2);
}

void DebugScroll()
{
    // The two areas overlap by 23 rows, which memmove allows and memcpy does not.
    std::memmove(DebugScreen, Cell(0, 1), size_t(DEBUG_COLUMNS * (DEBUG_ROWS - 1) * 2));
    BlankCells(0, DEBUG_ROWS - 1, DEBUG_COLUMNS);
}

void DebugWrite(int x, int y, const char* text)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const unsigned char c = *p;
        // The wrap waits for the next character, so a text that ends in column 79 does not scroll
        // the page. A line end after 80 characters therefore takes a further row.
        if (x >= DEBUG_COLUMNS) {
            x = 0;
            y += 1;
        }
        if (y > DEBUG_ROWS - 1) {
            DebugScroll();
            x = 0;
            y = DEBUG_ROWS - 1;
        }
        if (c == '\n' || c == '\r') {
            if (DebugClearToEol)
                BlankCells(x, y, DEBUG_COLUMNS - x);
            x = 0;
            y += 1;
            if (y > DEBUG_ROWS - 1) {
                DebugScroll();
                y = DEBUG_ROWS - 1;
            }
        } else if (c == '\t') {
            // Moves to the next multiple of 4: column 5 goes to 8, and 8 goes to 12. The clamp
            // keeps the tab on its row, so 77 goes to 79.
            int end = (x + DEBUG_TAB_WIDTH) / DEBUG_TAB_WIDTH * DEBUG_TAB_WIDTH;
            if (end > DEBUG_COLUMNS - 1)
                end = DEBUG_COLUMNS - 1;
            BlankCells(x, y, end - x);
            x = end;
        } else {
            uint8_t* cell = Cell(x, y);
            cell[0] = c;
            cell[1] = DebugAttribute;
            x += 1;
        }
    }
    DebugCursorX = x;
    DebugCursorY = y;
}

void DebugPrint(const char* format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    // Output beyond 1023 characters is cut; a formatting error prints nothing.
    if (std::vsnprintf(text, sizeof text, format, arguments) < 0)
        text[0] = 0;
    va_end(arguments);
    DebugWrite(DebugColumn, DebugRow, text);
    DebugColumn = DebugCursorX;
    DebugRow = DebugCursorY;
}

void DebugPutChars(int x, int y, int count, uint8_t character)
{
    // Cells run on in memory order; nothing is written past the last cell.
    int index = y * DEBUG_COLUMNS + x;
    for (int i = 0; i < count && index < DEBUG_COLUMNS * DEBUG_ROWS; ++i, ++index) {
        // A run that starts before the first cell still fills the part that lies on the page.
        if (index < 0)
            continue;
        DebugScreen[index * 2] = character;
        DebugScreen[index * 2 + 1] = DebugAttribute;
    }
}

void DebugRule(int row)
{
    if (row < 0 || row > DEBUG_ROWS - 1)
        return;
    DebugPutChars(0, row, DEBUG_COLUMNS, CP437_DOUBLE_HORIZONTAL);
}

void DebugClear()
{
    DebugPutChars(0, 0, DEBUG_COLUMNS * DEBUG_ROWS, ' ');
    DebugRow = 0;
    DebugColumn = 0;
}

void DebugSetAttribute(int style)
{
    uint8_t a = (style & 4) ? 11 : 3;
    if (style & 2)
        a |= 0x70;
    if (style & 1)
        a |= 0x80;
    // A refused style returns before anything is saved. Just one attribute is remembered, so a
    // second accepted call before DebugRestoreAttribute loses the first one saved.
    if ((style & 2) && (style & (8 | 4)))
        return;
    a |= 7;
    DebugSavedAttribute = DebugAttribute;
    DebugAttribute = a;
}

void DebugRestoreAttribute()
{
    DebugAttribute = DebugSavedAttribute;
}

void DebugTitle(const char* title)
{
    char row[DEBUG_COLUMNS + 1];
    std::memset(row, CP437_DOUBLE_HORIZONTAL, DEBUG_COLUMNS);
    row[DEBUG_COLUMNS] = 0;

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    row[71] = char(CP437_TITLE_LEFT);
    std::memcpy(row + 72, clock, 8);

    const int length = int(std::strlen(title));
    // The centre is taken over the 71 columns left of the clock's frame. An 11-character title
    // gives 35 - 6 = column 29, with its text in 30 to 40 and the right frame at 41.
    int column = (DEBUG_COLUMNS - 9) / 2 - (length + 2) / 2;
    if (column < 0)
        column = 0;
    // The framed title never runs into the clock.
    int room = 71 - column - 2;
    const int shown = length < room ? length : (room > 0 ? room : 0);
    row[column] = char(CP437_TITLE_LEFT);
    std::memcpy(row + column + 1, title, size_t(shown));
    row[column + 1 + shown] = char(CP437_TITLE_RIGHT);

    DebugSetAttribute(2);
    DebugWrite(0, 0, row);
    DebugRestoreAttribute();
    // The 80 characters leave the cursor past the row's end, so the position for the blocks is set
    // outright.
    DebugColumn = 0;
    DebugRow = 1;
}

void DebugReset()
{
    std::memset(DebugScreen, 0, MONO_TEXT_BYTES);
    DebugRow = DebugColumn = 0;
    DebugCursorX = DebugCursorY = 0;
    DebugAttribute = DebugSavedAttribute = 3;
    DebugClearToEol = 1;
    DebugPreviousFlags = 0;
    DebugLastRefresh = 0;
}

void DrawDebugOverlay()
{
    // The unsigned difference stays right when the millisecond clock wraps: from 0xFFFFFFF0 to
    // 0x10 is 32 ms.
    if (int32_t(FrameClockMs - DebugLastRefresh) < BrixConfigHerculesUpdateSpeed)
        return;
    DebugLastRefresh = FrameClockMs;
    const int flags = BrixConfigHerculesDebug;
    // The blocks overwrite their lines in place, so the text of a block just switched off would
    // otherwise remain on the page.
    if (flags != DebugPreviousFlags) {
        DebugClear();
        DebugPreviousFlags = flags;
    }
    if (flags)
        DebugTitle(" Lib Debug ");

    if (flags & DEBUG_SHOW_SPEED) {
        DebugPrint("Speed: %d Fps   Time: (%d<%d<%d) ms     \n", int(FrameStats.framesPerSecond),
                   int(FrameStats.publishedMinimum), int(FrameStats.average), int(FrameStats.publishedMaximum));
        DebugPrint("Chrono:%d   (%d)  \n", int(FrameClockMs), int(FrameClockMs - PreviousFrameClockMs));
        // DebugRule does not move the print position, so the row is stepped by hand.
        DebugRule(DebugRow);
        DebugRow += 1;
    }

    if (flags & DEBUG_SHOW_INPUT) {
        const int r = DebugRow;
        for (int b = 0; b < 16; ++b) {
            // Bit 0 lands in column 47 and bit 15 in column 32, so the pads read as binary
            // numbers.
            DebugPutChars(47 - b, r, 1, (PadBits1 >> b) & 1 ? '1' : '0');
            DebugPutChars(47 - b, r + 1, 1, (PadBits2 >> b) & 1 ? '1' : '0');
        }
        for (int i = 0; i < 128; ++i) {
            // Each cell shows two neighbouring KeyState entries, so 256 fit in four rows of 32
            // cells from column 48 on.
            const bool first = KeyState[2 * i] != 0, second = KeyState[2 * i + 1] != 0;
            const uint8_t ch = first && second ? CP437_FULL_BLOCK
                               : first         ? CP437_LEFT_HALF
                               : second        ? CP437_RIGHT_HALF
                                               : CP437_LIGHT_SHADE;
            DebugPutChars(48 + i % 32, r + i / 32, 1, ch);
        }
        // The texts below share their rows with the pad bits and the key map, which blanking to
        // the row's end would wipe.
        DebugClearToEol = 0;
        DebugPrint("MouseClick=%d (%d)\n", MouseButtons, PreviousMouseButtons);
        DebugPrint("RepeatClick=%d(%d,%d) \n", ClickRepeat, ClickRepeat & 1, ClickRepeat & 2);
        DebugPrint("Key:%d  Extend:%d  Scan:%d System:%d \n", LastKey, KeyModifiers, LastScan, ControlKeyDown);
        DebugPrint("NbJoy:%d (%s,%s)\n", JoystickCount, JoystickCount > 0 ? Joysticks[0].InstanceName : "",
                   JoystickCount > 1 ? Joysticks[1].InstanceName : "");
        DebugPrint("ClickOnce=%d  MouseXYZ(%d,%d,%d) DepMouseXYZ(%d,%d,%d)        \n", ClickEdge, MouseX, MouseY,
                   WheelPosition, MouseDeltaX, MouseDeltaY, WheelAccumulator);
        DebugRule(DebugRow);
        DebugClearToEol = 1;
        DebugRow += 1;
    }

    if (flags & DEBUG_SHOW_DISPLAY) {
        DebugPrint("FlagRedraw: %d  (NbFlipBox:%d)   \n", FullRefreshRequested, BoxesPresented);
        DebugPrint("RGB mask:%d,%d,%d\n", int(RedMask), int(GreenMask), int(BlueMask));
        DebugPrint("RGB size:%d,%d,%d\n", RedBitCount, GreenBitCount, BlueBitCount);
        DebugRule(DebugRow);
        DebugRow += 1;
    }

    if (flags & DEBUG_SHOW_BENCH) {
        const PrimitiveBenchStatistics& s = PrimitiveBenchStats;
        if (PolyBenchFlag) {
            DebugPrint("NbFrames for PolyBench; %d\n", s.Frames);
            DebugPrint("NbDrawPrim: (%d<%d<%d) Average:%d\n", s.DrawPrimMin, s.DrawPrimAverage, s.DrawPrimMax,
                       s.DrawPrimAverage);
            DebugPrint("PtPolySize: (%d<%d<%d) Average:%d\n", s.PolySizeMin, s.PolySizeAverage, s.PolySizeMax,
                       s.PolySizeAverage);
        } else {
            DebugPrint("\nPolyBenchFlag not activated !!!\n\n");
        }
        DebugRule(DebugRow);
        DebugRow += 1;
    }
    // The window opens once the program has been activated, so that it never takes the
    // program's first activation; from then on it follows every refresh.
    if (AppActive || MonoDisplayShown())
        MonoDisplayPresent();
}

}  // namespace brix
