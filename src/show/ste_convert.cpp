// ste_convert.cpp -- STE palettes and bitplanes to native form, shared colour arithmetic, the line palette table.
#include "show/ste_convert.h"

#include "brix/surface.h"
#include "brix/initial_values.h"
#include "show/data/show_data.h"

#include <cstring>

using namespace brix;

// Rewrites big-endian STE colours and bitplanes in place as native pixels and packed 4-bit pixels,
// and keeps the table of line palettes. Colours pass through NativePixel as 8-bit components;
// blends and fades first take pixels apart again with PixelToRgb. Parts fill the table through
// LineSlot when they are set up, and CurtainStep paints over it during their fade-out, one slot
// further from each end per call.
uint16_t LinePalettes[LinePaletteSlots][16];
uint16_t (*LinePaletteBase)[16] = LinePalettes + LinePaletteMargin;
int CurtainTop = -LinePaletteMargin;
int CurtainBottom = VisibleLinePalettes;

namespace {
const InitialValues LinePaletteStateStart(LinePalettes, CurtainTop, CurtainBottom);
}  // namespace

void ResetLinePaletteState()
{
    LinePaletteStateStart.Restore();
}

// A 4-bit STE component (least significant bit in bit 3) as an 8-bit value: 0x1 -> 32, 0x8 -> 16.
static int SteComponent(int n)
{
    // The low three bits are the high bits of the value and bit 3 is the lowest, so 0xF gives 224
    // + 16 = 240, the brightest level.
    return ((n & 7) << 5) | ((n & 8) << 1);
}

static uint16_t NativePixel(int r, int g, int b)
{
    return static_cast<uint16_t>(RedLut[r] + GreenLut[g] + BlueLut[b]);
}

void ConvertStePalette(uint16_t* colours, int count)
{
    uint8_t* bytes = reinterpret_cast<uint8_t*>(colours);
    for (int i = 0; i < count; i++) {
        // The three components are read before the same two bytes are overwritten. Bytes 0x07 0x77
        // give 224, 224, 224.
        int r = SteComponent(bytes[2 * i] & 15);
        int g = SteComponent(bytes[2 * i + 1] >> 4);
        int b = SteComponent(bytes[2 * i + 1] & 15);
        colours[i] = NativePixel(r, g, b);
    }
}

void ConvertBitplanes(void* data, int pixels)
{
    if (pixels <= 0)
        return;
    uint8_t* block = static_cast<uint8_t*>(data);
    // Whole blocks are converted, so the data must be padded to 8 bytes: 20 pixels take 2 blocks,
    // 16 bytes.
    int blocks = (pixels + 15) / 16;
    for (int n = 0; n < blocks; n++, block += 8) {
        // The planes are copied out first because the packed pixels go over the same 8 bytes.
        // Planes 0x8000, 0, 0x8000, 0 give pixel 0 the index 1 + 4 = 5, so byte 0 becomes 0x50.
        unsigned plane[4];
        for (int p = 0; p < 4; p++)
            plane[p] = static_cast<unsigned>(block[2 * p] << 8 | block[2 * p + 1]);
        for (int k = 0; k < 8; k++) {
            int index[2];
            for (int half = 0; half < 2; half++) {
                int bit = 15 - (2 * k + half);
                index[half] = static_cast<int>(((plane[0] >> bit) & 1) | ((plane[1] >> bit) & 1) << 1 |
                                               ((plane[2] >> bit) & 1) << 2 | ((plane[3] >> bit) & 1) << 3);
            }
            block[k] = static_cast<uint8_t>(index[0] << 4 | index[1]);
        }
    }
}

void ConvertTrueColour(uint16_t* words, int count)
{
    for (int i = 0; i < count; i++) {
        unsigned w = LittleWord(words, i);
        words[i] = NativePixel(((w >> 10) & 31) * 8, ((w >> 5) & 31) * 8, (w & 31) * 8);
    }
}

void ConvertTitlePicture()
{
    ConvertTrueColour(TitlePicture, TitlePixels);
}

void BlendPalette(const uint16_t* from, const uint16_t* to, uint16_t* out, int fraction, int count)
{
    for (int i = 0; i < count; i++) {
        const uint8_t* c0 = PixelToRgb[from[i]];
        const uint8_t* c1 = PixelToRgb[to[i]];
        int c[3];
        for (int k = 0; k < 3; k++)
            c[k] = c0[k] + (c1[k] - c0[k]) * fraction / 256;
        out[i] = NativePixel(c[0], c[1], c[2]);
    }
}

void FillPalette(uint16_t* palette, uint16_t pixel)
{
    for (int i = 0; i < 16; i++)
        palette[i] = pixel;
}

void FadePalette(uint16_t* palette, int level)
{
    for (int i = 0; i < 16; i++) {
        // Fading works on the stored result, so a second fade of the same palette darkens it
        // further; SetLinePalettes copies a fresh palette before it fades.
        const uint8_t* c = PixelToRgb[palette[i]];
        palette[i] = NativePixel(level * c[0] / 255, level * c[1] / 255, level * c[2] / 255);
    }
}

void ResetLinePalettes()
{
    // The slots keep their colours here; ResetLinePaletteState restores those too.
    LinePaletteBase = LinePalettes + LinePaletteMargin;
    CurtainTop = -LinePaletteMargin;
    CurtainBottom = VisibleLinePalettes;
}

void SetLinePalettes(const uint16_t* palette, int edgeFade)
{
    for (int s = 0; s < VisibleLinePalettes; s++)
        std::memcpy(LineSlot(s), palette, 16 * sizeof(uint16_t));
    if (!edgeFade)
        return;
    for (int k = 0; k < 8; k++) {
        FadePalette(LineSlot(k), 32 * k);
        // For k = 0 this is slot 137, in the margin, so the last visible slot, 136, gets level 32
        // while slot 0 at the top is black.
        FadePalette(LineSlot(VisibleLinePalettes - k), 32 * k);
    }
}

int CurtainStep()
{
    static const int topBar[5] = {0, 72, 182, 255, 182};     // red levels, top slot first
    static const int bottomBar[5] = {182, 255, 182, 72, 0};  // green levels, top slot first
    // The bars start in the margins, so the first red reaches slot 0 on the seventh call. The
    // black end of each bar trails and wipes the slots it leaves. From -10 and 137 the two
    // positions cross on call 74, which returns 0.
    for (int i = 0; i < 5; i++)
        FillPalette(LineSlot(CurtainTop + i), NativePixel(topBar[i], 0, 0));
    CurtainTop++;
    for (int i = 0; i < 5; i++)
        FillPalette(LineSlot(CurtainBottom + i), NativePixel(0, bottomBar[i], 0));
    CurtainBottom--;
    return CurtainTop < CurtainBottom;
}
