// snapshot.h -- screen snapshots saved as uncompressed 16-bit TGA files.
#pragma once

#include <cstdint>

namespace brix {

constexpr int TGA_HEADER_BYTES = 18;

// Saves the back-buffer rectangle (x, y, width, height) as a TGA file: under a name asked in a save
// dialog (snapshot mode bit 0), under "<folder>SNAP_<class name>_<number>.TGA" (mode bit 1, the
// number then advances), or not at all with an alert for any other mode. May be called inside a
// frame (the frame is presented first and begun again afterwards) or outside one. The software
// cursor never shows in the file.
void SnapShot(int x, int y, int width, int height);

// Writes the TGA file of width x height 15-bit pixels given as red in bits 0-4, green 5-9 and blue
// 10-14. The pixels are turned, in place, into the file's order (blue in bits 0-4, red 10-14).
// A file that cannot be created is skipped silently. Returns 1 when the file was written, else 0.
int WriteTga15(const char* name, uint16_t* pixels, int width, int height);

// The 18 header bytes of a TGA file of width x height 16-bit pixels, rows from the top.
void MakeTgaHeader(uint8_t header[TGA_HEADER_BYTES], int width, int height);

// A native pixel of the display's format as a 15-bit colour (red bits 0-4, green 5-9, blue 10-14).
uint16_t NativeToRgb15(uint16_t pixel);

// The name of the automatic snapshot numbered number: "%sSNAP_%s_%05d.TGA" with folder and class.
void SnapShotAutoName(char* out, int capacity, const char* folder, const char* className, int number);

}  // namespace brix
