// distort.cpp -- the line distorter engine: the 416 x 274 area drawn line by line from a 4-bit source stream.
#include "show/distort.h"

#include "brix/surface.h"
#include "brix/cpu.h"
#include "brix/initial_values.h"
#include "show/show.h"
#include "show/ste_convert.h"

// The SSSE3 and AVX2 line drawers exist in x86 builds only; elsewhere the portable one draws.
#if defined(__x86_64__) || defined(__i386__)
#define DISTORT_X86 1
#include <immintrin.h>
#else
#define DISTORT_X86 0
#endif

using namespace brix;

const uint8_t* DistortSource;
int SourceStride;
int SourceLines = 1;
int LinePhase;
int LineOffsets[DistortAreaHeight];

void DrawDistortLinePortable(uint16_t* out, const uint8_t* source, int odd, const uint16_t* palette)
{
    if (!odd) {
        for (int j = 0; j < DistortAreaWidth / 2; j++) {
            out[2 * j] = palette[source[j] >> 4];
            out[2 * j + 1] = palette[source[j] & 15];
        }
        return;
    }
    out[0] = palette[source[0] & 15];
    for (int j = 1; j < DistortAreaWidth / 2; j++) {
        out[2 * j - 1] = palette[source[j] >> 4];
        out[2 * j] = palette[source[j] & 15];
    }
    out[DistortAreaWidth - 1] = palette[source[DistortAreaWidth / 2] >> 4];
}

#if DISTORT_X86
// Looks up the 16 pixels of index vector idx (bytes 0-15) in the split palette and stores them.
__attribute__((target("ssse3"))) static inline void StoreLookup16(uint16_t* out, __m128i idx, __m128i low, __m128i high)
{
    __m128i l = _mm_shuffle_epi8(low, idx);
    __m128i h = _mm_shuffle_epi8(high, idx);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(l, h));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(l, h));
}

// 32 pixels per pass: 16 source bytes become two vectors of 16 indices, each looked up in the
// palette's low-byte and high-byte tables with one byte shuffle apiece. An odd start pairs the
// low nibbles of bytes j with the high nibbles of bytes j + 1, read from a second load one byte on.
__attribute__((target("ssse3"))) static void DrawDistortLineSsse3(uint16_t* out, const uint8_t* source, int odd,
                                                                  const uint16_t* palette)
{
    const __m128i split = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    __m128i p0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(palette)), split);
    __m128i p1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(palette + 8)), split);
    __m128i low = _mm_unpacklo_epi64(p0, p1);
    __m128i high = _mm_unpackhi_epi64(p0, p1);
    const __m128i nibble = _mm_set1_epi8(15);
    if (!odd) {
        for (int g = 0; g < DistortAreaWidth / 32; g++) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 16 * g));
            __m128i hi = _mm_and_si128(_mm_srli_epi16(a, 4), nibble);
            __m128i lo = _mm_and_si128(a, nibble);
            StoreLookup16(out + 32 * g, _mm_unpacklo_epi8(hi, lo), low, high);
            StoreLookup16(out + 32 * g + 16, _mm_unpackhi_epi8(hi, lo), low, high);
        }
        return;
    }
    for (int g = 0; g < DistortAreaWidth / 32; g++) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 16 * g));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 16 * g + 1));
        __m128i lo = _mm_and_si128(a, nibble);
        __m128i hi = _mm_and_si128(_mm_srli_epi16(b, 4), nibble);
        StoreLookup16(out + 32 * g, _mm_unpacklo_epi8(lo, hi), low, high);
        StoreLookup16(out + 32 * g + 16, _mm_unpackhi_epi8(lo, hi), low, high);
    }
}

// The same with 256-bit shuffles: 16 source bytes are spread so that each 128-bit lane holds 8
// of them, which unpack in-lane into the indices of 16 consecutive pixels.
__attribute__((target("avx2"))) static inline void StoreLookup32(uint16_t* out, __m256i idx, __m256i low, __m256i high)
{
    __m256i l = _mm256_shuffle_epi8(low, idx);
    __m256i h = _mm256_shuffle_epi8(high, idx);
    __m256i first = _mm256_unpacklo_epi8(l, h);   // pixels 0-7 | 16-23
    __m256i second = _mm256_unpackhi_epi8(l, h);  // pixels 8-15 | 24-31
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(first, second, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16), _mm256_permute2x128_si256(first, second, 0x31));
}

__attribute__((target("avx2"))) static void DrawDistortLineAvx2(uint16_t* out, const uint8_t* source, int odd,
                                                                const uint16_t* palette)
{
    const __m128i split = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    __m128i p0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(palette)), split);
    __m128i p1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(palette + 8)), split);
    __m256i low = _mm256_broadcastsi128_si256(_mm_unpacklo_epi64(p0, p1));
    __m256i high = _mm256_broadcastsi128_si256(_mm_unpackhi_epi64(p0, p1));
    const __m256i nibble = _mm256_set1_epi8(15);
    // Bytes 0-7 to lane 0 and 8-15 to lane 1 (qwords 0, x, 1, x).
    constexpr int spread = 0x10;
    if (!odd) {
        for (int g = 0; g < DistortAreaWidth / 32; g++) {
            __m256i a = _mm256_permute4x64_epi64(
                _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 16 * g))), spread);
            __m256i hi = _mm256_and_si256(_mm256_srli_epi16(a, 4), nibble);
            __m256i lo = _mm256_and_si256(a, nibble);
            StoreLookup32(out + 32 * g, _mm256_unpacklo_epi8(hi, lo), low, high);
        }
        return;
    }
    for (int g = 0; g < DistortAreaWidth / 32; g++) {
        __m256i a = _mm256_permute4x64_epi64(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 16 * g))), spread);
        __m256i b = _mm256_permute4x64_epi64(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 16 * g + 1))), spread);
        __m256i lo = _mm256_and_si256(a, nibble);
        __m256i hi = _mm256_and_si256(_mm256_srli_epi16(b, 4), nibble);
        StoreLookup32(out + 32 * g, _mm256_unpacklo_epi8(lo, hi), low, high);
    }
}

#endif

DistortLineFn Avx2DistortLine()
{
#if DISTORT_X86
    return CpuHasAvx2() ? DrawDistortLineAvx2 : nullptr;
#else
    return nullptr;
#endif
}

DistortLineFn Ssse3DistortLine()
{
#if DISTORT_X86
    return CpuHasSsse3() ? DrawDistortLineSsse3 : nullptr;
#else
    return nullptr;
#endif
}

static DistortLineFn ChooseDistortLine()
{
    if (DistortLineFn widest = Avx2DistortLine())
        return widest;
    if (DistortLineFn fast = Ssse3DistortLine())
        return fast;
    return DrawDistortLinePortable;
}

DistortLineFn DrawDistortLine = ChooseDistortLine();

namespace {
const InitialValues DistortStart(DistortSource, SourceStride, SourceLines, LinePhase, LineOffsets, DrawDistortLine);
}  // namespace

void ResetDistort()
{
    DistortStart.Restore();
}

void RenderDistortion()
{
    int start = LinePhase % SourceLines;
    const uint8_t* line = DistortSource + start * SourceStride;
    int left = SourceLines - start;
    uint16_t* out = ShowOrigin;
    for (int k = 0; k < DistortAreaHeight; k++) {
        int o = LineOffsets[k];
        DrawDistortLine(out, line + (o >> 1), o & 1, LineSlot(k >> 1));
        out += LogPitch;
        line += SourceStride;
        if (--left == 0) {
            left = SourceLines;
            line = DistortSource;
        }
    }
}
