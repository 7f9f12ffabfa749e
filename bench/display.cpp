// display_bench.cpp -- the cost of the display's hot paths: clipped fills, lines, the pixel tables, a frame's copy.
#include "display/clip.h"
#include "display/flipbox.h"
#include "display/primitives.h"
#include "display/surface.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace brix;

namespace {

// A 640 × 480 back buffer in plain memory with the whole screen as the clip.
std::vector<uint16_t>& Screen()
{
    static std::vector<uint16_t> pixels(640 * 480);
    SetScreenSize(640, 480);
    BuildLineOffsets();
    ResetClip();
    LogScreen = pixels.data();
    return pixels;
}

void BM_BoxWholeScreen(benchmark::State& state)
{
    Screen();
    uint16_t p = 0;
    for (auto _ : state) {
        Box(0, 0, 640, 480, ++p);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 640 * 480 * 2);
}
BENCHMARK(BM_BoxWholeScreen);

void BM_BoxShowArea(benchmark::State& state)
{
    Screen();
    SetClip(112, 103, 527, 376);  // the 416 × 274 overscan area
    for (auto _ : state) {
        Box(0, 0, 640, 480, 0);
        benchmark::ClobberMemory();
    }
    ResetClip();
}
BENCHMARK(BM_BoxShowArea);

void BM_LineClipped(benchmark::State& state)
{
    Screen();
    int i = 0;
    for (auto _ : state) {
        Line(-200 + i % 50, -100, 900, 600 - i % 70, 0xFFFF);
        ++i;
    }
}
BENCHMARK(BM_LineClipped);

void BM_BuildPixelTables(benchmark::State& state)
{
    RedMask = 0xF800;
    GreenMask = 0x07E0;
    BlueMask = 0x001F;
    for (auto _ : state)
        BuildPixelTables();
}
BENCHMARK(BM_BuildPixelTables);

void BM_GetRgbPerPixel(benchmark::State& state)
{
    std::vector<uint16_t>& pixels = Screen();
    for (auto _ : state) {
        for (int i = 0; i < 640 * 480; ++i)
            pixels[i] = GetRgb(i, i >> 3, i >> 7);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GetRgbPerPixel);

}  // namespace
