// title.h -- part 9: the 640 x 480 monitor picture, held for 251 steps.
#pragma once

#include "show/part_common.h"

extern const PartHandlers TitlePart;
