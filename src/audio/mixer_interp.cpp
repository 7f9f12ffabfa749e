// mixer_interp.cpp -- the interpolating mixers: nearest, linear, cubic and windowed-sinc resampling
// into two 32-bit accumulators per frame, gains ramped over VolumeRampMs, MixGain applied and the
// sum saturated once when converted to 16-bit stereo.
//
// Accumulators hold 1/256 of an output step, so a quiet voice keeps its low bits until the gain
// is applied; 256 full-scale voices still fit in 32 bits. Taps that fall past a loop's end read
// the frames the loop plays next (past the end of a sample without a loop, silence), so a loop
// or a note's end sounds as the sample does and never reads data the walk would not play.
#include "audio/mixer.h"
#include "audio/mixer_filter.h"
#include "audio/mixer_kernels.h"
#include "audio/mixer_walk.h"
#include "audio/mixer_rows_sse2.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brix {

namespace {

// Voices mixed since the last ClearMix: a pass and its conversion run on one thread.
thread_local int VoicesMixed = 0;
// The active context's tails of cut notes and the epoch of its pass.
#define Tails (ActiveSound->tails.tails)
#define TailCount (ActiveSound->tails.tailCount)
#define PassEpoch (ActiveSound->tails.passEpoch)

enum Interp { INTERP_NEAREST = 0, INTERP_LINEAR = 1, INTERP_CUBIC = 2, INTERP_SINC = 3 };

// Filter tables: PHASES fractional positions, each a row of taps in units of 2^-14 summing to 2^14.
constexpr int PHASE_BITS = 10;
constexpr int PHASES = 1 << PHASE_BITS;
constexpr int COEFF_BITS = 14;
constexpr int CUBIC_TAPS = 4;  // frames -1..2 around the position
constexpr int SINC_TAPS = 8;   // frames -3..4
// Sinc cut-offs, fractions of the sample's own Nyquist frequency: one for playing at or below
// the sample's rate, two narrower ones for stepping faster, so that high notes do not alias.
constexpr int SINC_BANDS = 3;
constexpr double SINC_CUTOFFS[SINC_BANDS] = {0.9, 0.6, 0.55};

struct FilterTables {
    alignas(16) int16_t linear[PHASES][4];  // two taps, then two zeros: rows four wide as cubic's
    alignas(16) int16_t cubic[PHASES][CUBIC_TAPS];
    alignas(16) int16_t sinc[SINC_BANDS][PHASES][SINC_TAPS];
    // The rows for the stereo kernels: each half of four taps twice over, for a register of left
    // values then right ones.
    alignas(32) int16_t linearPairs[PHASES][8];
    alignas(32) int16_t cubicPairs[PHASES][8];
    alignas(32) int16_t sincPairs[SINC_BANDS][PHASES][16];
};
static_assert(PHASE_BITS == brix::KERNEL_PHASE_BITS, "the kernels read the same rows");

// Each half of four taps twice over.
template <int Taps>
void Pair(const int16_t (&row)[Taps], int16_t (&pairs)[2 * Taps])
{
    for (int h = 0; h < Taps / 4; ++h)
        for (int k = 0; k < 4; ++k)
            pairs[8 * h + k] = pairs[8 * h + 4 + k] = row[4 * h + k];
}

// Rounds a row of weights to 2^-14 units and puts the rounding left over on its largest tap, so
// that every phase passes a constant unchanged.
template <int Taps>
void Quantise(const double (&w)[Taps], int16_t (&row)[Taps])
{
    double sum = 0;
    for (double x : w)
        sum += x;
    int total = 0, largest = 0;
    for (int k = 0; k < Taps; ++k) {
        row[k] = static_cast<int16_t>(std::lround(w[k] / sum * (1 << COEFF_BITS)));
        total += row[k];
        if (std::abs(w[k]) > std::abs(w[largest]))
            largest = k;
    }
    row[largest] = static_cast<int16_t>(row[largest] + (1 << COEFF_BITS) - total);
}

// The tables of one filter, built at its first use: only the sinc rows take long to compute,
// and a render that does not mix with them need not wait for them.
FilterTables Filters;

void BuildLinear(FilterTables& t)
{
    for (int p = 0; p < PHASES; ++p) {
        // The start of the phase's span of positions, so that phase 0 plays frames unchanged.
        const double x = static_cast<double>(p) / PHASES;
        const double linear[2] = {1 - x, x};
        int16_t row[2];
        Quantise(linear, row);
        t.linear[p][0] = row[0];
        t.linear[p][1] = row[1];
        t.linear[p][2] = t.linear[p][3] = 0;
        Pair(t.linear[p], t.linearPairs[p]);
    }
}

void BuildCubic(FilterTables& t)
{
    for (int p = 0; p < PHASES; ++p) {
        const double x = static_cast<double>(p) / PHASES;
        const double x2 = x * x, x3 = x2 * x;
        const double cubic[CUBIC_TAPS] = {(-x3 + 2 * x2 - x) / 2, (3 * x3 - 5 * x2 + 2) / 2, (-3 * x3 + 4 * x2 + x) / 2,
                                          (x3 - x2) / 2};
        Quantise(cubic, t.cubic[p]);
        Pair(t.cubic[p], t.cubicPairs[p]);
    }
}

void BuildSinc(FilterTables& t)
{
    const double pi = std::acos(-1.0);
    for (int p = 0; p < PHASES; ++p) {
        const double x = static_cast<double>(p) / PHASES;
        for (int b = 0; b < SINC_BANDS; ++b) {
            const double fc = SINC_CUTOFFS[b];
            double w[SINC_TAPS];
            for (int k = 0; k < SINC_TAPS; ++k) {
                const double d = (k - 3) - x;  // distance of the tap from the position, frames
                const double u = pi * fc * d;
                const double sinc = std::abs(u) < 1e-9 ? 1.0 : std::sin(u) / u;
                // Blackman window over the eight frames, -4..4.
                const double window = 0.42 + 0.5 * std::cos(pi * d / 4) + 0.08 * std::cos(pi * d / 2);
                w[k] = sinc * window;
            }
            Quantise(w, t.sinc[b][p]);
            Pair(t.sinc[b][p], t.sincPairs[b][p]);
        }
    }
}

template <int Mode>
const FilterTables& Tables()
{
    static const bool built = [] {
        if constexpr (Mode == INTERP_SINC)
            BuildSinc(Filters);
        else if constexpr (Mode == INTERP_CUBIC)
            BuildCubic(Filters);
        else if constexpr (Mode == INTERP_LINEAR)
            BuildLinear(Filters);
        return true;
    }();
    (void)built;
    return Filters;
}

// Gain of a mixing volume 0..255, 65536 = 255.
inline int32_t GainOf(int volume)
{
    return (volume * 65536 + 127) / 255;
}

// Output frames of a ramp at the current rate.
inline uint32_t RampFrames()
{
    const int ms = VolumeRampMs;
    return ms > 0 && MixRate > 0 ? static_cast<uint32_t>(static_cast<int64_t>(ms) * MixRate / 1000) : 0;
}

// A voice's ramps: the player's where it set them, else the mixer's.
inline uint32_t ChangeRamp(const Voice& v)
{
    const uint32_t own = v.changeRamp;
    return own ? own : RampFrames();
}

inline uint32_t EdgeRamp(const Voice& v)
{
    const uint32_t own = v.edgeRamp;
    return own ? own : RampFrames();
}

// Sets the cursor's ramp toward the target gains from where they stand now.
void AimRamp(MixCursor& c, int32_t left, int32_t right, uint32_t frames)
{
    c.targetLeft = left;
    c.targetRight = right;
    if (frames == 0 || (c.gainLeft == left && c.gainRight == right)) {
        c.gainLeft = left;
        c.gainRight = right;
        c.rampFrames = 0;
        return;
    }
    c.rampFrames = frames;
    c.stepLeft = (left - c.gainLeft) / static_cast<int32_t>(frames);
    c.stepRight = (right - c.gainRight) / static_cast<int32_t>(frames);
}

// The pass's accumulators that no voice has reached yet (MixerTailState::freshFrom).
#define FreshFrom (ActiveSound->tails.freshFrom)
#define PassEnd (ActiveSound->tails.passEnd)

inline uintptr_t Address(const uint8_t* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// For a segment of n frames at dst: the first of its frames no voice has reached in this pass,
// which it writes instead of adding (n: it adds to all). A gap before the segment that no voice
// reached (a voice that was silent or ended) is zeroed first.
inline uint32_t FreshFrame(uint8_t* dst, uint32_t n)
{
    constexpr uint32_t FRAME_BYTES = 8;
    const uintptr_t from = Address(FreshFrom), passEnd = Address(PassEnd);
    const uintptr_t start = Address(dst), end = start + uintptr_t(n) * FRAME_BYTES;
    if (from >= passEnd || end <= from || start >= passEnd)
        return n;
    if (start > from)
        std::memset(FreshFrom, 0, start - from);
    if (end > passEnd) {
        // Past the pass's stretch: never from MixPass; added onto cleared frames all the same.
        std::memset(dst, 0, passEnd - start);
        FreshFrom = PassEnd;
        return n;
    }
    const uint32_t first = start >= from ? 0 : static_cast<uint32_t>((from - start) / FRAME_BYTES);
    FreshFrom = dst + uintptr_t(n) * FRAME_BYTES;
    return first;
}

// A filtered voice adds its n frames at dst from its own buffer: the frames no voice has reached
// yet are zeroed for it.
inline void OpenFrames(uint8_t* dst, uint32_t n)
{
    constexpr uint32_t FRAME_BYTES = 8;
    const uint32_t fresh = FreshFrame(dst, n);
    std::memset(dst + uintptr_t(fresh) * FRAME_BYTES, 0, uintptr_t(n - fresh) * FRAME_BYTES);
}

// Zeroes what no voice reached in the pass: its accumulators are complete.
inline void FinishPass()
{
    if (Address(FreshFrom) < Address(PassEnd))
        std::memset(FreshFrom, 0, Address(PassEnd) - Address(FreshFrom));
    FreshFrom = PassEnd = nullptr;
}

template <int Mode>
struct InterpKernel {
    static constexpr uint32_t ACCUM_FRAME_BYTES = 8;
    static constexpr int TAPS = Mode == INTERP_SINC     ? SINC_TAPS
                                : Mode == INTERP_CUBIC  ? CUBIC_TAPS
                                : Mode == INTERP_LINEAR ? 2
                                                        : 1;
    static constexpr int BEFORE = Mode == INTERP_SINC ? 3 : Mode == INTERP_CUBIC ? 1 : 0;  // taps before the position
    static constexpr int ROW = TAPS == 8 ? 8 : 4;  // a table row's width: the frames one load reads
    static constexpr int EDGE_FRAMES = 16;         // covers every row that reaches past the loop end
    static constexpr int MAX_EXT_LOOP = 256;       // loops up to this many frames are kept whole
    static constexpr int EXT_MARGIN = 8;           // frames kept before and after such a loop
    // A short forward loop is kept as many times over as a chunk plays it (up to this many frames),
    // so that the kernels run through its turns rather than stopping at each one.
    static constexpr int EXT_FRAMES = 2048 + 2 * EXT_MARGIN;
    static constexpr uint32_t NEAREST_SLACK = 32;  // bytes a nearest kernel's load reads past a frame

    struct Gains {
        MixCursor* cursor;     // gains and ramp, updated as frames are mixed
        const int16_t* table;  // the filter's rows, ROW taps each (zero past TAPS)
        const int16_t* pairs;  // the same rows for the stereo kernels
        const brix::MixKernels* kernels;
        uint32_t loopStart;
        uint32_t loopEnd;  // frames at and past it are never read directly
        uint32_t loopLength;
        uint8_t loopMode;  // LOOP_FORWARD, LOOP_PINGPONG or none
        bool startOnce;    // a ping-pong turn plays the start frame once (SampleRecord::pingPongStartOnce)
        // A mono sample's frames around the loop's end and start as the taps of a position in
        // the loop read them (past either end, the frames the loop plays there), at 16-bit
        // scale: the taps there read them in one piece.
        int64_t edgeFirst;   // frame of edge[0]: loop end - EDGE_FRAMES / 2
        int64_t startFirst;  // frame of start[0]: loop start - EDGE_FRAMES / 2
        // Built at the first frame that needs them: most chunks of a voice never come near a loop's
        // ends.
        mutable bool edgesBuilt;
        const uint8_t* data;
        alignas(16) mutable int16_t edge[EDGE_FRAMES];
        alignas(16) mutable int16_t start[EDGE_FRAMES];
        // A short loop of a mono sample whole, with the frames its taps read around it: every
        // position inside the loop reads it in one piece. extFirst is the frame of ext[0].
        bool hasExt;
        int64_t extFirst;
        alignas(16) int16_t ext[EXT_FRAMES];
    };

    static bool PrepareVoice(Gains& g, Voice* v, SampleRecord* s, int kind, int left, int right, bool, uint64_t step)
    {
        g.hasExt = false;
        MixCursor& c = v->mix.note;
        const int32_t targetLeft = GainOf(left), targetRight = GainOf(right);
        if (targetLeft != c.targetLeft || targetRight != c.targetRight)
            AimRamp(c, targetLeft, targetRight, c.rising ? EdgeRamp(*v) : ChangeRamp(*v));
        c.rising = false;
        if (c.rampFrames == 0 && c.gainLeft == 0 && c.gainRight == 0)
            return false;
        g.cursor = &c;
        g.kernels = &brix::ActiveKernels();
        g.table = g.pairs = nullptr;
        g.loopStart = s->loopStart;
        g.loopLength = s->loopLength;
        g.loopEnd = s->loopStart + s->loopLength;
        g.loopMode = g.loopLength == 0               ? LOOP_NONE
                     : (s->loopMode & LOOP_FORWARD)  ? LOOP_FORWARD
                     : (s->loopMode & LOOP_PINGPONG) ? LOOP_PINGPONG
                                                     : LOOP_NONE;
        g.startOnce = s->pingPongStartOnce && g.loopLength > 1;
        if constexpr (Mode == INTERP_NEAREST) {
            // Nearest keeps only a short forward loop whole (Unroll), of any kind.
            g.hasExt = g.loopMode == LOOP_FORWARD && g.loopLength <= MAX_EXT_LOOP;
            g.extFirst = int64_t(g.loopStart) - EXT_MARGIN;
            g.data = static_cast<const uint8_t*>(s->data);
        } else {
            const auto* data = static_cast<const uint8_t*>(s->data);
            g.hasExt = Looped(g) && g.loopLength <= MAX_EXT_LOOP && (kind == KIND_MONO8 || kind == KIND_MONO16);
            g.extFirst = int64_t(g.loopStart) - EXT_MARGIN;
            // A forward loop's copies are made by Unroll, as many as the chunk needs.
            if (g.hasExt && g.loopMode != LOOP_FORWARD) {
                const int frames = static_cast<int>(g.loopLength) + 2 * EXT_MARGIN;
                for (int k = 0; k < frames; ++k) {
                    int l = 0, r = 0;
                    if (kind == KIND_MONO8)
                        TapValue<KIND_MONO8>(data, g.extFirst + k, g, true, l, r);
                    else
                        TapValue<KIND_MONO16>(data, g.extFirst + k, g, true, l, r);
                    g.ext[k] = static_cast<int16_t>(l);
                }
            }
            g.edgeFirst = int64_t(g.loopEnd) - EDGE_FRAMES / 2;
            g.startFirst = int64_t(g.loopStart) - EDGE_FRAMES / 2;
            g.edgesBuilt = false;
            g.data = data;
        }
        const FilterTables& t = Tables<Mode>();
        if constexpr (Mode == INTERP_SINC) {
            const uint64_t one = uint64_t(1) << 32;
            const int band = step <= one ? 0 : step <= one + one / 2 ? 1 : 2;
            g.table = &t.sinc[band][0][0];
            g.pairs = &t.sincPairs[band][0][0];
        } else if constexpr (Mode == INTERP_CUBIC) {
            g.table = &t.cubic[0][0];
            g.pairs = &t.cubicPairs[0][0];
        } else {
            g.table = &t.linear[0][0];
            g.pairs = &t.linearPairs[0][0];
        }
        return true;
    }

    // A short forward loop of a mono sample kept whole in ext, and over again as often as a chunk of
    // frames at step can play it (its frames repeat with the loop length, margins included). Returns
    // the loop lengths past its end that the segment loop may then run through.
    static uint32_t Unroll(Gains& g, int kind, uint64_t step, uint32_t frames)
    {
        if (!g.hasExt || g.loopMode != LOOP_FORWARD)
            return 0;
        const uint32_t length = g.loopLength;
        // Frames the chunk's positions cover, rounded up.
        const uint64_t span =
            uint64_t(frames) * (step >> 32) + ((uint64_t(frames) * static_cast<uint32_t>(step)) >> 32) + 1;
        if constexpr (Mode == INTERP_NEAREST) {
            // The loop's frames as they lie (any kind), as many times over as fit with the margin
            // before and, after, what a kernel's widest load reads past the last frame.
            const uint32_t frameBytes = 1u << (kind == KIND_MONO8 ? 0 : kind == KIND_STEREO16 ? 2 : 1);
            const uint32_t loopBytes = length * frameBytes;
            const uint32_t room = (sizeof g.ext - 2 * EXT_MARGIN * frameBytes - NEAREST_SLACK) / loopBytes;
            uint64_t reach = std::min<uint64_t>(span / length + 1, room - 1);
            if (uint64_t(g.loopEnd) + reach * length > 0xFFFFFFFFu)
                reach = 0;
            auto* bytes = reinterpret_cast<uint8_t*>(g.ext) + EXT_MARGIN * frameBytes;
            std::memcpy(bytes, g.data + size_t(g.loopStart) * frameBytes, loopBytes);
            const uint32_t total =
                static_cast<uint32_t>((reach + 1) * loopBytes) + EXT_MARGIN * frameBytes + NEAREST_SLACK;
            for (uint32_t at = loopBytes; at < total; at += loopBytes)
                std::memcpy(bytes + at, bytes, std::min(loopBytes, total - at));
            return static_cast<uint32_t>(reach);
        } else {
            uint64_t reach = span / length + 1;
            const uint64_t most = (EXT_FRAMES - 2 * EXT_MARGIN) / length - 1;
            if (reach > most)
                reach = most;
            if (uint64_t(g.loopEnd) + reach * length > 0xFFFFFFFFu)
                reach = 0;
            int16_t* period = g.ext + EXT_MARGIN;
            for (uint32_t j = 0; j < length; ++j) {
                int l, r;
                if (kind == KIND_MONO8)
                    Frame<KIND_MONO8>(g.data, g.loopStart + j, l, r);
                else
                    Frame<KIND_MONO16>(g.data, g.loopStart + j, l, r);
                period[j] = static_cast<int16_t>(l);
            }
            const uint32_t total = static_cast<uint32_t>((reach + 1) * length) + EXT_MARGIN;
            for (uint32_t at = length; at < total; at += length)
                std::memcpy(period + at, period, std::min(length, total - at) * sizeof(int16_t));
            for (int k = 0; k < EXT_MARGIN; ++k)
                g.ext[k] = period[(length - (EXT_MARGIN - k) % length) % length];
            return static_cast<uint32_t>(reach);
        }
    }

    // A mono sample's frames around the loop's ends, as the taps read them there.
    template <int Kind>
    static void BuildEdges(const Gains& g)
    {
        g.edgesBuilt = true;
        for (int k = 0; k < EDGE_FRAMES; ++k) {
            int l = 0, r = 0, sl = 0, sr = 0;
            TapValue<Kind>(g.data, g.edgeFirst + k, g, Looped(g), l, r);
            TapValue<Kind>(g.data, g.startFirst + k, g, Looped(g), sl, sr);
            g.edge[k] = static_cast<int16_t>(l);
            g.start[k] = static_cast<int16_t>(sl);
        }
    }

    // The frame a tap at frame index i reads, or -1 for silence, for a position inside the loop
    // (inLoop) or before it: past the loop end, and before the loop start once inside it, the
    // frames the loop plays there; before the sample or past the end of one without a loop,
    // nothing.
    static inline int64_t TapFrame(int64_t i, const Gains& g, bool inLoop)
    {
        if (i >= 0 && i < g.loopEnd && (i >= g.loopStart || !inLoop))
            return i;
        if (g.loopMode == LOOP_NONE || (i < 0 && !inLoop))
            return -1;
        const int64_t length = g.loopLength;
        const int64_t u = i - g.loopStart;
        if (g.loopMode == LOOP_FORWARD)
            return g.loopStart + Wrap(u, length);
        // Ping-pong: the turns play their end frames twice, as the walk does (the start frame
        // once with startOnce).
        const int64_t turn = g.startOnce ? 2 * length - 1 : 2 * length;
        const int64_t m = Wrap(u, turn);
        return m < length ? g.loopStart + m : g.loopStart + (2 * length - 1 - m);
    }

    // u modulo period, in 0..period-1; a tap lies mostly within one period of the loop.
    static inline int64_t Wrap(int64_t u, int64_t period)
    {
        if (u >= 0)
            return u < period ? u : u < 2 * period ? u - period : u % period;
        return u >= -period ? u + period : ((u % period) + period) % period;
    }

    static inline bool Looped(const Gains& g) { return g.loopMode != LOOP_NONE; }

    // A position at frame i plays inside the loop: the taps before the loop start read its end.
    static inline bool InLoop(uint32_t i, const Gains& g) { return g.loopMode != LOOP_NONE && i >= g.loopStart; }

    // A frame's left and right values at 16-bit scale (8-bit samples shifted up by 8).
    template <int Kind>
    static inline void Frame(const uint8_t* d, int64_t f, int& l, int& r)
    {
        if constexpr (Kind == KIND_MONO8) {
            l = r = static_cast<int8_t>(d[f]) * 256;
        } else if constexpr (Kind == KIND_STEREO8) {
            l = static_cast<int8_t>(d[2 * f]) * 256;
            r = static_cast<int8_t>(d[2 * f + 1]) * 256;
        } else if constexpr (Kind == KIND_MONO16) {
            int16_t w;
            std::memcpy(&w, d + 2 * f, 2);
            l = r = w;
        } else {
            int16_t w[2];
            std::memcpy(w, d + 4 * f, 4);
            l = w[0];
            r = w[1];
        }
    }

    template <int Kind>
    static inline void TapValue(const uint8_t* d, int64_t i, const Gains& g, bool inLoop, int& l, int& r)
    {
        const int64_t f = TapFrame(i, g, inLoop);
        if (f < 0)
            l = r = 0;
        else
            Frame<Kind>(d, f, l, r);
    }

#if defined(__SSE2__)
    // The sum of the four 32-bit lanes.
    static inline int32_t Lanes(__m128i v)
    {
        v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
        v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
        return _mm_cvtsi128_si32(v);
    }

    // ROW frames from frame `first` as 16-bit lanes per channel; frames past TAPS may lie beyond the
    // loop end, in the spare bytes every sample has, and meet zero coefficients.
    template <int Kind>
    static inline void Load(const uint8_t* d, int64_t first, __m128i& left, __m128i& right)
    {
        LoadRow<ROW, Kind>(d, first, left, right);
    }
#endif

    // The filter row c over TAPS frames from frame `first`, all inside the data, per channel.
    template <int Kind>
    static inline void Dot(const uint8_t* d, int64_t first, const int16_t* c, int32_t& sumL, int32_t& sumR)
    {
        constexpr bool MONO = Kind == KIND_MONO8 || Kind == KIND_MONO16;
#if defined(__SSE2__)
        __m128i left, right;
        Load<Kind>(d, first, left, right);
        const __m128i coeffs = ROW == 8 ? _mm_load_si128(reinterpret_cast<const __m128i*>(c))
                                        : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c));
        sumL = Lanes(_mm_madd_epi16(left, coeffs));
        if constexpr (!MONO)
            sumR = Lanes(_mm_madd_epi16(right, coeffs));
#else
        for (int k = 0; k < TAPS; ++k) {
            int tl, tr;
            Frame<Kind>(d, first + k, tl, tr);
            sumL += c[k] * tl;
            if constexpr (!MONO)
                sumR += c[k] * tr;
        }
#endif
    }

