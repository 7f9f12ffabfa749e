// main.cpp -- toolkitres: draws the interface toolkit's resource pictures into PCX files.
//
// toolkitres FOLDER writes 6x6_fnt.pcx, 8x8_fnt.pcx, curseurs.pcx, icones.pcx, gadgets.pcx,
// skins.pcx and flags.pcx there, in the sizes and frame layouts the toolkit loads.
#include "brix/bitmap.h"
#include "brix/charset.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace brix;

namespace {

// The palette all pictures share: index 0 black (transparent in 16-bit resources), then the
// colours the drawings use.
enum Colour : uint8_t {
    // These numbers are the row positions of the table in MakePalette, so a colour added or moved
    // here needs the same change there.
    BLACK = 0,
    WHITE = 1,
    OUTLINE = 2,
    BLUE = 3,
    YELLOW = 4,
    RED = 5,
    GREEN = 6,
    GREY = 7,
    DARK = 8
};

// One byte per pixel, a palette index, stored row by row from the top with no padding. The
// constructor's fill is what remains wherever a drawing leaves a pixel untouched.
struct Picture {
    int width, height;
    std::vector<uint8_t> pixels;
    Picture(int w, int h, uint8_t fill = BLACK) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
    void Set(int x, int y, uint8_t c)
    {
        // Pixels outside the picture are dropped, so shapes may overhang its edge. Nothing stops a
        // shape from running into a neighbouring frame of the same picture.
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[size_t(y) * size_t(width) + size_t(x)] = c;
    }
    // Both corners are inclusive: Fill(2, 2, 12, 12, c) paints 11 x 11 pixels. An x1 below x0, or
    // y1 below y0, paints nothing.
    void Fill(int x0, int y0, int x1, int y1, uint8_t c)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                Set(x, y, c);
    }
};

uint8_t Palette[256][3];

void MakePalette()
{
    const uint8_t colours[][3] = {{0, 0, 0},     {255, 255, 255}, {16, 16, 16},    {40, 80, 220}, {250, 210, 0},
                                  {220, 30, 30}, {30, 170, 60},   {192, 192, 192}, {96, 96, 96}};
    // Nine entries are set; the rest keep the zeros of static storage, so index 15, used by the
    // gadgets, is black as well.
    for (size_t i = 0; i < sizeof colours / sizeof colours[0]; ++i)
        for (int c = 0; c < 3; ++c)
            Palette[i][c] = colours[i][c];
}

