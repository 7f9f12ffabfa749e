// packed.h -- the processor's packed 16-bit arithmetic for the MMX mixer variants (SSE2 registers
// of eight 16-bit lanes). Exists only where the processor has it (__SSE2__).
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
