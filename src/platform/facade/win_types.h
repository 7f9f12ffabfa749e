// win_types.h -- the basic Windows-shaped integer and handle types the layers above the platform speak.
// The declarations are public, in brix/win_types.h.
#pragma once

#include "brix/win_types.h"

namespace brix {}  // namespace brix
