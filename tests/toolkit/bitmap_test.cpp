// bitmap_test.cpp -- PCX loading, frame strips, the blitter's formats and flags, saved screen boxes,
// the resource files and their failures.
#include "toolkit/bitmap.h"

#include "headless_fixture.h"

#include "config/interface_config.h"
#include "display/primitives.h"
#include "input/keyboard_mouse.h"
#include "platform/facade/kernel_misc.h"
#include "platform/facade/mono_display.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace brix;

namespace fs = std::filesystem;

namespace {

// Returns a created directory for one test's files. Every call in a run shares one root under the
// system temp path, and create_directories accepts a folder that already exists. Nothing here
// removes the folders afterwards.
fs::path Folder(const char* name)
{
    // A function-local static is set on the first call only, so the clock is read once and all the
    // folders of this run land under the same root.
    static const std::string run = std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    const fs::path dir = fs::temp_directory_path() / ("zephyrine_bitmaps_" + run) / name;
    fs::create_directories(dir);
    return dir;
}

// A small picture: index = (x + y) % 4, palette 0 black, 1 red, 2 green, 3 white.
fs::path MakePicture(const fs::path& dir, const char* name, int w, int h)
{
    // One byte per pixel, row after row with no padding: pixel (x, y) sits at y * w + x.
    std::vector<uint8_t> indexes(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            indexes[size_t(y * w + x)] = uint8_t((x + y) % 4);
    // Entries 4 to 255 are zero-initialised, hence black; the pattern above uses only 0 to 3.
    uint8_t palette[256][3] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {255, 255, 255}};
    const fs::path path = dir / name;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
    // function must return a path.
    EXPECT_EQ(SavePcx8(path.c_str(), w, h, indexes.data(), palette), 1);
    return path;
}

// Runs each test inside an open frame on a screen filled with 0x1111, so a pixel that still reads
// 0x1111 was not drawn. The frame has to be open first: DrawBitmap outside one ends the process
// with "Log screen not locked".
class Bitmaps : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartHeadlessFramework();
        BeginFrame();
        ClearScreen(0x1111);
    }
    void TearDown() override
    {
        // The clip rectangle outlives a test, so one that fails before its own ResetClip must not
        // narrow drawing for the next.
        ResetClip();
        EndFrame();
        FreeTexture(&picture);
    }
    // Value-initialised because TearDown frees it even after tests that never load a picture.
    Bitmap picture{};
};

TEST_F(Bitmaps, LoadsEightAndSixteenBitImages)
{
    const fs::path file = MakePicture(Folder("load"), "p.pcx", 13, 5);  // an odd width: padded lines
    // Zero sizes take the picture's own 13 x 5, and zero frame sizes make it a single frame.
    ASSERT_TRUE(LoadTexture(file.c_str(), &picture, 0, 0, 0, 0, BITMAP_8));
    EXPECT_EQ(picture.Width, 13);
    EXPECT_EQ(picture.Height, 5);
    EXPECT_EQ(picture.FramesAcross, 1);
    EXPECT_EQ(picture.FramesDown, 1);
    const uint8_t* indexes = static_cast<const uint8_t*>(picture.Pixels);
    EXPECT_EQ(indexes[12], 0);  // (12 + 0) % 4
    // Loaded lines are packed at the picture's width, without the file's padding: row 4, column 11
    // is at 13 * 4 + 11 and holds (11 + 4) % 4 = 3.
    EXPECT_EQ(indexes[13 * 4 + 11], 3);
    EXPECT_EQ(picture.Palette[1], GetRgb(255, 0, 0));
    EXPECT_EQ(picture.Palette[3], GetRgb(255, 255, 255));

    // Reloads into the same Bitmap, asking for 8 x 4 out of the 13 x 5 picture. Frames of 4 x 2
    // then give two across and two down.
    ASSERT_TRUE(LoadTexture(file.c_str(), &picture, 8, 4, 4, 2, BITMAP_16 | BITMAP_TRANSPARENT));
    EXPECT_EQ(picture.Width, 8);
    EXPECT_EQ(picture.FramesAcross, 2);
    EXPECT_EQ(picture.FramesDown, 2);
    const uint16_t* pixels = static_cast<const uint16_t*>(picture.Pixels);
    // Red fills the low five bits of the 15-bit colour and green the next five. Rgb15ToPixel turns
    // that into the screen's own format, so the check does not depend on the pixel layout.
    EXPECT_EQ(pixels[1], Rgb15ToPixel[31]);       // red as a 15-bit colour
    EXPECT_EQ(pixels[2], Rgb15ToPixel[31 << 5]);  // green
    EXPECT_EQ(pixels[0], 0);
    // A 16-bit load has its colours resolved already, so the palette left by the 8-bit load above
    // must be gone.
    EXPECT_EQ(picture.Palette, nullptr);
}