    // The voice's value at position p, both channels, 16-bit scale.
    template <int Kind>
    static inline void Sample(const uint8_t* d, uint64_t p, const Gains& g, int& l, int& r)
    {
        constexpr bool MONO = Kind == KIND_MONO8 || Kind == KIND_MONO16;
        const uint32_t i = static_cast<uint32_t>(p >> 32);
        const uint32_t frac = static_cast<uint32_t>(p);
        if constexpr (Mode == INTERP_NEAREST) {
            if (g.hasExt && InLoop(i, g))
                Frame<Kind>(reinterpret_cast<const uint8_t*>(g.ext), int64_t(i) - g.extFirst, l, r);
            else
                Frame<Kind>(d, i, l, r);
        } else {
            const int16_t* c = g.table + (frac >> (32 - PHASE_BITS)) * ROW;
            const int64_t first = int64_t(i) - BEFORE;
            const bool inLoop = InLoop(i, g);
            int32_t sumL = 0, sumR = 0;
            if (MONO && inLoop && g.hasExt) {
                Dot<KIND_MONO16>(reinterpret_cast<const uint8_t*>(g.ext), first - g.extFirst, c, sumL, sumR);
            } else if (first >= (inLoop ? int64_t(g.loopStart) : 0) && first + TAPS <= g.loopEnd) {
                Dot<Kind>(d, first, c, sumL, sumR);
            } else if (MONO && inLoop && first >= g.edgeFirst && first + ROW <= g.edgeFirst + EDGE_FRAMES) {
                if (!g.edgesBuilt)
                    BuildEdges<Kind>(g);
                Dot<KIND_MONO16>(reinterpret_cast<const uint8_t*>(g.edge), first - g.edgeFirst, c, sumL, sumR);
            } else if (MONO && inLoop && first >= g.startFirst && first + ROW <= g.startFirst + EDGE_FRAMES) {
                if (!g.edgesBuilt)
                    BuildEdges<Kind>(g);
                Dot<KIND_MONO16>(reinterpret_cast<const uint8_t*>(g.start), first - g.startFirst, c, sumL, sumR);
            } else {
                for (int k = 0; k < TAPS; ++k) {
                    int tl, tr;
                    TapValue<Kind>(d, first + k, g, inLoop, tl, tr);
                    sumL += c[k] * tl;
                    if constexpr (!MONO)
                        sumR += c[k] * tr;
                }
            }
            constexpr int32_t HALF = 1 << (COEFF_BITS - 1);
            l = (sumL + HALF) >> COEFF_BITS;
            r = MONO ? l : (sumR + HALF) >> COEFF_BITS;
        }
    }

