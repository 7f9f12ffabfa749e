/// \file brix.h
/// Every public header of brix at once: the framework, the display, input, DEF files, the
/// toolkit's public parts, the player and the headless backend.
#pragma once

#include "brix/alert.h"
#include "brix/bitmap.h"
#include "brix/charset.h"
#include "brix/clip.h"
#include "brix/def_file.h"
#include "brix/flipbox.h"
#include "brix/framework.h"
#include "brix/headless_audio.h"
#include "brix/headless_clock.h"
#include "brix/headless_window.h"
#include "brix/keyboard_mouse.h"
#include "brix/platform.h"
#include "brix/player.h"
#include "brix/primitives.h"
#include "brix/sound.h"
#include "brix/surface.h"
#include "brix/textfield.h"
#include "brix/version.h"
#include "brix/win_types.h"
#include "brix/windows.h"

namespace brix {}  // namespace brix
