// title.cpp -- part 9: the 640 x 480 monitor picture, held for 251 steps.
#include "show/title.h"

#include "brix/surface.h"
#include "brix/flipbox.h"
#include "brix/clip.h"
#include "show/data/show_data.h"

#include <cstring>

using namespace brix;

// Puts the whole picture on screen and presents it at once; only this part draws outside the
// two areas, so its monitor frame stays around every later part.
static int TitleInit()
{
    ShifterMode = 1;
    PartCountdown = 250;
    for (int y = 0; y < TitleHeight; y++)
        std::memcpy(LogScreen + y * LogPitch, TitlePicture + y * TitleWidth, TitleWidth * sizeof(uint16_t));
    SetClip(0, 0, 640, 480);
    AddFlipBox(0, 0, 640, 480);
    return 0;
}

const PartHandlers TitlePart = {TitleInit, EmptyHandler, CountDownPart, EmptyHandler};
