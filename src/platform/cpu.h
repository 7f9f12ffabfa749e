// cpu.h -- what the processor offers the mixers: the CPUID answers they choose a variant by.
#pragma once

struct CpuFeatures {
    bool hasCpuid;  // the CPUID instruction exists
    bool hasMmx;    // packed 16-bit arithmetic (and, on x86-64, the SSE2 the packed mixers use)
    int family;     // processor family, bits 8-11 of CPUID function 1's EAX; 0 without CPUID
};

// Asks the processor (CPUID on x86-64). Elsewhere: no CPUID, no MMX, family 0.
CpuFeatures DetectCpu();
