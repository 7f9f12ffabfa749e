// show_distort.cpp -- the line distorter against a plain row-by-row copy of the same 416 x 274 pixels.
#include "display/surface.h"
#include "show/distort.h"
#include "show/show.h"
#include "show/ste_convert.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace brix;

namespace {

// A 640 x 480 back buffer and a 416 x 274 packed source with margins, as the picture distorter uses.
struct DistortScene {
    DistortScene()
    {
        LogPitch = 640;
        std::mt19937 random(7);
        for (uint8_t& b : source)
            b = static_cast<uint8_t>(random());
        for (uint16_t& p : copySource)
            p = static_cast<uint16_t>(random());
        ResetLinePalettes();
        for (auto& slot : LinePalettes)
            for (uint16_t& p : slot)
                p = static_cast<uint16_t>(random());
        ShowOrigin = screen.data() + 103 * 640 + 113;
        DistortSource = source.data() + 2 * 208;
        SourceStride = 208;
        SourceLines = 274;
        LinePhase = 0;
        // Offsets of the picture distorter's range (-98 to 107), odd and even.
        for (int k = 0; k < DistortAreaHeight; k++)
            LineOffsets[k] = static_cast<int>(random() % 206) - 98;
    }
    std::vector<uint16_t> screen = std::vector<uint16_t>(640 * 480);
    std::vector<uint8_t> source = std::vector<uint8_t>(208 * (274 + 4));
    std::vector<uint16_t> copySource = std::vector<uint16_t>(416 * 274);
};

// Arg: 0 the plain drawer, 1 SSSE3, 2 AVX2 (the one the show picks where the processor has it).
void RenderDistortionArea(benchmark::State& state)
{
    DistortScene scene;
    const DistortLineFn drawers[] = {DrawDistortLinePortable, Ssse3DistortLine(), Avx2DistortLine()};
    const char* const names[] = {"portable", "SSSE3", "AVX2"};
    DistortLineFn chosen = DrawDistortLine;
    DrawDistortLine = drawers[state.range(0)];
    if (!DrawDistortLine) {
        DrawDistortLine = chosen;
        state.SkipWithError("not offered by this processor");
        return;
    }
    for (auto _ : state) {
        RenderDistortion();
        benchmark::ClobberMemory();
    }
    state.SetLabel(drawers[state.range(0)] == chosen ? std::string(names[state.range(0)]) + " (in use)"
                                                     : names[state.range(0)]);
    DrawDistortLine = chosen;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 416 * 274 * 2);
}
BENCHMARK(RenderDistortionArea)->Arg(0)->Arg(1)->Arg(2);

// The yardstick: the same pixels copied line by line from a packed 16-bit picture.
void CopyAreaWithMemcpy(benchmark::State& state)
{
    DistortScene scene;
    for (auto _ : state) {
        uint16_t* out = ShowOrigin;
        const uint16_t* in = scene.copySource.data();
        for (int k = 0; k < DistortAreaHeight; k++, out += LogPitch, in += DistortAreaWidth)
            std::memcpy(out, in, DistortAreaWidth * sizeof(uint16_t));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 416 * 274 * 2);
}
BENCHMARK(CopyAreaWithMemcpy);

}  // namespace