    using KernelFn = brix::KernelFn;
    static constexpr int KERNEL_TAPS = TAPS == 2   ? brix::KERNEL_TAPS2
                                       : TAPS == 8 ? brix::KERNEL_TAPS8
                                       : TAPS == 1 ? brix::KERNEL_TAPS1
                                                   : brix::KERNEL_TAPS4;

    using SegmentFn = void (*)(uint8_t* dst, const uint8_t* data, uint64_t& pos, uint64_t step, uint32_t n,
                               const Gains& g);

    // A value's contribution at a gain, in accumulator units (2^-8 step): v x g / 256, worked as
    // (v / 2) x quarter / 32 with quarter = g / 4, so that both factors fit 16-bit lanes; the
    // packed loop computes the same. An inverted channel has the negated quarter.
    static inline int32_t Quarter(int32_t gain, bool invert)
    {
        return invert ? -(gain >> 2) : gain >> 2;
    }
    static inline int32_t Scaled(int v, int32_t quarter)
    {
        return ((v >> 1) * quarter) >> 5;
    }

    // Whether every tap of the frame at p reads the data as it lies.
    static inline bool Inside(uint64_t p, const Gains& g)
    {
        const uint32_t i = static_cast<uint32_t>(p >> 32);
        const int64_t first = int64_t(i) - BEFORE;
        return first >= (InLoop(i, g) ? int64_t(g.loopStart) : 0) && first + TAPS <= g.loopEnd;
    }

