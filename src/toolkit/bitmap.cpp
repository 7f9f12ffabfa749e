// bitmap.cpp -- PCX loading into bitmaps, the clipped blitter, saved screen boxes, the interface
// resources and the software cursor drawn from the cursor page.
#include "toolkit/bitmap.h"

#include "core/framework.h"
#include "core/hooks.h"
#include "core/paths.h"
#include "config/interface_config.h"
#include "display/clip.h"
#include "display/flipbox.h"
#include "display/primitives.h"
#include "display/surface.h"
#include "input/keyboard_mouse.h"
#include "brix/initial_values.h"
#include "platform/facade/kernel_misc.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace brix {

// Decodes PCX files into bitmaps, draws them clipped onto the 16-bit screen and keeps a stack of
// saved screen rectangles. LoadTexture gets palette indexes from ReadPcx and converts the colours
// to native pixels at once, so the colour tables must be set up before loading. DrawBitmapFrame,
// TileBitmap and BlitBoxRestore all end in DrawBitmap, which does the clipping and the copy for
// each format. A picture that cannot be loaded gives false and a reason, while misuse of the
// drawing calls ends in FatalError. LoadInterfaceResources fills the shared bitmaps that fonts,
// icons and cursors are drawn from.
Bitmap Font6x6Bitmap, Font8x8Bitmap, CursorBitmap, IconBitmap, GadgetBitmap, SkinBitmap, FlagBitmap;
// One byte per glyph row, the top bit being the leftmost pixel; BuildGlyphPatterns fills it from
// the 8x8 font picture.
uint8_t InterfaceFont8[256][8];
uint16_t SkinColours[16];
// The point TileBitmap's grid is counted from. Areas tiled with the same origin and tile size join
// without a seam.
int TileOriginX = 0, TileOriginY = 0;

// ---- PCX -----------------------------------------------------------------------------------

