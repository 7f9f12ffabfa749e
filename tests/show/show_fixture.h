// show_fixture.h -- what the show's tests share: 5-6-5 pixel tables and a back buffer of their own.
#pragma once

#include "display/clip.h"
#include "display/surface.h"
#include "core/framework.h"
#include "show/show.h"

#include <cstdint>
#include <vector>

using namespace brix;

// Fills RedLut, GreenLut, BlueLut and PixelToRgb for a 5-6-5 display, as the display does.
inline void Build565Tables()
{
    for (int i = 0; i < 256; i++) {
        RedLut[i] = static_cast<uint16_t>((i >> 3) << 11);
        GreenLut[i] = static_cast<uint16_t>((i >> 2) << 5);
        BlueLut[i] = static_cast<uint16_t>(i >> 3);
    }
    for (int p = 0; p < 65536; p++) {
        PixelToRgb[p][0] = static_cast<uint8_t>((p >> 11) << 3);
        PixelToRgb[p][1] = static_cast<uint8_t>(((p >> 5) & 63) << 2);
        PixelToRgb[p][2] = static_cast<uint8_t>((p & 31) << 3);
    }
}

// The show and the library back at program start on the headless backend, with what the show's
// start-up would have made: the 5-6-5 tables, a 640 x 480 screen, the sine table and the converted data.
inline void StartShowTest()
{
    ShowReset(PLATFORM_HEADLESS);
    Build565Tables();
    SetScreenSize(640, 480);
    BuildLineOffsets();
    BuildSinTable();
    ConvertShowData();
}

inline uint16_t Pixel565(int r, int g, int b)
{
    return static_cast<uint16_t>(RedLut[r] + GreenLut[g] + BlueLut[b]);
}

// A 640 x 480 back buffer with a sentinel value around the areas.
struct TestScreen {
    static constexpr uint16_t Sentinel = 0xBEEF;
    std::vector<uint16_t> pixels = std::vector<uint16_t>(640 * 480, Sentinel);
    uint16_t* At(int x, int y) { return pixels.data() + y * 640 + x; }
};
