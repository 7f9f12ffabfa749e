// mixer_kernels_avx2.cpp -- the interpolating mixers' runs in 256-bit registers, eight output
// frames a group: one load and one shuffle per frame and row (the positions scalar, which keeps
// the integer units busy meanwhile), or, where a group's frames lie within one load, a shuffle
// of that load; the filter sums of four frames reduced together. Compiled for AVX2 function by
// function, so that no AVX2 code lands in an inline function another file shares; run only where
// CpuHasAvx2 says so.
#include "audio/mixer_kernels.h"
#include "audio/mixer_walk.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <cstring>

#define AVX2 __attribute__((target("avx2")))

namespace brix {
namespace {

constexpr int GROUP = 8;
constexpr int32_t ROUND = 1 << 13;  // half of the 2^-14 coefficient unit
constexpr int VALUE_SHIFT = 15;     // to 16-bit scale (14) and halved (1), as the reference

// Bytes of a frame of each kind, as a shift.
constexpr int FrameShift(int kind)
{
    return kind == KIND_MONO8 ? 0 : kind == KIND_STEREO16 ? 2 : 1;
}

// The positions of a group: frames 0, 2, 4, 6 and 1, 3, 5, 7, so that their high and low halves
// interleave into frame order with one blend; or, for MixMono, 0, 4, 2, 6 and 1, 5, 3, 7, which
// interleave into the order 0 1 4 5 2 3 6 7.
struct Positions {
    __m256i even, odd, advance;
};

template <bool MonoOrder = false>
AVX2 inline Positions StartPositions(uint64_t p, uint64_t step, bool backward)
{
    const int64_t s = backward ? -static_cast<int64_t>(step) : static_cast<int64_t>(step);
    const auto at = [&](int j) { return static_cast<long long>(p + static_cast<uint64_t>(s * j)); };
    Positions w;
    if constexpr (MonoOrder) {
        w.even = _mm256_setr_epi64x(at(0), at(4), at(2), at(6));
        w.odd = _mm256_setr_epi64x(at(1), at(5), at(3), at(7));
    } else {
        w.even = _mm256_setr_epi64x(at(0), at(2), at(4), at(6));
        w.odd = _mm256_setr_epi64x(at(1), at(3), at(5), at(7));
    }
    w.advance = _mm256_set1_epi64x(s * GROUP);
    return w;
}

// The group's frame indices less first (32 bits, wrapping) and its phases.
// The group's frame indices (32 bits, wrapping): enough for offsets within the group.
AVX2 inline __m256i Frames(const Positions& w)
{
    return _mm256_blend_epi32(_mm256_srli_epi64(w.even, 32), w.odd, 0xAA);
}

AVX2 inline __m256i Phases(const Positions& w)
{
    const __m256i f = _mm256_blend_epi32(w.even, _mm256_slli_epi64(w.odd, 32), 0xAA);
    return _mm256_srli_epi32(f, 32 - KERNEL_PHASE_BITS);
}

// The group's lowest frame index (less first) from its first position: the first frame's, or
// going backward the last one's.
template <bool Backward>
inline int32_t LowestFrame(uint64_t p, uint64_t step, uint32_t first)
{
    const uint64_t lowest = Backward ? p - (GROUP - 1) * step : p;
    return static_cast<int32_t>(static_cast<uint32_t>(lowest >> 32) - first);
}

// The group's lowest frame index in every lane, without a trip through a scalar register.
template <bool Backward>
AVX2 inline __m256i LowestOf(__m256i index)
{
    if constexpr (Backward)
        return _mm256_permutevar8x32_epi32(index, _mm256_set1_epi32(7));
    return _mm256_broadcastd_epi32(_mm256_castsi256_si128(index));
}

AVX2 inline void Advance(Positions& w)
{
    w.even = _mm256_add_epi64(w.even, w.advance);
    w.odd = _mm256_add_epi64(w.odd, w.advance);
}

// Where the group's frames read their taps and rows: scalar positions, which keep the integer
// units busy while the vector ones filter.
template <int FrameBytesShift, int RowBytesShift, bool Backward>
inline void Sources(uint64_t& p, uint64_t step, const uint8_t* data, const uint8_t* table, const uint8_t** at,
                    const uint8_t** row)
{
    for (int j = 0; j < GROUP; ++j) {
        at[j] = data + ((p >> 32) << FrameBytesShift);
        row[j] = table + ((static_cast<uint32_t>(p) >> (32 - KERNEL_PHASE_BITS)) << RowBytesShift);
        p = Backward ? p - step : p + step;
    }
}

// Adds to eight accumulators, or writes them for the first voice there.
template <bool Store>
AVX2 inline void Add(int32_t* acc, __m256i v)
{
    auto* a = reinterpret_cast<__m256i*>(acc);
    if constexpr (!Store)
        v = _mm256_add_epi32(_mm256_loadu_si256(a), v);
    _mm256_storeu_si256(a, v);
}

// Halved values at 16-bit scale times the gains' quarters, in accumulator units: (h x q) >> 5.
// The halved values fit 16 bits and each quarter sits in the low half of its lane, the high half
// zero: one multiply-add per lane gives the whole 32-bit product.
AVX2 inline __m256i Scale(__m256i halved, __m256i quarters)
{
    return _mm256_srai_epi32(_mm256_madd_epi16(halved, quarters), 5);
}

// The gains' quarters of a group's frames, frame order, ready for Scale: fixed, or ramping by
// a step a frame (the ramp's gains of frames 0..7 are the start plus k steps, as the reference
// adds them one by one).
struct GainWalk {
    __m256i left, right, advanceLeft, advanceRight;
    bool invert;
};

AVX2 inline GainWalk StartGains(const KernelRun& run)
{
    const __m256i k = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    GainWalk w;
    w.left = _mm256_add_epi32(_mm256_set1_epi32(run.gainLeft), _mm256_mullo_epi32(k, _mm256_set1_epi32(run.stepLeft)));
    w.right =
        _mm256_add_epi32(_mm256_set1_epi32(run.gainRight), _mm256_mullo_epi32(k, _mm256_set1_epi32(run.stepRight)));
    w.advanceLeft = _mm256_set1_epi32(run.stepLeft * GROUP);
    w.advanceRight = _mm256_set1_epi32(run.stepRight * GROUP);
    w.invert = run.invert;
    return w;
}

AVX2 inline void Quarters(GainWalk& w, __m256i& ql, __m256i& qr)
{
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    ql = _mm256_and_si256(_mm256_srai_epi32(w.left, 2), low);
    __m256i r = _mm256_srai_epi32(w.right, 2);
    if (w.invert)
        r = _mm256_sub_epi32(_mm256_setzero_si256(), r);
    qr = _mm256_and_si256(r, low);
}

AVX2 inline void AdvanceGains(GainWalk& w)
{
    w.left = _mm256_add_epi32(w.left, w.advanceLeft);
    w.right = _mm256_add_epi32(w.right, w.advanceRight);
}

// Left and right quarters interleaved for frames 0-3 and 4-7.
AVX2 inline void Interleave(__m256i ql, __m256i qr, __m256i& first, __m256i& second)
{
    const __m256i lo = _mm256_unpacklo_epi32(ql, qr), hi = _mm256_unpackhi_epi32(ql, qr);
    first = _mm256_permute2x128_si256(lo, hi, 0x20);
    second = _mm256_permute2x128_si256(lo, hi, 0x31);
}

// Where a run ends: position, accumulators and, ramping, gains moved on by the frames mixed.
inline uint32_t Finish(KernelRun& run, int32_t* acc, uint32_t done)
{
    run.pos = run.backward ? run.pos - done * run.step : run.pos + done * run.step;
    run.acc = acc;
    run.gainLeft += run.stepLeft * static_cast<int32_t>(done);
    run.gainRight += run.stepRight * static_cast<int32_t>(done);
    return done;
}

// Eight frames of one value each, in the lane order 0 1 4 5 2 3 6 7, both channels at their gains
// (Interleave's quarters of frames 0-3 and 4-7), into 16 accumulators: each value twice over is
// already in the accumulators' order, so no lane crosses a half.
template <bool Store>
AVX2 inline void MixMono(int32_t* acc, __m256i halved, const __m256i (&gains)[2])
{
    Add<Store>(acc, Scale(_mm256_unpacklo_epi32(halved, halved), gains[0]));      // frames 0 1 | 2 3
    Add<Store>(acc + 8, Scale(_mm256_unpackhi_epi32(halved, halved), gains[1]));  // frames 4 5 | 6 7
}

template <bool Store>
AVX2 inline void MixStereo(int32_t* acc, __m256i halvedLeft, __m256i halvedRight, __m256i ql, __m256i qr)
{
    const __m256i l = Scale(halvedLeft, ql), r = Scale(halvedRight, qr);
    const __m256i lo = _mm256_unpacklo_epi32(l, r);
    const __m256i hi = _mm256_unpackhi_epi32(l, r);
    Add<Store>(acc, _mm256_permute2x128_si256(lo, hi, 0x20));
    Add<Store>(acc + 8, _mm256_permute2x128_si256(lo, hi, 0x31));
}

// Filter sums (2^-14 units of 16-bit scale) rounded and halved, as the reference does.
AVX2 inline __m256i Halve(__m256i sums)
{
    return _mm256_srai_epi32(_mm256_add_epi32(sums, _mm256_set1_epi32(ROUND)), VALUE_SHIFT);
}

template <class T>
inline T Load(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Each 16-bit lane pair of a 128-bit half: left values of four frames, then right values.
AVX2 inline __m256i SplitStereo16()
{
    return _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15, 0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7,
                            10, 11, 14, 15);
}

// Sixteen bytes of 8-bit stereo frames, in both halves: frames 0-3 in the low half and 4-7 in the
// high one, left then right, each byte the high byte of its lane (x 256).
AVX2 inline __m256i SplitStereo8()
{
    const char z = static_cast<char>(0x80);
    return _mm256_setr_epi8(z, 0, z, 2, z, 4, z, 6, z, 1, z, 3, z, 5, z, 7, z, 8, z, 10, z, 12, z, 14, z, 9, z, 11, z,
                            13, z, 15);
}

// A frame's halved values at 16-bit scale from four bytes holding it at their top, zeros below:
// mono the frame's bytes, 16-bit stereo left then right, 8-bit stereo right in byte 1 and left
// in byte 3.
template <int Kind>
AVX2 inline void HalvedFrames(__m256i x, __m256i& left, __m256i& right)
{
    if constexpr (Kind == KIND_MONO8 || Kind == KIND_MONO16) {
        left = right = _mm256_srai_epi32(x, 17);
    } else if constexpr (Kind == KIND_STEREO8) {
        left = _mm256_srai_epi32(x, 17);
        right = _mm256_srai_epi32(_mm256_slli_epi32(x, 16), 17);
    } else {
        left = _mm256_srai_epi32(_mm256_slli_epi32(x, 16), 17);
        right = _mm256_srai_epi32(x, 17);
    }
}

// Nearest: each frame's value, no filter. While a group's frames lie within one load of the data
// (steps up to a frame, two for 8-bit mono), they are picked out of it by a shuffle; else
// gathered.
template <int Kind, bool Backward, bool Ramp, bool Store>
AVX2 uint32_t NearestRun(KernelRun& run, uint32_t frames)
{
    constexpr int FRAME_BYTES = 1 << FrameShift(Kind);
    constexpr bool MONO = Kind == KIND_MONO8 || Kind == KIND_MONO16;
    const uint32_t groups = frames / GROUP;
    Positions w = StartPositions<MONO>(run.pos, run.step, Backward);
    uint64_t p = run.pos;  // the group's first frame, for its lowest in a scalar register
    GainWalk gw = StartGains(run);
    __m256i ql, qr, gains[2];
    Quarters(gw, ql, qr);
    Interleave(ql, qr, gains[0], gains[1]);
    const auto* base = reinterpret_cast<const int*>(run.data);
    const uint32_t first = static_cast<uint32_t>(run.first);
    const uint64_t windowSteps = uint64_t(Kind == KIND_MONO8 ? 2 : 1) << 32;
    // 8-bit mono frames up to 31/7 a step: a group within two halves of one 32-byte load.
    const bool wide = Kind == KIND_MONO8 && run.step > windowSteps && run.step <= (uint64_t(31) << 32) / 7;
    const bool window = run.step <= windowSteps || wide;
    int32_t* acc = run.acc;
    for (uint32_t g = 0; g < groups; ++g, acc += 2 * GROUP) {
        const __m256i frame = Frames(w);
        Advance(w);
        const uint64_t groupStart = p;
        p = Backward ? p - GROUP * run.step : p + GROUP * run.step;
        __m256i x;
        if (window) {
            // The lowest frame of the group: the first one, or going backward the last.
            const int32_t low = LowestFrame<Backward>(groupStart, run.step, first);
            const uint8_t* at = run.data + static_cast<int64_t>(low) * FRAME_BYTES;
            const __m256i rel = _mm256_sub_epi32(frame, LowestOf<Backward>(frame));
            if constexpr (Kind == KIND_STEREO16) {
                x = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), rel);
            } else if (Kind == KIND_MONO8 && wide) {
                // Each half of the load in both lanes; a frame's byte from the half it lies in
                // (the shuffle's top bit zeroes it in the other).
                const __m256i all = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
                const __m256i firstHalf = _mm256_permute2x128_si256(all, all, 0x00);
                const __m256i secondHalf = _mm256_permute2x128_si256(all, all, 0x11);
                const __m256i sixteen = _mm256_set1_epi32(16), fill = _mm256_set1_epi32(0x00808080);
                const __m256i past = _mm256_and_si256(rel, sixteen);  // 16 in the second half
                const __m256i inFirst = _mm256_or_si256(rel, _mm256_slli_epi32(past, 3));
                const __m256i inSecond = _mm256_or_si256(rel, _mm256_slli_epi32(_mm256_xor_si256(past, sixteen), 3));
                x = _mm256_or_si256(
                    _mm256_shuffle_epi8(firstHalf, _mm256_or_si256(_mm256_slli_epi32(inFirst, 24), fill)),
                    _mm256_shuffle_epi8(secondHalf, _mm256_or_si256(_mm256_slli_epi32(inSecond, 24), fill)));
            } else {
                // Byte shuffle within each half: the frame's bytes to the top of its lane.
                const __m256i bytes =
                    _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
                __m256i control;
                if constexpr (Kind == KIND_MONO8) {
                    control = _mm256_or_si256(_mm256_slli_epi32(rel, 24), _mm256_set1_epi32(0x00808080));
                } else if constexpr (Kind == KIND_STEREO8) {
                    // Right (byte 2r + 1) to byte 1, left (2r) to byte 3.
                    control = _mm256_add_epi32(_mm256_mullo_epi32(rel, _mm256_set1_epi32(0x02000200)),
                                               _mm256_set1_epi32(0x00800180));
                } else {
                    // Bytes 2r and 2r + 1 to the top two: 2r in bytes 2 and 3, one added to byte 3.
                    control = _mm256_add_epi32(_mm256_mullo_epi32(rel, _mm256_set1_epi32(0x02020000)),
                                               _mm256_set1_epi32(0x01008080));
                }
                x = _mm256_shuffle_epi8(bytes, control);
            }
        } else {
            // Four bytes from each frame; the spare bytes after the data cover the last frame's.
            const __m256i index = _mm256_sub_epi32(frame, _mm256_set1_epi32(static_cast<int32_t>(first)));
            x = _mm256_i32gather_epi32(base, _mm256_slli_epi32(index, FrameShift(Kind)), 1);
            if constexpr (Kind == KIND_MONO8)
                x = _mm256_slli_epi32(x, 24);
            else if constexpr (Kind == KIND_MONO16)
                x = _mm256_slli_epi32(x, 16);
            else if constexpr (Kind == KIND_STEREO8)
                x = _mm256_or_si256(_mm256_and_si256(x, _mm256_set1_epi32(0xFF00)), _mm256_slli_epi32(x, 24));
        }
        __m256i l, r;
        HalvedFrames<Kind>(x, l, r);
        if constexpr (Ramp) {
            Quarters(gw, ql, qr);
            AdvanceGains(gw);
            if constexpr (MONO)
                Interleave(ql, qr, gains[0], gains[1]);
        }
        if constexpr (MONO)
            MixMono<Store>(acc, l, gains);
        else
            MixStereo<Store>(acc, l, r, ql, qr);
    }
    return Finish(run, acc, groups * GROUP);
}

