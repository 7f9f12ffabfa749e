/// \file brix.h
/// Every public header of brix at once: the framework, the display, input, DEF files, the
/// toolkit's public parts and the player (the headless backend for tests: brix/testing/headless.h).
#pragma once

#include "brix/alert.h"
#include "brix/bitmap.h"
#include "brix/charset.h"
#include "brix/clip.h"
#include "brix/cpu.h"
#include "brix/def_file.h"
#include "brix/flipbox.h"
#include "brix/initial_values.h"
#include "brix/framework.h"
#include "brix/keyboard_mouse.h"
#include "brix/platform.h"
#include "brix/player.h"
#include "brix/primitives.h"
#include "brix/sound.h"
#include "brix/sound_stream.h"
#include "brix/surface.h"
#include "brix/paths.h"
#include "brix/textfield.h"
#include "brix/types.h"
#include "brix/version.h"

namespace brix {}  // namespace brix
