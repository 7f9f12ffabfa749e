// dissolve.cpp -- part 4: a 416 x 30 picture band revealed and hidden through random 16 x 16 masks.
#include "show/dissolve.h"

#include "brix/surface.h"
#include "brix/primitives.h"
#include "show/data/show_data.h"

#include <algorithm>

using namespace brix;

// Shows packed 4-bit pixels through a repeating 16 x 16 mask: a set bit lets the pixel's colour
// through, a clear bit gives black. FadeLevel picks the mask; the fade-in raises it to 149, the
// run phase holds it and the fade-out lowers it to 0. DrawBand draws in all three phases.
int DrawBand()
{
    const uint8_t* picture = reinterpret_cast<const uint8_t*>(BandPicture);
    // choices[index + 16 × mask bit]: black where the line's mask hides the pixel, else its colour.
    uint16_t choices[32];
    std::fill_n(choices, 16, GetRgb(0, 0, 0));
    static_assert(BandWidth % 16 == 0, "the mask repeats every 16 pixels");
    for (int i = 0; i < BandHeight; i++) {
        unsigned mask = LittleWord(DissolveMasks[FadeLevel], i & 15);
        std::copy_n(BandPalettes + 16 * i, 16, choices + 16);
        const uint8_t* source = picture + i * (BandWidth / 2);
        uint16_t* out = ShowOrigin + (BandTopLine + i) * LogPitch;
        for (int x0 = 0; x0 < BandWidth; x0 += 16, source += 8, out += 16)
            for (int x = 0; x < 16; x += 2) {
                const unsigned pair = source[x >> 1];
                // Byte 0x5A with this mask bit set reads choices[21], colour 5; with it clear,
                // choices[5], black.
                out[x] = choices[(pair >> 4) | ((mask >> x) & 1) << 4];
                out[x + 1] = choices[(pair & 15) | ((mask >> (x + 1)) & 1) << 4];
            }
    }
    return CountDownPart();
}

static int DissolveInit()
{
    ShifterMode = 1;
    Box(0, 0, 640, 480, GetRgb(0, 0, 0));
    // The 149 fade-in draws count down too, so the run phase starts at 101.
    PartCountdown = 250;
    FadeLevel = 0;
    return 0;
}

static int DissolveFadeIn()
{
    DrawBand();
    FadeLevel++;
    return FadeLevel < 149;
}

static int DissolveFadeOut()
{
    // Lowered before drawing, since mask 149 was already shown; the last step draws mask 0.
    FadeLevel--;
    DrawBand();
    return FadeLevel != 0;
}

const PartHandlers DissolvePart = {DissolveInit, DissolveFadeIn, DrawBand, DissolveFadeOut};
