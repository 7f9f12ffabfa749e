// framework.h -- the program entry, start-up order, main loop, frame clock, shared sine table and fatal errors.
// The declarations are public, in brix/framework.h.
#pragma once

#include "brix/framework.h"
