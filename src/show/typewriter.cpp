// typewriter.cpp -- part 8: a page of text typed one character per step over a small picture.
#include "show/typewriter.h"

#include "brix/framework.h"
#include "brix/initial_values.h"
#include "show/data/show_data.h"
#include "show/distort.h"
#include "show/ste_convert.h"

#include <cstring>

using namespace brix;

// Types a text onto DistortPicture, used as a canvas of two pixels per byte, and shows it through
// RenderDistortion. TypewriterInit picks the next text, points the distorter's source at the
// canvas and clears it; TypewriterRun then handles at most one byte of the text per step. Clearing
// destroys what DistortPicture held, so a part that needs that must come earlier in the sequence.
int TextIndex;
const uint8_t* TypePos;
int TypeColumn;
int TypeLine;
uint32_t LastTypeMs;

namespace {
const InitialValues TypewriterStart(TextIndex, TypePos, TypeColumn, TypeLine, LastTypeMs);
}  // namespace

void ResetTypewriter()
{
    TypewriterStart.Restore();
}

static uint8_t* Canvas()
{
    return reinterpret_cast<uint8_t*>(DistortPicture);
}

void PrepareTypeCanvas()
{
    constexpr int stride = DistortWidth / 2;
    std::memset(Canvas(), 0, DistortHeight * stride);
    const uint8_t* picture = reinterpret_cast<const uint8_t*>(TypewriterPicture);
    for (int y = 0; y < TypewriterHeight; y++)
        std::memcpy(Canvas() + (52 + y) * stride + 40, picture + y * (TypewriterWidth / 2), TypewriterWidth / 2);
    // Other parts leave their bends in LineOffsets; zeros show the page straight.
    for (int k = 0; k < DistortAreaHeight; k++)
        LineOffsets[k] = 0;
}

void TypeGlyph(int g, int x, int y)
{
    // A cell outside the canvas would write outside the picture's memory.
    if (x < 0 || x + 8 > DistortWidth || y < 0 || y + TypeLineHeight > DistortHeight)
        return;
    const uint8_t* glyph = TextFont + g * TextGlyphBytes;
    for (int r = 0; r < TypeLineHeight; r++) {
        uint8_t* line = Canvas() + (y + r) * (DistortWidth / 2);
        for (int i = 0; i < 8; i++) {
            int v = ((glyph[2 * r] >> (7 - i)) & 1) | ((glyph[2 * r + 1] >> (7 - i)) & 1) << 1;
            if (!v)
                continue;
            int px = x + i;
            uint8_t& byte = line[px >> 1];
            // Even pixels are the high nibble, odd ones the low, and the neighbour in the other
            // nibble is kept. Value 3 at pixel 5 turns byte 2 from 0xA7 into 0xA3.
            byte = px & 1 ? static_cast<uint8_t>((byte & 0xF0) | v) : static_cast<uint8_t>((byte & 0x0F) | v << 4);
        }
    }
}

int TypewriterRun()
{
    int result = 1;
    uint8_t c = *TypePos;
    if (c == 0) {
        TypePos++;
        TypeColumn = 0;
        TypeLine += TypeLineHeight;
    } else if (c == 0xFF) {
        // TypePos stays on the end mark, so the calls made during the fade-out keep finding it and
        // never read past the text.
        result = 0;
    } else if (FrameClockMs - LastTypeMs > 10) {
        LastTypeMs = FrameClockMs;
        TypePos++;
        TypeGlyph(GlyphMap[c], 8 * TypeColumn, TypeLine);
        // The column advances even when TypeGlyph drops the cell, so an overlong line loses its
        // end and does not wrap.
        TypeColumn++;
    }
    RenderDistortion();
    return result;
}

static int TypewriterInit()
{
    TypePos = TypewriterTexts[TextIndex++];
    LastTypeMs = FrameClockMs;
    TypeColumn = 0;
    TypeLine = 0;
    ShifterMode = 1;
    DistortSource = reinterpret_cast<const uint8_t*>(DistortPicture);
    SetLinePalettes(TypewriterPalette, 1);
    SourceStride = DistortWidth / 2;
    SourceLines = DistortHeight;
    LinePhase = 0;
    PrepareTypeCanvas();
    return 0;
}

static int TypewriterFadeOut()
{
    // The result is ignored: the curtain sets the length of the fade-out, and typing goes on under
    // it when Space ended the main phase early.
    TypewriterRun();
    return CurtainStep();
}

const PartHandlers TypewriterPart = {TypewriterInit, EmptyHandler, TypewriterRun, TypewriterFadeOut};