    // The frames from position p on whose taps all read the data as it lies (Inside), at most n:
    // a run for the kernels. Forward from before a loop, the run stops short of the loop, whose
    // first positions read its end.
    template <bool Backward>
    static inline uint32_t RunLength(uint64_t p, uint64_t step, uint32_t n, const Gains& g)
    {
        const int64_t i = static_cast<int64_t>(p >> 32);
        const bool inLoop = InLoop(static_cast<uint32_t>(i), g);
        const int64_t low = (inLoop ? int64_t(g.loopStart) : 0) + BEFORE;  // lowest frame index inside
        int64_t high = int64_t(g.loopEnd) + BEFORE - TAPS;                 // highest
        if (!inLoop && Looped(g) && BEFORE > 0)
            high = std::min<int64_t>(high, int64_t(g.loopStart) - 1);
        high = std::min<int64_t>(high, 0xFFFFFFFF);
        if (i < low || i > high)
            return 0;
        if (step == 0)
            return n;
        const uint64_t span =
            Backward ? p - (static_cast<uint64_t>(low) << 32) : ((static_cast<uint64_t>(high) << 32) | 0xFFFFFFFFu) - p;
        // All n frames when the span holds n - 1 steps: no division.
        if (n == 0 || span >= SpanOf(n - 1, step))
            return n;
        return static_cast<uint32_t>(span / step + 1);
    }

