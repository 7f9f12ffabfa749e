// platform.h -- chooses the backend behind the platform layer: the SDL2 desktop, the headless peer or
// The declarations are public, in brix/platform.h.
#pragma once

#include "brix/platform.h"

namespace brix {}  // namespace brix
