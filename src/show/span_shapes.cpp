// span_shapes.cpp -- part 5: a one-colour span shape zooming in and out over twenty scrolling stars.
#include "show/span_shapes.h"

#include "brix/surface.h"
#include "brix/primitives.h"
#include "brix/initial_values.h"
#include "show/data/show_data.h"
#include "show/text_pages.h"

#include <array>

using namespace brix;

int ShapeIndex = -1;
int ShapeZoom;
int ZoomFalling;

namespace {
const InitialValues SpanShapesStart(ShapeIndex, ShapeZoom, ZoomFalling);
}  // namespace

void ResetSpanShapes()
{
    SpanShapesStart.Restore();
}

constexpr int AreaWidth = 320;  // low-resolution area, pixels
constexpr int AreaHeight = 200;

// Each byte with its bits in the opposite order.
static const std::array<uint8_t, 256> ReversedBits = [] {
    std::array<uint8_t, 256> reversed{};
    for (int b = 0; b < 256; b++)
        for (int i = 0; i < 8; i++)
            reversed[static_cast<size_t>(b)] |= static_cast<uint8_t>(((b >> i) & 1) << (7 - i));
    return reversed;
}();

Span DecodeSpan(const uint8_t* bytes)
{
    // The record's 24 bits, least significant byte first, read from bit 23 down.
    const unsigned r = ReversedBits[bytes[0]] << 16 | ReversedBits[bytes[1]] << 8 | ReversedBits[bytes[2]];
    return Span{static_cast<int>((r >> 15) & 511), static_cast<int>((r >> 6) & 511), static_cast<int>(r & 63)};
}

void DrawSpanShape(const uint8_t* shape, int zoom, uint16_t pixel)
{
    int line = 0;
    for (const uint8_t* record = shape; !(record[0] == 0xFF && record[1] == 0xFF); record += SpanRecordBytes) {
        Span span = DecodeSpan(record);
        line += span.dy;
        int l = (span.left - 160) * zoom / 16;
        int r = (span.right - 160) * zoom / 16;
        int row = (line - 100) * zoom / 16 + 100;
        if (l >= r)
            continue;
        // The record format reaches column 511 and any line; the frame is 320 x 200.
        int x0 = 160 + l < 0 ? 0 : 160 + l;
        int x1 = 160 + r > AreaWidth ? AreaWidth : 160 + r;
        if (row < 0 || row >= AreaHeight)
            continue;
        uint16_t* out = ShowOrigin + row * LogPitch;
        for (int x = x0; x < x1; x++)
            out[x] = pixel;
    }
}

// Star records hold their words least significant byte first.
static int StarWord(int star, int word)
{
    return static_cast<int16_t>(LittleWord(reinterpret_cast<const uint16_t*>(StarField[star]), word));
}

static void SetStarWord(int star, int word, int value)
{
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&StarField[star][word]);
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

void MoveStars()
{
    for (int s = 0; s < StarCount; s++) {
        int16_t x = static_cast<int16_t>(StarWord(s, 2) - StarWord(s, 3));
        if (x < 0)
            x = static_cast<int16_t>(x + AreaWidth);
        SetStarWord(s, 2, x);
        // Not clipped: the star on line 200 sits just below the area.
        ShowOrigin[StarWord(s, 1) * LogPitch + x] = WorkPalette[2 * StarWord(s, 0) + 1];
    }
}

int DrawShapes()
{
    Box(0, 0, 640, 480, GetRgb(0, 0, 0));
    FadeWorkPalette(ShapePalette);
    MoveStars();
    DrawSpanShape(SpanShapes[ShapeIndex], ShapeZoom, WorkPalette[8]);
    if (!ZoomFalling) {
        if (++ShapeZoom == 16)
            ZoomFalling = 1;
    } else if (--ShapeZoom == 0) {
        ZoomFalling = 0;
    }
    return CountDownPart();
}

static int SpanShapeInit()
{
    ShifterMode = 2;
    Box(0, 0, 640, 480, GetRgb(0, 0, 0));
    ShapeIndex++;
    ShapeZoom = 0;
    ZoomFalling = 0;
    PartCountdown = 100;
    FadeLevel = 0;
    return 0;
}

static int SpanShapeFadeIn()
{
    DrawShapes();
    FadeLevel++;
    return FadeLevel <= 15;
}

static int SpanShapeFadeOut()
{
    DrawShapes();
    FadeLevel--;
    return FadeLevel >= 0;
}

const PartHandlers SpanShapePart = {SpanShapeInit, SpanShapeFadeIn, DrawShapes, SpanShapeFadeOut};
