/// \file bitmap.h
/// The interface's bitmaps: PCX loading, the clipped blitter, frame strips, saved
/// screen boxes, the resource files and the software cursor.
#pragma once

#include "brix/export.h"

#include <cstdint>

namespace brix {

/// Pixel formats (bits 0-2 of a bitmap's flags).
///@{
constexpr int BITMAP_1 = 0;   ///< 1 bit per pixel: refused
constexpr int BITMAP_4 = 1;   ///< two palette indexes per byte, high nibble first
constexpr int BITMAP_8 = 2;   ///< one palette index per byte
constexpr int BITMAP_16 = 3;  ///< native pixels
constexpr int BITMAP_FORMAT_MASK = 7;
constexpr int BITMAP_TRANSPARENT = 0x08;  ///< index 0 / pixel 0 is not drawn
constexpr int BITMAP_SKINNED = 0x20;      ///< 8-bit indexes drawn as colours (index & 15) of the skin
///@}

/// A picture, or a strip of equal frames, in one of the BITMAP_ formats.
struct Bitmap {
    /// stored image, pixels
    ///@{
    int32_t Width, Height;
    ///@}
    /// one frame of a strip, pixels
    ///@{
    int32_t FrameWidth, FrameHeight;
    ///@}
    int32_t Format;  ///< BITMAP_1 .. BITMAP_16
    /// frames in a row and in a column
    ///@{
    int32_t FramesAcross, FramesDown;
    ///@}
    int32_t Flags;      ///< format | BITMAP_TRANSPARENT | BITMAP_SKINNED
    void* Pixels;       ///< rows of Width pixels; null when not loaded
    uint16_t* Palette;  ///< 256 native pixels, for 8-bit images
};

/// The interface resources (empty bitmaps until LoadInterfaceResources).
///@{
BRIX_API extern Bitmap Font6x6Bitmap;  ///< "6x6_fnt.pcx"
BRIX_API extern Bitmap Font8x8Bitmap;  ///< "8x8_fnt.pcx": the glyphs of DrawGlyph8
BRIX_API extern Bitmap CursorBitmap;   ///< "curseurs.pcx": the mouse cursor page
BRIX_API extern Bitmap IconBitmap;     ///< "icones.pcx": frames 0-2 are the alert icons
BRIX_API extern Bitmap GadgetBitmap;   ///< "gadgets.pcx": check boxes and radio buttons of option switches
BRIX_API extern Bitmap SkinBitmap;     ///< "skins.pcx" (optional)
BRIX_API extern Bitmap FlagBitmap;     ///< "flags.pcx" (optional)
///@}
/// DrawGlyph8's patterns built from the 8x8 font: 256 glyphs of 8 rows, bit 7 leftmost.
BRIX_API extern uint8_t InterfaceFont8[256][8];
/// The 16 native colours skinned pixels are drawn with.
BRIX_API extern uint16_t SkinColours[16];
/// Alignment of TileBitmap's tiles, screen pixels.
///@{
BRIX_API extern int TileOriginX, TileOriginY;
///@}

/// Loads a PCX file (8 bits per pixel, 256-colour palette) into bitmap: the top-left width x height
/// pixels (0 or less: the image's size), cut into frames of frameWidth x frameHeight (0 or less:
/// one frame). Returns false, the bitmap left empty and the reason in LoadTextureError(), when the
/// file cannot be read as such a PCX image, when the sizes do not fit the picture or the frames do
/// not divide them, for BITMAP_1 and BITMAP_4, and when memory runs out.
BRIX_API bool LoadTexture(const char* file, Bitmap* bitmap, int width, int height, int frameWidth, int frameHeight,
                          int flags);
/// Why the calling thread's last LoadTexture that returned false failed: the file's name, a colon
/// and the reason, such as "icons.pcx: LoadTexture: Texture width error (100 asked, the picture is
/// 80 wide)". Empty after a LoadTexture that succeeded.
BRIX_API const char* LoadTextureError();
/// Releases a bitmap's pixels and palette.
BRIX_API void FreeTexture(Bitmap* bitmap);
/// Draws the width x height rectangle at (sx, sy) of a pixel array (rows of stride pixels) at (x, y)
/// of the locked back buffer, clipped. Fatal outside a frame.
BRIX_API void DrawBitmap(int flags, const void* pixels, const uint16_t* palette, int sx, int sy, int x, int y,
                         int width, int height, int stride);
/// Draws frame number frame of a strip with its top-left corner at (x, y). Returns 1 when drawn.
BRIX_API int DrawBitmapFrame(const Bitmap* bitmap, int x, int y, int frame);
/// Fills the rectangle with copies of a tile aligned on (TileOriginX, TileOriginY).
BRIX_API void TileBitmap(int flags, const void* pixels, const uint16_t* palette, int x, int y, int width, int height,
                         int tileWidth, int tileHeight, int stride);

constexpr int BLIT_BOX_MAX = 100;  ///< screen boxes BlitBoxMemorise can save
/// Saves a screen rectangle (clipped to the screen; an empty one is not saved).
BRIX_API void BlitBoxMemorise(int x, int y, int width, int height);
/// Puts the last saved rectangle back (adding a flip box for it when addFlipBox) and drops it.
BRIX_API void BlitBoxRestore(int addFlipBox);
/// Saved boxes on the stack.
BRIX_API int BlitBoxCount();

/// Writes width x height palette indexes (rows from the top) as an 8-bit run-length coded PCX file
/// with a 256-colour palette of (red, green, blue) bytes. Returns 1 when written.
BRIX_API int SavePcx8(const char* file, int width, int height, const uint8_t* indexes, const uint8_t palette[256][3]);

/// Loads the seven resource files from the library folder and builds DrawGlyph8's patterns.
BRIX_API void LoadInterfaceResources();
/// Source position of frame number frame in a strip.
BRIX_API void BitmapFramePosition(const Bitmap* bitmap, int frame, int* sx, int* sy);

}  // namespace brix
