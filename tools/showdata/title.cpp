// title.cpp -- the 15-bit title picture: a monitor on a desk, its screen face showing the title.
//
// The screen face is exactly the overscan area (x 113-528, y 103-376); everything else (wall,
// desk, case, bezel) stays on screen around every later part. The lip just outside the face
// is near black, since the parts' clears and clips reach one pixel beyond the face at its top
// and left.
#include "showdata.h"
#include "show/data/show_data.h"

#include <algorithm>
#include <cmath>

namespace {

struct Colour {
    double r, g, b;
};

Colour Mix(Colour a, Colour b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour Scale(Colour c, double k)
{
    return {c.r * k, c.g * k, c.b * k};
}

double Bayer(int x, int y)
{
    static const int matrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (matrix[y & 3][x & 3] + 0.5) / 16.0;
}

// 15-bit word of a colour of 8-bit components, ordered-dithered to 5 bits.
uint16_t Word15(Colour c, int x, int y)
{
    auto five = [&](double v) {
        int n = static_cast<int>(std::floor(std::clamp(v, 0.0, 255.0) / 255.0 * 31.0 + Bayer(x, y)));
        return std::clamp(n, 0, 31);
    };
    return static_cast<uint16_t>(five(c.r) << 10 | five(c.g) << 5 | five(c.b));
}

// Signed distance to a rounded rectangle (negative inside).
double RoundedBox(double x, double y, double x0, double y0, double x1, double y1, double radius)
{
    double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    double hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
    double qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

// How much the rim of a rounded box at (x, y) faces the light from the upper left: -1 to 1,
// from the box's outward normal.
double RimLight(double x, double y, double x0, double y0, double x1, double y1, double radius)
{
    double nx = RoundedBox(x + 1, y, x0, y0, x1, y1, radius) - RoundedBox(x - 1, y, x0, y0, x1, y1, radius);
    double ny = RoundedBox(x, y + 1, x0, y0, x1, y1, radius) - RoundedBox(x, y - 1, x0, y0, x1, y1, radius);
    double length = std::hypot(nx, ny);
    return length > 0 ? -(0.6 * nx + 0.8 * ny) / length : 0.0;
}

constexpr int FaceX = 113, FaceY = 103, FaceW = 416, FaceH = 274;

// The title shown on the screen face, in face coordinates.
Colour FacePixel(int x, int y, const IndexedImage& rock, const std::vector<uint8_t>& textFont,
                 const std::vector<uint8_t>& glyphMap, const std::vector<uint8_t>& ball)
{
    // Backdrop: deep blue to violet, with three soft copper bars.
    double t = y / static_cast<double>(FaceH);
    Colour c = Mix({4, 6, 40}, {36, 6, 52}, t);
    const double bars[3] = {34, 150, 236};
    const Colour barColour[3] = {{230, 120, 40}, {60, 170, 230}, {200, 60, 160}};
    for (int i = 0; i < 3; i++) {
        double d = std::fabs(y - bars[i]) / 9.0;
        if (d < 1)
            c = Mix(c, barColour[i], 0.85 * (1 - d * d));
    }
    // Stars on the backdrop.
    uint32_t hash = static_cast<uint32_t>(x * 73856093u) ^ static_cast<uint32_t>(y * 19349663u);
    hash ^= hash >> 13;
    hash *= 0x5bd1e995u;
    hash ^= hash >> 15;
    if (hash % 509 == 0 && (y < 20 || (y > 46 && y < 138) || (y > 162 && y < 224)))
        c = Mix(c, {255, 255, 255}, 0.5 + (hash >> 20) % 50 / 100.0);

    // The logo in the RockScroller font, stretched to 40 lines.
    const char* word = "ZEPHYRINE";
    const int advance = 44, x0 = (FaceW - 9 * advance) / 2, y0 = 70;
    const double sx = 1.4, sy = 2.5;
    auto face = [&](int px, int py) {
        int letter = (px - x0) / advance;
        if (px < x0 || letter >= 9 || py < y0)
            return false;
        int gx = static_cast<int>(std::floor((px - x0 - letter * advance) / sx));
        int gy = static_cast<int>(std::floor((py - y0) / sy));
        if (gx < 0 || gy < 0 || gx >= RockGlyphWidth || gy >= RockGlyphHeight)
            return false;
        int v = rock.pixels[static_cast<size_t>(((word[letter] - 'A') * RockGlyphHeight + gy) * RockGlyphWidth + gx)];
        return v != 0 && v != 9 && v != 10;
    };
    if (face(x, y)) {
        double u = (y - y0) / 40.0;
        Colour chrome = u < 0.48 ? Mix({90, 150, 255}, {250, 250, 255}, u / 0.48)
                                 : Mix({70, 40, 20}, {255, 210, 120}, (u - 0.48) / 0.52);
        if (!face(x, y - 1) || !face(x - 1, y))
            chrome = Mix(chrome, {255, 255, 255}, 0.6);
        else if (!face(x, y + 1) || !face(x + 1, y))
            chrome = Scale(chrome, 0.5);
        return chrome;
    }
    if (face(x - 3, y - 3) || face(x - 2, y - 2))
        return Scale(c, 0.25);

    // Two lines of the text font, doubled in height.
    auto textLine = [&](const char* text, int top) {
        int length = static_cast<int>(std::char_traits<char>::length(text));
        int left = (FaceW - 8 * length) / 2;
        if (y < top || y >= top + 28 || x < left || x >= left + 8 * length)
            return -1;
        int i = (x - left) / 8, col = (x - left) % 8, row = (y - top) / 2;
        int glyph = glyphMap[static_cast<uint8_t>(text[i])];
        int p0 = textFont[static_cast<size_t>(glyph * TextGlyphBytes + 2 * row)] >> (7 - col) & 1;
        int p1 = textFont[static_cast<size_t>(glyph * TextGlyphBytes + 2 * row + 1)] >> (7 - col) & 1;
        return p0 + 2 * p1;
    };
    const Colour textColours[4] = {{0, 0, 0}, {10, 10, 40}, {120, 200, 255}, {240, 250, 255}};
    int v = textLine("THE DEMO SCREEN, ONCE MORE", 150);
    if (v > 0)
        return textColours[v];
    v = textLine("FOR THE SIXTEEN-BIT MACHINE", 188);
    if (v > 0)
        return Mix(textColours[v], {255, 200, 120}, v == 1 ? 0 : 0.5);

    // A row of balls along the bottom.
    if (y >= 236 && y < 252) {
        int bx = x - 48;
        if (bx >= 0 && bx < 20 * 16 && bx % 20 < 16) {
            int k = bx % 20, r = y - 236;
            unsigned a = static_cast<unsigned>(ball[static_cast<size_t>(r * 16 + 4)] << 8 |
                                               ball[static_cast<size_t>(r * 16 + 5)]);
            unsigned b = static_cast<unsigned>(ball[static_cast<size_t>(r * 16 + 6)] << 8 |
                                               ball[static_cast<size_t>(r * 16 + 7)]);
            int m = static_cast<int>((a >> k & 1) + 2 * (b >> k & 1));
            const Colour ballColours[4] = {{}, {90, 10, 40}, {220, 40, 70}, {255, 220, 210}};
            if (m)
                return ballColours[m];
        }
    }
    // Scanlines and the glass's curve: darker every other line and towards the corners.
    double dx = (x - FaceW / 2.0) / (FaceW / 2.0), dy = (y - FaceH / 2.0) / (FaceH / 2.0);
    double vignette = 1.0 - 0.35 * std::pow(dx * dx * dy * dy, 0.7);
    return Scale(c, (y & 1 ? 0.86 : 1.0) * vignette);
}

}  // namespace

TrueImage MakeTitlePicture(const std::string& dir)
{
    IndexedImage rock = ReadRockFont(dir + "/rockfont.font");
    std::vector<uint8_t> textFont = ReadTextFont(dir + "/textfont.font");
    std::vector<uint8_t> glyphMap = MakeGlyphMap();
    std::vector<uint8_t> ball = ReadBallSprite(dir + "/ball.art");

    TrueImage image;
    image.width = TitleWidth;
    image.height = TitleHeight;
    image.pixels.resize(static_cast<size_t>(TitlePixels));
    const Colour plastic = {200, 192, 172};
    const int deskTop = 424;
    for (int y = 0; y < TitleHeight; y++) {
        for (int x = 0; x < TitleWidth; x++) {
            Colour c;
            double px = x + 0.5, py = y + 0.5;
            // Wall: dark slate, lit from behind the monitor.
            double glow = std::exp(-(std::pow((px - 320) / 300, 2) + std::pow((py - 200) / 260, 2)));
            c = Mix({14, 16, 30}, {58, 62, 92}, glow);
            c = Mix(c, {30, 22, 30}, py / 480.0 * 0.5);
            // Desk: wood with grain and a lit front edge; the monitor's shadow under it.
            if (y >= deskTop) {
                double depth = (py - deskTop) / (TitleHeight - deskTop);
                double grain = 0.5 + 0.5 * std::sin(px / 11.0 + 6 * std::sin(py / 7.0 + px / 90.0));
                c = Mix({92, 54, 30}, {150, 96, 56}, 0.35 + 0.4 * grain * (1 - depth));
                if (y < deskTop + 3)
                    c = Mix(c, {210, 160, 110}, 0.6);
                double shadow = RoundedBox(px, py, 80, 404, 560, 452, 30);
                if (shadow < 0)
                    c = Scale(c, 0.55);
                else if (shadow < 16)
                    c = Scale(c, 0.55 + 0.45 * shadow / 16.0);
            }
            // Foot of the monitor.
            double foot = RoundedBox(px, py, 232, 412, 408, 440, 6);
            if (foot < 0) {
                c = Mix(Scale(plastic, 0.62), Scale(plastic, 0.45), (py - 412) / 28.0);
                if (foot > -2 && py < 426)
                    c = Scale(plastic, 0.8);
            }
            // Case, with a bevelled rim lit from above left.
            double caseD = RoundedBox(px, py, 56, 36, 584, 424, 30);
            if (caseD < 0) {
                c = Mix(Scale(plastic, 1.05), Scale(plastic, 0.78), (py - 36) / 388.0);
                if (caseD > -5) {
                    double lit = RimLight(px, py, 56, 36, 584, 424, 30);
                    c = Mix(c, lit > 0 ? Colour{250, 246, 232} : Colour{96, 90, 80}, 0.6 * std::fabs(lit));
                }
                // Vents on the top of the case.
                if (py > 48 && py < 60 && px > 420 && px < 560 && (x / 4) % 2 == 0)
                    c = Scale(c, 0.7);
            }
            // Bezel: a recess around the glass, shadowed at its top and left.
            double bezel = RoundedBox(px, py, 90, 74, 551, 402, 20);
            if (bezel < 0) {
                c = Mix(Scale(plastic, 0.82), Scale(plastic, 0.7), (py - 74) / 328.0);
                if (bezel > -6) {
                    double lit = -RimLight(px, py, 90, 74, 551, 402, 20);
                    c = Mix(c, lit > 0 ? Colour{236, 230, 214} : Colour{70, 64, 58}, 0.45 * std::fabs(lit));
                }
            }
            // The lip around the glass, near black.
            double lip = RoundedBox(px, py, FaceX - 7, FaceY - 7, FaceX + FaceW + 6, FaceY + FaceH + 6, 8);
            if (lip < 0)
                c = Mix({10, 10, 12}, {40, 40, 44}, (lip + 6) / 6.0);
            if (lip < -4)
                c = {6, 6, 8};
            // The ring of one pixel around the face is pure black: the clear that ends an
            // overscan part reaches its left column and its top line.
            if (x >= FaceX - 1 && x <= FaceX + FaceW && y >= FaceY - 1 && y <= FaceY + FaceH)
                c = {0, 0, 0};
            // Chin: a stripe badge on the left, a power lamp and two knobs on the right.
            if (py > 408 && py < 416 && px > 110 && px < 170) {
                const Colour stripes[4] = {{220, 60, 60}, {240, 160, 40}, {80, 200, 90}, {70, 130, 230}};
                c = stripes[(x - 111) / 15 % 4];
            }
            if (std::hypot(px - 476, py - 412) < 3.5)
                c = {90, 255, 120};
            else if (std::hypot(px - 476, py - 412) < 6)
                c = Mix(c, {60, 160, 80}, 0.4);
            for (double kx : {508.0, 530.0}) {
                double d = std::hypot(px - kx, py - 412);
                if (d < 7)
                    c = Mix(Scale(plastic, 0.6), Scale(plastic, 1.1), 0.5 - (py - 412) / 14.0 - (px - kx) / 20.0);
            }
            if (x >= FaceX && x < FaceX + FaceW && y >= FaceY && y < FaceY + FaceH)
                c = FacePixel(x - FaceX, y - FaceY, rock, textFont, glyphMap, ball);
            image.pixels[static_cast<size_t>(y * TitleWidth + x)] = Word15(c, x, y);
        }
    }
    return image;
}
