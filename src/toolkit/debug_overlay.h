// debug_overlay.h -- the monochrome 80 x 25 text screen of frame, input and display statistics.
#pragma once

#include <cstdint>

namespace brix {

constexpr int DEBUG_COLUMNS = 80;
constexpr int DEBUG_ROWS = 25;
constexpr int DEBUG_TAB_WIDTH = 4;  // tab stops every 4 columns

// Block bits of BrixConfigHerculesDebug (bit 0 switches the overlay on).
constexpr int DEBUG_SHOW_SPEED = 0x02;    // frame rate, frame times, clock
constexpr int DEBUG_SHOW_INPUT = 0x04;    // pad bits, key map, mouse, keys, joysticks
constexpr int DEBUG_SHOW_DISPLAY = 0x10;  // refresh flag, flip boxes, pixel format
constexpr int DEBUG_SHOW_BENCH = 0x20;    // primitive renderer statistics

// Code page 437 characters the overlay draws with.
constexpr uint8_t CP437_DOUBLE_HORIZONTAL = 205;
constexpr uint8_t CP437_TITLE_LEFT = 181;
constexpr uint8_t CP437_TITLE_RIGHT = 198;
constexpr uint8_t CP437_FULL_BLOCK = 219;
constexpr uint8_t CP437_LEFT_HALF = 221;
constexpr uint8_t CP437_RIGHT_HALF = 222;
constexpr uint8_t CP437_LIGHT_SHADE = 176;

// The text memory: 25 rows of 80 cells, each cell the character then its attribute (4000 bytes).
// It is the monochrome display's own memory; a cell of two zero bytes is blank.
extern uint8_t* DebugScreen;
extern int DebugRow, DebugColumn;       // where DebugPrint writes next
extern int DebugCursorX, DebugCursorY;  // where the last DebugWrite ended
extern uint8_t DebugAttribute;          // attribute of the cells written (initially 3)
extern uint8_t DebugSavedAttribute;     // attribute saved by DebugSetAttribute (initially 3)
extern int DebugClearToEol;             // 1: a line end blanks the rest of its row
extern int DebugPreviousFlags;          // BrixConfigHerculesDebug at the last refresh
extern uint32_t DebugLastRefresh;       // FrameClockMs of the last refresh

// The primitive renderer's benchmark counters shown by the bench block (filled by the renderer
// while PolyBenchFlag is set; all zero without it).
struct PrimitiveBenchStatistics {
    int Frames;                                     // frames measured
    int DrawPrimMin, DrawPrimAverage, DrawPrimMax;  // primitives drawn per frame
    int PolySizeMin, PolySizeAverage, PolySizeMax;  // polygon sizes, pixels
};
extern PrimitiveBenchStatistics PrimitiveBenchStats;

// Refreshes the page when at least BrixConfigHerculesUpdateSpeed ms have passed since the last one.
void DrawDebugOverlay();
// printf into a 1024-character buffer, written at (DebugColumn, DebugRow); the position follows.
void DebugPrint(const char* format, ...);
// Writes a zero-terminated text from cell (x, y); line ends, tabs and scrolling as on a terminal.
void DebugWrite(int x, int y, const char* text);
// count cells from (x, y) on, in memory order, get character and DebugAttribute.
void DebugPutChars(int x, int y, int count, uint8_t character);
// The 80 cells of row get the double horizontal line.
void DebugRule(int row);
// Every cell becomes a space in DebugAttribute; the print position returns to (0, 0).
void DebugClear();
// Rows 1 .. 24 move up one row; row 24 becomes blank.
void DebugScroll();
// style bit 4 bright, 2 reverse, 1 blink; reverse with bright or bit 8 is refused.
void DebugSetAttribute(int style);
void DebugRestoreAttribute();
// The title row: the framed title near the middle and the time of day at the right end.
void DebugTitle(const char* title);
// Returns the overlay to its state at start-up (text memory cleared, attributes 3).
void DebugReset();

// Puts the overlay's cursor, attributes and statistics above back to their program-start values.
void ResetDebugOverlay();

}  // namespace brix
