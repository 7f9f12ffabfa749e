// pictures.cpp -- the procedural 16-colour pictures of the show, drawn for their palettes.
//
// Each picture's colour indices follow the roles listed with its palette in palettes.pal.
// Gradients are dithered with a 4 x 4 ordered pattern between neighbouring indices, the way
// STE pictures blend their few colours.
#include "showdata.h"
#include "show/data/show_data.h"

#include <algorithm>
#include <cmath>

namespace {

IndexedImage Blank(int width, int height)
{
    IndexedImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width * height), 0);
    return image;
}

void Put(IndexedImage& image, int x, int y, int index)
{
    if (x >= 0 && y >= 0 && x < image.width && y < image.height)
        image.pixels[static_cast<size_t>(y * image.width + x)] = static_cast<uint8_t>(index);
}

int Get(const IndexedImage& image, int x, int y)
{
    if (x < 0 || y < 0 || x >= image.width || y >= image.height)
        return 0;
    return image.pixels[static_cast<size_t>(y * image.width + x)];
}

// Ordered-dither threshold in [0, 1) for pixel (x, y).
double Bayer(int x, int y)
{
    static const int matrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (matrix[y & 3][x & 3] + 0.5) / 16.0;
}

// Index `first` + the dithered position `t` (0 to 1) along a ramp of `count` indices.
int RampIndex(int first, int count, double t, int x, int y)
{
    double position = std::clamp(t, 0.0, 1.0) * (count - 1);
    int step = static_cast<int>(std::floor(position + Bayer(x, y)));
    return first + std::clamp(step, 0, count - 1);
}

// A face mask of the RockScroller font's glyph for `c`: true where the letter's face or bevels
// are (colours 1-8 and 11-15), false on the background and the shadow.
bool RockFace(const IndexedImage& font, char c, int x, int y)
{
    int glyph = c == ' ' ? 32 : c - 'A';
    if (x < 0 || y < 0 || x >= RockGlyphWidth || y >= RockGlyphHeight)
        return false;
    int v = font.pixels[static_cast<size_t>((glyph * RockGlyphHeight + y) * RockGlyphWidth + x)];
    return v != 0 && v != 9 && v != 10;
}

}  // namespace

// The word of the band, in the RockScroller font stretched to 28 lines: chrome faces whose
// colour comes from the band's line palettes, bevels, a drop shadow, on a thin backdrop strip.
IndexedImage MakeBandPicture(const std::string& dir)
{
    IndexedImage font = ReadRockFont(dir + "/rockfont.font");
    IndexedImage image = Blank(BandWidth, BandHeight);
    const char* word = "ZEPHYRINE";
    const int letters = 9;
    const double sx = 1.45, sy = 1.75;
    const int advance = 44;
    const int x0 = (BandWidth - letters * advance) / 2 - 1;
    auto face = [&](int x, int y) {
        int letter = (x - x0) / advance;
        if (x < x0 || letter >= letters)
            return false;
        int gx = static_cast<int>(std::floor((x - x0 - letter * advance) / sx));
        int gy = static_cast<int>(std::floor((y - 1) / sy));
        return y >= 1 && RockFace(font, word[letter], gx, gy);
    };
    for (int y = 0; y < BandHeight; y++) {
        for (int x = 0; x < BandWidth; x++) {
            int index = 0;
            if (y == 0 || y == BandHeight - 1)
                index = 6;
            else if ((y & 3) == 2 || x < 4 || x >= BandWidth - 4)
                index = 5;
            if (face(x, y)) {
                index = 1;
                if (!face(x, y - 1) || !face(x - 1, y))
                    index = 2;
                else if (!face(x, y + 1) || !face(x + 1, y))
                    index = 3;
            } else if (face(x - 2, y - 1) || face(x - 3, y - 1)) {
                index = 4;
            }
            Put(image, x, y, index);
        }
    }
    return image;
}