namespace {

constexpr int PCX_HEADER_BYTES = 128;
constexpr int PCX_PALETTE_BYTES = 769;  // the 0x0C marker, then 256 x (red, green, blue)

struct PcxImage {
    int width = 0, height = 0;
    std::vector<uint8_t> indexes;  // width x height palette indexes
    uint8_t palette[256][3] = {};
};

// Reads a 16-bit value stored low byte first: 0x40, 0x01 gives 320.
int Word(const uint8_t* p)
{
    return p[0] | (p[1] << 8);
}

// Why the last LoadTexture that returned false failed (one per thread; empty after a success).
thread_local char TextureReason[512];

// Fills TextureReason, naming the file; returns false for the caller to return.
bool Refuse(const char* file, const char* reason)
{
    // snprintf cuts a long text to the buffer and still ends it with a zero, so a very long file
    // name costs the end of the reason and nothing more.
    std::snprintf(TextureReason, sizeof TextureReason, "%s: %s", file, reason);
    return false;
}

// Reads an 8-bit, single-plane, run-length coded PCX file; false, with the reason in
// TextureReason, for anything else.
bool ReadPcx(const char* file, PcxImage* image)
{
    std::FILE* f = std::fopen(file, "rb");
    if (!f)
        return Refuse(file, std::strerror(errno));
    std::vector<uint8_t> data;
    uint8_t chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        data.insert(data.end(), chunk, chunk + got);
    // The error state has to be read before fclose, after which the stream may no longer be used.
    // Without it, a failed read would look like a short file.
    const bool readError = std::ferror(f);
    std::fclose(f);
    if (readError)
        return Refuse(file, "cannot be read");

    // At least 897 bytes from here on: the header fields can be read, and the subtractions that
    // find the palette and the coded size cannot go below zero.
    if (data.size() < size_t(PCX_HEADER_BYTES + PCX_PALETTE_BYTES))
        return Refuse(file, "too short for a PCX header and palette");
    const uint8_t* h = data.data();
    if (h[0] != 0x0A || h[2] != 1)
        return Refuse(file, "not a run-length coded PCX image");
    if (h[3] != 8 || h[65] != 1)
        return Refuse(file, "not an 8-bit single-plane PCX image");
    // The header holds the first and last column, both inside the picture, hence the + 1: 0 to 319
    // is 320 wide. Height works the same way.
    const int width = Word(h + 8) - Word(h + 4) + 1;
    const int height = Word(h + 10) - Word(h + 6) + 1;
    const int bytesPerLine = Word(h + 66);
    // A line may be padded beyond the width but never shorter, since width bytes are copied out of
    // each decoded line. The upper limits keep the index buffer to 16384 x 16384 bytes at most.
    if (width <= 0 || height <= 0 || bytesPerLine < width || width > 16384 || height > 16384)
        return Refuse(file, "the PCX header gives an impossible size");
    const size_t paletteAt = data.size() - PCX_PALETTE_BYTES;
    if (data[paletteAt] != 0x0C)
        return Refuse(file, "no 256-colour palette at the end");
    // A run codes at most 63 bytes in two: a file too short for the lines it claims is refused
    // before anything is allocated for them.
    const size_t leastCoded = size_t(height) * size_t((bytesPerLine + 62) / 63);
    // The bound is deliberately low, one byte per run of 63: a line of 320 bytes needs (320 + 62)
    // / 63 = 6, so 200 lines need at least 1200. Files that pass may still prove short, which the
    // decoding loop checks byte by byte.
    if (paletteAt - PCX_HEADER_BYTES < leastCoded)
        return Refuse(file, "truncated: too short for the lines its header gives");

    image->width = width;
    image->height = height;
    image->indexes.assign(size_t(width) * size_t(height), 0);
    std::vector<uint8_t> line(static_cast<size_t>(bytesPerLine), 0);
    size_t at = PCX_HEADER_BYTES;
    for (int y = 0; y < height; ++y) {
        int filled = 0;
        while (filled < bytesPerLine) {
            if (at >= paletteAt)
                return Refuse(file, "truncated: the lines run into the palette");
            uint8_t b = data[at++];
            int run = 1;
            // Two top bits set mark a run whose length is in the low six: 0xC5, 0x07 gives five
            // pixels of 7. A single pixel of 0xC0 or more therefore needs a run of one, such as
            // 0xC1, 0xE0. A run of 0 writes nothing but still uses up two bytes, so the loop moves
            // on.
            if ((b & 0xC0) == 0xC0) {
                run = b & 0x3F;
                if (at >= paletteAt)
                    return Refuse(file, "truncated: the lines run into the palette");
                b = data[at++];
            }
            // A run may not cross the end of a line.
            if (filled + run > bytesPerLine)
                return Refuse(file, "a run crosses the end of a line");
            std::memset(line.data() + filled, b, size_t(run));
            filled += run;
        }
        // Copies the visible width and drops the padding, so the rows of indexes lie back to back.
        std::memcpy(image->indexes.data() + size_t(y) * size_t(width), line.data(), size_t(width));
    }
    // The + 1 steps over the marker byte; 768 is 256 colours of three bytes.
    std::memcpy(image->palette, data.data() + paletteAt + 1, 768);
    return true;
}

}  // namespace

const char* LoadTextureError()
{
    // The pointer leads to the calling thread's own buffer. The next LoadTexture on that thread
    // overwrites it, so copy the text if it must last.
    return TextureReason;
}

// Clearing both pointers makes a second call harmless, and DrawBitmapFrame then draws nothing.
// Both buffers must come from malloc.
void FreeTexture(Bitmap* bitmap)
{
    std::free(bitmap->Pixels);
    std::free(bitmap->Palette);
    bitmap->Pixels = nullptr;
    bitmap->Palette = nullptr;
}

