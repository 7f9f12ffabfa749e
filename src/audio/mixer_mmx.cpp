// mixer_mmx.cpp -- the MMX mixers: packed 16-bit multiplies with saturating additions into two
// 16-bit accumulators per frame, eight output frames per pass of the loop.
//
// The P5 variant widens 8-bit samples by unpacking bytes into the high half of each lane and an
// arithmetic shift; the P6 variant by sign-extending loads, and on a processor with AVX2 by
// gathering eight frames at once into 256-bit registers. All compute, lane by lane, exactly what
// the scalar tail loop computes: 8-bit s x v, 16-bit floor(w x v / 256), each added to its
// accumulator with signed saturation.
#include "audio/mixer.h"
#include "audio/mixer_walk.h"
#include "platform/facade/cpu.h"
#include "platform/facade/packed.h"

#include <cstring>

namespace brix {

#if defined(__SSE2__)

namespace {

thread_local int VoicesMixed = 0;  // voices mixed since the last ClearMix, both MMX variants

// A frame index at a 32.32 position.
inline uint32_t At(uint64_t p)
{
    return static_cast<uint32_t>(p >> 32);
}

template <bool P6>
struct MmxKernel {
    static constexpr uint32_t ACCUM_FRAME_BYTES = 4;

    struct Gains {
        __m128i volume;  // 8-bit: (left, right) x 4; 16-bit: (left << 8, right << 8) x 4
        __m128i bias;    // 16-bit with non-negative volumes: (left << 7, right << 7) x 4
        int left;        // the scalar volumes; right is negative for a surround voice
        int right;
        // The AVX2 loops' lanes: steps from a segment's first position to frames 0, 1, 4, 5 and
        // 2, 3, 6, 7 (a lane order that makes the frame indexes come out in order).
        alignas(32) uint64_t laneSteps[8];
    };

    static void PrepareGains(Gains& g, int kind, int left, int right, bool surround, uint64_t step)
    {
        static constexpr int LANE_FRAMES[8] = {0, 1, 4, 5, 2, 3, 6, 7};
        for (int k = 0; k < 8; ++k)
            g.laneSteps[k] = LANE_FRAMES[k] * step;
        // Surround inverts the right channel by a negative volume, except on 8-bit stereo samples,
        // which play both channels at the centre volume.
        if (surround && kind != KIND_STEREO8)
            right = -right;
        g.left = left;
        g.right = right;
        const bool wide = kind == KIND_MONO16 || kind == KIND_STEREO16;
        g.volume = _mm_set1_epi32(LanePair(wide ? left * 256 : left, wide ? right * 256 : right));
        g.bias = _mm_set1_epi32(LanePair(left * 128, right * 128));
    }

    // A left and a right 16-bit lane value as the 32 bits of one frame.
    static int LanePair(int left, int right)
    {
        return static_cast<int>(static_cast<uint16_t>(left) | static_cast<uint32_t>(static_cast<uint16_t>(right))
                                                                  << 16);
    }

    using SegmentFn = void (*)(uint8_t* dst, const uint8_t* data, uint64_t& pos, uint64_t step, uint32_t n,
                               const Gains& g);

    // floor(w x v / 256) for a lane of interleaved samples. Non-negative volumes up to 255 do not
    // fit a signed multiplier shifted by 8: they multiply w + 32768 unsigned and take 128 v off.
    template <bool Signed>
    static inline __m128i Scale16(__m128i w, const Gains& g)
    {
        if constexpr (Signed)
            return _mm_mulhi_epi16(w, g.volume);
        const __m128i flipped = _mm_xor_si128(w, _mm_set1_epi16(static_cast<int16_t>(0x8000)));
        return _mm_sub_epi16(_mm_mulhi_epu16(flipped, g.volume), g.bias);
    }

    static inline void Add(int16_t* acc, __m128i contribution)
    {
        auto* a = reinterpret_cast<__m128i*>(acc);
        _mm_storeu_si128(a, _mm_adds_epi16(_mm_loadu_si128(a), contribution));
    }

    // Four values into the low four lanes of a register; two such halves make one gather, so that
    // the insertions form two short chains instead of one long one.
    template <typename Value>
    static inline __m128i Lanes4(Value v0, Value v1, Value v2, Value v3)
    {
        __m128i w = _mm_cvtsi32_si128(v0);
        w = _mm_insert_epi16(w, v1, 1);
        w = _mm_insert_epi16(w, v2, 2);
        return _mm_insert_epi16(w, v3, 3);
    }

