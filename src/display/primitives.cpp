// primitives.cpp -- clipped boxes, runs, outlines, inversion, lines and 8 × 8 glyphs in native pixels.
#include "display/primitives.h"

#include "display/clip.h"
#include "display/surface.h"
#include "core/hooks.h"
#include "platform/facade/cpu.h"
#include "brix/initial_values.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace brix {

// Writes 16-bit pixels straight into the memory at LogScreen, so drawing belongs between LockLog
// and UnlockLog, while that pointer is set. Boxes, straight runs and inversion go through
// ClipOrdered, which cuts inclusive corners to the clip window; Line moves its ends onto the
// window's edges, and Plot and DrawGlyph8 test pixels one by one. Solid horizontal runs end in
// FillRun. The glyph variables are shared state, to be set before DrawGlyph8 is called.
const uint8_t* Glyph8Font = nullptr;
uint16_t Glyph8Ink = 0;
uint16_t Glyph8Paper = 0;
int Glyph8Flags = 0;

namespace {
const InitialValues PrimitivesStart(Glyph8Font, Glyph8Ink, Glyph8Paper, Glyph8Flags);
}  // namespace

void ResetPrimitives()
{
    PrimitivesStart.Restore();
}

namespace {

uint16_t* LineAt(int y)
{
    // LineOffset counts in bytes, so it is added to a byte pointer. Nothing checks y here: callers
    // pass one already inside the clip window.
    return reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(LogScreen) + LineOffset[y]);
}

// Clips an ordered inclusive rectangle; false when nothing is left.
bool ClipOrdered(int* x0, int* y0, int* x1, int* y1)
{
    if (*x0 > ClipRight || *x1 < ClipLeft || *y0 > ClipBottom || *y1 < ClipTop)
        return false;
    if (*x0 < ClipLeft)
        *x0 = ClipLeft;
    if (*x1 > ClipRight)
        *x1 = ClipRight;
    if (*y0 < ClipTop)
        *y0 = ClipTop;
    if (*y1 > ClipBottom)
        *y1 = ClipBottom;
    // Also fails for corners in the wrong order and for an empty clip window: with ClipLeft 10 and
    // ClipRight 5, a box from 0 to 20 becomes 10 to 5.
    return *x0 <= *x1 && *y0 <= *y1;
}

// Two pixels per 32-bit store, the last one alone when the count is odd; the loop is widened to
// the processor's vectors (on x86 a 32-byte variant where AVX2 exists, chosen on the first call
// through cpu.h; WebAssembly has one variant). The choice is ours, not the loader's: an ifunc
// resolver runs before the sanitizers' runtimes are up, and the thread checker's build crashed in it.
__attribute__((always_inline)) inline void FillRunLoop(uint16_t* p, int count, uint16_t pixel)
{
    const uint32_t pair = static_cast<uint32_t>(pixel) * 0x00010001u;
    int i = 0;
    for (; i + 1 < count; i += 2)
        std::memcpy(p + i, &pair, sizeof pair);
    if (i < count)
        p[i] = pixel;
}

void FillRunPlain(uint16_t* p, int count, uint16_t pixel)
{
    FillRunLoop(p, count, pixel);
}

#if defined(__x86_64__) || defined(__i386__)
// The forced inlining puts the loop's body in here, where the target attribute lets it be compiled
// for AVX2. Reach it only after CpuHasAvx2 has said yes, or the processor faults.
__attribute__((target("avx2"))) void FillRunAvx2(uint16_t* p, int count, uint16_t pixel)
{
    FillRunLoop(p, count, pixel);
}

void FillRun(uint16_t* p, int count, uint16_t pixel)
{
    static void (*const fill)(uint16_t*, int, uint16_t) = CpuHasAvx2() ? FillRunAvx2 : FillRunPlain;
    fill(p, count, pixel);
}
#else
void FillRun(uint16_t* p, int count, uint16_t pixel)
{
    FillRunPlain(p, count, pixel);
}
#endif

// One bit per side, so a corner area combines two: 5 is left of and above the window. Ends that
// share a bit lie beyond the same edge, with nothing visible between them.
enum Outcode { OUT_LEFT = 1, OUT_RIGHT = 2, OUT_TOP = 4, OUT_BOTTOM = 8 };

int OutcodeOf(int64_t x, int64_t y)
{
    int code = 0;
    if (x < ClipLeft)
        code |= OUT_LEFT;
    if (x > ClipRight)
        code |= OUT_RIGHT;
    if (y < ClipTop)
        code |= OUT_TOP;
    if (y > ClipBottom)
        code |= OUT_BOTTOM;
    return code;
}

// Moves an outside end point onto the crossed edge, in the order left, top, bottom, right.
void MoveOntoEdge(int64_t* x, int64_t* y, int code, int64_t dx, int64_t dy)
{
    // Slides the point along the line, in 64 bits because the products can pass 32. With ClipLeft
    // 0, the point (-10, 0) of a line with dx 20 and dy 20 moves to (0, 10).
    if (code & OUT_LEFT) {
        *y += (ClipLeft - *x) * dy / dx;
        *x = ClipLeft;
    } else if (code & OUT_TOP) {
        *x += (ClipTop - *y) * dx / dy;
        *y = ClipTop;
    } else if (code & OUT_BOTTOM) {
        *x += (ClipBottom - *y) * dx / dy;
        *y = ClipBottom;
    } else if (code & OUT_RIGHT) {
        *y += (ClipRight - *x) * dy / dx;
        *x = ClipRight;
    }
}

}  // namespace

void FillBoxOrdered(int x0, int y0, int x1, int y1, uint16_t pixel)
{
    if (!ClipOrdered(&x0, &y0, &x1, &y1))
        return;
    for (int y = y0; y <= y1; ++y)
        FillRun(LineAt(y) + x0, x1 - x0 + 1, pixel);
}

