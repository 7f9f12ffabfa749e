// show.cpp -- the show's driver: the application callbacks, the part table, the sequence, 50 Hz stepping and the screen
// modes.
#include "show/show.h"

#include "brix/clip.h"
#include "brix/flipbox.h"
#include "brix/primitives.h"
#include "brix/surface.h"
#include "brix/framework.h"
#include "brix/paths.h"
#include "brix/keyboard_mouse.h"
#include "brix/initial_values.h"
#include "brix/platform.h"
#include "show/data/show_data.h"
#include "show/dissolve.h"
#include "show/distort.h"
#include "show/headless_show.h"
#include "show/picture_distort.h"
#include "show/rock_scroller.h"
#include "show/span_shapes.h"
#include "show/ste_convert.h"
#include "show/text_pages.h"
#include "show/title.h"
#include "show/typewriter.h"
#include "show/wave_tilt.h"

#include <array>

using namespace brix;

// Runs the show as a state machine on a 20 ms clock. AppFirstFrame converts the data, starts the
// music and notes the start time; after that AppFrame calls ShowFrame, which takes at most one
// step per pass. StepShow reads a part number from ShowSequence and calls that part's init,
// fade-in, main and fade-out handlers in turn, moving on when a handler returns 0. Reading the end
// mark sets ShowOver, on which ShowFrame stops the music and returns 0.
int ShowState = SHOW_PICK;
int SequencePos;
int CurrentPart = ShowSequenceEnd;
int ShowOver;
int ShowStep;
uint32_t ShowStartMs;
int MusicOn;
Module* ShowModule;
int SpacePending;

namespace {
const InitialValues ShowDriverStart(ShowState, SequencePos, CurrentPart, ShowOver, ShowStep, ShowStartMs, MusicOn,
                                    ShowModule, SpacePending);
}  // namespace

void ShowReset(PlatformBackend backend)
{
    // Comes before Restore, which overwrites MusicOn and ShowModule, the record of what there is
    // to free.
    StopMusic();
    ShowDriverStart.Restore();
    ResetPartCommon();
    ResetRockScroller();
    ResetPictureDistort();
    ResetTextPages();
    ResetSpanShapes();
    ResetWaveTilt();
    ResetTypewriter();
    ResetDistort();
    ResetLinePaletteState();
    ResetHeadlessShow();
    FrameworkReset(backend);
}

const PartHandlers ShowParts[ShowPartCount] = {
    RockScrollerPart, PictureDistortPart, PatternDistortPart, TextPagePart,   DissolvePart,
    SpanShapePart,    WaveDistortPart,    TiltDistortPart,    TypewriterPart, TitlePart,
};

const char* const ShowPartNames[ShowPartCount] = {
    "RockScroller",          "picture distorter", "pattern distorter", "text page",       "dissolve band",
    "span shapes and stars", "wave distorter",    "tilt distorter",    "typewriter page", "title picture",
};

// The sequence as runs of (part, repeat count).
struct SequenceRun {
    int part;
    int count;
};
// The counts also select data, since the init handlers of parts 3, 5, 7 and 8 move to their next
// entry at each occurrence: these runs use 74 text pages, 5 shapes, 5 tilt variants and 4
// typewriter texts. A further run needs data to match.
static constexpr SequenceRun SequenceRuns[] = {
    {9, 1},
    {3, 13},
    {4, 1},
    {5, 1},
    {3, 3},
    {0, 1},
    {3, 3},
    {5, 1},
    {3, 7},
    {1, 1},
    {3, 5},
    {5, 1},
    {3, 6},
    {6, 2},
    {3, 7},
    {7, 1},
    {3, 1},
    {7, 1},
    {3, 3},
    {8, 2},
    {3, 2},
    {7, 1},
    {3, 4},
    {7, 1},
    {3, 4},
    {7, 1},
    {3, 2},
    {8, 1},
    {3, 2},
    {2, 1},
    {3, 2},
    {8, 1},
    {3, 6},
    {5, 1},
    {3, 4},
    {5, 1},
    {ShowSequenceEnd, 1},
};

static constexpr std::array<int, ShowSequenceLength> ExpandSequence()
{
    // The counts must not add up to more than ShowSequenceLength, or the loop writes past the
    // array. They now give exactly 96; the first two runs make entry 0 a 9 and entries 1 to 13 a
    // 3.
    std::array<int, ShowSequenceLength> sequence{};
    int n = 0;
    for (const SequenceRun& run : SequenceRuns)
        for (int i = 0; i < run.count; i++)
            sequence[n++] = run.part;
    return sequence;
}
const std::array<int, ShowSequenceLength> ShowSequence = ExpandSequence();

// Makes the area of the current screen mode the drawing area of this step.
static void SetUpArea()
{
    if (ShifterMode == 1) {
        ShowOrigin = LogScreen + 103 * LogPitch + 113;
        SetClip(112, 102, 528, 376);
        AddFlipBox(112, 102, 416, 274);
    } else if (ShifterMode == 2) {
        ShowOrigin = LogScreen + 140 * LogPitch + 160;
        SetClip(160, 140, 480, 340);
        AddFlipBox(160, 140, 320, 200);
    } else {
        FatalError("Unknown shifter mode");
    }
}