// A picture that is damaged or does not fit the sizes asked is the caller's to handle: false with
// the reason, never the end of the process (a program may load pictures of its own users).
bool LoadTexture(const char* file, Bitmap* bitmap, int width, int height, int frameWidth, int frameHeight, int flags)
{
    // Releases the old picture before anything is checked, so the pointers must be null or from an
    // earlier load on entry, and a refused load leaves the bitmap without pixels.
    FreeTexture(bitmap);
    TextureReason[0] = '\0';
    const int format = flags & BITMAP_FORMAT_MASK;
    if (format == BITMAP_1 || format == BITMAP_4)
        return Refuse(file, "LoadTexture: Bitmap1/4 not supported");
    PcxImage image;
    if (!ReadPcx(file, &image))
        return false;
    // A size of 0 or less takes the picture's own. A smaller one keeps the top left part, and a
    // larger one is refused below.
    if (width <= 0)
        width = image.width;
    if (height <= 0)
        height = image.height;
    char reason[160];
    if (width > image.width) {
        std::snprintf(reason, sizeof reason, "LoadTexture: Texture width error (%d asked, the picture is %d wide)",
                      width, image.width);
        return Refuse(file, reason);
    }
    if (height > image.height) {
        std::snprintf(reason, sizeof reason, "LoadTexture: Texture height error (%d asked, the picture is %d high)",
                      height, image.height);
        return Refuse(file, reason);
    }
    // Frames must divide the sheet exactly: 175 in frames of 35 gives five, while 176 would be
    // refused.
    if ((frameWidth > 0 && width % frameWidth) || (frameHeight > 0 && height % frameHeight)) {
        std::snprintf(reason, sizeof reason, "LoadTexture: Invalid Width/SubWidth ratio (%d x %d in frames of %d x %d)",
                      width, height, frameWidth, frameHeight);
        return Refuse(file, reason);
    }

    const size_t count = size_t(width) * size_t(height);
    void* pixels = nullptr;
    uint16_t* palette = nullptr;
    switch (format) {
    case BITMAP_8: {
        uint8_t* indexes = static_cast<uint8_t*>(std::malloc(count));
        if (!indexes)
            return Refuse(file, "LoadTexture: (8) Out of memory");
        for (int y = 0; y < height; ++y)
            std::memcpy(indexes + size_t(y) * size_t(width), image.indexes.data() + size_t(y) * size_t(image.width),
                        size_t(width));
        palette = static_cast<uint16_t*>(std::malloc(256 * sizeof(uint16_t)));
        if (!palette) {
            // The bitmap does not own the indexes yet, so they have to be freed here or they would
            // be lost.
            std::free(indexes);
            return Refuse(file, "LoadTexture: (8) Out of memory for clut");
        }
        for (int i = 0; i < 256; ++i)
            palette[i] =
                uint16_t(RedLut[image.palette[i][0]] + GreenLut[image.palette[i][1]] + BlueLut[image.palette[i][2]]);
        pixels = indexes;
        break;
    }
    case BITMAP_16: {
        uint16_t* native = static_cast<uint16_t*>(std::malloc(count * sizeof(uint16_t)));
        if (!native)
            return Refuse(file, "LoadTexture: (16) Out of memory");
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* rgb = image.palette[image.indexes[size_t(y) * size_t(image.width) + size_t(x)]];
                // Packs five bits per channel with red lowest, the order in which Rgb15ToPixel is
                // indexed: (255, 128, 0) gives 31 + (16 << 5) = 543.
                const int c15 = (rgb[0] >> 3) + ((rgb[1] >> 3) << 5) + ((rgb[2] >> 3) << 10);
                native[size_t(y) * size_t(width) + size_t(x)] = Rgb15ToPixel[c15];
            }
        pixels = native;
        break;
    }
    default: break;  // formats 4 to 7 keep no pixels
    }

    // The bitmap changes only when the whole picture loaded.
    bitmap->Width = width;
    bitmap->Height = height;
    bitmap->FrameWidth = frameWidth > 0 ? frameWidth : width;
    bitmap->FrameHeight = frameHeight > 0 ? frameHeight : height;
    bitmap->Flags = flags;
    bitmap->Format = format;
    // A frame size given as 0 or less means one frame across (or down): never divide by it.
    bitmap->FramesAcross = frameWidth > 0 ? width / frameWidth : 1;
    bitmap->FramesDown = frameHeight > 0 ? height / frameHeight : 1;
    // Ownership passes to the bitmap here; FreeTexture releases both buffers.
    bitmap->Pixels = pixels;
    bitmap->Palette = palette;
    return true;
}

