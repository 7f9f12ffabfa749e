// player_state.h -- the player's shared state at the bottom of the player: the playing-module list,
// the load and error bytes (declared with the interface), the output rate and the tempo that follows it. Every part of
// the player and the software driver's mixing pass read it; it calls nothing.
#pragma once

#include "brix/player.h"  // LoadStatus, PlayerError and their codes
#include "player/module.h"

#include <cstdint>

namespace brix {

// PlayingModules, OutputRate and LoadStatus (PlayerState, player/module.h) and PlayerError
// (SoundState, audio/sound_driver.h) are fields of the active context.

// The player's sound source (SoundSource, audio/sound_driver.h), installed by OpenOutput: every
// playing module of the active context mixed in chunks cut at its ticks, its tick handler
// running exactly on the frame each tick falls on.
void MixPlayingModules(uint8_t* dst, uint32_t bytes);

// Changes a module's tempo: tempo := bpm, tickLength := floor(OutputRate x 5 / (2 x bpm)) x 4.
void SetTempo(Module* module, int bpm);
// Frames per tick for the given rate and tempo (a tempo below 1 counts as 1).
int TickFrames(int rate, int bpm);

}  // namespace brix