// Frames count down a column before moving right: column = frame / down, row = frame % down. With
// 36 x 24 in frames of 12 there are 2 down, so frame 3 is column 1, row 1, at (12, 12), and frame
// 4 is column 2, row 0, at (24, 0).
TEST_F(Bitmaps, FramesAreNumberedDownTheColumns)
{
    struct Case {
        int width, height, frameWidth, frameHeight, frame, sx, sy, across, down;
    } cases[] = {
        {32, 96, 32, 32, 2, 0, 64, 1, 3},   // the alert icons
        {36, 24, 12, 12, 3, 12, 12, 3, 2},  // the gadgets
        {36, 24, 12, 12, 4, 24, 0, 3, 2},
        {32, 64, 16, 16, 5, 16, 16, 2, 4},  // the cursor page
    };
    const fs::path dir = Folder("frames");
    for (const Case& c : cases) {
        // Each case overwrites the same file. After the loop, picture still holds the last case,
        // the 32 x 64 page, which the drawing below relies on.
        const fs::path file = MakePicture(dir, "f.pcx", c.width, c.height);
        ASSERT_TRUE(LoadTexture(file.c_str(), &picture, c.width, c.height, c.frameWidth, c.frameHeight, BITMAP_8));
        EXPECT_EQ(picture.FramesAcross, c.across);
        EXPECT_EQ(picture.FramesDown, c.down);
        int sx, sy;
        BitmapFramePosition(&picture, c.frame, &sx, &sy);
        EXPECT_EQ(sx, c.sx) << c.width << " frame " << c.frame;
        EXPECT_EQ(sy, c.sy) << c.width << " frame " << c.frame;
    }
    // Drawing a frame copies that part of the strip.
    ClearScreen(0x1111);
    // Frame 5 starts at (16, 16) in the strip, so its first pixel has index 32 % 4 = 0 and the
    // next 33 % 4 = 1. It is 16 wide, so x = 116 is the first column it must leave alone.
    DrawBitmapFrame(&picture, 100, 100, 5);
    EXPECT_EQ(PixelAt(100, 100), picture.Palette[(16 + 16) % 4]);
    EXPECT_EQ(PixelAt(101, 100), picture.Palette[(17 + 16) % 4]);
    EXPECT_EQ(PixelAt(116, 100), 0x1111);
}

TEST_F(Bitmaps, FourBitRowsTransparencyAndSkins)
{
    // The high nibble is the left pixel: these two bytes read as indexes 1, 2, 3, 0.
    const uint8_t nibbles[2] = {0x12, 0x30};
    uint16_t palette[16];
    // Values run from 0x100 to 0x1000, so no entry equals the 0x1111 background and a drawn index
    // 0 can be told from a skipped one.
    for (int i = 0; i < 16; ++i)
        palette[i] = uint16_t(0x100 * (i + 1));
    DrawBitmap(BITMAP_4, nibbles, palette, 0, 0, 10, 10, 4, 1, 4);
    EXPECT_EQ(PixelAt(10, 10), palette[1]);
    EXPECT_EQ(PixelAt(11, 10), palette[2]);
    EXPECT_EQ(PixelAt(12, 10), palette[3]);
    EXPECT_EQ(PixelAt(13, 10), palette[0]);
    // Transparency goes by index, not colour: index 0 is skipped although palette[0] is 0x100.
    DrawBitmap(BITMAP_4 | BITMAP_TRANSPARENT, nibbles, palette, 0, 0, 10, 11, 4, 1, 4);
    EXPECT_EQ(PixelAt(13, 11), 0x1111);
    EXPECT_EQ(PixelAt(12, 11), palette[3]);

    const uint16_t native[3] = {0x0000, 0x1234, 0xFFFF};
    DrawBitmap(BITMAP_16, native, nullptr, 0, 0, 20, 20, 3, 1, 3);
    EXPECT_EQ(PixelAt(20, 20), 0x0000);
    // With 16-bit pixels there is no index, so the pixel value 0x0000 is the transparent one.
    DrawBitmap(BITMAP_16 | BITMAP_TRANSPARENT, native, nullptr, 0, 0, 20, 21, 3, 1, 3);
    EXPECT_EQ(PixelAt(20, 21), 0x1111);
    EXPECT_EQ(PixelAt(21, 21), 0x1234);

    const uint8_t skinned[3] = {0, 17, 15};  // drawn as skin colours (index & 15)
    // The palette is passed but must not be used: the colours come from SkinColours.
    DrawBitmap(BITMAP_8 | BITMAP_SKINNED, skinned, palette, 0, 0, 30, 30, 3, 1, 3);
    EXPECT_EQ(PixelAt(30, 30), SkinColours[0]);
    EXPECT_EQ(PixelAt(31, 30), SkinColours[1]);
    EXPECT_EQ(PixelAt(32, 30), SkinColours[15]);
}

