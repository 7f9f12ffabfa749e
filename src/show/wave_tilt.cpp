// wave_tilt.cpp -- parts 6 and 7: one line pattern bent by two waves, or shown straight, swinging or tilted.
#include "show/wave_tilt.h"

#include "brix/surface.h"
#include "brix/framework.h"
#include "brix/initial_values.h"
#include "show/data/show_data.h"
#include "show/distort.h"
#include "show/ste_convert.h"

#include <cstring>

using namespace brix;

// Writes an offset for each area line into LineOffsets and lets RenderDistortion draw the one-line
// source with them. Part 6 adds two moving sine waves; part 7 holds the lines straight, swings
// them together or tilts them. WaveCount and TiltVariant go up at each init and choose the source,
// the motion and the line palettes. Both parts keep moving during the fade-out while CurtainStep
// closes over them.
uint8_t WaveCount;
int WaveTime;
int TiltVariant = -1;
int TiltPhase;
int FrameCounter = FrameCount;

namespace {
const InitialValues WaveTiltStart(WaveCount, WaveTime, TiltVariant, TiltPhase, FrameCounter);
}  // namespace

void ResetWaveTilt()
{
    WaveTiltStart.Restore();
}

static int Sine(int a)
{
    return SinTable[a & 4095];
}

const uint8_t* NextFrame()
{
    // Frames run from FrameCount - 1 down to 0 and start over. Both parts share the counter, so
    // the animation goes on from one to the next.
    if (FrameCounter == 0)
        FrameCounter = FrameCount;
    FrameCounter--;
    return reinterpret_cast<const uint8_t*>(FrameStrip) + FrameCounter * (FrameWidth / 2);
}

void BuildWaveGradient()
{
    // The last band fades toward black.
    uint16_t black[16];
    FillPalette(black, GetRgb(0, 0, 0));
    // Nine bands of 16 slots fill slots 0-143; those from 137 on lie in the bottom margin. Slot 40
    // is band 2, j = 8, fraction 128: halfway from palette 2 to palette 3.
    for (int i = 0; i < 9; i++) {
        const uint16_t* to = i < 8 ? WavePalettes + 16 * (i + 1) : black;
        for (int j = 0; j < 16; j++)
            BlendPalette(WavePalettes + 16 * i, to, LineSlot(16 * i + j), 16 * j, 16);
    }
}

void BuildTiltGradient()
{
    // Fills the whole table first, since the loop writes slots 16-111 only. The ramps of A and B
    // each run forward and then back, so slot 95 is the first palette of B again, where the last
    // blend back to TiltPalette starts.
    SetLinePalettes(TiltPalette, 1);
    for (int j = 0; j < 16; j++) {
        BlendPalette(TiltPalette, TiltPalettesA, LineSlot(16 + j), 16 * j, 16);
        std::memcpy(LineSlot(32 + j), TiltPalettesA + 16 * j, 16 * sizeof(uint16_t));
        std::memcpy(LineSlot(48 + j), TiltPalettesA + 16 * (15 - j), 16 * sizeof(uint16_t));
        std::memcpy(LineSlot(64 + j), TiltPalettesB + 16 * j, 16 * sizeof(uint16_t));
        std::memcpy(LineSlot(80 + j), TiltPalettesB + 16 * (15 - j), 16 * sizeof(uint16_t));
        BlendPalette(TiltPalettesB, TiltPalette, LineSlot(96 + j), 16 * j, 16);
    }
}

int WaveDistortRun()
{
    if (WaveCount == 2)
        DistortSource = NextFrame();
    int t = WaveTime++;
    // 8192 is two turns of the sine table, so a wave repeats after 180 steps. The 90 steps added
    // for b are 2048, half a turn. Multiplying first keeps the fraction that 8192 / 360 would
    // lose.
    int a = t * 8192 / 360;
    int b = (t + 90) * 8192 / 360;
    // The wide wave repeats about every 186 lines, the narrow one about every 30. With sines of up
    // to 4096 the offsets stay within 137 - 74 = 63 and 137 + 74 = 211.
    for (int k = 0; k < DistortAreaHeight; k++)
        LineOffsets[k] = ((Sine(a + 22 * k) * 50) >> 12) + ((Sine(b + 136 * k) * 24) >> 12) + 137;
    RenderDistortion();
    return CountDownPart();
}

static int WaveDistortInit()
{
    ShifterMode = 1;
    WaveCount++;
    DistortSource = WaveCount == 1 ? reinterpret_cast<const uint8_t*>(WaveLine) + 68 / 2
                                   : reinterpret_cast<const uint8_t*>(FrameStrip);
    BuildWaveGradient();
    SourceStride = 208;
    SourceLines = 1;
    LinePhase = 0;
    PartCountdown = 600;
    return 0;
}

static int WaveDistortFadeOut()
{
    // The result of the countdown is ignored here; the curtain decides when the part ends.
    WaveDistortRun();
    return CurtainStep();
}

int TiltDistortRun()
{
    DistortSource = NextFrame();
    if (TiltVariant == 0) {
        for (int k = 0; k < DistortAreaHeight; k++)
            LineOffsets[k] = 140;
    } else if (TiltVariant == 1) {
        int o = ((Sine(TiltPhase) * 30) >> 12) + 170;
        TiltPhase += 30;
        for (int k = 0; k < DistortAreaHeight; k++)
            LineOffsets[k] = o;
    } else {
        // Variants 2, 3 and 4 share this tilt and differ in their palettes. The lines pivot about
        // the middle of the area: v = 60 gives 230 at the top, 170 halfway and nearly 110 at the
        // bottom.
        int v = (Sine(TiltPhase) * 60) >> 12;
        TiltPhase += 20;
        for (int k = 0; k < DistortAreaHeight; k++)
            LineOffsets[k] = 170 + v + k * (-2 * v) / DistortAreaHeight;
    }
    RenderDistortion();
    return CountDownPart();
}

static int TiltDistortInit()
{
    ShifterMode = 1;
    TiltVariant++;
    DistortSource = reinterpret_cast<const uint8_t*>(FrameStrip);
    if (TiltVariant == 3)
        BuildTiltGradient();
    else if (TiltVariant == 4)
        BuildWaveGradient();
    else
        SetLinePalettes(TiltPalette, 1);
    SourceStride = 208;
    SourceLines = 1;
    LinePhase = 0;
    PartCountdown = 600;
    return 0;
}

static int TiltDistortFadeOut()
{
    TiltDistortRun();
    return CurtainStep();
}

const PartHandlers WaveDistortPart = {WaveDistortInit, EmptyHandler, WaveDistortRun, WaveDistortFadeOut};
const PartHandlers TiltDistortPart = {TiltDistortInit, EmptyHandler, TiltDistortRun, TiltDistortFadeOut};