// Four taps (cubic, and linear with two zero taps).
template <int Kind, bool Backward, bool Ramp, bool Store>
AVX2 uint32_t Taps4Run(KernelRun& run, uint32_t frames)
{
    constexpr bool STEREO = Kind == KIND_STEREO8 || Kind == KIND_STEREO16;
    const uint32_t groups = frames / GROUP;
    // Positions relative to the frame the data starts at.
    uint64_t p = run.pos - (static_cast<uint64_t>(run.first) << 32);
    GainWalk gw = StartGains(run);
    __m256i ql, qr, gains[2];
    Quarters(gw, ql, qr);
    Interleave(ql, qr, gains[0], gains[1]);
    const uint8_t* d = run.data;
    const auto* table = reinterpret_cast<const uint8_t*>(STEREO ? run.pairs : run.rows);
    const uint8_t* at[GROUP];
    const uint8_t* row[GROUP];
    int32_t* acc = run.acc;
    for (uint32_t g = 0; g < groups; ++g, acc += 2 * GROUP) {
        if constexpr (Ramp) {
            Quarters(gw, ql, qr);
            AdvanceGains(gw);
            Interleave(ql, qr, gains[0], gains[1]);
        }
        // Rows of four taps: 8 bytes; stereo rows twice over: 16.
        Sources<FrameShift(Kind), STEREO ? 4 : 3, Backward>(p, run.step, d, table, at, row);
        if constexpr (STEREO) {
            for (int h = 0; h < 2; ++h) {
                __m256i m[2];
                for (int j = 0; j < 2; ++j) {
                    // Frames j and j + 2 of the half, one per 128-bit half.
                    const int a = 4 * h + j, b = a + 2;
                    __m256i x;
                    if constexpr (Kind == KIND_STEREO16) {
                        x = _mm256_inserti128_si256(
                            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at[a]))),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(at[b])), 1);
                        x = _mm256_shuffle_epi8(x, SplitStereo16());
                    } else {
                        const __m128i bytes = _mm_set_epi64x(Load<long long>(at[b]), Load<long long>(at[a]));
                        x = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(bytes), SplitStereo8());
                    }
                    const __m256i c = _mm256_inserti128_si256(
                        _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(row[a]))),
                        _mm_load_si128(reinterpret_cast<const __m128i*>(row[b])), 1);
                    m[j] = _mm256_madd_epi16(x, c);
                }
                // Frames 0 1 | 2 3 of the half, left and right each.
                const __m256i v = Halve(_mm256_hadd_epi32(m[0], m[1]));
                Add<Store>(acc + 8 * h, Scale(v, gains[h]));
            }
        } else {
            __m256i m[2];
            for (int j = 0; j < 2; ++j) {
                // Frames 4j, 4j + 1 | 4j + 2, 4j + 3.
                const int a = 4 * j;
                __m256i x;
                if constexpr (Kind == KIND_MONO16) {
                    x = _mm256_setr_epi64x(Load<long long>(at[a]), Load<long long>(at[a + 1]),
                                           Load<long long>(at[a + 2]), Load<long long>(at[a + 3]));
                } else {
                    x = _mm256_cvtepi8_epi16(_mm_setr_epi32(Load<int>(at[a]), Load<int>(at[a + 1]),
                                                            Load<int>(at[a + 2]), Load<int>(at[a + 3])));
                }
                const __m256i c = _mm256_setr_epi64x(Load<long long>(row[a]), Load<long long>(row[a + 1]),
                                                     Load<long long>(row[a + 2]), Load<long long>(row[a + 3]));
                m[j] = _mm256_madd_epi16(x, c);
            }
            __m256i sums = _mm256_hadd_epi32(m[0], m[1]);  // frames 0 1 4 5 | 2 3 6 7
            if constexpr (Kind == KIND_MONO8)
                sums = _mm256_slli_epi32(sums, 8);
            MixMono<Store>(acc, Halve(sums), gains);
        }
    }
    return Finish(run, acc, groups * GROUP);
}