    template <int Kind, bool Backward, bool Invert>
    static void Loop(uint8_t* dst, const uint8_t* data, uint64_t& pos, uint64_t step, uint32_t n, const Gains& g)
    {
        // Frames from fresh on hold nothing yet: written rather than added to.
        const uint32_t fresh = FreshFrame(dst, n);
        auto* acc = reinterpret_cast<int32_t*>(dst);
        MixCursor& c = *g.cursor;
        int32_t gl = c.gainLeft, gr = c.gainRight;
        uint32_t ramp = c.rampFrames;
        uint64_t p = pos;
        uint32_t k = 0;
        uint32_t retry = 0;  // the frame from which a kernel may take over again
        while (k < n) {
            // The kernels, over the frames whose taps stay inside the data (a segment that starts
            // in a short loop stays in it, and the loop is whole in ext).
            if (k >= retry) {
                const auto& fns = g.kernels->run[KERNEL_TAPS];
                brix::KernelRun run;
                run.acc = acc;
                run.rows = g.table;
                run.pairs = g.pairs;
                run.pos = p;
                run.step = step;
                run.backward = Backward;
                run.invert = Invert;
                run.store = k >= fresh;
                run.gainLeft = gl;
                run.gainRight = gr;
                run.stepLeft = ramp ? c.stepLeft : 0;
                run.stepRight = ramp ? c.stepRight : 0;
                uint32_t m;
                int kind;
                if (g.hasExt && InLoop(static_cast<uint32_t>(p >> 32), g)) {
                    // The short loop kept whole (the loop's frames as they lie for nearest, at 16-bit
                    // scale for the filters).
                    m = n - k;
                    run.data = reinterpret_cast<const uint8_t*>(g.ext);
                    run.first = BEFORE + g.extFirst;
                    kind = Mode == INTERP_NEAREST ? Kind : KIND_MONO16;
                } else {
                    m = Mode == INTERP_NEAREST ? n - k : RunLength<Backward>(p, step, n - k, g);
                    run.data = data;
                    run.first = BEFORE;
                    kind = Kind;
                }
                const KernelFn fn = fns[kind][Backward];
                // A ramp's frames at their own gains; its end (the target) per frame.
                if (ramp && m > ramp)
                    m = ramp;
                if (k < fresh && m > fresh - k)
                    m = fresh - k;
                uint32_t done = fn && m ? fn(run, m) : 0;
                // The rest of a wide kernel's run by a narrower set's, fewer frames a group.
                if (const brix::MixKernels* narrower = g.kernels->narrower; narrower && m - done >= 4) {
                    if (const KernelFn narrow = narrower->run[KERNEL_TAPS][kind][Backward])
                        done += narrow(run, m - done);
                }
                k += done;
                acc += 2 * done;
                p = run.pos;
                gl = run.gainLeft;
                gr = run.gainRight;
                if (ramp) {
                    ramp -= done;
                    if (ramp == 0) {
                        gl = c.targetLeft;
                        gr = c.targetRight;
                    }
                }
                // The rest of the run is shorter than a kernel's group: per frame. A run that
                // ended whole (at a ramp's end or where the fresh frames begin) goes straight on
                // to the next one.
                retry = k + (m - done);
                if (k == n)
                    break;
                if (done && k == retry)
                    continue;
            }
            int l, r;
            Sample<Kind>(data, p, g, l, r);
            const bool store = k >= fresh;
            acc[0] = (store ? 0 : acc[0]) + Scaled(l, Quarter(gl, false));
            acc[1] = (store ? 0 : acc[1]) + Scaled(r, Quarter(gr, Invert));
            if (ramp) {
                gl += c.stepLeft;
                gr += c.stepRight;
                if (--ramp == 0) {
                    gl = c.targetLeft;
                    gr = c.targetRight;
                }
            }
            p = Backward ? p - step : p + step;
            ++k;
            acc += 2;
        }
        pos = p;
        c.gainLeft = gl;
        c.gainRight = gr;
        c.rampFrames = ramp;
    }

