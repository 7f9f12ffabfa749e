// mixer_rows_sse2.h -- a filter row's sample frames as 16-bit lanes in 128-bit registers, shared by
// the interpolating mixers' per-frame loop and their SSE2 kernels.
#pragma once

#include "audio/mixer_walk.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace brix {

// Row frames from data frame `first` as 16-bit lanes per channel (8-bit samples shifted up by 8);
// for mono, right is left. Lanes past Row are zero.
template <int Row, int Kind>
inline void LoadRow(const uint8_t* d, int64_t first, __m128i& left, __m128i& right)
{
    const __m128i zero = _mm_setzero_si128();
    if constexpr (Kind == KIND_MONO8) {
        __m128i b;
        if constexpr (Row == 8) {
            b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + first));
        } else {
            int32_t w;
            std::memcpy(&w, d + first, 4);
            b = _mm_cvtsi32_si128(w);
        }
        left = right = _mm_unpacklo_epi8(zero, b);
    } else if constexpr (Kind == KIND_MONO16) {
        left = right = Row == 8 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 2 * first))
                                : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + 2 * first));
    } else {
        // Interleaved frames: two registers of left-right pairs, split into left and right.
        __m128i a, b;
        if constexpr (Kind == KIND_STEREO8) {
            const __m128i bytes = Row == 8 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 2 * first))
                                           : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + 2 * first));
            a = _mm_unpacklo_epi8(zero, bytes);
            b = _mm_unpackhi_epi8(zero, bytes);
        } else {
            a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * first));
            b = Row == 8 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * first + 16)) : zero;
        }
        left = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16), _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
        right = _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16));
    }
}

}  // namespace brix

#endif
