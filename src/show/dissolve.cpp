// dissolve.cpp -- part 4: a 416 x 30 picture band revealed and hidden through random 16 x 16 masks.
#include "show/dissolve.h"

#include "display/surface.h"
#include "display/primitives.h"
#include "show/data/show_data.h"

int DrawBand()
{
    const uint8_t* picture = reinterpret_cast<const uint8_t*>(BandPicture);
    uint16_t black = GetRgb(0, 0, 0);
    for (int i = 0; i < BandHeight; i++) {
        unsigned mask = LittleWord(DissolveMasks[FadeLevel], i & 15);
        const uint16_t* palette = BandPalettes + 16 * i;
        const uint8_t* source = picture + i * (BandWidth / 2);
        uint16_t* out = ShowOrigin + (BandTopLine + i) * LogPitch;
        for (int x = 0; x < BandWidth; x++) {
            int index = x & 1 ? source[x >> 1] & 15 : source[x >> 1] >> 4;
            out[x] = (mask >> (x & 15)) & 1 ? palette[index] : black;
        }
    }
    return CountDownPart();
}

static int DissolveInit()
{
    ShifterMode = 1;
    Box(0, 0, 640, 480, GetRgb(0, 0, 0));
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
    FadeLevel--;
    DrawBand();
    return FadeLevel != 0;
}

const PartHandlers DissolvePart = {DissolveInit, DissolveFadeIn, DrawBand, DissolveFadeOut};