    // Eight 8-bit frames widened to 16-bit lanes. P5 inserts each byte zero-extended and widens
    // the register with shifts (into the high half, then arithmetically down); P6 inserts each
    // byte as a sign-extending load gives it.
    static inline __m128i Gather8(const uint8_t* d, const uint64_t (&q)[8])
    {
        if constexpr (P6) {
            const auto* s = reinterpret_cast<const int8_t*>(d);
            return _mm_unpacklo_epi64(Lanes4<int>(s[At(q[0])], s[At(q[1])], s[At(q[2])], s[At(q[3])]),
                                      Lanes4<int>(s[At(q[4])], s[At(q[5])], s[At(q[6])], s[At(q[7])]));
        } else {
            const __m128i b = _mm_unpacklo_epi64(Lanes4<int>(d[At(q[0])], d[At(q[1])], d[At(q[2])], d[At(q[3])]),
                                                 Lanes4<int>(d[At(q[4])], d[At(q[5])], d[At(q[6])], d[At(q[7])]));
            return _mm_srai_epi16(_mm_slli_epi16(b, 8), 8);
        }
    }

    // A 16-bit value of the data at 16-bit index i (a mono 16-bit frame, or both bytes of a
    // stereo 8-bit frame).
    static inline int Word(const uint8_t* d, size_t i)
    {
        uint16_t w;
        std::memcpy(&w, d + 2 * i, 2);
        return w;
    }

    // Eight 16-bit values at the frames of q.
    static inline __m128i Gather16(const uint8_t* d, const uint64_t (&q)[8])
    {
        return _mm_unpacklo_epi64(
            Lanes4<int>(Word(d, At(q[0])), Word(d, At(q[1])), Word(d, At(q[2])), Word(d, At(q[3]))),
            Lanes4<int>(Word(d, At(q[4])), Word(d, At(q[5])), Word(d, At(q[6])), Word(d, At(q[7]))));
    }

    // Four stereo 16-bit frames (32 bits each) at the frames of q, from q[first].
    static inline __m128i Gather32(const uint8_t* d, const uint64_t (&q)[8], int first)
    {
        int32_t f[4];
        for (int k = 0; k < 4; ++k)
            std::memcpy(&f[k], d + 4 * size_t(At(q[first + k])), 4);
        const __m128i lo = _mm_unpacklo_epi32(_mm_cvtsi32_si128(f[0]), _mm_cvtsi32_si128(f[1]));
        const __m128i hi = _mm_unpacklo_epi32(_mm_cvtsi32_si128(f[2]), _mm_cvtsi32_si128(f[3]));
        return _mm_unpacklo_epi64(lo, hi);
    }

    // One frame, for the zero to seven frames after the eight-frame passes: the same packed
    // arithmetic on a register holding a single frame.
    template <int Kind, bool Signed>
    static inline void Single(int16_t* acc, const uint8_t* d, uint32_t f, const Gains& g)
    {
        __m128i frame;
        if constexpr (Kind == KIND_MONO8) {
            const int s = static_cast<int8_t>(d[f]);
            frame = _mm_cvtsi32_si128((s & 0xFFFF) | (s << 16));
        } else if constexpr (Kind == KIND_STEREO8) {
            const int l = static_cast<int8_t>(d[2 * size_t(f)]), r = static_cast<int8_t>(d[2 * size_t(f) + 1]);
            frame = _mm_cvtsi32_si128((l & 0xFFFF) | (r << 16));
        } else if constexpr (Kind == KIND_MONO16) {
            const int w = Word(d, f);
            frame = _mm_cvtsi32_si128(w | (w << 16));
        } else {
            int32_t lr;
            std::memcpy(&lr, d + 4 * size_t(f), 4);
            frame = _mm_cvtsi32_si128(lr);
        }
        const __m128i contribution =
            Kind == KIND_MONO8 || Kind == KIND_STEREO8 ? _mm_mullo_epi16(frame, g.volume) : Scale16<Signed>(frame, g);
        int32_t pair;
        std::memcpy(&pair, acc, 4);
        pair = _mm_cvtsi128_si32(_mm_adds_epi16(_mm_cvtsi32_si128(pair), contribution));
        std::memcpy(acc, &pair, 4);
    }

