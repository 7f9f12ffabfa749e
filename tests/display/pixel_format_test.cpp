// pixel_format_test.cpp -- the pixel tables on 5-6-5 and 5-5-5 displays, GetRgb and DimScreen.
#include "../support/headless_session.h"
#include "display/flipbox.h"
#include "display/primitives.h"
#include "display/surface.h"
#include "platform/headless/headless_window.h"
#include "platform/facade/message_box.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace brix;

namespace {

struct FormatCase {
    const char* name;
    bool format555;
    uint16_t redLut255, greenLut255, blueLut255;
    uint16_t white;
    uint16_t brightest;  // a pixel with every mask bit set
    uint8_t r, g, b;     // PixelToRgb of it
    int code;
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

class PixelFormat : public ::testing::TestWithParam<FormatCase> {
protected:
    void SetUp() override
    {
        StartHeadlessLibrary();
        HeadlessSetPixelFormat555(GetParam().format555);
        FrameworkInit(640, 480, 0, "ZephyrineTest", "ZephyrineTest", 0);
        HeadlessClearMessageBoxes();
    }
    void TearDown() override { EndHeadlessSession(); }
};

TEST_P(PixelFormat, TablesFollowTheMasks)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(RedLut[255], c.redLut255);
    EXPECT_EQ(GreenLut[255], c.greenLut255);
    EXPECT_EQ(BlueLut[255], c.blueLut255);
    EXPECT_EQ(GetRgb(255, 255, 255), c.white);
    EXPECT_EQ(PixelToRgb[c.brightest][0], c.r);
    EXPECT_EQ(PixelToRgb[c.brightest][1], c.g);
    EXPECT_EQ(PixelToRgb[c.brightest][2], c.b);
    EXPECT_EQ(PixelFormatCode, c.code);
    // Top bits land in the mask, the rest is dropped: 8-bit 0x07 is below one 5-bit step.
    EXPECT_EQ(RedLut[7], 0);
    EXPECT_EQ(RedLut[8], c.format555 ? 0x0400 : 0x0800);
    // The second half of the 15-bit table repeats the first.
    for (int v = 0; v < 32768; ++v)
        ASSERT_EQ(Rgb15ToPixel[v + 32768], Rgb15ToPixel[v]) << v;
    // 15-bit red 31 is the display's full red; blue 31 its full blue.
    EXPECT_EQ(Rgb15ToPixel[0x001F], c.redLut255);
    EXPECT_EQ(Rgb15ToPixel[0x7C00], c.blueLut255);
    // A round trip through the component tables keeps the 5-bit (or 6-bit) value.
    EXPECT_EQ(GetRgb(PixelToRgb[0x1234 & c.brightest][0], PixelToRgb[0x1234 & c.brightest][1],
                     PixelToRgb[0x1234 & c.brightest][2]),
              0x1234 & c.brightest);
}

INSTANTIATE_TEST_SUITE_P(
    Displays, PixelFormat,
    ::testing::Values(FormatCase{"rgb565", false, 0xF800, 0x07E0, 0x001F, 0xFFFF, 0xFFFF, 248, 252, 248, 1},
                      FormatCase{"rgb555", true, 0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x7FFF, 248, 248, 248, 2}),
    [](const auto& info) { return std::string(info.param.name); });

class Display : public ::testing::Test {
protected:
    void SetUp() override { StartHeadlessSession(); }
    void TearDown() override { EndHeadlessSession(); }
};

TEST_F(Display, GetRgbUsesTheLowEightBitsOfEachComponent)
{
    EXPECT_EQ(GetRgb(255 + 256, 0x100, -256), GetRgb(255, 0, 0));
    EXPECT_EQ(GetRgb(0x1FF, 0x2FF, 0x3FF), GetRgb(255, 255, 255));
}

TEST_F(Display, DimScreenHalvesEachTime)
{
    BeginFrame();
    Box(0, 0, ScreenWidth, ScreenHeight, GetRgb(255, 128, 64));
    DimScreen();
    const uint8_t* once = PixelToRgb[LogScreen[1000]];
    EXPECT_EQ(once[0], 120);  // 248 -> 15 in 5 bits -> 120
    EXPECT_EQ(once[1], 64);
    EXPECT_EQ(once[2], 32);
    DimScreen();
    const uint8_t* twice = PixelToRgb[LogScreen[1000]];
    EXPECT_EQ(twice[0], 56);
    EXPECT_EQ(twice[1], 32);
    EXPECT_EQ(twice[2], 16);
    EXPECT_EQ(NoBoxPresent, 1);
    EndFrame();
}

TEST_F(Display, PrimitiveTablesHoldTheirFormulas)
{
    EXPECT_EQ(ModulationTables[0][31 * 32 + 31], 31);      // (31 × 31) >> 4 = 60, saturated
    EXPECT_EQ(ModulationTables[4][16 * 32 + 8], 8 << 11);  // (16 × 8) >> 4 = 8
    EXPECT_EQ(BlendTables[0][10 * 32 + 20], 15);
    EXPECT_EQ(BlendTables[1][20 * 32 + 20], 31);
    EXPECT_EQ(BlendTables[2][5 * 32 + 9], 0);
    EXPECT_EQ(BlendTables[3][30 * 32 + 8], 31);
    EXPECT_EQ(DitherTables[0][1], 9);  // pattern 1 sets position 0
    EXPECT_EQ(DitherTables[1][1], 1);
    EXPECT_EQ(DitherTables[0][0], 0);  // pattern 0 sets nothing
    EXPECT_EQ(DitherTables[0][255], 255);
    EXPECT_EQ(DitherTables[20][77], 77);  // identity rows
}

}  // namespace
