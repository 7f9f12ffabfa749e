// distort.h -- the line distorter engine: the 416 x 274 area drawn line by line from a 4-bit source stream.
#pragma once

#include <cstdint>

constexpr int DistortAreaWidth = 416;   // pixels per screen line of the overscan area
constexpr int DistortAreaHeight = 274;  // screen lines of the overscan area

// ---- Engine state, set by each line-distorter part ----

// First byte of source line 0 (packed 4-bit pixels, pixel 2k in the high nibble of byte k).
extern const uint8_t* DistortSource;
// Bytes from one source line to the next (a line holds 2 x SourceStride pixels).
extern int SourceStride;
// Source lines (>= 1); after the last one the next screen line reads line 0 again.
extern int SourceLines;
// Source line read by screen line 0, taken modulo SourceLines (>= 0).
extern int LinePhase;
// Pixel offset of each screen line into its source line; negative reads the line before.
extern int LineOffsets[DistortAreaHeight];

// Draws the 416 pixels of one screen line: pixel i gets palette[nibble (odd + i)] of the stream
// that starts at the high nibble of source[0]. Reads bytes source[0] to source[207 + odd] only.
using DistortLineFn = void (*)(uint16_t* out, const uint8_t* source, int odd, const uint16_t* palette);

// The line drawer in use, chosen once from what the processor offers.
extern DistortLineFn DrawDistortLine;
// Plain form for any processor.
void DrawDistortLinePortable(uint16_t* out, const uint8_t* source, int odd, const uint16_t* palette);
// The byte-shuffle form (16 palette lookups per instruction), or null when the processor lacks
// SSSE3 or the build is not for x86.
DistortLineFn Ssse3DistortLine();
// The same with 256-bit shuffles (32 lookups per instruction), or null without AVX2 (or x86).
DistortLineFn Avx2DistortLine();

// Draws the whole overscan area from ShowOrigin on (LogPitch pixels per line) out of the state
// above; screen lines 2s and 2s + 1 use visible line palette s. Every pixel is written.
void RenderDistortion();

// Puts the line distorter's state back to its program-start values.
void ResetDistort();