// ---- drawing -------------------------------------------------------------------------------

void DrawBitmap(int flags, const void* pixels, const uint16_t* palette, int sx, int sy, int x, int y, int width,
                int height, int stride)
{
    if (!pixels)
        return;
    if (!LogScreen)
        FatalError("Log screen not locked");
    // The source start moves as far as the target does, or the picture would slide at the edge.
    // With ClipLeft 0, x = -5 and width 16, drawing starts five source pixels in, at x = 0, and is
    // 11 wide.
    if (x < ClipLeft) {
        sx += ClipLeft - x;
        width -= ClipLeft - x;
        x = ClipLeft;
    }
    if (y < ClipTop) {
        sy += ClipTop - y;
        height -= ClipTop - y;
        y = ClipTop;
    }
    // The clip edges are inclusive: with ClipRight 639, x = 630 and width 16 leave 10 pixels, 630
    // to 639.
    if (x + width - 1 > ClipRight)
        width = ClipRight - x + 1;
    if (y + height - 1 > ClipBottom)
        height = ClipBottom - y + 1;
    // Nothing is left when the box lies outside the clip. The source is checked against its stride
    // only, as its number of rows is not known here: the caller must keep sy + height inside the
    // picture.
    if (width <= 0 || height <= 0 || sx >= stride)
        return;
    if (flags & 0x4)
        FatalError("DrawBitmap: Unknow BITMAP format");
    // Never read past the right end of a source row.
    if (sx + width > stride)
        width = stride - sx;

    const bool transparent = flags & BITMAP_TRANSPARENT;
    const bool skinned = flags & BITMAP_SKINNED;
    for (int row = 0; row < height; ++row) {
        // LogPitch counts pixels, not bytes, because it is added to a 16-bit pointer.
        uint16_t* out = LogScreen + (y + row) * LogPitch + x;
        const long line = long(sy + row) * long(stride);
        switch (flags & BITMAP_FORMAT_MASK) {
        case BITMAP_4: {
            // Two pixels share a byte, the left one in the high half. Halving the line offset
            // finds the row start for an even stride: stride 10, row 3 starts at byte 15. Counting
            // from sx + i lets an odd sx begin in the low half.
            const uint8_t* in = static_cast<const uint8_t*>(pixels) + line / 2;
            for (int i = 0; i < width; ++i) {
                const int at = sx + i;
                const uint8_t b = in[at / 2];
                const int index = (at & 1) ? (b & 15) : (b >> 4);
                if (index || !transparent)
                    out[i] = palette[index];
            }
            break;
        }
        case BITMAP_8: {
            const uint8_t* in = static_cast<const uint8_t*>(pixels) + line + sx;
            for (int i = 0; i < width; ++i) {
                const int index = in[i];
                if (!index && transparent)
                    continue;
                // A skinned bitmap ignores its own palette: the low four bits of the index pick
                // one of the 16 interface colours, so skins follow the button ramps.
                out[i] = skinned ? SkinColours[index & 15] : palette[index];
            }
            break;
        }
        case BITMAP_16: {
            const uint16_t* in = static_cast<const uint16_t*>(pixels) + line + sx;
            if (!transparent) {
                std::memcpy(out, in, size_t(width) * sizeof(uint16_t));
                break;
            }
            // Transparency tests the native pixel value here, not a palette index, so a colour
            // stored as 0 is left out wherever it occurs.
            for (int i = 0; i < width; ++i)
                if (in[i])
                    out[i] = in[i];
            break;
        }
        default: FatalError("DrawBitmap: BITMAP_1 is unimplemented");
        }
    }
}

// Frames are numbered down each column first, then across. On the cursor page, two columns of four
// 16 x 16 frames, frame 5 is at sx = 16, sy = 16. The fallback to 1 avoids dividing by zero for a
// bitmap that was never loaded.
void BitmapFramePosition(const Bitmap* bitmap, int frame, int* sx, int* sy)
{
    const int down = bitmap->FramesDown > 0 ? bitmap->FramesDown : 1;
    *sx = (frame / down) * bitmap->FrameWidth;
    *sy = (frame % down) * bitmap->FrameHeight;
}

