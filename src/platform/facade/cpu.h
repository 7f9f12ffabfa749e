// cpu.h -- what the processor offers: the CPUID answers the mixers choose a variant by, and the
// vector extensions the mixers' and the show's wide loops run on. The one place that asks.
#pragma once

namespace brix {

struct CpuFeatures {
    bool hasCpuid;  // the CPUID instruction exists
    bool hasMmx;    // packed 16-bit arithmetic (and, on x86-64, the SSE2 the packed mixers use)
    int family;     // processor family, bits 8-11 of CPUID function 1's EAX; 0 without CPUID
};

// Asks the processor (CPUID on x86-64). Elsewhere: no CPUID, no MMX, family 0.
CpuFeatures DetectCpu();

// Whether this processor runs SSSE3 (byte shuffles) and AVX2 (256-bit integer arithmetic and
// gathers) code, the operating system saving the wide registers; asked once. False where the
// build is not for x86.
bool CpuHasSsse3();
bool CpuHasAvx2();

}  // namespace brix
