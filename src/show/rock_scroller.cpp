// rock_scroller.cpp -- part 0: a big-font text strip repeated down the overscan area, waving, scrolling and bouncing.
#include "show/rock_scroller.h"

#include "brix/framework.h"
#include "brix/initial_values.h"
#include "show/data/show_data.h"
#include "show/distort.h"
#include "show/ste_convert.h"

#include <cstdlib>
#include <cstring>

using namespace brix;

uint8_t* RockStrip;
int RockStripChars;
int ScrollX;
int WaveA;
int WaveB;
int BouncePhase;

namespace {
const InitialValues RockScrollerStart(ScrollX, WaveA, WaveB, BouncePhase);
}  // namespace

void ResetRockScroller()
{
    RockScrollerStart.Restore();
}

constexpr int GlyphRowBytes = RockGlyphWidth / 2;  // 16 bytes per glyph row
// A window reads up to 832 pixels past its start and starts at most 416 pixels past ScrollX;
// the last row's overrun reads this copy of the first row's beginning, as every other row reads
// the row after it.
constexpr int StripTailBytes = 1024;

static int Sine(int a)
{
    return SinTable[a & 4095];
}

void BuildRockStrip()
{
    int n = static_cast<int>(std::strlen(RockText));
    int rowBytes = GlyphRowBytes * n;
    RockStrip = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(16 * rowBytes + StripTailBytes), 1));
    if (!RockStrip)
        FatalError("Unable to allocate room for RockScroller");
    RockStripChars = n;
    const uint8_t* font = reinterpret_cast<const uint8_t*>(RockFont);
    for (int i = 0; i < n; i++) {
        if (RockText[i] >= 'a' && RockText[i] <= 'z')
            RockText[i] = static_cast<char>(RockText[i] - 'a' + 'A');
        // Index by the byte value: a signed index would read before the table for codes >= 128.
        int g = RockMap[static_cast<uint8_t>(RockText[i])];
        for (int r = 0; r < 16; r++)
            std::memcpy(RockStrip + r * rowBytes + GlyphRowBytes * i, font + 256 * g + GlyphRowBytes * r,
                        GlyphRowBytes);
    }
    std::memcpy(RockStrip + 16 * rowBytes, RockStrip, StripTailBytes < rowBytes ? StripTailBytes : rowBytes);
}

void SetRockPalettes()
{
    SetLinePalettes(ScrollerPalette, 0);
    for (int s = 0; s < VisibleLinePalettes; s++) {
        uint16_t* slot = LineSlot(s);
        std::memcpy(slot + 1, ScrollerRasters + 8 * (s & 63), 8 * sizeof(uint16_t));
        std::memcpy(slot + 9, ScrollerShades + 7 * ((s + 1) / 9), 7 * sizeof(uint16_t));
    }
}

int RockScrollerRun()
{
    for (int k = 0; k < DistortAreaHeight; k++)
        LineOffsets[k] = (((Sine(WaveA + 4 * k) * 208 >> 12) * Sine(WaveB + 7 * k)) >> 12) + ScrollX + 208;
    WaveA += 4;
    WaveB += 7;
    ScrollX += 2;
    if (ScrollX >= RockGlyphWidth * RockStripChars)
        ScrollX -= RockGlyphWidth * RockStripChars;
    int b = BouncePhase;
    BouncePhase += 28;
    LinePhase = std::abs((Sine(b) * 16) >> 12);
    RenderDistortion();
    return 1;
}

static int RockScrollerInit()
{
    ShifterMode = 1;
    DistortSource = RockStrip;
    SourceStride = GlyphRowBytes * RockStripChars;
    SourceLines = 16;
    LinePhase = 0;
    SetRockPalettes();
    return 0;
}

static int RockScrollerFadeOut()
{
    RockScrollerRun();
    return CurtainStep();
}

const PartHandlers RockScrollerPart = {RockScrollerInit, EmptyHandler, RockScrollerRun, RockScrollerFadeOut};