// Four taps of 8-bit mono frames where a group's taps lie within sixteen bytes (steps up to 12/7):
// one load, from which a shuffle puts each frame's four bytes at the top of its four 16-bit lanes
// (x 256, as the reference scales them); the rows loaded per frame as Taps4Run does.
template <int Kind, bool Backward, bool Ramp, bool Store>
AVX2 uint32_t Taps4Window(KernelRun& run, uint32_t frames)
{
    static_assert(Kind == KIND_MONO8, "one byte a frame");
    const uint32_t groups = frames / GROUP;
    Positions w = StartPositions<true>(run.pos, run.step, Backward);
    uint64_t p = run.pos;  // the group's first frame, for its lowest and the rows in scalar registers
    GainWalk gw = StartGains(run);
    __m256i ql, qr, gains[2];
    Quarters(gw, ql, qr);
    Interleave(ql, qr, gains[0], gains[1]);
    const uint8_t* d = run.data;
    const auto* table = reinterpret_cast<const uint8_t*>(run.rows);
    const uint32_t first = static_cast<uint32_t>(run.first);
    // Taps 0 and 1 of a frame from the even 32-bit lane of its pair, 2 and 3 from the odd one.
    const __m256i taps = _mm256_setr_epi32(0x01800080, 0x03800280, 0x01800080, 0x03800280, 0x01800080, 0x03800280,
                                           0x01800080, 0x03800280);
    int32_t* acc = run.acc;
    for (uint32_t g = 0; g < groups; ++g, acc += 2 * GROUP) {
        if constexpr (Ramp) {
            Quarters(gw, ql, qr);
            AdvanceGains(gw);
            Interleave(ql, qr, gains[0], gains[1]);
        }
        const __m256i frame = Frames(w);  // lanes: frames 0 1 4 5 2 3 6 7
        Advance(w);
        const uint64_t groupStart = p;
        const uint8_t* row[GROUP];
        for (int j = 0; j < GROUP; ++j) {
            row[j] = table + ((static_cast<uint32_t>(p) >> (32 - KERNEL_PHASE_BITS)) << 3);
            p = Backward ? p - run.step : p + run.step;
        }
        const int32_t low = LowestFrame<Backward>(groupStart, run.step, first);
        const __m256i bytes = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + static_cast<int64_t>(low))));
        // Each frame's offset in the load, in the 16-bit lanes' high bytes, twice over: its pair of
        // lanes is frames 0 1 | 2 3 (low unpack) and 4 5 | 6 7 (high unpack).
        const __m256i rel =
            _mm256_mullo_epi32(_mm256_sub_epi32(frame, LowestOf<Backward>(frame)), _mm256_set1_epi32(0x01000100));
        __m256i m[2];
        for (int j = 0; j < 2; ++j) {
            const int a = 4 * j;
            const __m256i offsets = j == 0 ? _mm256_unpacklo_epi32(rel, rel) : _mm256_unpackhi_epi32(rel, rel);
            const __m256i x = _mm256_shuffle_epi8(bytes, _mm256_add_epi32(offsets, taps));
            const __m256i c = _mm256_setr_epi64x(Load<long long>(row[a]), Load<long long>(row[a + 1]),
                                                 Load<long long>(row[a + 2]), Load<long long>(row[a + 3]));
            m[j] = _mm256_madd_epi16(x, c);
        }
        MixMono<Store>(acc, Halve(_mm256_hadd_epi32(m[0], m[1])), gains);  // frames 0 1 4 5 | 2 3 6 7
    }
    return Finish(run, acc, groups * GROUP);
}

