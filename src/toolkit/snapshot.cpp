// snapshot.cpp -- copies back-buffer rectangles into TGA files, named by dialog or by number.
#include "toolkit/snapshot.h"

#include "config/interface_config.h"
#include "display/flipbox.h"
#include "display/surface.h"
#include "toolkit/file_dialogs.h"
#include "core/framework.h"
#include "core/hooks.h"
#include "core/paths.h"
#include "platform/facade/kernel_misc.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace brix {

// Saves a rectangle of the back buffer as a TGA file. SnapShot clips the rectangle, copies its
// pixels, settles the name and converts each pixel with NativeToRgb15, after which WriteTga15
// swaps red and blue and writes header and data. Sizes go into the header low byte first, so a
// width of 640 is stored as 128, 2.
void MakeTgaHeader(uint8_t header[TGA_HEADER_BYTES], int width, int height)
{
    for (int i = 0; i < TGA_HEADER_BYTES; ++i)
        header[i] = 0;
    header[2] = 2;  // uncompressed true colour
    header[12] = uint8_t(width & 0xFF);
    header[13] = uint8_t((width >> 8) & 0xFF);
    header[14] = uint8_t(height & 0xFF);
    header[15] = uint8_t((height >> 8) & 0xFF);
    header[16] = 16;    // bits per pixel
    header[17] = 0x21;  // one attribute bit, rows stored from the top
}

// The caller's pixels are converted before the file is opened, so they are changed even when the
// result is 0.
int WriteTga15(const char* name, uint16_t* pixels, int width, int height)
{
    const long count = long(width) * long(height);
    for (long i = 0; i < count; ++i) {
        const uint16_t v = pixels[i];
        // Red and blue trade places, green stays and bit 15 is dropped: pure red 0x001F becomes
        // 0x7C00.
        pixels[i] = uint16_t(((v & 31) << 10) | ((v >> 10) & 31) | (v & 0x3E0));
    }
    std::FILE* file = std::fopen(name, "wb");
    if (!file)
        return 0;
    uint8_t header[TGA_HEADER_BYTES];
    MakeTgaHeader(header, width, height);
    std::fwrite(header, 1, TGA_HEADER_BYTES, file);
    // The file is little-endian whatever the machine.
    std::vector<uint8_t> bytes(size_t(count) * 2);
    for (long i = 0; i < count; ++i) {
        bytes[size_t(i) * 2] = uint8_t(pixels[i] & 0xFF);
        bytes[size_t(i) * 2 + 1] = uint8_t(pixels[i] >> 8);
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return 1;
}

// The folder must bring its own trailing separator, as none is added. Number 7 is written as
// 00007, and a name too long for capacity is cut.
void SnapShotAutoName(char* out, int capacity, const char* folder, const char* className, int number)
{
    std::snprintf(out, size_t(capacity), "%sSNAP_%s_%05d.TGA", folder, className, number);
}

uint16_t NativeToRgb15(uint16_t pixel)
{
    auto component = [pixel](uint32_t mask, int lowBit, int bitCount) {
        // Each component is widened to 8 bits and then cut to 5, whatever its native width: a
        // 6-bit green of 63 gives 252, then 31.
        const int c8 = int(((pixel & mask) >> lowBit) << (8 - bitCount));
        return (c8 >> 3) & 31;
    };
    const int r = component(RedMask, RedLowBit, RedBitCount);
    const int g = component(GreenMask, GreenLowBit, GreenBitCount);
    const int b = component(BlueMask, BlueLowBit, BlueBitCount);
    return uint16_t((b << 10) | (g << 5) | r);
}

void SnapShot(int x, int y, int width, int height)
{
    // Only the part of the rectangle that lies on the screen can be copied.
    ClipBoxToScreen(&x, &y, &width, &height);
    if (width <= 0 || height <= 0)
        return;
    std::vector<uint16_t> pixels(size_t(width) * size_t(height));

    const bool inFrame = LogScreen != nullptr;
    if (inFrame)
        EndFrame();
    LockLog();
    // Puts back the pixels saved from under the software cursor. This has to come before the copy
    // below.
    if (GuiResourcesEnabled && !CursorHiddenLastFrame)
        for (int row = 0; row < CursorSaveHeight; ++row)
            std::memcpy(LogScreen + (CursorSaveY + row) * LogPitch + CursorSaveX, CursorSave[row],
                        size_t(CursorSaveWidth) * sizeof(uint16_t));
    for (int row = 0; row < height; ++row)
        std::memcpy(pixels.data() + size_t(row) * size_t(width), LogScreen + (y + row) * LogPitch + x,
                    size_t(width) * sizeof(uint16_t));
    UnlockLog();
    if (inFrame)
        BeginFrame();

    char name[1024];  // room for the longest folder and class name
    // The name is asked for after the pixels are copied, so the dialog cannot get into the
    // picture. Bit 0 wins when both are set, and a cancelled dialog drops the snapshot.
    if (BrixConfigSnapMode & 1) {
        name[0] = 0;
        if (!FileSelector(name, "Save SNAP SHOOT", "Fichiers TGA\0*.TGA\0Tous les fichiers\0*.*\0", 2, 0, MAX_PATH))
            return;
    } else if (BrixConfigSnapMode & 2) {
        SnapShotAutoName(name, sizeof name, BrixConfigSnapPath, ClassName, BrixConfigSnapStart);
        BrixConfigSnapStart += 1;
    } else {
        Upward.AlertOk("SnapShot: Bad internal SNAP configuration");
        return;
    }
    for (uint16_t& p : pixels)
        p = NativeToRgb15(p);
    WriteTga15(name, pixels.data(), width, height);
}

}  // namespace brix
