// headless_window.h -- the headless backend's desktop, scripted input and presented picture, for tests.
// The declarations are public, in brix/headless_window.h.
#pragma once

#include "brix/headless_window.h"

namespace brix {}  // namespace brix
