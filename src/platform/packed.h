// packed.h -- the processor's packed 16-bit arithmetic for the MMX mixer variants (SSE2 registers
// of eight 16-bit lanes; AVX2 registers of sixteen, with gathers, in functions compiled for it).
// Exists only where the processor has it (__SSE2__).
#pragma once

#if defined(__SSE2__)
#include <immintrin.h>

// Whether this processor runs AVX2 code (asked once).
inline bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif
