// text_pages.cpp -- part 3: one line of text fading in and out under a swinging trail of shaded balls.
#include "show/text_pages.h"

#include "brix/surface.h"
#include "brix/primitives.h"
#include "brix/framework.h"
#include "brix/initial_values.h"
#include "show/data/show_data.h"
#include "show/ste_convert.h"

#include <array>
#include <cstring>

using namespace brix;

// Plays one text page per occurrence of part 3. TextPageInit takes the next entry of TextPages and
// unpacks the ball; after that the fade-in, main and fade-out handlers all draw through
// DrawTextPage and differ in how they move FadeLevel and when they end. Text and balls share
// WorkPalette: the text uses entries 0-3, the balls 4, 8 and 12.
int PageIndex;
uint8_t BallShape[16][16];
int BallPhases[4];

static const char* PageText;  // text of the page being played

namespace {
// BallShape is left out because TextPageInit rebuilds it for each page.
const InitialValues TextPagesStart(PageIndex, BallPhases, PageText);
}  // namespace

void ResetTextPages()
{
    TextPagesStart.Restore();
}

static int Sine(int a)
{
    // The mask wraps the phase to the table, negative ones too: -11 becomes 4085. BallPhases can
    // therefore run down without a reset.
    return SinTable[a & 4095];
}

// The 8 bits of a glyph row's plane byte, one a byte in pixel order (bit 7 first, in the lowest byte).
static const std::array<uint64_t, 256> SpreadBits = [] {
    std::array<uint64_t, 256> spread{};
    for (int b = 0; b < 256; b++)
        for (int x = 0; x < 8; x++)
            spread[static_cast<size_t>(b)] |= static_cast<uint64_t>((b >> (7 - x)) & 1) << (8 * x);
    return spread;
}();

void DrawTextLine(uint16_t* line, int pitch, const char* text, const uint16_t* palette)
{
    for (int i = 0; text[i]; i++) {
        // The cast keeps characters above 127 from giving a negative index. Nothing here clips the
        // text: a 320-pixel area holds 40 characters.
        const uint8_t* glyph = TextFont + GlyphMap[static_cast<uint8_t>(text[i])] * TextGlyphBytes;
        uint16_t* cell = line + 8 * i;
        for (int r = 0; r < 14; r++, cell += pitch) {
            // Colour index of each pixel: plane 0 in bit 0, plane 1 in bit 1.
            const uint64_t indices = SpreadBits[glyph[2 * r]] | SpreadBits[glyph[2 * r + 1]] << 1;
            for (int x = 0; x < 8; x++)
                cell[x] = palette[(indices >> (8 * x)) & 3];
        }
    }
}

static void DrawBall(uint16_t* topLeft)
{
    for (int r = 0; r < 16; r++, topLeft += LogPitch)
        for (int k = 0; k < 16; k++)
            if (BallShape[r][k])
                topLeft[k] = WorkPalette[4 * BallShape[r][k]];
}

int DrawTextPage()
{
    Box(112, 102, 528, 376, GetRgb(0, 0, 0));
    FadeWorkPalette(TextPalette);
    DrawTextLine(ShowOrigin + 100 * LogPitch, LogPitch, PageText, WorkPalette);
    int& x1 = BallPhases[0];
    int& x2 = BallPhases[1];
    int& y1 = BallPhases[2];
    int& y2 = BallPhases[3];
    for (int k = 0; k < 15; k++) {
        int j = 68 * k + 1024;
        int x = ((Sine(x1 + j) * 143 >> 12) * Sine(x2 + j)) >> 12;
        int y = (((Sine(y1 + j) * 70 >> 12) * Sine(y2 + j)) >> 12) + 92;
        DrawBall(ShowOrigin + y * LogPitch + 152 + x);
    }
    x2 -= 22;
    y2 -= 34;
    x1 -= 11;
    y1 -= 45;
    return CountDownPart();
}

static int TextPageInit()
{
    const TextPage& page = TextPages[PageIndex++];
    PageText = page.text;
    ShifterMode = 2;
    FadeLevel = 0;
    // The 16 steps of the fade-in also count down, and the added 16 makes up for them. Only the
    // low byte of the duration counts: 300 gives 44 + 16 = 60.
    PartCountdown = static_cast<int>(page.duration & 255) + 16;
    for (int r = 0; r < 16; r++) {
        const uint8_t* row = BallSprite + 16 * r;
        unsigned a = static_cast<unsigned>(row[4] << 8 | row[5]);
        unsigned b = static_cast<unsigned>(row[6] << 8 | row[7]);
        // BallSprite is still in plane form, with words 2 and 3 of a row read here. Bit k goes to
        // column k, the opposite of the order in ConvertBitplanes.
        for (int k = 0; k < 16; k++)
            BallShape[r][k] = static_cast<uint8_t>(((a >> k) & 1) | ((b >> k) & 1) << 1);
    }
    return 0;
}

static int TextPageFadeIn()
{
    DrawTextPage();
    FadeLevel++;
    return FadeLevel <= 15;
}

static int TextPageFadeOut()
{
    // The fade-in leaves FadeLevel at 16, so this draws levels 16 down to 0, 17 steps.
    DrawTextPage();
    FadeLevel--;
    return FadeLevel >= 0;
}

const PartHandlers TextPagePart = {TextPageInit, TextPageFadeIn, DrawTextPage, TextPageFadeOut};