TEST_F(Bitmaps, ClippingMovesTheSourceOrigin)
{
    // Values 1 to 16 make each pixel name its own place in the block.
    uint16_t block[16];
    for (int i = 0; i < 16; ++i)
        block[i] = uint16_t(i + 1);
    SetClip(2, 2, 100, 100);
    DrawBitmap(BITMAP_16, block, nullptr, 0, 0, 0, 0, 4, 4, 4);
    EXPECT_EQ(PixelAt(1, 1), 0x1111);
    // Clipping drops the first two rows and columns, so the first visible pixel is block[10] = 11.
    // Had only the destination moved, it would show block[0] = 1.
    EXPECT_EQ(PixelAt(2, 2), block[2 * 4 + 2]);
    EXPECT_EQ(PixelAt(3, 3), block[3 * 4 + 3]);
    ResetClip();
    // A source origin beyond the stride draws nothing.
    DrawBitmap(BITMAP_16, block, nullptr, 4, 0, 50, 50, 4, 4, 4);
    EXPECT_EQ(PixelAt(50, 50), 0x1111);
    // Missing pixels draw nothing.
    DrawBitmap(BITMAP_16, nullptr, nullptr, 0, 0, 60, 60, 4, 4, 4);
    EXPECT_EQ(PixelAt(60, 60), 0x1111);
}

TEST_F(Bitmaps, SavedBoxesComeBack)
{
    Box(0, 0, 20, 20, 0x2222);
    // The box stack is global, so counts are compared with the depth on entry rather than with
    // zero.
    const int depth = BlitBoxCount();
    BlitBoxMemorise(5, 5, 10, 10);
    Box(0, 0, 20, 20, 0x3333);
    // Passing 1 puts the saved pixels back as well as popping. The box covers 5 to 14 on both
    // axes, so (15, 15) keeps the later colour.
    BlitBoxRestore(1);
    EXPECT_EQ(PixelAt(5, 5), 0x2222);
    EXPECT_EQ(PixelAt(14, 14), 0x2222);
    EXPECT_EQ(PixelAt(15, 15), 0x3333);
    EXPECT_EQ(BlitBoxCount(), depth);
    BlitBoxMemorise(ScreenWidth + 5, 0, 10, 10);  // wholly right of the screen: nothing pushed
    BlitBoxMemorise(-5, -5, 3, 3);                // wholly above and left: nothing either
    EXPECT_EQ(BlitBoxCount(), depth);
    // A partly visible box is still pushed, unlike the two above, so it needs its own restore to
    // bring the count back to depth.
    BlitBoxMemorise(630, 470, 50, 50);  // cut at the edges
    BlitBoxRestore(0);
    EXPECT_EQ(BlitBoxCount(), depth);
}