// Two taps (linear) of mono frames where a group's taps lie within sixteen bytes (steps up to 2
// for 8-bit frames, 6/7 for 16-bit): one load, from which a shuffle puts each frame's pair in its
// own 32-bit lane (8-bit values x 256); the linear rows are the phase's distance from each frame,
// 2^-14 units (16 x phase and the rest of 2^14), made here rather than loaded.
template <int Kind, bool Backward, bool Ramp, bool Store>
AVX2 uint32_t Taps2Mono(KernelRun& run, uint32_t frames)
{
    constexpr int FRAME_BYTES = 1 << FrameShift(Kind);
    const uint32_t groups = frames / GROUP;
    Positions w = StartPositions<true>(run.pos, run.step, Backward);
    uint64_t p = run.pos;  // the group's first frame, for its lowest in a scalar register
    GainWalk gw = StartGains(run);
    __m256i ql, qr, gains[2];
    Quarters(gw, ql, qr);
    Interleave(ql, qr, gains[0], gains[1]);
    const uint8_t* d = run.data;
    const uint32_t first = static_cast<uint32_t>(run.first);
    const __m256i one = _mm256_set1_epi32(1 << 14);
    int32_t* acc = run.acc;
    for (uint32_t g = 0; g < groups; ++g, acc += 2 * GROUP) {
        if constexpr (Ramp) {
            Quarters(gw, ql, qr);
            AdvanceGains(gw);
            Interleave(ql, qr, gains[0], gains[1]);
        }
        const __m256i frame = Frames(w);
        const __m256i phase = Phases(w);
        Advance(w);
        const uint64_t groupStart = p;
        p = Backward ? p - GROUP * run.step : p + GROUP * run.step;
        const int32_t low = LowestFrame<Backward>(groupStart, run.step, first);
        const __m256i bytes = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + static_cast<int64_t>(low) * FRAME_BYTES)));
        const __m256i rel = _mm256_sub_epi32(frame, LowestOf<Backward>(frame));
        __m256i control;
        if constexpr (Kind == KIND_MONO8) {
            // Frame r's byte to byte 1 of its lane, frame r + 1's to byte 3.
            control =
                _mm256_add_epi32(_mm256_mullo_epi32(rel, _mm256_set1_epi32(0x01000100)), _mm256_set1_epi32(0x01800080));
        } else {
            // Frames r and r + 1: bytes 2r to 2r + 3.
            control =
                _mm256_add_epi32(_mm256_mullo_epi32(rel, _mm256_set1_epi32(0x02020202)), _mm256_set1_epi32(0x03020100));
        }
        const __m256i far = _mm256_slli_epi32(phase, 4);
        const __m256i rows = _mm256_or_si256(_mm256_sub_epi32(one, far), _mm256_slli_epi32(far, 16));
        MixMono<Store>(acc, Halve(_mm256_madd_epi16(_mm256_shuffle_epi8(bytes, control), rows)), gains);
    }
    return Finish(run, acc, groups * GROUP);
}