    // A surround voice inverts its right channel.
    template <int Kind, bool Surround>
    static constexpr SegmentFn Pick(bool backward)
    {
        return backward ? &Loop<Kind, true, Surround> : &Loop<Kind, false, Surround>;
    }
};

// Plays a fading tail for up to frames output frames; it ends when its ramp reaches silence or
// its sample ends.
template <class Kernel>
void MixTail(MixCursor& tail, uint8_t* dst, uint32_t frames)
{
    Voice t;
    t.sample = tail.sample;
    t.position = static_cast<uint32_t>(tail.position >> 32);
    t.fraction = static_cast<uint32_t>(tail.position);
    t.stepInteger = static_cast<uint32_t>(tail.step >> 32);
    t.stepFraction = static_cast<uint32_t>(tail.step);
    t.direction = tail.backward ? VOICE_BACKWARD : VOICE_FORWARD;
    t.surround = tail.surround;
    t.mix.note = tail;
    const uint32_t n = std::min(frames, tail.rampFrames);
    FilterState& filter = t.mix.note.filter;
    uint8_t* out = filter.on ? FilterScratch(n) : dst;
    const int32_t gainLeft = t.mix.note.gainLeft, gainRight = t.mix.note.gainRight;
    WalkVoice<Kernel>(&t, tail.sample, out, n);
    if (out != dst) {
        OpenFrames(dst, n);
        FilterInto(filter, out, dst, n, gainLeft, gainRight);
    }
    tail = t.mix.note;
    tail.sample = tail.rampFrames ? static_cast<SampleRecord*>(t.sample) : nullptr;
    tail.position = (static_cast<uint64_t>(static_cast<uint32_t>(t.position)) << 32) | t.fraction;
    tail.backward = t.direction == VOICE_BACKWARD;
}

