// player_state.h -- the player's shared state at the bottom of the player: the playing-module list,
// the load and error bytes, the output rate and the tempo that follows it. Every part of the player
// and the software driver's mixing pass read it; it calls nothing.
#pragma once

#include "player/module.h"

#include <cstdint>

// Head of the circular list of started modules, linked through next/prev; the mixing pass walks
// it. PlayModule links a module completely and sets playing last (release); StopModule clears
// playing first and unlinks only after no pass is running.
extern Module PlayingModules;
// Output rate in Hz given to the last OpenOutput (0 before the first); tick lengths follow it.
extern int OutputRate;

// Result of the last load.
constexpr uint8_t LOAD_OK = 0;
constexpr uint8_t LOAD_CANNOT_OPEN = 1;    // the file cannot be opened or read
constexpr uint8_t LOAD_NO_MEMORY = 2;
constexpr uint8_t LOAD_NOT_THIS_FORMAT = 3;  // not a module of the format tried (of any, at the end)
constexpr uint8_t LOAD_OLD_IT = 4;         // IT file older than compatible version 0x200
extern uint8_t LoadStatus;

// Last player or driver error; OpenOutput resets it to 0. The player sets PLAYER_NO_SAMPLE_MEMORY
// (9) and PLAYER_NO_VOICES (12); audio/sound_driver.h names the driver's codes 1..5, 10, 11, 13.
constexpr uint8_t PLAYER_NO_VOICES = 12;         // voice allocation failed
extern uint8_t PlayerError;

// Words for a LoadStatus value: "cannot open", "out of memory", "not a module", "IT file too old";
// "ok" for 0 and "unknown error" for anything else.
const char* LoadStatusText(uint8_t status);

// Changes a module's tempo: tempo := bpm, tickLength := floor(OutputRate x 5 / (2 x bpm)) x 4.
void SetTempo(Module* module, int bpm);
// Frames per tick for the given rate and tempo (a tempo below 1 counts as 1).
int TickFrames(int rate, int bpm);
