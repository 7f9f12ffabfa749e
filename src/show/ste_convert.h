// ste_convert.h -- STE palettes and bitplanes to native form, shared colour arithmetic, the line palette table.
#pragma once

#include <cstdint>

// ---- Conversions, each run once at start-up and in place ----

// Converts count STE colour words (byte 0 = 0000RRRR, byte 1 = GGGGBBBB, each 4-bit field with
// its least significant bit in bit 3) to native pixels in the same place; count <= 0 does nothing.
void ConvertStePalette(uint16_t* colours, int count);
// Converts (pixels + 15) / 16 blocks of four STE plane words (most significant byte first) to
// packed 4-bit pixels (pixel 2k in the high nibble of byte k); pixels <= 0 does nothing.
void ConvertBitplanes(void* data, int pixels);
// Converts count 15-bit colour words (least significant byte first; bits 14-10 red, 9-5 green,
// 4-0 blue, bit 15 unused) to native pixels, each 5-bit field times 8.
void ConvertTrueColour(uint16_t* words, int count);
// Converts the 640 x 480 TitlePicture so.
void ConvertTitlePicture();

// ---- Colour arithmetic through the pixel-format tables ----

// out[i] := from[i] + (to[i] - from[i]) x fraction / 256 per component, fraction 0-255.
// out may be from or to.
void BlendPalette(const uint16_t* from, const uint16_t* to, uint16_t* out, int fraction, int count);
// Sets the 16 entries of a palette to one pixel.
void FillPalette(uint16_t* palette, uint16_t pixel);
// Scales the 16 entries of a palette in place: level 0 black, 255 unchanged.
void FadePalette(uint16_t* palette, int level);

// ---- Line palettes: one 16-colour palette per pair of lines of a line distorter ----

constexpr int LinePaletteSlots = 157;     // 10 top margin slots, 137 visible, 10 bottom margin
constexpr int LinePaletteMargin = 10;     // slots above visible slot 0 (and below slot 136)
constexpr int VisibleLinePalettes = 137;  // visible slot s colours area lines 2s and 2s + 1

// The whole table, margins included: slot m (0-156) at LinePalettes[m].
extern uint16_t LinePalettes[LinePaletteSlots][16];
// Visible slot 0, the slot the line renderer starts from.
extern uint16_t (*LinePaletteBase)[16];
// Next slots the curtain writes, counted from visible slot 0 (reset -10 and 137).
extern int CurtainTop;
extern int CurtainBottom;

// Visible slot s (-10 to 146) counted from the table base.
inline uint16_t* LineSlot(int s)
{
    return LinePaletteBase[s];
}

// Puts the table base and the two curtain positions back to their start values.
void ResetLinePalettes();
// Copies one palette into the 137 visible slots; with edgeFade non-zero, fades slots 0-7 and
// 137 down to 130 from black up (levels 0, 32, ... 224).
void SetLinePalettes(const uint16_t* palette, int edgeFade);
// One step of the curtain: a red bar sweeps down from the top margin and a green bar up from the
// bottom margin, leaving black slots behind. 1 while the bars have not met, 0 when they meet.
int CurtainStep();

// Puts the line palettes and the curtain back to their program-start values.
void ResetLinePaletteState();
