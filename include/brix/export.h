/// \file export.h
/// BRIX_API marks the declarations the brix libraries export. The libraries are built with hidden
/// visibility, so only the names marked here are seen by programs (and can be looked up in the
/// shared libraries); everything else stays inside.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define BRIX_API __attribute__((visibility("default")))
#else
#define BRIX_API
#endif