    template <int Kind, bool Backward, bool Signed>
    static void Loop(uint8_t* dst, const uint8_t* d, uint64_t& pos, uint64_t step, uint32_t n, const Gains& g)
    {
        auto* acc = reinterpret_cast<int16_t*>(dst);
        uint64_t p = pos;
        uint32_t i = 0;
        if (n >= 8) {
            // Two base positions four steps apart move eight steps per pass; the other six are
            // one to three steps past them: short independent additions, and few enough values
            // to stay in registers.
            const uint64_t s1 = Backward ? 0 - step : step;
            const uint64_t s2 = 2 * s1, s3 = 3 * s1, stride = 8 * s1;
            uint64_t low = p, high = p + 4 * s1;
            int16_t* const end = acc + 2 * size_t(n & ~7u);
            for (int16_t* a = acc; a != end; a += 16) {
                const uint64_t q[8] = {low, low + s1, low + s2, low + s3, high, high + s1, high + s2, high + s3};
                low += stride;
                high += stride;
                if constexpr (Kind == KIND_MONO8) {
                    const __m128i w = Gather8(d, q);
                    Add(a, _mm_mullo_epi16(_mm_unpacklo_epi16(w, w), g.volume));
                    Add(a + 8, _mm_mullo_epi16(_mm_unpackhi_epi16(w, w), g.volume));
                } else if constexpr (Kind == KIND_STEREO8) {
                    // Each frame is a left and a right byte, gathered as one 16-bit value.
                    const __m128i b = Gather16(d, q);
                    __m128i lo, hi;
                    if constexpr (P6) {
                        // Sign-extend each byte in place: low bytes by shifting up and back, high bytes directly.
                        const __m128i left = _mm_srai_epi16(_mm_slli_epi16(b, 8), 8);
                        const __m128i right = _mm_srai_epi16(b, 8);
                        lo = _mm_unpacklo_epi16(left, right);
                        hi = _mm_unpackhi_epi16(left, right);
                    } else {
                        lo = _mm_srai_epi16(_mm_unpacklo_epi8(_mm_setzero_si128(), b), 8);
                        hi = _mm_srai_epi16(_mm_unpackhi_epi8(_mm_setzero_si128(), b), 8);
                    }
                    Add(a, _mm_mullo_epi16(lo, g.volume));
                    Add(a + 8, _mm_mullo_epi16(hi, g.volume));
                } else if constexpr (Kind == KIND_MONO16) {
                    const __m128i w = Gather16(d, q);
                    Add(a, Scale16<Signed>(_mm_unpacklo_epi16(w, w), g));
                    Add(a + 8, Scale16<Signed>(_mm_unpackhi_epi16(w, w), g));
                } else {
                    Add(a, Scale16<Signed>(Gather32(d, q, 0), g));
                    Add(a + 8, Scale16<Signed>(Gather32(d, q, 4), g));
                }
            }
            p = low;
            i = n & ~7u;
        }
        for (; i < n; ++i) {
            Single<Kind, Signed>(acc + 2 * size_t(i), d, At(p), g);
            p = Backward ? p - step : p + step;
        }
        pos = p;
    }

    // The eight frame indexes of two registers of 64-bit positions holding frames 0, 1, 4, 5 and
    // 2, 3, 6, 7: their high halves, taken alternately, come out in frame order.
    __attribute__((target("avx2"))) static inline __m256i Indexes(__m256i a, __m256i b)
    {
        return _mm256_castps_si256(
            _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
    }

    // Eight frames' contributions from the 32 bits gathered at each frame (the frame's bytes
    // first): the same per-lane arithmetic as the loops above.
    template <int Kind, bool Signed>
    __attribute__((target("avx2"))) static inline __m256i Contribution(__m256i raw, __m256i volume, __m256i bias)
    {
        // Per frame lane: mono 8-bit puts its byte in the high half of both 16-bit lanes, stereo
        // 8-bit its left and right bytes; mono 16-bit repeats its word.
        const __m256i mono8 = _mm256_setr_epi8(-1, 0, -1, 0, -1, 4, -1, 4, -1, 8, -1, 8, -1, 12, -1, 12, -1, 0, -1, 0,
                                               -1, 4, -1, 4, -1, 8, -1, 8, -1, 12, -1, 12);
        const __m256i stereo8 = _mm256_setr_epi8(-1, 0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13, -1, 0, -1, 1,
                                                 -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13);
        const __m256i mono16 = _mm256_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13, 0, 1, 0, 1, 4, 5, 4,
                                                5, 8, 9, 8, 9, 12, 13, 12, 13);
        if constexpr (Kind == KIND_MONO8 || Kind == KIND_STEREO8) {
            // With s x 256 against v x 128 the rounded high product is s x v exactly.
            return _mm256_mulhrs_epi16(_mm256_shuffle_epi8(raw, Kind == KIND_MONO8 ? mono8 : stereo8), volume);
        } else {
            const __m256i w = Kind == KIND_MONO16 ? _mm256_shuffle_epi8(raw, mono16) : raw;
            if constexpr (Signed)
                return _mm256_mulhi_epi16(w, volume);
            const __m256i flipped = _mm256_xor_si256(w, _mm256_set1_epi16(static_cast<int16_t>(0x8000)));
            return _mm256_sub_epi16(_mm256_mulhi_epu16(flipped, volume), bias);
        }
    }