// Reads the shared Palette, so MakePalette has to run first. A failure is reported here with the
// path, and the caller only needs the result.
bool Save(const std::string& folder, const char* name, const Picture& p)
{
    const std::string path = folder + "/" + name;
    if (!SavePcx8(path.c_str(), p.width, p.height, p.pixels.data(), Palette)) {
        std::fprintf(stderr, "toolkitres: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// A glyph of the 8 x 8 patterns at (x, y), every pixel scale x scale.
void Glyph(Picture& p, int x, int y, uint8_t code, uint8_t colour, int scale = 1)
{
    const uint8_t* rows = MonoFontGlyph(code);
    // The top bit of a row byte is the leftmost pixel. Each set bit becomes a square block: at
    // scale 3, column 7 covers x + 21 to x + 23.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            if (rows[r] & (0x80 >> c))
                p.Fill(x + c * scale, y + r * scale, x + c * scale + scale - 1, y + r * scale + scale - 1, colour);
}

Picture Font8()
{
    Picture p(128, 128);
    // Sixteen cells to a row, 8 pixels apart: code 65 is column 1, row 4, so its cell starts at
    // (8, 32).
    for (int code = 0; code < 256; ++code)
        Glyph(p, (code % 16) * 8, (code / 16) * 8, uint8_t(code), WHITE);
    return p;
}

// The small font keeps six of the eight rows and columns of each pattern.
Picture Font6()
{
    // Pattern rows 3 and 7 are left out. For the columns, the shift by c + 1 below takes 1 to 6
    // and leaves out the outer two. The glyphs still sit in 8 x 8 cells, at the top left of each.
    static const int keep[6] = {0, 1, 2, 4, 5, 6};
    Picture p(128, 128);
    for (int code = 0; code < 256; ++code) {
        const uint8_t* rows = MonoFontGlyph(uint8_t(code));
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c)
                if (rows[keep[r]] & (0x80 >> (c + 1)))
                    p.Set((code % 16) * 8 + c, (code / 16) * 8 + r, WHITE);
    }
    return p;
}

// Eight 16 x 16 cursors, numbered down the columns: arrow, cross, the four resize and move shapes,
// a busy box and a point.
Picture Cursors()
{
    Picture p(32, 64);
    auto origin = [](int frame, int* x, int* y) {
        *x = (frame / 4) * 16;
        *y = (frame % 4) * 16;
    };
    int x, y;
    origin(0, &x, &y);
    // Row r is r + 1 pixels wide until the width stops at 8. The left edge, the diagonal and the
    // last row take the outline colour.
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c <= r && c < 8; ++c)
            p.Set(x + c, y + r, (c == 0 || c == r || r == 11) ? OUTLINE : WHITE);
    // The arrow's tail: the integer division moves it one pixel right every two rows, by 0, 0, 1,
    // 1, 2, 2. It is drawn after the head and overwrites part of its lower rows.
    for (int r = 9; r < 15; ++r) {
        p.Set(x + 3 + (r - 9) / 2, y + r, OUTLINE);
        p.Set(x + 4 + (r - 9) / 2, y + r, WHITE);
        p.Set(x + 5 + (r - 9) / 2, y + r, OUTLINE);
    }
    origin(1, &x, &y);
    p.Fill(x + 7, y + 1, x + 7, y + 13, WHITE);
    p.Fill(x + 1, y + 7, x + 13, y + 7, WHITE);
    // Frame 2 is horizontal, 3 vertical and 4 both at once; 5 is neither and gets a plain 9 x 9
    // square instead.
    for (int frame = 2; frame <= 5; ++frame) {
        origin(frame, &x, &y);
        const bool horizontal = frame == 2 || frame == 4;
        const bool vertical = frame == 3 || frame == 4;
        if (horizontal)
            p.Fill(x + 2, y + 7, x + 12, y + 7, WHITE);
        if (vertical)
            p.Fill(x + 7, y + 2, x + 7, y + 12, WHITE);
        // Arrowheads widen by two pixels for each step away from the tip: at d = 1 the left one
        // spans rows 6 to 8, at d = 3 rows 4 to 10.
        for (int d = 1; d <= 3; ++d) {
            if (horizontal) {
                p.Fill(x + 2 + d, y + 7 - d, x + 2 + d, y + 7 + d, WHITE);
                p.Fill(x + 12 - d, y + 7 - d, x + 12 - d, y + 7 + d, WHITE);
            }
            if (vertical) {
                p.Fill(x + 7 - d, y + 2 + d, x + 7 + d, y + 2 + d, WHITE);
                p.Fill(x + 7 - d, y + 12 - d, x + 7 + d, y + 12 - d, WHITE);
            }
        }
        if (frame == 5)
            p.Fill(x + 3, y + 3, x + 11, y + 11, WHITE);
    }
    origin(6, &x, &y);
    p.Fill(x + 2, y + 2, x + 12, y + 12, OUTLINE);
    p.Fill(x + 3, y + 3, x + 11, y + 11, WHITE);
    p.Fill(x + 6, y + 5, x + 8, y + 9, OUTLINE);
    origin(7, &x, &y);
    p.Fill(x + 6, y + 6, x + 8, y + 8, WHITE);
    return p;
}

// Three 32 x 32 alert icons: information, question, stop.
Picture Icons()
{
    Picture p(32, 96);
    const uint8_t discs[3] = {BLUE, YELLOW, RED};
    const uint8_t marks[3] = {'i', '?', '!'};
    for (int i = 0; i < 3; ++i) {
        const int top = i * 32;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // The centre lies between pixels 15 and 16, which keeps the disc symmetrical in an
                // even-sized frame. Pixels beyond the radius stay index 0, the transparent one.
                const double dx = x - 15.5, dy = y - 15.5, d = std::sqrt(dx * dx + dy * dy);
                if (d <= 15.0)
                    p.Set(x, top + y, d >= 13.8 ? uint8_t(OUTLINE) : discs[i]);
            }
        // An 8 x 8 glyph at scale 3 is 24 pixels wide, so an offset of 4 centres it in 32.
        Glyph(p, 4, top + 4, marks[i], i == 1 ? OUTLINE : WHITE, 3);
    }
    return p;
}

