// reset.h -- puts the whole library back to program start, for drivers that run it more than once.
#pragma once

#include "brix/framework.h"
#include "platform/platform.h"

namespace brix {

// FrameworkReset: brix/framework.h.

// The application's callbacks back to the stand-ins that do nothing (entry.cpp).
void ResetAppCallbacks();

}  // namespace brix