TEST_F(Bitmaps, TilesRepeatFromTheTilingOrigin)
{
    const uint16_t tile[4] = {1, 2, 3, 4};  // 2 x 2
    // The tiling origin is global state, and the expected values below hold only for (0, 0).
    TileOriginX = 0;
    TileOriginY = 0;
    // Fills x 3 to 6 and y 3 to 5. Pixel (6, 5) takes tile column 6 % 2 = 0 and row 5 % 2 = 1,
    // which is tile[2] = 3.
    TileBitmap(BITMAP_16, tile, nullptr, 3, 3, 4, 3, 2, 2, 2);
    EXPECT_EQ(PixelAt(3, 3), 4);  // (3, 3) is the tile's (1, 1)
    EXPECT_EQ(PixelAt(4, 3), 3);
    EXPECT_EQ(PixelAt(6, 5), 3);
    EXPECT_EQ(PixelAt(7, 3), 0x1111);
    EXPECT_EQ(PixelAt(3, 6), 0x1111);
}

TEST_F(Bitmaps, ResourcesLoadAndBuildTheGlyphPatterns)
{
    // LibraryFolder is a global buffer; it is copied whole and put back after loading so later
    // tests see the folder they had.
    char saved[LIBRARY_FOLDER_SIZE];
    std::memcpy(saved, LibraryFolder, sizeof saved);
    UseGeneratedResources();
    LoadInterfaceResources();
    std::memcpy(LibraryFolder, saved, sizeof saved);
    EXPECT_EQ(Font8x8Bitmap.Width, 128);
    EXPECT_EQ(CursorBitmap.FramesAcross, 2);
    EXPECT_EQ(CursorBitmap.FramesDown, 4);
    EXPECT_EQ(IconBitmap.FramesDown, 3);
    EXPECT_EQ(GadgetBitmap.Flags, 34);
    EXPECT_EQ(FlagBitmap.FramesAcross, 5);
    EXPECT_EQ(Glyph8Font, &InterfaceFont8[0][0]);
    EXPECT_EQ(InterfaceFont8[int(' ')][0], 0);
    EXPECT_EQ(std::memcmp(InterfaceFont8['A'], MonoFontGlyph('A'), 8), 0);
    EXPECT_EQ(InterfaceFont8[219][0], 0xFF);
}

TEST(BitmapPatterns, AGlyphWhoseTopRowHasOnlyItsLeftmostPixelStartsWith0x80)
{
    StartHeadlessFramework();
    const fs::path dir = Folder("pattern");
    std::vector<uint8_t> indexes(128 * 128, 0);
    // The sheet is 16 x 16 cells of 8 pixels. 'L' is 76, so its cell is row 4, column 12, and its
    // top left pixel is at 32 * 128 + 96 = 4192.
    indexes[size_t((('L' / 16) * 8) * 128 + ('L' % 16) * 8)] = 1;
    uint8_t palette[256][3] = {{0, 0, 0}, {200, 200, 200}};
    for (const char* name : {"6x6_fnt.pcx", "8x8_fnt.pcx"})
        ASSERT_EQ(SavePcx8((dir / name).c_str(), 128, 128, indexes.data(), palette), 1);
    // These three must be present, because LoadInterfaceResources ends the process when a required
    // picture is missing.
    for (const char* name : {"curseurs.pcx", "icones.pcx", "gadgets.pcx"})
        fs::copy_file(ResourceFolder() + name, dir / name, fs::copy_options::overwrite_existing);
    char saved[LIBRARY_FOLDER_SIZE];
    std::memcpy(saved, LibraryFolder, sizeof saved);
    std::snprintf(LibraryFolder, sizeof LibraryFolder, "%s/", dir.c_str());
    const int appearance = BrixConfigAppearance, language = BrixConfigLanguage;
    // Appearance 3 has two bits set and should lose only the one whose file is absent, leaving 1;
    // language 1 loses its single bit and becomes 0.
    BrixConfigAppearance = 3;
    BrixConfigLanguage = 1;
    LoadInterfaceResources();  // skins and flags are missing: their setting bits go
    std::memcpy(LibraryFolder, saved, sizeof saved);
    // The leftmost pixel is the top bit of the row byte. Row 1 and the neighbouring 'M' stay zero,
    // which shows that the pixel lands in one row of one glyph.
    EXPECT_EQ(InterfaceFont8[int('L')][0], 0x80);
    EXPECT_EQ(InterfaceFont8[int('L')][1], 0x00);
    EXPECT_EQ(InterfaceFont8[int('M')][0], 0x00);
    EXPECT_EQ(BrixConfigAppearance, 1);
    EXPECT_EQ(BrixConfigLanguage, 0);
    BrixConfigAppearance = appearance;
    BrixConfigLanguage = language;
}