// Six 12 x 12 gadgets in skin colours, numbered down the columns: check box ticked and empty, radio
// button on and off, and a small arrow up and down. Skin colour 0 is white, 4 a dark grey, 15 black.
Picture Gadgets()
{
    // Pixels here are skin colour numbers, not Colour values: 0 means white here but BLACK there.
    // Save still writes the shared Palette with them, so the file's own colours do not show the
    // skin's.
    constexpr uint8_t SKIN_WHITE = 0, SKIN_LIGHT = 1, SKIN_DARK = 4, SKIN_BLACK = 15;
    Picture p(36, 24, SKIN_LIGHT);
    auto origin = [](int frame, int* x, int* y) {
        *x = (frame / 2) * 12;
        *y = (frame % 2) * 12;
    };
    int x, y;
    for (int frame = 0; frame < 2; ++frame) {
        origin(frame, &x, &y);
        p.Fill(x + 1, y + 1, x + 10, y + 10, SKIN_DARK);
        p.Fill(x + 2, y + 2, x + 9, y + 9, SKIN_WHITE);
        // Two diagonals cross between (3, 3) and (8, 8), inside the white square; frame 1 leaves
        // that square empty.
        if (frame == 0)
            for (int i = 0; i < 6; ++i) {
                p.Set(x + 3 + i, y + 3 + i, SKIN_BLACK);
                p.Set(x + 8 - i, y + 3 + i, SKIN_BLACK);
            }
    }
    for (int frame = 2; frame < 4; ++frame) {
        origin(frame, &x, &y);
        for (int yy = 0; yy < 12; ++yy)
            for (int xx = 0; xx < 12; ++xx) {
                const double dx = xx - 5.5, dy = yy - 5.5, d = std::sqrt(dx * dx + dy * dy);
                if (d <= 5.2)
                    p.Set(x + xx, y + yy,
                          uint8_t(d >= 4.2 ? SKIN_DARK : (frame == 2 && d <= 2.3 ? SKIN_BLACK : SKIN_WHITE)));
            }
    }
    for (int frame = 4; frame < 6; ++frame) {
        origin(frame, &x, &y);
        for (int r = 0; r < 4; ++r) {
            // Rows grow from 2 to 8 pixels wide as r rises. Frame 4 places them downwards from row
            // 4, so the tip is on top; frame 5 places them upwards from row 7.
            const int row = frame == 4 ? 4 + r : 7 - r;
            p.Fill(x + 5 - r, y + row, x + 6 + r, y + row, SKIN_BLACK);
        }
    }
    return p;
}

Picture Skins()
{
    Picture p(32, 32);
    // A checkerboard of 4 x 4 squares: (0, 0) has an even sum and gets index 2, (4, 0) an odd one
    // and gets 1.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            p.Set(x, y, uint8_t(((x / 4 + y / 4) & 1) ? 1 : 2));
    return p;
}

// Twenty 35 x 22 flags: stripes in the palette's colours.
Picture Flags()
{
    Picture p(175, 88, WHITE);
    const uint8_t colours[] = {BLUE, WHITE, RED, GREEN, YELLOW, OUTLINE, GREY};
    for (int f = 0; f < 20; ++f) {
        const int x = (f / 4) * 35, y = (f % 4) * 22;
        const bool vertical = f & 1;
        for (int band = 0; band < 3; ++band) {
            // Steps of 2 modulo 7 give three different colours in every flag: flag 6 takes entries
            // 6, 1 and 3, which are GREY, WHITE and GREEN.
            const uint8_t c = colours[(f + band * 2) % 7];
            if (vertical)
                p.Fill(x + band * 11 + 1, y + 1, x + band * 11 + 11, y + 20, c);
            else
                p.Fill(x + 1, y + band * 7 + 1, x + 33, y + band * 7 + 7, c);
        }
    }
    return p;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: toolkitres FOLDER\n");
        return 2;
    }
    MakePalette();
    const std::string folder = argv[1];
    // The first failed save ends the chain: later pictures are neither drawn nor written, while
    // files already saved stay in the folder.
    const bool ok = Save(folder, "6x6_fnt.pcx", Font6()) && Save(folder, "8x8_fnt.pcx", Font8()) &&
                    Save(folder, "curseurs.pcx", Cursors()) && Save(folder, "icones.pcx", Icons()) &&
                    Save(folder, "gadgets.pcx", Gadgets()) && Save(folder, "skins.pcx", Skins()) &&
                    Save(folder, "flags.pcx", Flags());
    return ok ? 0 : 1;
}