// Eight taps (sinc).
template <int Kind, bool Backward, bool Ramp, bool Store>
AVX2 uint32_t Taps8Run(KernelRun& run, uint32_t frames)
{
    constexpr bool STEREO = Kind == KIND_STEREO8 || Kind == KIND_STEREO16;
    const uint32_t groups = frames / GROUP;
    // Positions relative to the frame the data starts at.
    uint64_t p = run.pos - (static_cast<uint64_t>(run.first) << 32);
    GainWalk gw = StartGains(run);
    __m256i ql, qr, gains[2];
    Quarters(gw, ql, qr);
    Interleave(ql, qr, gains[0], gains[1]);
    const uint8_t* d = run.data;
    const auto* table = reinterpret_cast<const uint8_t*>(STEREO ? run.pairs : run.rows);
    const uint8_t* at[GROUP];
    const uint8_t* row[GROUP];
    int32_t* acc = run.acc;
    for (uint32_t g = 0; g < groups; ++g, acc += 2 * GROUP) {
        if constexpr (Ramp) {
            Quarters(gw, ql, qr);
            AdvanceGains(gw);
            Interleave(ql, qr, gains[0], gains[1]);
        }
        // Rows of eight taps: 16 bytes; stereo rows twice over: 32.
        Sources<FrameShift(Kind), STEREO ? 5 : 4, Backward>(p, run.step, d, table, at, row);
        if constexpr (STEREO) {
            for (int h = 0; h < 2; ++h) {
                __m256i m[4];
                for (int j = 0; j < 4; ++j) {
                    const int f = 4 * h + j;
                    __m256i x;
                    if constexpr (Kind == KIND_STEREO16) {
                        x = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at[f])),
                                                SplitStereo16());
                    } else {
                        x = _mm256_shuffle_epi8(
                            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at[f]))),
                            SplitStereo8());
                    }
                    m[j] = _mm256_madd_epi16(x, _mm256_load_si256(reinterpret_cast<const __m256i*>(row[f])));
                }
                // Left and right of frames 0 1 (low halves of the taps | high halves), then 2 3.
                const __m256i h01 = _mm256_hadd_epi32(m[0], m[1]);
                const __m256i h23 = _mm256_hadd_epi32(m[2], m[3]);
                const __m256i sums = _mm256_add_epi32(_mm256_permute2x128_si256(h01, h23, 0x20),
                                                      _mm256_permute2x128_si256(h01, h23, 0x31));
                Add<Store>(acc + 8 * h, Scale(Halve(sums), gains[h]));
            }
        } else {
            __m256i m[4];
            for (int j = 0; j < 4; ++j) {
                // Frames 0 | 2, 1 | 3, 4 | 6, 5 | 7: the sums come out in MixMono's order.
                const int a = (j & 1) + (j & 2) * 2, b = a + 2;
                __m256i x;
                if constexpr (Kind == KIND_MONO16) {
                    x = _mm256_inserti128_si256(
                        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at[a]))),
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(at[b])), 1);
                } else {
                    x = _mm256_cvtepi8_epi16(_mm_set_epi64x(Load<long long>(at[b]), Load<long long>(at[a])));
                }
                const __m256i c = _mm256_inserti128_si256(
                    _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(row[a]))),
                    _mm_load_si128(reinterpret_cast<const __m128i*>(row[b])), 1);
                m[j] = _mm256_madd_epi16(x, c);
            }
            __m256i sums = _mm256_hadd_epi32(_mm256_hadd_epi32(m[0], m[1]), _mm256_hadd_epi32(m[2], m[3]));
            if constexpr (Kind == KIND_MONO8)
                sums = _mm256_slli_epi32(sums, 8);
            MixMono<Store>(acc, Halve(sums), gains);
        }
    }
    return Finish(run, acc, groups * GROUP);
}