TEST(BitmapFailures, DamagedAndMissizedPicturesFailWithTheirReason)
{
    StartHeadlessFramework();
    const fs::path dir = Folder("broken");
    const fs::path good = MakePicture(dir, "good.pcx", 80, 10);
    std::ifstream in(good, std::ios::binary);
    // The default-constructed second iterator marks the end of the stream, so the whole file is
    // read.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    // Damaged files: a header alone, a wrong marker, four bits per pixel, a cut file, more lines
    // than the body holds, three planes, a window far too wide, a palette without its marker, a
    // run across the end of a line (the picture's bytes are one literal per pixel, 80 a line).
    struct Damage {
        const char* name;
        // 400 bytes is too few because a 128-byte header and a 769-byte palette block already need
        // 897.
        size_t keep;  // bytes kept (0: all)
        // Applied after the cut, so it must lie within the kept bytes. Byte 11 is the high half of
        // the last line number: setting it to 1 turns 9 into 265, or 266 lines. Byte 128 + 79 is
        // the last pixel of the first line, where 0xC2 starts a run of two with room for one.
        size_t at;    // byte changed
        // Rows that only shorten the file write 0x0A at byte 0, the marker a PCX file already
        // starts with, so nothing but the length changes.
        int value;
        const char* reason;
    } damages[] = {
        {"short.pcx", 128, 0, 0x0A, "too short for a PCX header and palette"},
        {"marker.pcx", 0, 0, 0x0B, "not a run-length coded PCX image"},
        {"bits.pcx", 0, 3, 4, "not an 8-bit single-plane PCX image"},
        {"cut.pcx", 400, 0, 0x0A, "too short for a PCX header and palette"},
        {"tall.pcx", 0, 11, 0x01, "truncated: the lines run into the palette"},
        {"planes.pcx", 0, 65, 3, "not an 8-bit single-plane PCX image"},
        {"window.pcx", 0, 9, 0xFF, "the PCX header gives an impossible size"},
        {"palette.pcx", 0, bytes.size() - 769, 0x0B, "no 256-colour palette at the end"},
        {"run.pcx", 0, 128 + 79, 0xC2, "a run crosses the end of a line"},
    };
    Bitmap b{};
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        std::vector<char> copy = bytes;
        if (d.keep)
            copy.resize(d.keep);
        copy[d.at] = char(d.value);
        const fs::path file = dir / d.name;
        std::ofstream(file, std::ios::binary).write(copy.data(), std::streamsize(copy.size()));
        // A good load comes first each time, so the checks below prove that success clears the
        // error text and that a failure drops the earlier pixels and palette.
        ASSERT_TRUE(LoadTexture(good.c_str(), &b, 0, 0, 0, 0, BITMAP_8));
        EXPECT_STREQ(LoadTextureError(), "");
        EXPECT_FALSE(LoadTexture(file.c_str(), &b, 0, 0, 0, 0, BITMAP_8));
        EXPECT_EQ(b.Pixels, nullptr);
        EXPECT_EQ(b.Palette, nullptr);
        EXPECT_THAT(LoadTextureError(), ::testing::StartsWith(file.string() + ": "));
        EXPECT_THAT(LoadTextureError(), ::testing::HasSubstr(d.reason));
    }
    EXPECT_FALSE(LoadTexture((dir / "absent.pcx").c_str(), &b, 0, 0, 0, 0, BITMAP_8));
    EXPECT_EQ(LoadTextureError(), (dir / "absent.pcx").string() + ": No such file or directory");

    // Sizes that do not fit the 80 x 10 picture, and the formats the loader refuses.
    struct Missized {
        // Zero means the picture's own size. Frames must divide it exactly: 80 leaves 20 over with
        // frames of 30, and 10 leaves 1 over with frames of 3.
        int width, height, frameWidth, frameHeight, flags;
        const char* reason;
    } missized[] = {
        {100, 0, 0, 0, BITMAP_8, "LoadTexture: Texture width error (100 asked, the picture is 80 wide)"},
        {0, 11, 0, 0, BITMAP_16, "LoadTexture: Texture height error (11 asked, the picture is 10 high)"},
        {80, 10, 30, 0, BITMAP_8, "LoadTexture: Invalid Width/SubWidth ratio (80 x 10 in frames of 30 x 0)"},
        {0, 0, 8, 3, BITMAP_16, "LoadTexture: Invalid Width/SubWidth ratio (80 x 10 in frames of 8 x 3)"},
        {0, 0, 0, 0, BITMAP_4, "LoadTexture: Bitmap1/4 not supported"},
        {0, 0, 0, 0, BITMAP_1, "LoadTexture: Bitmap1/4 not supported"},
    };
    for (const Missized& m : missized) {
        SCOPED_TRACE(m.reason);
        ASSERT_TRUE(LoadTexture(good.c_str(), &b, 0, 0, 0, 0, BITMAP_8));
        EXPECT_FALSE(LoadTexture(good.c_str(), &b, m.width, m.height, m.frameWidth, m.frameHeight, m.flags));
        EXPECT_EQ(b.Pixels, nullptr);
        EXPECT_EQ(LoadTextureError(), good.string() + ": " + m.reason);
    }
    EXPECT_TRUE(LoadTexture(good.c_str(), &b, 0, 0, 0, 0, 5));  // formats 4 to 7 keep nothing
    EXPECT_EQ(b.Pixels, nullptr);
    // EXPECT_EXIT runs its statement in a child process, so the exit does not end the test run. No
    // frame is open here, which is what this case needs; &b serves only as a non-null pixel
    // pointer.
    EXPECT_EXIT(DrawBitmap(BITMAP_16, &b, nullptr, 0, 0, 0, 0, 1, 1, 1), ::testing::ExitedWithCode(1),
                "Log screen not locked");
    // The frame is opened inside the statement to get past the lock check and reach the format
    // check. Neither it nor FatalInProgress changes in the parent process.
    EXPECT_EXIT(
        {
            BeginFrame();
            FatalInProgress = 1;  // the message goes to the message box
            DrawBitmap(4, &b, nullptr, 0, 0, 0, 0, 1, 1, 1);
        },
        ::testing::ExitedWithCode(1), "DrawBitmap: Unknow BITMAP format");
    EXPECT_EXIT(
        {
            BeginFrame();
            FatalInProgress = 1;
            DrawBitmap(BITMAP_1, &b, nullptr, 0, 0, 0, 0, 1, 1, 1);
        },
        ::testing::ExitedWithCode(1), "DrawBitmap: BITMAP_1 is unimplemented");
    // Needs an empty box stack, so every earlier test must have restored what it memorised.
    EXPECT_EXIT(BlitBoxRestore(0), ::testing::ExitedWithCode(1), "BlitBoxMemorise: No BlitBox on Stack");

    // Each required resource names itself when it is missing or broken.
    struct Missing {
        const char* file;
        const char* message;
    } missing[] = {{"6x6_fnt.pcx", "NOT FOUND: Font 6x6"},
                   {"8x8_fnt.pcx", "NOT FOUND: Font 8x8"},
                   {"curseurs.pcx", "NOT FOUND: Curseurs"},
                   {"icones.pcx", "NOT FOUND: Icones"},
                   {"gadgets.pcx", "NOT FOUND: Gadgets"}};
    for (const Missing& m : missing) {
        // Each case gets its own folder with all five pictures, so the one named in m.file is the
        // only possible cause of the exit.
        const fs::path set = Folder(m.file);
        for (const char* name : {"6x6_fnt.pcx", "8x8_fnt.pcx", "curseurs.pcx", "icones.pcx", "gadgets.pcx"})
            fs::copy_file(ResourceFolder() + name, set / name, fs::copy_options::overwrite_existing);
        // Truncates the copied picture to a few bytes of text for the broken case; it is removed
        // further down for the missing case, and both must give the same message.
        std::ofstream(set / m.file, std::ios::binary | std::ios::trunc) << "not a picture";
        // Set in the parent, so both child processes below start with this folder.
        std::snprintf(LibraryFolder, sizeof LibraryFolder, "%s/", set.c_str());
        EXPECT_EXIT(LoadInterfaceResources(), ::testing::ExitedWithCode(1), m.message) << m.file;
        fs::remove(set / m.file);
        EXPECT_EXIT(LoadInterfaceResources(), ::testing::ExitedWithCode(1), m.message) << m.file;
    }
    // The loop changed LibraryFolder in this process, so it is cleared rather than left pointing
    // at the last damaged set.
    LibraryFolder[0] = 0;
}

}  // namespace
