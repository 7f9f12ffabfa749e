// cpu.h -- what the processor offers: the CPUID answers the mixers choose a variant by, and the
// vector extensions the mixers' and the show's wide loops run on. The one place that asks.
#pragma once

#include "brix/cpu.h"

namespace brix {

struct CpuFeatures {
    bool hasCpuid;  // the CPUID instruction exists
    bool hasMmx;    // packed 16-bit arithmetic (and, on x86-64, the SSE2 the packed mixers use)
    int family;     // processor family, bits 8-11 of CPUID function 1's EAX; 0 without CPUID
};

// Asks the processor (CPUID on x86-64). Elsewhere: no CPUID, no MMX, family 0.
CpuFeatures DetectCpu();

// CpuHasSsse3 and CpuHasAvx2: brix/cpu.h.

}  // namespace brix
