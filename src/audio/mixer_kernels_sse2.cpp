// mixer_kernels_sse2.cpp -- the interpolating mixers' runs in 128-bit registers, four output frames
// a group (the floor every x86-64 processor has, and what WebAssembly SIMD runs in the web build),
// and the choice of the set in use.
#include "audio/mixer_kernels.h"
#include "audio/mixer_rows_sse2.h"
#include "audio/mixer_walk.h"
#include "platform/facade/cpu.h"

#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brix {
namespace {

#if defined(__SSE2__)
constexpr int GROUP = 4;

// The filter sums of four frames (one register of products each), rounded to 16-bit scale,
// halved and packed into the low four 16-bit lanes (repeated in the high four).
inline __m128i Halved(const __m128i (&m)[4])
{
    const __m128i s01 = _mm_add_epi32(_mm_unpacklo_epi32(m[0], m[1]), _mm_unpackhi_epi32(m[0], m[1]));
    const __m128i s23 = _mm_add_epi32(_mm_unpacklo_epi32(m[2], m[3]), _mm_unpackhi_epi32(m[2], m[3]));
    const __m128i sums = _mm_add_epi32(_mm_unpacklo_epi64(s01, s23), _mm_unpackhi_epi64(s01, s23));
    __m128i v = _mm_srai_epi32(_mm_add_epi32(sums, _mm_set1_epi32(1 << 13)), 14);
    v = _mm_srai_epi32(v, 1);
    return _mm_packs_epi32(v, v);
}

// Four frames' halved values (l0 r0 l1 r1 ... in 16-bit lanes) times the gains' quarters, added
// to eight accumulators (written, for the first voice there): (h x q) >> 5 in full 32-bit products.
template <bool Store>
inline void AddScaled(int32_t* acc, __m128i pairs, __m128i gains)
{
    const __m128i lo = _mm_mullo_epi16(pairs, gains), hi = _mm_mulhi_epi16(pairs, gains);
    auto* a = reinterpret_cast<__m128i*>(acc);
    __m128i first = _mm_srai_epi32(_mm_unpacklo_epi16(lo, hi), 5);
    __m128i second = _mm_srai_epi32(_mm_unpackhi_epi16(lo, hi), 5);
    if constexpr (!Store) {
        first = _mm_add_epi32(_mm_loadu_si128(a), first);
        second = _mm_add_epi32(_mm_loadu_si128(a + 1), second);
    }
    _mm_storeu_si128(a, first);
    _mm_storeu_si128(a + 1, second);
}

// The gains of a group's four frames, ramping by a step a frame or fixed (step zero).
struct GainWalk {
    __m128i left, right, advanceLeft, advanceRight;
    bool invert;
};

inline GainWalk StartGains(const KernelRun& run)
{
    GainWalk w;
    const int32_t gl = run.gainLeft, sl = run.stepLeft, gr = run.gainRight, sr = run.stepRight;
    w.left = _mm_setr_epi32(gl, gl + sl, gl + 2 * sl, gl + 3 * sl);
    w.right = _mm_setr_epi32(gr, gr + sr, gr + 2 * sr, gr + 3 * sr);
    w.advanceLeft = _mm_set1_epi32(sl * GROUP);
    w.advanceRight = _mm_set1_epi32(sr * GROUP);
    w.invert = run.invert;
    return w;
}

// The quarters l0 r0 l1 r1 ... of the group in 16-bit lanes, and the gains moved on a group.
inline __m128i QuarterPairs(GainWalk& w)
{
    const __m128i ql = _mm_srai_epi32(w.left, 2);
    __m128i qr = _mm_srai_epi32(w.right, 2);
    if (w.invert)
        qr = _mm_sub_epi32(_mm_setzero_si128(), qr);
    w.left = _mm_add_epi32(w.left, w.advanceLeft);
    w.right = _mm_add_epi32(w.right, w.advanceRight);
    return _mm_packs_epi32(_mm_unpacklo_epi32(ql, qr), _mm_unpackhi_epi32(ql, qr));
}

inline uint32_t Finish(KernelRun& run, uint64_t p, int32_t* acc, uint32_t done)
{
    run.pos = p;
    run.acc = acc;
    run.gainLeft += run.stepLeft * static_cast<int32_t>(done);
    run.gainRight += run.stepRight * static_cast<int32_t>(done);
    return done;
}

template <int Row, int Kind, bool Backward, bool Store>
uint32_t Filter(KernelRun& run, uint32_t frames)
{
    constexpr bool MONO = Kind == KIND_MONO8 || Kind == KIND_MONO16;
    const uint32_t groups = frames / GROUP;
    const bool ramp = (run.stepLeft | run.stepRight) != 0;
    GainWalk gw = StartGains(run);
    __m128i gains = QuarterPairs(gw);
    uint64_t p = run.pos;
    const uint64_t step = run.step;
    int32_t* acc = run.acc;
    for (uint32_t n = 0; n < groups; ++n, acc += 2 * GROUP) {
        __m128i m[4], mr[4];
        for (int j = 0; j < GROUP; ++j) {
            const uint64_t q = Backward ? p - j * step : p + j * step;
            const int16_t* c = run.rows + (static_cast<uint32_t>(q) >> (32 - KERNEL_PHASE_BITS)) * Row;
            __m128i left, right;
            LoadRow<Row, Kind>(run.data, int64_t(q >> 32) - run.first, left, right);
            const __m128i coeffs = Row == 8 ? _mm_load_si128(reinterpret_cast<const __m128i*>(c))
                                            : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c));
            m[j] = _mm_madd_epi16(left, coeffs);
            if constexpr (!MONO)
                mr[j] = _mm_madd_epi16(right, coeffs);
        }
        __m128i pairs;  // v0 v0 v1 v1 v2 v2 v3 v3 (mono), l0 r0 l1 r1 ... (stereo)
        if constexpr (MONO) {
            const __m128i v16 = Halved(m);
            pairs = _mm_unpacklo_epi16(v16, v16);
        } else {
            pairs = _mm_unpacklo_epi16(Halved(m), Halved(mr));
        }
        AddScaled<Store>(acc, pairs, gains);
        if (ramp)
            gains = QuarterPairs(gw);
        p = Backward ? p - GROUP * step : p + GROUP * step;
    }
    return Finish(run, p, acc, groups * GROUP);
}

