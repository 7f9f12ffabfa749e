// starter.cpp -- the shortest brix application: a moving picture, a scroller and a module playing.
//
// A brix program does not write its own main loop. It defines five callbacks, and the framework
// calls them: AppInit once at start-up, AppFirstFrame once inside the first frame, then
// AppFrameStart and AppFrame in every frame until AppFrame returns 0, then AppExit once. Between
// AppFrameStart and the end of AppFrame the back buffer is locked: LogScreen points at its first
// pixel, and everything drawn there reaches the screen when the frame ends, inside the flip boxes
// the frame asked for (AddFlipBox).
#include "starter.h"

#include <brix/flipbox.h>
#include <brix/framework.h>
#include <brix/keyboard_mouse.h>
#include <brix/player.h>
#include <brix/primitives.h>
#include <brix/surface.h>

#include <cstring>

using namespace brix;

int StarterStep;

static uint32_t StartMs;              // FrameClockMs of the first frame
static Module* Music;                 // null when STARTER_MODULE_FILE is missing
static uint16_t PicturePalette[256];  // native pixels of the picture's 256 shades

// ---- the scroller's letters: 3 x 5 cells each, 'X' set, read row by row ----
struct Letter {
    char character;
    const char* cells;  // 15 characters: five rows of three
};
static const Letter LETTERS[] = {
    {'A', ".X.X.XXXXX.XX.X"}, {'B', "XX.X.XXX.X.XXX."},  {'C', ".XXX..X..X...XX"}, {'D', "XX.X.XX.XX.XXX."},
    {'E', "XXXX..XX.X..XXX"}, {'F', "XXXX..XX.X..X.."},  {'G', ".XXX..X.XX.X.XX"}, {'H', "X.XX.XXXXX.XX.X"},
    {'I', "XXX.X..X..X.XXX"}, {'J', "..X..X..XX.X.X."},  {'K', "X.XX.XXX.X.XX.X"}, {'L', "X..X..X..X..XXX"},
    {'M', "X.XXXXXXXX.XX.X"}, {'N', "XX.X.XX.XX.XX.X"},  {'O', ".X.X.XX.XX.X.X."}, {'P', "XX.X.XXX.X..X.."},
    {'Q', ".X.X.XX.XXX..XX"}, {'R', "XX.X.XXX.X.XX.X"},  {'S', ".XXX...X...XXX."}, {'T', "XXX.X..X..X..X."},
    {'U', "X.XX.XX.XX.XXXX"}, {'V', "X.XX.XX.XX.X.X."},  {'W', "X.XX.XXXXXXXX.X"}, {'X', "X.XX.X.X.X.XX.X"},
    {'Y', "X.XX.X.X..X..X."}, {'Z', "XXX..X.X.X..XXX"},  {'0', "XXXX.XX.XX.XXXX"}, {'1', ".X.XX..X..X.XXX"},
    {'2', "XX...X.X.X..XXX"}, {'3', "XX...X.X...XXX."},  {'4', "X.XX.XXXX..X..X"}, {'5', "XXXX..XX...XXX."},
    {'!', ".X..X..X.....X."}, {'.', ".............X."},  {',', "..........X.X.."}, {'-', "......XXX......"},
    {':', "....X.....X...."}, {'\'', ".X..X.........."},
};
static const char SCROLL_TEXT[] =
    "HELLO FROM BRIX!  THIS IS THE STARTER PROGRAM: A MOVING PICTURE, A SCROLLER AND A MODULE "
    "PLAYING, IN A FEW PAGES OF CODE.  PRESS ESCAPE TO QUIT.  ";

constexpr int CELL = 6;                   // pixels per letter cell (5 drawn, 1 gap)
constexpr int LETTER_ADVANCE = 4 * CELL;  // three cells and a blank column
constexpr int SCROLL_SPEED = 3;           // pixels per 50 Hz step
constexpr int SCROLLER_MIDDLE = (SCROLLER_TOP + SCROLLER_BOTTOM) / 2 - 5 * CELL / 2;

static const char* LetterCells(char c)
{
    for (const Letter& letter : LETTERS)
        if (letter.character == c)
            return letter.cells;
    return nullptr;  // a space, or a character the font lacks: nothing drawn
}

// SinTable holds 4096 steps of a full turn with amplitude 4096; products are shifted back by 12.
static int Wave(int angle, int amplitude)
{
    return SinTable[angle & (SIN_TABLE_SIZE - 1)] * amplitude >> 12;
}

