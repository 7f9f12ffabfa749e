// packed.h -- the processor's packed 16-bit arithmetic for the MMX mixer variants (SSE2 registers
// of eight 16-bit lanes; AVX2 registers of sixteen, with gathers, in functions compiled for it,
// run where CpuHasAvx2 says so). Exists only where the processor has it (__SSE2__).
#pragma once

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace brix {}  // namespace brix