// A frame's halved values at 16-bit scale.
template <int Kind>
inline void HalvedFrame(const uint8_t* d, int64_t f, int16_t& l, int16_t& r)
{
    if constexpr (Kind == KIND_MONO8) {
        l = r = static_cast<int16_t>(static_cast<int8_t>(d[f]) * 128);
    } else if constexpr (Kind == KIND_STEREO8) {
        l = static_cast<int16_t>(static_cast<int8_t>(d[2 * f]) * 128);
        r = static_cast<int16_t>(static_cast<int8_t>(d[2 * f + 1]) * 128);
    } else if constexpr (Kind == KIND_MONO16) {
        int16_t w;
        std::memcpy(&w, d + 2 * f, 2);
        l = r = static_cast<int16_t>(w >> 1);
    } else {
        int16_t w[2];
        std::memcpy(w, d + 4 * f, 4);
        l = static_cast<int16_t>(w[0] >> 1);
        r = static_cast<int16_t>(w[1] >> 1);
    }
}

template <int Kind, bool Backward, bool Store>
uint32_t NearestRun(KernelRun& run, uint32_t frames)
{
    const uint32_t groups = frames / GROUP;
    const bool ramp = (run.stepLeft | run.stepRight) != 0;
    GainWalk gw = StartGains(run);
    __m128i gains = QuarterPairs(gw);
    uint64_t p = run.pos;
    const uint64_t step = run.step;
    int32_t* acc = run.acc;
    for (uint32_t n = 0; n < groups; ++n, acc += 2 * GROUP) {
        // Built in the register, lane by lane: eight narrow stores read back as one load would
        // stall on the store buffer.
        int16_t l[GROUP], r[GROUP];
        for (int j = 0; j < GROUP; ++j) {
            HalvedFrame<Kind>(run.data, int64_t(p >> 32) - run.first, l[j], r[j]);
            p = Backward ? p - step : p + step;
        }
        const __m128i v = _mm_setr_epi16(l[0], r[0], l[1], r[1], l[2], r[2], l[3], r[3]);
        AddScaled<Store>(acc, v, gains);
        if (ramp)
            gains = QuarterPairs(gw);
    }
    return Finish(run, p, acc, groups * GROUP);
}

template <int Kind, bool Backward>
uint32_t Nearest(KernelRun& run, uint32_t frames)
{
    return run.store ? NearestRun<Kind, Backward, true>(run, frames) : NearestRun<Kind, Backward, false>(run, frames);
}
template <int Kind, bool Backward>
uint32_t Taps4(KernelRun& run, uint32_t frames)
{
    return run.store ? Filter<4, Kind, Backward, true>(run, frames) : Filter<4, Kind, Backward, false>(run, frames);
}
template <int Kind, bool Backward>
uint32_t Taps8(KernelRun& run, uint32_t frames)
{
    return run.store ? Filter<8, Kind, Backward, true>(run, frames) : Filter<8, Kind, Backward, false>(run, frames);
}

#define KERNEL_KINDS(F)                                                                                                \
    {                                                                                                                  \
        {F<KIND_MONO8, false>, F<KIND_MONO8, true>}, {F<KIND_STEREO8, false>, F<KIND_STEREO8, true>},                  \
            {F<KIND_MONO16, false>, F<KIND_MONO16, true>},                                                             \
        {                                                                                                              \
            F<KIND_STEREO16, false>, F<KIND_STEREO16, true>                                                            \
        }                                                                                                              \
    }
#endif

std::atomic<const MixKernels*> Chosen{nullptr};

}  // namespace

const MixKernels ReferenceKernels = {"reference", {}};

#if defined(__SSE2__)
const MixKernels Sse2Kernels = {"sse2",
                                {KERNEL_KINDS(Nearest), KERNEL_KINDS(Taps4), KERNEL_KINDS(Taps8), KERNEL_KINDS(Taps4)}};
#else
const MixKernels Sse2Kernels = {"reference", {}};
#endif

const MixKernels& ActiveKernels()
{
    const MixKernels* k = Chosen.load(std::memory_order_acquire);
    if (!k) {
        k = CpuHasAvx2() && Avx2Kernels() ? Avx2Kernels() : &Sse2Kernels;
        Chosen.store(k, std::memory_order_release);
    }
    return *k;
}

void UseKernels(const MixKernels* kernels)
{
    Chosen.store(kernels, std::memory_order_release);
}

}  // namespace brix
