// cpu.cpp -- processor detection through CPUID, or a portable "nothing special" answer.
#include "platform/facade/cpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define CPU_X86 1
#else
#define CPU_X86 0
#endif

namespace brix {

CpuFeatures DetectCpu()
{
    CpuFeatures cpu{false, false, 0};
#if CPU_X86
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // __get_cpuid_max tests the flags register's ID bit where CPUID might be missing.
    if (__get_cpuid_max(0, nullptr) < 1 || !__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return cpu;
    cpu.hasCpuid = true;
    cpu.family = static_cast<int>((eax >> 8) & 0x0F);
    // The packed mixers are built on SSE2 (bit 26); MMX is bit 23.
    cpu.hasMmx = (edx & (1u << 23)) != 0 && (edx & (1u << 26)) != 0;
#endif
    return cpu;
}

// The compiler's run-time check also asks the operating system whether it saves the AVX
// registers, which CPUID's feature bits alone do not say.
bool CpuHasSsse3()
{
#if CPU_X86
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
    return has;
#else
    return false;
#endif
}

bool CpuHasAvx2()
{
#if CPU_X86
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return has;
#else
    return false;
#endif
}

}  // namespace brix
