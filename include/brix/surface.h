/// \file surface.h
/// The screen geometry, the pixel-format tables and the lock of the back buffer.
#pragma once

#include "brix/export.h"

#include <cstdint>

namespace brix {

// ---- screen geometry (library default 800 × 600 until SetScreenSize) ----
BRIX_API extern int ScreenWidth;   ///< pixels (640 in the show)
BRIX_API extern int ScreenHeight;  ///< pixels (480 in the show)
BRIX_API extern int LogPitch;      ///< pixels per back-buffer line: always ScreenWidth
BRIX_API extern int BytesPerLine;  ///< ScreenWidth × 2
BRIX_API extern int ScreenRight;   ///< ScreenWidth - 1
BRIX_API extern int ScreenBottom;  ///< ScreenHeight - 1

// ---- pixel format of the display ----
/// low 16 bits of the reported masks
///@{
BRIX_API extern uint32_t RedMask, GreenMask, BlueMask;
///@}
/// leading zero bits of each mask within 16 bits
///@{
BRIX_API extern int RedShift, GreenShift, BlueShift;
///@}
/// index of each mask's lowest set bit
///@{
BRIX_API extern int RedLowBit, GreenLowBit, BlueLowBit;
///@}
/// set bits of each mask
///@{
BRIX_API extern int RedBitCount, GreenBitCount, BlueBitCount;
///@}
/// 1 for 5-6-5 (0xF800, 0x07E0, 0x001F), 2 for 5-5-5 (0x7C00, 0x03E0, 0x001F), otherwise 0.
BRIX_API extern int PixelFormatCode;

// ---- conversion tables (filled by BuildPixelTables) ----
/// 8-bit component -> that component's bits of a native pixel; a pixel is RedLut[r] + GreenLut[g] + BlueLut[b].
///@{
BRIX_API extern uint16_t RedLut[256];
BRIX_API extern uint16_t GreenLut[256];
BRIX_API extern uint16_t BlueLut[256];
///@}
/// Native pixel -> red, green, blue bytes (a 5-bit component c becomes c × 8).
BRIX_API extern uint8_t PixelToRgb[65536][3];
/// 15-bit colour (red bits 0-4, green 5-9, blue 10-14; bit 15 ignored) -> native pixel.
BRIX_API extern uint16_t Rgb15ToPixel[65536];
/// For the primitive renderer, index i × 32 + j (i, j 0..31): m = min((i × j) >> 4, 31) as
/// m, m << 5, m << 6, m << 10, m << 11.
BRIX_API extern uint16_t ModulationTables[5][1024];
/// For the primitive renderer, index b × 32 + f: average, saturated sum, difference, quarter sum.
BRIX_API extern uint16_t BlendTables[4][1024];
/// For the primitive renderer: 16 dithered rows (values 0..255 raised by 8 where the pattern is
/// set), then 16 identity rows.
BRIX_API extern uint8_t DitherTables[32][256];

// ---- display modes offered (16 or 15 bits per pixel, at most 50) ----
constexpr int MAX_DISPLAY_MODES = 50;  ///< capacity of DisplayModes
/// One display mode of the screen.
struct DisplayMode {
    int width;         ///< pixels
    int height;        ///< pixels
    int bitsPerPixel;  ///< 15 or 16
    uint32_t caps;     ///< the mode's capability bits
};
BRIX_API extern DisplayMode DisplayModes[MAX_DISPLAY_MODES];  ///< the modes found, DisplayModeCount of them
BRIX_API extern int DisplayModeCount;                         ///< 0..MAX_DISPLAY_MODES

/// Sets the geometry above and centres the mouse (position and centre) at (width / 2, height / 2).
BRIX_API void SetScreenSize(int width, int height);
/// Creates the DirectDraw object, the primary and back surfaces and the clipper for the window.
/// 1 when all exist; 0 after a failure (message boxes shown, objects released, window destroyed).
BRIX_API int DDrawAlloc(int width, int height);
/// Releases the primary surface, the back surface and the DirectDraw object, if any.
BRIX_API void ReleaseDirectDraw();
/// Fills the tables above from the primary surface's masks (after a successful DDrawAlloc).
BRIX_API void BuildPixelTables();
/// The native pixel of (red, green, blue); only the low 8 bits of each are used.
BRIX_API uint16_t GetRgb(int red, int green, int blue);

// ---- the lock of the back buffer ----
/// The first pixel of the locked back buffer, null outside a frame. Pixel (x, y) is
/// LogScreen[y * LogPitch + x].
BRIX_API extern uint16_t* LogScreen;
/// Locks the back buffer and sets LogScreen; fatal "LockLog: BackBuffer Lock failed !!!".
///@{
BRIX_API void LockLog();
BRIX_API void UnlockLog();
///@}

}  // namespace brix