// Four shaded gems on a dark grout, one tile of the pattern distorter. The tile's lines 44, 0,
// 1 and 2 are grout of index 0, so reading on past either end of the tile (into the margins of
// index 0) looks the same as reading on into the next tile.
IndexedImage MakePatternPicture()
{
    IndexedImage image = Blank(PatternWidth, PatternHeight);
    const int ramps[4] = {1, 11, 6, 11};
    for (int y = 3; y < 44; y++) {
        for (int x = 0; x < PatternWidth; x++) {
            int tile = x / 44;
            double cx = tile * 44 + 21.5, cy = 23.0;
            double dx = (x - cx) / 20.0, dy = (y - cy) / 19.5;
            // A cushion: a rounded square between a diamond and a circle.
            double r = std::pow(std::pow(std::fabs(dx), 2.6) + std::pow(std::fabs(dy), 2.6), 1.0 / 2.6);
            if (r > 1.0)
                continue;
            double z = std::sqrt(std::max(0.0, 1.0 - r * r));
            double light = std::clamp(0.15 + 0.85 * (-0.45 * dx - 0.55 * dy + 0.7 * z), 0.0, 1.0);
            if (r > 0.9)
                light *= 0.55;
            Put(image, x, y, RampIndex(ramps[tile], 5, light, x, y));
        }
    }
    return image;
}

// A sunset: banded sky, a striped sun, mountains and a perspective grid floor whose lines
// run straight down the picture, so every bend shows.
IndexedImage MakeDistortPicture()
{
    IndexedImage image = Blank(DistortWidth, DistortHeight);
    const int horizon = 152;
    Random random(0xD157A7u);
    for (int y = 0; y < horizon; y++) {
        for (int x = 0; x < DistortWidth; x++) {
            double t = std::pow(y / static_cast<double>(horizon), 1.25);
            int index = static_cast<int>(std::floor(t * 5.6 + Bayer(x, y) * 0.999));
            index = std::clamp(index, 0, 5);
            Put(image, x, y, index);
        }
    }
    for (int i = 0; i < 90; i++) {
        int x = random.Below(DistortWidth), y = random.Below(70);
        if (Get(image, x, y) <= 1)
            Put(image, x, y, i % 7 == 0 ? 14 : 15);
    }
    // The sun, with its lower half cut by widening bands.
    const double sunX = 208, sunY = 112, sunR = 64;
    for (int y = 0; y < horizon; y++) {
        for (int x = 0; x < DistortWidth; x++) {
            double dx = x + 0.5 - sunX, dy = y + 0.5 - sunY;
            if (dx * dx + dy * dy > sunR * sunR)
                continue;
            if (y > sunY - 30) {
                int band = (y - static_cast<int>(sunY) + 30) % 9;
                int cut = (y - static_cast<int>(sunY) + 30) / 9 + 1;
                if (band < cut)
                    continue;
            }
            double t = 1.0 - (dy + sunR) / (2 * sunR);
            Put(image, x, y, RampIndex(6, 3, t, x, y));
        }
    }
    // Two mountain ranges, the far one lit from the left.
    for (int x = 0; x < DistortWidth; x++) {
        double fx = x / static_cast<double>(DistortWidth);
        double far = 118 + 14 * std::sin(fx * 9.1 + 0.4) + 7 * std::sin(fx * 23.0) + 3 * std::sin(fx * 61.0);
        double near = 136 + 9 * std::sin(fx * 6.3 + 2.0) + 5 * std::sin(fx * 17.0 + 1.0) + 2 * std::sin(fx * 47.0);
        double slope = 14 * 9.1 * std::cos(fx * 9.1 + 0.4) + 7 * 23.0 * std::cos(fx * 23.0);
        for (int y = static_cast<int>(far); y < horizon; y++)
            Put(image, x, y, y < far + 2 && slope < 0 ? 14 : (slope < 0 ? 10 : 9));
        for (int y = static_cast<int>(near); y < horizon; y++)
            Put(image, x, y, y < near + 1 ? 10 : 9);
    }
    // The floor: rows at even depth steps, columns converging on the vanishing point.
    for (int y = horizon; y < DistortHeight; y++) {
        double depth = y - horizon + 6.0;
        for (int x = 0; x < DistortWidth; x++) {
            int index = 11;
            double worldX = (x + 0.5 - 208) / depth * 40.0;
            double column = worldX / 26.0;
            double columnFrac = std::fabs(column - std::round(column)) * 26.0 * depth / 40.0;
            double z = 1600.0 / depth;
            double rowFrac = std::fabs(z / 12.0 - std::round(z / 12.0)) * 12.0 * depth * depth / 1600.0;
            if (columnFrac < 0.6 + depth / 120.0)
                index = 13;
            if (rowFrac < 0.55 + depth / 160.0)
                index = 12;
            Put(image, x, y, index);
        }
    }
    for (int x = 0; x < DistortWidth; x++)
        Put(image, x, horizon, 12);
    return image;
}