// Notes cut inside a tick (CutTail) fade out with their module's chunks. A tail may outlive its
// voice's place on the module's list (an IT voice goes back to the idle list as it stops), so the
// tails keep to their module rather than to a voice list.
using Tail = CutTail;
constexpr int MAX_TAILS = MAX_MIX_TAILS;

// MixVoices: every voice of the list. A voice whose note began since the last pass rises from
// silence over the ramp.
template <class Kernel>
void MixList(uint8_t* dst, VoiceRing* list, uint32_t bytes)
{
    const uint32_t frames = bytes / Kernel::ACCUM_FRAME_BYTES;
    const bool idle = list == &IdleVoices;
    for (VoiceRing* link = list->nextVoice; link != list; link = link->nextVoice) {
        Voice* v = static_cast<Voice*>(link);
        if (v->paused)
            continue;
        VoiceMix& m = v->mix;
        MixCursor& note = m.note;
        SampleRecord* s = v->sample;
        if (!s) {
            note.sample = nullptr;
            continue;
        }
        const uint32_t started = v->startCount;
        if (started != m.seenStart) {
            m.seenStart = started;
            if (EdgeRamp(*v)) {
                note.gainLeft = note.gainRight = 0;
                note.rising = true;
            }
            note.targetLeft = note.targetRight = -1;
        }
        // A filtered voice is summed apart, then filtered into the mix.
        uint8_t* out = v->filtered && TakeVoiceFilter(*v, note.filter, MixRate) ? FilterScratch(frames) : dst;
        if (out == dst)
            note.filter.on = false;
        WalkVoice<Kernel>(v, s, out, frames);
        if (out != dst) {
            OpenFrames(dst, frames);
            FilterInto(note.filter, out, dst, frames, note.gainLeft, note.gainRight);
        }
        ++VoicesMixed;
        note.sample = v->sample;
        note.position = (static_cast<uint64_t>(static_cast<uint32_t>(v->position)) << 32) | v->fraction;
        note.step = (static_cast<uint64_t>(static_cast<uint32_t>(v->stepInteger)) << 32) | v->stepFraction;
        note.backward = v->direction == VOICE_BACKWARD;
        note.surround = !v->muted && v->surround;
        note.epoch = PassEpoch;
        m.idle = idle;
    }
}