// Returns 0 when there are no pixels to draw, otherwise 1, even if clipping leaves nothing
// visible.
int DrawBitmapFrame(const Bitmap* bitmap, int x, int y, int frame)
{
    if (!bitmap || !bitmap->Pixels)
        return 0;
    int sx, sy;
    BitmapFramePosition(bitmap, frame, &sx, &sy);
    DrawBitmap(bitmap->Flags, bitmap->Pixels, bitmap->Palette, sx, sy, x, y, bitmap->FrameWidth, bitmap->FrameHeight,
               bitmap->Width);
    return 1;
}

void TileBitmap(int flags, const void* pixels, const uint16_t* palette, int x, int y, int width, int height,
                int tileWidth, int tileHeight, int stride)
{
    if (!pixels || tileWidth <= 0 || tileHeight <= 0 || width <= 0 || height <= 0)
        return;
    ClipMemorise();
    // The clip just saved is intersected with the rectangle, so tiles stay inside both the area
    // asked and the caller's own clip.
    const ClipRect saved = ClipStack[ClipDepth];
    IntersectClip(x, y, x + width - 1, y + height - 1, &saved);
    // Gives the last grid line at or before v. The remainder of a negative number is negative in
    // C++, hence the correction: v = -3, origin 0, step 8 gives d = -3, then 5, and the result is
    // -8.
    auto alignDown = [](int v, int origin, int step) {
        int d = (v - origin) % step;
        if (d < 0)
            d += step;
        return v - d;
    };
    // The first tile may start left of or above the rectangle; the clip set above cuts off what
    // sticks out.
    for (int ty = alignDown(y, TileOriginY, tileHeight); ty < y + height; ty += tileHeight)
        for (int tx = alignDown(x, TileOriginX, tileWidth); tx < x + width; tx += tileWidth)
            DrawBitmap(flags, pixels, palette, 0, 0, tx, ty, tileWidth, tileHeight, stride);
    ClipRestore();
}

// ---- saved screen boxes ------------------------------------------------------------------------

namespace {
// A saved rectangle and its pixels, row after row without gaps. The malloc'd buffer belongs to the
// entry while it is on the stack.
struct BlitBox {
    int16_t x, y, width, height;
    uint16_t* pixels;
};
BlitBox BlitBoxes[BLIT_BOX_MAX];
int BlitBoxDepth = 0;
const InitialValues BitmapsStart(Font6x6Bitmap, Font8x8Bitmap, CursorBitmap, IconBitmap, GadgetBitmap, SkinBitmap,
                                 FlagBitmap, InterfaceFont8, SkinColours, TileOriginX, TileOriginY, BlitBoxes,
                                 BlitBoxDepth);
}  // namespace

void ResetBitmaps()
{
    // Pictures and boxes are freed before Restore, which overwrites the pointers to them; in the
    // other order the memory would be lost.
    for (Bitmap* b :
         {&Font6x6Bitmap, &Font8x8Bitmap, &CursorBitmap, &IconBitmap, &GadgetBitmap, &SkinBitmap, &FlagBitmap})
        FreeTexture(b);
    // Only the boxes still on the stack own their pixels; a restored one keeps a freed pointer.
    for (int i = 0; i < BlitBoxDepth; ++i)
        std::free(BlitBoxes[i].pixels);
    BitmapsStart.Restore();
}

int BlitBoxCount()
{
    return BlitBoxDepth;
}

void BlitBoxMemorise(int x, int y, int width, int height)
{
    if (BlitBoxDepth >= BLIT_BOX_MAX)
        FatalError("BlitBoxMemorise: Unable to allocate more BlitBox");
    ClipBoxToScreen(&x, &y, &width, &height);
    // Nothing is pushed for a box wholly off the screen or when no screen is open. BlitBoxCount
    // before and after the call tells whether there is a box to restore.
    if (width <= 0 || height <= 0 || !LogScreen)
        return;
    uint16_t* pixels = static_cast<uint16_t*>(std::malloc(size_t(width) * size_t(height) * sizeof(uint16_t)));
    if (!pixels)
        FatalError("BlitBoxMemorise: Out of memory for BlitBox");
    BlitBoxes[BlitBoxDepth++] = {int16_t(x), int16_t(y), int16_t(width), int16_t(height), pixels};
    for (int row = 0; row < height; ++row)
        std::memcpy(pixels + size_t(row) * size_t(width), LogScreen + (y + row) * LogPitch + x,
                    size_t(width) * sizeof(uint16_t));
}