    // The loops above, out of line: the AVX2 loops fall back on them for a segment they cannot
    // address.
    template <int Kind, bool Backward, bool Signed>
    __attribute__((noinline)) static void LoopFar(uint8_t* dst, const uint8_t* d, uint64_t& pos, uint64_t step,
                                                  uint32_t n, const Gains& g)
    {
        Loop<Kind, Backward, Signed>(dst, d, pos, step, n, g);
    }

    // Sixteen frames a pass in AVX2 registers: the positions move in 64-bit lanes and a gather
    // reads eight frames at a time; the zero to seven frames left take one more pass whose
    // gather and accumulator update leave the lanes past the end untouched.
    template <int Kind, bool Backward, bool Signed>
    __attribute__((target("avx2"))) static void LoopWide(uint8_t* dst, const uint8_t* d, uint64_t& pos, uint64_t step,
                                                         uint32_t n, const Gains& g)
    {
        // Bytes between two frames, the gather's scale.
        constexpr int FRAME_BYTES = Kind == KIND_MONO8 ? 1 : Kind == KIND_STEREO16 ? 4 : 2;
        const uint64_t s1 = Backward ? 0 - step : step;
        const uint64_t p = pos;
        // Gather offsets are signed 32-bit byte counts: frames beyond 2^28 take the other loop.
        if (((At(p) | At(p + (n - 1) * s1)) >> 28) != 0 || n == 0) {
            LoopFar<Kind, Backward, Signed>(dst, d, pos, step, n, g);
            return;
        }
        const __m256i start = _mm256_set1_epi64x(static_cast<long long>(p));
        const __m256i lowSteps = _mm256_load_si256(reinterpret_cast<const __m256i*>(g.laneSteps));
        const __m256i highSteps = _mm256_load_si256(reinterpret_cast<const __m256i*>(g.laneSteps + 4));
        __m256i a = Backward ? _mm256_sub_epi64(start, lowSteps) : _mm256_add_epi64(start, lowSteps);
        __m256i b = Backward ? _mm256_sub_epi64(start, highSteps) : _mm256_add_epi64(start, highSteps);
        const __m256i stride = _mm256_set1_epi64x(static_cast<long long>(8 * s1));
        const __m256i packed = _mm256_broadcastsi128_si256(g.volume);
        // 8-bit samples multiply by v x 128 (see Contribution).
        const __m256i volume = Kind == KIND_MONO8 || Kind == KIND_STEREO8 ? _mm256_slli_epi16(packed, 7) : packed;
        const __m256i bias = _mm256_broadcastsi128_si256(g.bias);
        const int* base = reinterpret_cast<const int*>(d);
        auto* acc = reinterpret_cast<__m256i*>(dst);
        auto* const end = acc + (n >> 4) * 2;
        for (; acc != end; acc += 2) {
            const __m256i first = Indexes(a, b);
            a = _mm256_add_epi64(a, stride);
            b = _mm256_add_epi64(b, stride);
            const __m256i second = Indexes(a, b);
            a = _mm256_add_epi64(a, stride);
            b = _mm256_add_epi64(b, stride);
            const __m256i raw0 = _mm256_i32gather_epi32(base, first, FRAME_BYTES);
            const __m256i raw1 = _mm256_i32gather_epi32(base, second, FRAME_BYTES);
            _mm256_storeu_si256(
                acc, _mm256_adds_epi16(_mm256_loadu_si256(acc), Contribution<Kind, Signed>(raw0, volume, bias)));
            _mm256_storeu_si256(acc + 1, _mm256_adds_epi16(_mm256_loadu_si256(acc + 1),
                                                           Contribution<Kind, Signed>(raw1, volume, bias)));
        }
        if (n & 8) {
            const __m256i raw = _mm256_i32gather_epi32(base, Indexes(a, b), FRAME_BYTES);
            a = _mm256_add_epi64(a, stride);
            b = _mm256_add_epi64(b, stride);
            _mm256_storeu_si256(
                acc, _mm256_adds_epi16(_mm256_loadu_si256(acc), Contribution<Kind, Signed>(raw, volume, bias)));
            ++acc;
        }
        if (const int rest = static_cast<int>(n & 7)) {
            const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(rest), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
            const __m256i raw =
                _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, Indexes(a, b), mask, FRAME_BYTES);
            auto* pairs = reinterpret_cast<int*>(acc);
            const __m256i sum =
                _mm256_adds_epi16(_mm256_maskload_epi32(pairs, mask), Contribution<Kind, Signed>(raw, volume, bias));
            _mm256_maskstore_epi32(pairs, mask, sum);
        }
        pos = p + n * s1;
    }

