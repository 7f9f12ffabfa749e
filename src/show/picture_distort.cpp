// picture_distort.cpp -- parts 1 and 2: the recorded picture bends and the swinging diagonal pattern.
#include "show/picture_distort.h"

#include "brix/framework.h"
#include "brix/initial_values.h"
#include "show/data/show_data.h"
#include "show/distort.h"
#include "show/ste_convert.h"

using namespace brix;

// Feeds the line distorter in two ways: one part slides a window over recorded offset pairs, the
// other moves the whole pattern by sines. Each set-up points the shared distorter state at its
// picture, and each step fills LineOffsets before RenderDistortion reads it. The fade-outs keep
// the motion going while CurtainStep's result decides when they end.
int PairWindow;
int PatternPhase;

namespace {
const InitialValues PictureDistortStart(PairWindow, PatternPhase);
}  // namespace

void ResetPictureDistort()
{
    PictureDistortStart.Restore();
}

static int Sine(int a)
{
    return SinTable[a & 4095];
}

static bool IsPairEnd(int p)
{
    // The casts let a signed byte of -1 match 0xFF.
    return static_cast<uint8_t>(OffsetPairs[2 * p]) == 0xFF && static_cast<uint8_t>(OffsetPairs[2 * p + 1]) == 0xFF;
}

int PictureDistortRun()
{
    int p = PairWindow;
    // This step reads pairs p to p + 273; if pair p + 274 is the end mark, the next step restarts
    // at pair 1.
    PairWindow = IsPairEnd(p + DistortAreaHeight) ? 1 : p + 1;
    // A pair (3, -1) gives 6 - 1 + 114 = 119 pixels.
    for (int k = 0; k < DistortAreaHeight; k++)
        LineOffsets[k] = 2 * OffsetPairs[2 * (p + k)] + OffsetPairs[2 * (p + k) + 1] + 114;
    RenderDistortion();
    return CountDownPart();
}

static int PictureDistortInit()
{
    ShifterMode = 1;
    DistortSource = reinterpret_cast<const uint8_t*>(DistortPicture);
    SetLinePalettes(PicturePalette, 1);
    PairWindow = 0;
    SourceStride = DistortWidth / 2;
    SourceLines = DistortHeight;
    LinePhase = 0;
    PartCountdown = 600;
    return 0;
}

static int PictureDistortFadeOut()
{
    PictureDistortRun();
    return CurtainStep();
}

int PatternDistortRun()
{
    int a = PatternPhase;
    PatternPhase += 40;
    // If the sine peaks at 4096, this swings between 0 and 40; the + 20 keeps LinePhase from going
    // negative.
    LinePhase = ((Sine(a + 1024) * 20) >> 12) + 20;
    int o = ((Sine(a) * 108) >> 12) + 60;
    for (int k = 0; k < DistortAreaHeight; k++)
        LineOffsets[k] = o;
    RenderDistortion();
    return 1;
}

static int PatternDistortInit()
{
    ShifterMode = 1;
    DistortSource = reinterpret_cast<const uint8_t*>(PatternPicture);
    SetLinePalettes(ScrollerPalette, 1);
    SourceStride = PatternWidth / 2;
    SourceLines = PatternHeight;
    LinePhase = 0;
    return 0;
}

static int PatternDistortFadeOut()
{
    PatternDistortRun();
    return CurtainStep();
}

const PartHandlers PictureDistortPart = {PictureDistortInit, EmptyHandler, PictureDistortRun, PictureDistortFadeOut};
const PartHandlers PatternDistortPart = {PatternDistortInit, EmptyHandler, PatternDistortRun, PatternDistortFadeOut};
