// def_file.h -- DEF files: "key: value" text lines read whole into memory, edited there, written back when changed.
// The declarations are public, in brix/def_file.h.
#pragma once

#include "brix/def_file.h"

namespace brix {}  // namespace brix
