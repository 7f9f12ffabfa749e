// pictures.cpp -- the procedural pictures of the show.
#include "showdata.h"
#include "show/data/show_data.h"

namespace {

IndexedImage Blank(int width, int height)
{
    IndexedImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width * height), 0);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            image.pixels[static_cast<size_t>(y * width + x)] = static_cast<uint8_t>((x / 16 + y / 8) & 15);
    return image;
}

}  // namespace

TrueImage MakeTitlePicture(const std::string&)
{
    TrueImage image;
    image.width = TitleWidth;
    image.height = TitleHeight;
    for (int y = 0; y < TitleHeight; y++)
        for (int x = 0; x < TitleWidth; x++)
            image.pixels.push_back(static_cast<uint16_t>((x / 21) << 10 | (y / 16) << 5 | 8));
    return image;
}

IndexedImage MakeBandPicture() { return Blank(BandWidth, BandHeight); }
IndexedImage MakePatternPicture() { return Blank(PatternWidth, PatternHeight); }
IndexedImage MakeDistortPicture() { return Blank(DistortWidth, DistortHeight); }
IndexedImage MakeWaveLine() { return Blank(WaveLinePixels, 1); }
IndexedImage MakeTypewriterPicture() { return Blank(TypewriterWidth, TypewriterHeight); }
IndexedImage MakeFrameStrip() { return Blank(FrameWidth, FrameCount); }