// A row of shaded pipes, lit from the left, dark gaps between them; colour ramp 1-15.
IndexedImage MakeWaveLine()
{
    IndexedImage image = Blank(WaveLinePixels, 1);
    const int widths[] = {22, 30, 18, 36, 26, 14, 32, 24, 40, 20, 28, 16, 34};
    int x = 0;
    for (int i = 0; x < WaveLinePixels; i++) {
        int w = widths[i % 13];
        for (int k = 0; k < w && x + k < WaveLinePixels; k++) {
            double u = (k + 0.5) / w * 2.0 - 1.0;
            double light = std::sqrt(std::max(0.0, 1.0 - u * u)) * 0.8 + (1.0 - u) * 0.12;
            image.pixels[static_cast<size_t>(x + k)] = static_cast<uint8_t>(
                std::clamp(static_cast<int>(std::lround(1 + 14 * std::clamp(light, 0.0, 1.0))), 1, 15));
        }
        x += w + 3;
    }
    return image;
}

// Twenty frames of ten turning square columns (each frame a quarter-turn's twentieth), shaded
// by the angle of each face to the viewer; colour ramp 1-15, 0 between the columns.
IndexedImage MakeFrameStrip()
{
    IndexedImage image = Blank(FrameWidth, FrameCount);
    const double pi = 3.14159265358979;
    for (int f = 0; f < FrameCount; f++) {
        for (int column = 0; column < 10; column++) {
            double centre = column * 64 + 32;
            double half = 22;
            double angle = (f / 20.0 + column * 0.13) * pi / 2;
            for (int face = 0; face < 4; face++) {
                double a0 = angle + face * pi / 2 + pi / 4, a1 = a0 + pi / 2;
                double x0 = centre + half * std::sqrt(2.0) * std::cos(a0);
                double x1 = centre + half * std::sqrt(2.0) * std::cos(a1);
                if (x1 <= x0)
                    continue;  // a face turned away
                double normal = (a0 + a1) / 2;
                double facing = -std::sin(normal);  // 1 when the face looks straight out
                for (int x = static_cast<int>(std::ceil(x0)); x < x1; x++) {
                    double u = (x - x0) / (x1 - x0);
                    double light = std::clamp(0.2 + 0.75 * std::fabs(facing) - 0.1 * u, 0.0, 1.0);
                    int index = static_cast<int>(std::lround(1 + 14 * light));
                    if (x - x0 < 1.0 || x1 - x < 1.0)
                        index = std::max(1, index - 5);
                    Put(image, x, f, index);
                }
            }
        }
    }
    return image;
}

// A ringed planet among stars; kept dark so the typed text reads over it.
IndexedImage MakeTypewriterPicture()
{
    IndexedImage image = Blank(TypewriterWidth, TypewriterHeight);
    Random random(0x7E57u);
    for (int i = 0; i < 70; i++)
        Put(image, random.Below(TypewriterWidth), random.Below(TypewriterHeight), 13 + random.Below(3));
    const double cx = 112, cy = 71, r = 46;
    const double tilt = 0.32;  // ring ellipse flattening
    auto ring = [&](int x, int y, bool front) {
        double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
        double rx = dx, ry = (dy + dx * 0.18) / tilt;
        double d = std::sqrt(rx * rx + ry * ry);
        bool inFront = ry > 0;
        if (front != inFront)
            return -1;
        if (d > 62 && d < 98 && !(d > 78 && d < 82))
            return d < 78 ? 11 + (static_cast<int>(d) % 7 == 0) : (d > 90 ? 10 : 12);
        return -1;
    };
    for (int y = 0; y < TypewriterHeight; y++)
        for (int x = 0; x < TypewriterWidth; x++) {
            int back = ring(x, y, false);
            if (back >= 0)
                Put(image, x, y, back);
        }
    for (int y = 0; y < TypewriterHeight; y++) {
        for (int x = 0; x < TypewriterWidth; x++) {
            double dx = (x + 0.5 - cx) / r, dy = (y + 0.5 - cy) / r;
            double d2 = dx * dx + dy * dy;
            if (d2 > 1.0)
                continue;
            double z = std::sqrt(1.0 - d2);
            double light = std::clamp(-0.55 * dx - 0.45 * dy + 0.7 * z, 0.0, 1.0);
            double bands = 0.08 * std::sin(dy * 17.0 + std::sin(dx * 3.0));
            Put(image, x, y, RampIndex(4, 6, light + bands, x, y));
        }
    }
    for (int y = 0; y < TypewriterHeight; y++)
        for (int x = 0; x < TypewriterWidth; x++) {
            int front = ring(x, y, true);
            if (front >= 0)
                Put(image, x, y, front);
        }
    return image;
}