void BlitBoxRestore(int addFlipBox)
{
    if (BlitBoxDepth <= 0)
        FatalError("BlitBoxMemorise: No BlitBox on Stack");
    // Boxes come back in reverse order of saving. The entry is popped even without an open screen:
    // its pixels are then freed without being drawn.
    BlitBox box = BlitBoxes[--BlitBoxDepth];
    if (addFlipBox)
        AddFlipBox(box.x, box.y, box.width, box.height);
    if (LogScreen) {
        // The clip is lifted for the copy so that the whole saved area returns, whatever the
        // caller's clip is.
        ClipMemorise();
        ResetClip();
        DrawBitmap(BITMAP_16, box.pixels, nullptr, 0, 0, box.x, box.y, box.width, box.height, box.width);
        ClipRestore();
    }
    std::free(box.pixels);
}

// ---- resources -----------------------------------------------------------------------------

static void BuildSkinColours()
{
    // Skins draw with the grey button ramp (colours 0-6), the blue ramp (7-13), white and black.
    for (int k = 0; k < RAMP_SHADES; ++k) {
        SkinColours[k] = ButtonRamps[BUTTON_GREY][k];
        SkinColours[7 + k] = ButtonRamps[BUTTON_BLUE][k];
    }
    SkinColours[14] = GetRgb(255, 255, 255);
    SkinColours[15] = GetRgb(0, 0, 0);
}

// Turns the loaded 8x8 sheet, 16 glyphs to a row, into bit rows. Glyph 65 lies at column 65 % 16 =
// 1 and row 65 / 16 = 4, so at x 8-15 and y 32-39. A row lit at both ends becomes 0x81. The sheet
// must hold 16-bit pixels, as they are read that way.
static void BuildGlyphPatterns()
{
    const uint16_t* pixels = static_cast<const uint16_t*>(Font8x8Bitmap.Pixels);
    for (int c = 0; c < 256; ++c)
        for (int row = 0; row < 8; ++row) {
            const int y = (c / 16) * 8 + row;
            uint8_t bits = 0;
            for (int column = 0; column < 8; ++column) {
                const int x = (c % 16) * 8 + column;
                if (pixels[y * Font8x8Bitmap.Width + x])
                    bits |= uint8_t(0x80 >> column);
            }
            InterfaceFont8[c][row] = bits;
        }
    Glyph8Font = &InterfaceFont8[0][0];
}

// Where the pictures installed with the library lie, from the folder of the library itself and
// from the folder of a program that has it linked in (set by the build from the install folders).
#ifndef BRIX_TOOLKIT_FROM_LIB
#define BRIX_TOOLKIT_FROM_LIB "../share/brix/toolkit"
#endif
#ifndef BRIX_TOOLKIT_FROM_BIN
#define BRIX_TOOLKIT_FROM_BIN "../share/brix/toolkit"
#endif