static void StepShow()
{
    if (ShowOver)
        return;
    if (ShowState == SHOW_PICK) {
        CurrentPart = ShowSequence[SequencePos++];
        // ShowParts has no entry 10: ShowOver makes the next StepShow return before CurrentPart
        // could index the table.
        if (CurrentPart == ShowSequenceEnd)
            ShowOver = 1;
        ShowState = SHOW_SET_UP;
        return;
    }
    const PartHandlers& part = ShowParts[CurrentPart];
    // A Space press is used by the next step: it ends a main phase and is dropped by any other step.
    const int space = SpacePending;
    SpacePending = 0;
    switch (ShowState) {
    // Picking and setting up leave ShowStep alone, so the step stays due and the next pass goes on
    // without waiting 20 ms.
    case SHOW_SET_UP:
        // Rewinds the curtain from where an earlier fade-out left it; done before partInit, which
        // may write line palettes through LinePaletteBase.
        ResetLinePalettes();
        if (!part.partInit())
            ShowState = SHOW_FADE_IN;
        break;
    case SHOW_FADE_IN:
        ShowStep++;
        if (!part.partFadeIn())
            ShowState = SHOW_MAIN;
        break;
    case SHOW_MAIN:
        ShowStep++;
        // The handler runs before space is looked at, so the step that Space ends is still drawn.
        if (!part.partRun() || space)
            ShowState = SHOW_FADE_OUT;
        break;
    case SHOW_FADE_OUT:
        ShowStep++;
        if (!part.partFadeOut()) {
            ShowState = SHOW_PICK;
            Box(0, 0, 640, 480, 0);
        }
        break;
    }
}

void ConvertShowData()
{
    static bool converted;  // the conversions work in place: a second pass would destroy the data
    if (converted)
        return;
    converted = true;
    ConvertTitlePicture();
    ResetLinePalettes();
    // Counts are in colours, not palettes: 256 is 16 palettes of 16, and the 144 of WavePalettes
    // is 9, one for each band of BuildWaveGradient.
    ConvertStePalette(TiltPalettesB, 256);
    ConvertStePalette(TiltPalettesA, 256);
    ConvertStePalette(PicturePalette, 16);
    ConvertStePalette(TiltPalette, 16);
    ConvertStePalette(BandPalettes, 480);
    ConvertStePalette(ShapePalette, 16);
    ConvertStePalette(TextPalette, 16);
    ConvertStePalette(ScrollerPalette, 16);
    ConvertStePalette(TypewriterPalette, 16);
    ConvertStePalette(WavePalettes, 144);
    ConvertStePalette(ScrollerRasters, 512);
    ConvertStePalette(ScrollerShades, 117);
    ConvertBitplanes(BandPicture, BandPixels);
    ConvertBitplanes(PatternPicture, PatternPixels);
    ConvertBitplanes(RockFont, RockFontPixels);
    ConvertBitplanes(DistortPicture, DistortPixels);
    ConvertBitplanes(WaveLine, WaveLinePixels);
    ConvertBitplanes(TypewriterPicture, TypewriterPixels);
    ConvertBitplanes(FrameStrip, FrameStripPixels);
    BuildRockStrip();
}

void ShowStartUp()
{
    ConvertShowData();
    MusicOn = StartMusic();
    ShowStep = 0;
    ShowStartMs = FrameClockMs;
}

int ShowFrame()
{
    // Kept until the next step: a press may land in a pass in which no step is due.
    if (NewKey == Key::Space)
        SpacePending = 1;
    // Elapsed time / 20 is the number of steps due. At 100 ms with ShowStep 3, 5 > 3 takes one
    // step now and another on the next pass, so a delay is caught up one step per pass. The
    // unsigned subtraction stays right when the clock wraps.
    if (static_cast<int32_t>(FrameClockMs - ShowStartMs) / 20 > ShowStep) {
        // Works with the ShifterMode of the step before: a mode set by partInit reaches the origin
        // and the clip on the next step.
        SetUpArea();
        StepShow();
    }
    if (LastKey == Key::Escape || ShowOver) {
        StopMusic();
        return 0;
    }
    return 1;
}

// ---- The application callbacks ----

void AppInit()
{
    ControlPanelEnabled = 0;
    GuiResourcesEnabled = 0;
    FrameworkInit(640, 480, INIT_FULLSCREEN | INIT_SINGLE_INSTANCE, "Zephyrine", "Zephyrine", 600000);
}

void AppFirstFrame()
{
    ShowStartUp();
}

// The show never shows the mouse cursor.
void AppFrameStart()
{
    CursorHiddenThisFrame = 1;
}

int AppFrame()
{
    return ShowFrame();
}

void AppExit()
{
    RestoreWorkingDirectory();
}
