// mixer_kernels.h -- the interpolating mixers' inner loops: runs of frames at steady gains whose
// taps all lie in the data as it is, in packed arithmetic. One set per instruction set (SSE2,
// which WebAssembly SIMD also runs, and AVX2), chosen once by what the processor offers; each
// gives exactly the sums of the per-frame reference in mixer_interp.cpp.
#pragma once

#include <cstdint>

namespace brix {

// Filter rows as the kernels read them: PHASES fractional positions, 2^-14 units.
constexpr int KERNEL_PHASE_BITS = 10;

// Where a run mixes from and into. A frame at position p (32.32 frames) takes its taps from
// data frame (p >> 32) - first on, its row from the phase (p's fraction >> (32 - PHASE_BITS)).
struct KernelRun {
    int32_t* acc;          // left and right accumulators per output frame, 2^-8 steps
    const uint8_t* data;   // the frames the taps read
    const int16_t* rows;   // a row of taps per phase, 4 or 8 wide (zeros past the filter's taps)
    const int16_t* pairs;  // the same rows for stereo frames: each half of a row twice over
    int64_t first;         // frames before a position that its first tap reads, plus data's offset
    uint64_t pos;          // advanced by the frames mixed
    uint64_t step;
    bool backward;  // positions go down
    bool invert;    // the right channel phase-inverted (surround)
    bool store;     // the first voice at these frames: writes them rather than adding (no clearing)
    // Gains (65536 = volume 255) of the first frame, and their change a frame while ramping
    // (zero when steady): frame k plays at gain + k x step, scaled as the reference does, by
    // gain / 4 (negated for the inverted channel). Advanced by the frames mixed.
    int32_t gainLeft, gainRight;
    int32_t stepLeft, stepRight;
};

// Mixes a whole number of the kernel's frames (its group) of at most frames into acc (or, with
// run.store, writes them there), advancing
// run.pos and run.acc; returns how many. The rest is the caller's.
using KernelFn = uint32_t (*)(KernelRun& run, uint32_t frames);

// Taps of the kernels: 1 (nearest), 2 (linear, whose rows are four wide with two zero taps),
// 4 (cubic), 8 (sinc).
enum KernelTaps { KERNEL_TAPS1 = 0, KERNEL_TAPS4 = 1, KERNEL_TAPS8 = 2, KERNEL_TAPS2 = 3 };

struct MixKernels {
    const char* name;
    // By taps, sample kind (KIND_MONO8 .. KIND_STEREO16) and direction (1 backward).
    KernelFn run[4][4][2];
    // A set of smaller groups for what is left of a run, or null.
    const MixKernels* narrower = nullptr;
    // Converts a whole number of its groups of at most values accumulators to 16 bits (acc x scale,
    // rounded to nearest even and saturated, as ConvertMix does); returns how many. Null: none.
    uint32_t (*convert)(const int32_t* acc, int16_t* out, uint32_t values, float scale) = nullptr;
};

extern const MixKernels ReferenceKernels;  // none: every frame by the per-frame reference
extern const MixKernels Sse2Kernels;       // the reference's where the build has no SSE2
// The AVX2 set, or null where the build is not for x86.
const MixKernels* Avx2Kernels();
// The set in use: AVX2 where the processor has it, else SSE2; decided at the first call.
const MixKernels& ActiveKernels();
// Replaces the set in use (null: back to the processor's choice); for tests and benchmarks.
void UseKernels(const MixKernels* kernels);

}  // namespace brix
