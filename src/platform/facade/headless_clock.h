// headless_clock.h -- the headless backend's virtual clock and the lockstep it keeps with threads.
// The declarations are public, in brix/headless_clock.h.
#pragma once

#include "brix/testing/headless_clock.h"

namespace brix {}  // namespace brix