void Box(int x0, int y0, int x1, int y1, uint16_t pixel)
{
    // Equal coordinates on either axis mean an empty box here, although other boxes include both
    // corners: 3 to 4 on both axes fills four pixels. FillBoxOrdered has no such rule.
    if (x0 == x1 || y0 == y1)
        return;
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
    FillBoxOrdered(x0, y0, x1, y1, pixel);
}

void Plot(int x, int y, uint16_t pixel)
{
    if (x < ClipLeft || x > ClipRight || y < ClipTop || y > ClipBottom)
        return;
    LogScreen[y * ScreenWidth + x] = pixel;
}

void HLine(int x0, int x1, int y, uint16_t pixel)
{
    int y1 = y;
    if (!ClipOrdered(&x0, &y, &x1, &y1))
        return;
    FillRun(LineAt(y) + x0, x1 - x0 + 1, pixel);
}

void VLine(int x, int y0, int y1, uint16_t pixel)
{
    int x1 = x;
    if (!ClipOrdered(&x, &y0, &x1, &y1))
        return;
    for (int y = y0; y <= y1; ++y)
        LineAt(y)[x] = pixel;
}

void RectOrdered(int x0, int y0, int x1, int y1, uint16_t pixel)
{
    HLine(x0, x1, y0, pixel);
    HLine(x0, x1, y1, pixel);
    VLine(x0, y0, y1, pixel);
    VLine(x1, y0, y1, pixel);
}

void Rect(int x0, int y0, int x1, int y1, uint16_t pixel)
{
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
    RectOrdered(x0, y0, x1, y1, pixel);
}

void InvertBox(int x0, int y0, int x1, int y1)
{
    if (!ClipOrdered(&x0, &y0, &x1, &y1))
        return;
    for (int y = y0; y <= y1; ++y) {
        uint16_t* p = LineAt(y);
        for (int x = x0; x <= x1; ++x)
            p[x] = static_cast<uint16_t>(0xFFFF - p[x]);
    }
}

void Line(int x0, int y0, int x1, int y1, uint16_t pixel)
{
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    int64_t ax = x0, ay = y0, bx = x1, by = y1;
    const int64_t dx = bx - ax, dy = by - ay;
    int codeA = OutcodeOf(ax, ay);
    int codeB = OutcodeOf(bx, by);
    // With dx 0 both ends share any left or right bit, and with dy 0 any top or bottom bit, so
    // leaving here also keeps MoveOntoEdge from dividing by zero.
    if ((codeA & codeB) || ax > ClipRight || bx < ClipLeft)
        return;
    // Each move onto an edge clears that edge's code; a point needs at most one move per edge.
    for (int guard = 0; codeA && guard < 4; ++guard) {
        MoveOntoEdge(&ax, &ay, codeA, dx, dy);
        codeA = OutcodeOf(ax, ay);
        if (codeA & codeB)
            return;
    }
    for (int guard = 0; codeB && guard < 4; ++guard) {
        MoveOntoEdge(&bx, &by, codeB, dx, dy);
        codeB = OutcodeOf(bx, by);
        if (codeA & codeB)
            return;
    }
    if (codeA || codeB)
        return;
    int x = static_cast<int>(ax), y = static_cast<int>(ay);
    const int ex = static_cast<int>(bx) - x;
    const int ey = static_cast<int>(by) - y;
    const int stepY = ey < 0 ? -1 : 1;
    const int ady = ey < 0 ? -ey : ey;
    const int major = ex > ady ? ex : ady;
    const int minor = ex > ady ? ady : ex;
    // Steps along the longer axis; error drops by twice the shorter length per pixel, and when it
    // falls below zero the shorter axis moves by one. From (0, 0) to (4, 2) this plots (0, 0), (1,
    // 0), (2, 1), (3, 1) and (4, 2). Both ends are drawn, and a line of no length gives one pixel.
    int error = major;
    for (int i = 0; i <= major; ++i) {
        LineAt(y)[x] = pixel;
        error -= 2 * minor;
        if (error < 0) {
            error += 2 * major;
            if (ex > ady)
                y += stepY;
            else
                ++x;
        }
        if (ex > ady)
            ++x;
        else
            y += stepY;
    }
}

void DrawGlyph8(int x, int y, int code)
{
    if (!Glyph8Font)
        return;
    // A glyph that starts seven pixels before the left or top edge still shows its last column or
    // row, so it passes; the loops drop the hidden pixels.
    if (!(x > ClipLeft - 8 && x <= ClipRight && y > ClipTop - 8 && y <= ClipBottom))
        return;
    // Eight bytes a glyph, one per row. Codes wrap at 256, so 321 gives the same glyph as 65, at
    // byte 520.
    const uint8_t* glyph = Glyph8Font + (code & 255) * 8;
    const bool transparent = Glyph8Flags & GLYPH8_TRANSPARENT;
    for (int row = 0; row < 8; ++row) {
        const int py = y + row;
        if (py < ClipTop || py > ClipBottom)
            continue;
        uint16_t* line = LineAt(py);
        for (int col = 0; col < 8; ++col) {
            const int px = x + col;
            if (px < ClipLeft || px > ClipRight)
                continue;
            if (glyph[row] & (0x80 >> col))
                line[px] = Glyph8Ink;
            else if (!transparent)
                line[px] = Glyph8Paper;
        }
    }
}

void BoxGradient(int x0, int y0, int x1, int y1, uint16_t topLeft, uint16_t topRight, uint16_t bottomLeft,
                 uint16_t bottomRight)
{
    PrimitiveRendererBoxGradient(x0, y0, x1, y1, topLeft, topRight, bottomLeft, bottomRight);
}

}  // namespace brix
