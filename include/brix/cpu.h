/// \file cpu.h
/// What the processor offers, for a program's own wide loops: the same answers the library's
/// mixers and primitives choose their variants by.
#pragma once

#include "brix/export.h"

namespace brix {

/// Whether this processor runs SSSE3 code (byte shuffles). Asked once; false where the build is
/// not for x86.
BRIX_API bool CpuHasSsse3();
/// Whether this processor runs AVX2 code (256-bit integer arithmetic and gathers), the operating
/// system saving the wide registers. Asked once; false where the build is not for x86.
BRIX_API bool CpuHasAvx2();

}  // namespace brix