void PicturePosition(int step, int* x, int* y)
{
    *x = (ScreenWidth - PICTURE_WIDTH) / 2 + Wave(step * 23, (ScreenWidth - PICTURE_WIDTH) / 2 - 8);
    *y = 150 - PICTURE_HEIGHT / 2 + Wave(step * 37, 80);
}

uint16_t ScrollerInk(int y)
{
    // A raster gradient: each line of the band its own colour, as the old machines did it.
    int shade = (y - SCROLLER_TOP) * 255 / (SCROLLER_BOTTOM - SCROLLER_TOP);
    return GetRgb(255, 96 + shade * 159 / 255, 255 - shade);
}

// ---- the callbacks ----

void AppInit()
{
    // No control panel and no interface resource files: this program draws everything itself.
    ControlPanelEnabled = 0;
    GuiResourcesEnabled = 0;
    // A 640 x 480 window (INIT_FULLSCREEN would take the whole screen), named for the title bar.
    FrameworkInit(640, 480, 0, "BrixStarter", "brix starter", 0);
}

void AppFirstFrame()
{
    StartMs = FrameClockMs;
    // The pixel tables exist now: colours are made with GetRgb, never assumed to be 5-6-5.
    for (int i = 0; i < 256; ++i)
        PicturePalette[i] = GetRgb(i / 2, Wave(i * 16, 127) + 128, 255 - i / 2);

    // The music: DirectSound output on the default device, the mixer chosen for this processor,
    // 44100 Hz and 32 voices. A missing file leaves Music null and the demo silent.
    SetOutputType(OUTPUT_DIRECTSOUND);
    SelectOutputDevice(0);
    SetMixerChoice(MIXER_CHOICE_AUTO);
    if (!OpenOutput(44100, 32))
        return;
    Music = LoadModule(STARTER_MODULE_FILE);
    if (Music) {
        SetPlaybackProfile(Music, PROFILE_TRACKER);
        PlayModule(Music);
    }
}

void AppFrameStart() {}

// A plasma: every pixel a shade from two waves running across it, both moving with the step.
static void DrawPicture(int step)
{
    int left, top;
    PicturePosition(step, &left, &top);
    for (int y = 0; y < PICTURE_HEIGHT; ++y) {
        uint16_t* line = LogScreen + (top + y) * LogPitch + left;
        int rowWave = Wave(y * 48 + step * 40, 64);
        for (int x = 0; x < PICTURE_WIDTH; ++x)
            line[x] = PicturePalette[(Wave(x * 32 - step * 24, 64) + rowWave + 128) & 255];
    }
    Rect(left - 1, top - 1, left + PICTURE_WIDTH, top + PICTURE_HEIGHT, GetRgb(255, 255, 255));
}

// The text moves left; each letter column rides a sine wave (clipped at the screen's edges by
// the primitives).
static void DrawScroller(int step)
{
    const int textWidth = static_cast<int>(std::strlen(SCROLL_TEXT)) * LETTER_ADVANCE;
    const int offset = step * SCROLL_SPEED % textWidth;
    const int first = offset / LETTER_ADVANCE;
    for (int x = -(offset % LETTER_ADVANCE), i = first; x < ScreenWidth; x += LETTER_ADVANCE, ++i) {
        const char* cells = LetterCells(SCROLL_TEXT[i % (textWidth / LETTER_ADVANCE)]);
        if (!cells)
            continue;
        for (int column = 0; column < 3; ++column) {
            int cx = x + column * CELL;
            int cy = SCROLLER_MIDDLE + Wave(cx * 6 + step * 64, 40);
            for (int row = 0; row < 5; ++row)
                if (cells[row * 3 + column] == 'X')
                    for (int line = 0; line < CELL - 1; ++line) {
                        int y = cy + row * CELL + line;
                        HLine(cx, cx + CELL - 2, y, ScrollerInk(y));
                    }
        }
    }
}

int AppFrame()
{
    if (LastKey == Key::Escape) {
        // The module first, then the output, as every player program ends.
        FreeModule(Music);
        Music = nullptr;
        CloseOutput();
        return 0;
    }
    StarterStep = static_cast<int>((FrameClockMs - StartMs) / 20);

    // The whole screen is drawn every frame: a dark background, the picture and the scroller.
    for (int y = 0; y < ScreenHeight; ++y)
        HLine(0, ScreenWidth - 1, y, GetRgb(0, 0, 32 + y * 48 / ScreenHeight));
    DrawPicture(StarterStep);
    DrawScroller(StarterStep);
    AddFlipBox(0, 0, ScreenWidth, ScreenHeight);
    return 1;
}

void AppExit() {}