// Each kernel steady or ramping, adding or writing, by the run.
#define BY_RUN(F, Kind, Backward, run, frames)                                                                         \
    ((run).stepLeft | (run).stepRight                                                                                  \
         ? ((run).store ? F<Kind, Backward, true, true>(run, frames) : F<Kind, Backward, true, false>(run, frames))    \
         : ((run).store ? F<Kind, Backward, false, true>(run, frames) : F<Kind, Backward, false, false>(run, frames)))

template <int Kind, bool Backward>
AVX2 uint32_t Nearest(KernelRun& run, uint32_t frames)
{
    return BY_RUN(NearestRun, Kind, Backward, run, frames);
}
template <int Kind, bool Backward>
AVX2 uint32_t Taps4(KernelRun& run, uint32_t frames)
{
    if constexpr (Kind == KIND_MONO8) {
        if (run.step <= (uint64_t(12) << 32) / 7)
            return BY_RUN(Taps4Window, Kind, Backward, run, frames);
    }
    return BY_RUN(Taps4Run, Kind, Backward, run, frames);
}
template <int Kind, bool Backward>
AVX2 uint32_t Taps8(KernelRun& run, uint32_t frames)
{
    return BY_RUN(Taps8Run, Kind, Backward, run, frames);
}

template <int Kind, bool Backward>
AVX2 uint32_t Taps2(KernelRun& run, uint32_t frames)
{
    if constexpr (Kind == KIND_MONO8 || Kind == KIND_MONO16) {
        const uint64_t window = Kind == KIND_MONO8 ? uint64_t(2) << 32 : (uint64_t(6) << 32) / 7;
        if (run.step <= window)
            return BY_RUN(Taps2Mono, Kind, Backward, run, frames);
    }
    return Taps4<Kind, Backward>(run, frames);
}