namespace {

// A resource picture: the library folder's, as the program configured it; failing that, the one
// installed with the library (found relative to the library's file, or to the program's, so that
// an installed prefix works wherever it is moved). The library folder's name when neither exists.
const char* ResourceFile(const char* name)
{
    namespace fs = std::filesystem;
    const char* configured = LibraryFile(name);
    // Passing an error code makes a failed lookup count as an absent file instead of throwing.
    std::error_code error;
    if (fs::exists(configured, error))
        return configured;
    std::vector<fs::path> homes;
    char file[4096];
    // The address of a function from this code identifies the module that contains it, be that a
    // shared library or the program itself.
    if (ModuleFileOfAddress(reinterpret_cast<const void*>(&LoadInterfaceResources), file, sizeof file))
        homes.push_back(fs::path(file).parent_path());
    if (GetModuleFileNameA(nullptr, file, sizeof file))
        homes.push_back(fs::path(file).parent_path());
    // Static so that the returned pointer outlives the call. It stays good until a later call
    // picks another installed file, and LoadTexture is done with it by then.
    static std::string installed;
    for (const fs::path& home : homes)
        for (const char* relative : {BRIX_TOOLKIT_FROM_LIB, BRIX_TOOLKIT_FROM_BIN}) {
            const fs::path candidate = home / relative / name;
            if (fs::exists(candidate, error)) {
                // Folds the ".." steps away: /opt/x/lib/../share/brix/toolkit becomes
                // /opt/x/share/brix/toolkit.
                installed = candidate.lexically_normal().string();
                return installed.c_str();
            }
        }
    return configured;
}

}  // namespace

void LoadInterfaceResources()
{
    BuildSkinColours();
    if (!LoadTexture(ResourceFile("6x6_fnt.pcx"), &Font6x6Bitmap, 128, 128, 8, 8, 11))
        FatalError("NOT FOUND: Font 6x6");
    if (!LoadTexture(ResourceFile("8x8_fnt.pcx"), &Font8x8Bitmap, 128, 128, 8, 8, 11))
        FatalError("NOT FOUND: Font 8x8");
    if (!LoadTexture(ResourceFile("curseurs.pcx"), &CursorBitmap, 32, 64, 16, 16, 11))
        FatalError("NOT FOUND: Curseurs");
    if (!LoadTexture(ResourceFile("icones.pcx"), &IconBitmap, 32, 96, 32, 32, 11))
        FatalError("NOT FOUND: Icones");
    if (!LoadTexture(ResourceFile("gadgets.pcx"), &GadgetBitmap, 36, 24, 12, 12, 34))
        FatalError("NOT FOUND: Gadgets");
    // Skins and flags are optional, unlike the five pictures above: a failed load clears one
    // configuration bit and start-up goes on. The zeros take the whole picture as a single frame.
    if (!LoadTexture(ResourceFile("skins.pcx"), &SkinBitmap, 0, 0, 0, 0, 34))
        BrixConfigAppearance &= ~2;
    if (!LoadTexture(ResourceFile("flags.pcx"), &FlagBitmap, 175, 88, 35, 22, 2))
        BrixConfigLanguage &= ~1;
    BuildGlyphPatterns();
}

// Start-up resource loading: the resources, then the eleven cursors cut from the cursor page.
void ToolkitLoadResources()
{
    LoadInterfaceResources();
    for (int i = 0; i < CURSOR_SHAPES; ++i) {
        // One value serves both axes: 7 is near the middle of a 16 x 16 frame, 0 its top left
        // corner.
        int hot = 7;
        if (i == 0)
            hot = 0;
        else if (i == 9)
            hot = 6;
        SetCursorInfo(i, &CursorBitmap, CursorBitmap.Pixels != nullptr, CursorBitmap.FrameWidth,
                      CursorBitmap.FrameHeight, i, hot, hot);
    }
}

// Gives 0 x 0 for a shape without a page. The shape is used as an index unchecked, so it must be a
// valid one.
void ToolkitCursorSize(int shape, int* width, int* height)
{
    const Bitmap* page = static_cast<const Bitmap*>(CursorShapes[shape].page);
    *width = page ? page->FrameWidth : 0;
    *height = page ? page->FrameHeight : 0;
}

// Here x and y are the picture's top left corner: the hot spot is not subtracted, so the caller
// must have allowed for it. The clip is lifted while drawing, so the cursor also shows outside the
// area being drawn.
void ToolkitDrawCursor(int shape, int x, int y)
{
    const Bitmap* page = static_cast<const Bitmap*>(CursorShapes[shape].page);
    if (!page)
        return;
    ClipMemorise();
    ResetClip();
    DrawBitmapFrame(page, x, y, CursorShapes[shape].sprite);
    ClipRestore();
}

}  // namespace brix