template <class Kernel>
void MixTailsOf(uint8_t* dst, const void* owner, uint32_t bytes)
{
    const uint32_t frames = bytes / Kernel::ACCUM_FRAME_BYTES;
    for (int i = 0; i < TailCount;) {
        Tail& t = Tails[i];
        if (t.cursor.epoch == PassEpoch && t.owner == owner && t.cursor.sample) {
            MixTail<Kernel>(t.cursor, dst, frames);
            ++VoicesMixed;
        }
        // Over, or from before a WaitMixIdle (its sample may be gone): the last tail takes its place.
        if (t.cursor.epoch != PassEpoch || !t.cursor.sample) {
            t = Tails[--TailCount];
            continue;
        }
        ++i;
    }
}

// Clears nothing unless echo halves what the ring holds: the first voice at a frame writes it,
// and FinishPass zeroes what none reached. A pass left unfinished is forgotten (its memory may be
// gone).
void InterpClearMix(uint8_t* dst, uint32_t bytes)
{
    VoicesMixed = 0;
    PassEpoch = MixEpoch.load();
    if (EchoActive) {
        ClearWideAccumulators(dst, bytes);
        FreshFrom = PassEnd = nullptr;
        return;
    }
    FreshFrom = dst;
    PassEnd = dst + bytes;
}

void InterpConvertMix(const uint8_t* src, uint8_t* dst, uint32_t bytes)
{
    FinishPass();
    const uint32_t values = bytes / 4;
    auto* out = reinterpret_cast<int16_t*>(dst);
    if (VoicesMixed == 0) {
        std::memset(dst, 0, values * 2);
        return;
    }
    const auto* acc = reinterpret_cast<const int32_t*>(src);
    // Accumulators are 2^-8 steps and the gain 2^-16: the product scaled by 2^-24 in single
    // precision, rounded to nearest (even), saturated to 16 bits. Exact for every value that
    // does not saturate at gains down to 1/16; the same on every processor with IEEE floats.
    const float scale = static_cast<float>(static_cast<int32_t>(MixGain)) * (1.0f / 16777216.0f);
    uint32_t i = 0;
    if (const auto convert = brix::ActiveKernels().convert)
        i = convert(acc, out, values, scale);
#if defined(__SSE2__)
    const __m128 s = _mm_set1_ps(scale);
    for (; i + 8 <= values; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + i + 4));
        const __m128i ra = _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(a), s));
        const __m128i rb = _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(b), s));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(ra, rb));
    }
#endif
    for (; i < values; ++i) {
        const float v = std::nearbyint(static_cast<float>(acc[i]) * scale);
        out[i] = static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
    }
}

template <int Mode>
void InterpMixVoices(uint8_t* dst, VoiceRing* list, uint32_t bytes)
{
    MixList<InterpKernel<Mode>>(dst, list, bytes);
}

template <int Mode>
void InterpMixTails(uint8_t* dst, const void* owner, uint32_t bytes)
{
    MixTailsOf<InterpKernel<Mode>>(dst, owner, bytes);
}

}  // namespace

void ResetMixerTails()
{
    RestartState(ActiveSound->tails);
    VoicesMixed = 0;
}

void CaptureTail(Voice& v, const void* owner)
{
    MixCursor& note = v.mix.note;
    const uint32_t frames = EdgeRamp(v);
    // A voice mixed from the idle list is already past this tick; one never mixed has nothing
    // sounding.
    if (!owner || !frames || !note.sample || note.epoch != PassEpoch || v.mix.idle ||
        (note.gainLeft == 0 && note.gainRight == 0) || v.sample != note.sample || TailCount == MAX_TAILS)
        return;
    Tail& t = Tails[TailCount++];
    t.owner = owner;
    t.cursor = note;
    AimRamp(t.cursor, 0, 0, frames);
    note.sample = nullptr;
}

const MixerRoutines NearestMixer = {
    InterpClearMix, InterpMixVoices<INTERP_NEAREST>, InterpConvertMix, 1, 8, InterpMixTails<INTERP_NEAREST>,
    FinishPass};
const MixerRoutines LinearMixer = {
    InterpClearMix, InterpMixVoices<INTERP_LINEAR>, InterpConvertMix, 1, 8, InterpMixTails<INTERP_LINEAR>, FinishPass};
const MixerRoutines CubicMixer = {
    InterpClearMix, InterpMixVoices<INTERP_CUBIC>, InterpConvertMix, 1, 8, InterpMixTails<INTERP_CUBIC>, FinishPass};
const MixerRoutines SincMixer = {
    InterpClearMix, InterpMixVoices<INTERP_SINC>, InterpConvertMix, 1, 8, InterpMixTails<INTERP_SINC>, FinishPass};

}  // namespace brix
