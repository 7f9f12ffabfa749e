// player.h -- the module player's control interface (brix/player.h) with the loader chain; with it
// come the layers below it that the loaders and tick engines use (player_state.h, voice.h).
//
// Every call here is made on the control thread except the voice layer, which the tick handlers
// call on the output thread inside the mixing pass. Results: true (non-zero) for success, a voice
// index or -1; the reason for a failure is left in LoadStatus or PlayerError.
#pragma once

#include "brix/player.h"
#include "player/module.h"
#include "player/player_state.h"
#include "player/voice.h"

#include <cstddef>
#include <cstdint>

namespace brix {

struct ModuleFile;  // player/module_file.h

// ---- Modules ----

// The loader chain is the table of formats and variants in player/module_formats.h.

// Voices a module needs when the user names none: one per channel, more for the formats whose
// notes can keep sounding in the background after the next note (XM fade-outs, IT note actions);
// 1 to 256.
int VoicesFor(const Module* module);

// Stops every playing module and puts the player's state back to its program-start values (after
// CloseOutput).
void ResetPlayer();

}  // namespace brix