#define KERNEL_KINDS(F)                                                                                                \
    {                                                                                                                  \
        {F<KIND_MONO8, false>, F<KIND_MONO8, true>}, {F<KIND_STEREO8, false>, F<KIND_STEREO8, true>},                  \
            {F<KIND_MONO16, false>, F<KIND_MONO16, true>},                                                             \
        {                                                                                                              \
            F<KIND_STEREO16, false>, F<KIND_STEREO16, true>                                                            \
        }                                                                                                              \
    }

// Accumulators to 16-bit output, sixteen values a group: scaled in single precision, rounded to
// nearest even by the conversion, saturated by the pack (whose halves the permute puts in order).
AVX2 uint32_t Convert(const int32_t* acc, int16_t* out, uint32_t values, float scale)
{
    const __m256 s = _mm256_set1_ps(scale);
    uint32_t i = 0;
    for (; i + 16 <= values; i += 16) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + i + 8));
        const __m256i ra = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(a), s));
        const __m256i rb = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(b), s));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_permute4x64_epi64(_mm256_packs_epi32(ra, rb), 0xD8));
    }
    return i;
}

const MixKernels AVX2_KERNELS = {"avx2",
                                 {KERNEL_KINDS(Nearest), KERNEL_KINDS(Taps4), KERNEL_KINDS(Taps8), KERNEL_KINDS(Taps2)},
                                 &Sse2Kernels,
                                 Convert};

}  // namespace

const MixKernels* Avx2Kernels()
{
    return &AVX2_KERNELS;
}

}  // namespace brix

#else

namespace brix {

const MixKernels* Avx2Kernels()
{
    return nullptr;
}

}  // namespace brix

#endif