    // A surround voice's negative right volume needs the signed multiply on 16-bit samples; the
    // 8-bit tables take it as it is.
    template <int Kind, bool Surround>
    static SegmentFn Pick(bool backward)
    {
        constexpr bool Signed = Surround && (Kind == KIND_MONO16 || Kind == KIND_STEREO16);
        // P6 runs the AVX2 loops where the processor has them: the same results, fewer steps.
        if (P6 && CpuHasAvx2())
            return backward ? &LoopWide<Kind, true, Signed> : &LoopWide<Kind, false, Signed>;
        return backward ? &Loop<Kind, true, Signed> : &Loop<Kind, false, Signed>;
    }
};

void MmxClearMix(uint8_t* dst, uint32_t bytes)
{
    VoicesMixed = 0;
    // Sixteen bytes a step, four steps a pass; a stretch is whole frames, so a tail is a
    // multiple of four bytes.
    const bool echo = EchoActive;
    uint32_t i = 0;
    auto* a = reinterpret_cast<__m128i*>(dst);
    if (echo) {
        for (; i + 64 <= bytes; i += 64, a += 4)
            for (int k = 0; k < 4; ++k)
                _mm_storeu_si128(a + k, _mm_srai_epi16(_mm_loadu_si128(a + k), 1));
    } else {
        for (; i + 64 <= bytes; i += 64, a += 4)
            for (int k = 0; k < 4; ++k)
                _mm_storeu_si128(a + k, _mm_setzero_si128());
    }
    for (; i + 16 <= bytes; i += 16, ++a)
        _mm_storeu_si128(a, echo ? _mm_srai_epi16(_mm_loadu_si128(a), 1) : _mm_setzero_si128());
    for (; i < bytes; i += 4) {
        int32_t pair;
        std::memcpy(&pair, dst + i, 4);
        pair = echo ? _mm_cvtsi128_si32(_mm_srai_epi16(_mm_cvtsi32_si128(pair), 1)) : 0;
        std::memcpy(dst + i, &pair, 4);
    }
}

template <bool P6>
void MmxMixVoices(uint8_t* dst, VoiceRing* list, uint32_t bytes)
{
    WalkVoiceList<MmxKernel<P6>>(dst, list, bytes, VoicesMixed);
}

void MmxConvertMix(const uint8_t* src, uint8_t* dst, uint32_t bytes)
{
    // The accumulators already are 16-bit stereo: copied as they are, or silence.
    const bool silent = VoicesMixed == 0;
    uint32_t i = 0;
    if (!silent) {
        for (; i + 64 <= bytes; i += 64)
            for (int k = 0; k < 64; k += 16)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + k),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + k)));
    }
    for (; i + 16 <= bytes; i += 16) {
        const __m128i v = silent ? _mm_setzero_si128() : _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
    }
    for (; i < bytes; i += 4) {
        int32_t pair = 0;
        if (!silent)
            std::memcpy(&pair, src + i, 4);
        std::memcpy(dst + i, &pair, 4);
    }
}

}  // namespace

const MixerRoutines MmxP5Mixer = {MmxClearMix, MmxMixVoices<false>, MmxConvertMix, 0, 4};
const MixerRoutines MmxP6Mixer = {MmxClearMix, MmxMixVoices<true>, MmxConvertMix, 0, 4};

#endif

}  // namespace brix
