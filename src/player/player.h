// player.h -- the module player's control interface; with it come the layers below it that the
// tick engines use (player_state.h, voice.h, playback.h).
//
// Every call here is made on the control thread except the voice layer, which the tick handlers
// call on the output thread inside the mixing pass. Results: true (non-zero) for success, a voice
// index or -1; the reason for a failure is left in LoadStatus or PlayerError.
#pragma once

#include "player/module.h"
#include "player/playback.h"
#include "player/player_state.h"
#include "player/voice.h"

#include <cstddef>
#include <cstdint>

struct ModuleFile;  // player/module_file.h

// ---- Settings (the values themselves live with the voice driver) ----

// OutputType := kind; 1 (WaveOut) or 2 (DirectSound) makes the software driver current, any
// other value the silent driver.
void SetOutputType(int kind);
// Enumerates the current driver's outputs; an index outside 0..DeviceCount-1 selects the silent
// driver and sets OutputType 0; otherwise OutputDevice := index.
void SelectOutputDevice(int index);
// MixerChoice := n (0 automatic, 1 standard, 2 MMX without P6 scheduling); negative becomes 0.
void SetMixerChoice(int n);
// BufferMs := ms, at least 1.
void SetBufferMs(int ms);
// LatencyMs := ms, at least 1.
void SetLatencyMs(int ms);

// The playback profile of one module: PROFILE_ORIGINAL (the default) or PROFILE_TRACKER, which
// plays the module as its format's own tracker does (player/profile.h). Any other value counts
// as original. Call it before PlayModule or while the module is stopped.
void SetPlaybackProfile(Module* module, int profile);

// ---- Output ----

// Closes any open output, then opens the current driver at rate Hz with the given voice count,
// a fresh SampleRegistry and an empty idle-voice list, and resumes the playing modules (their
// tick lengths recomputed for the new rate). False when the driver cannot open (registry freed)
// or the voices cannot be allocated (PlayerError 12).
bool OpenOutput(int rate, int voices);
// Pauses the playing modules, stops every voice, closes the driver that OpenOutput opened,
// frees the voice array and the registry table. Harmless when nothing is open.
void CloseOutput();

// ---- Modules ----

// One entry of the loader chain: a format's reader, tried in list order.
struct ModuleLoader {
    const char* name;                           // "MOD", "S3M", "XM", "IT"
    bool (*read)(Module* module, ModuleFile* file);  // false with LoadStatus set
};
// The chain, terminated by an entry with a null reader (player/loaders.cpp).
extern const ModuleLoader ModuleLoaders[];

// Loads a module file of any known format. Null with LoadStatus 1 (cannot open), 2 (memory),
// 3 (no loader recognised it) or 4 (old IT); only status 3 lets the next loader try.
Module* LoadModule(const char* fileName);
// The same chain over bytes in memory (the bytes are copied; status 1 never happens).
Module* LoadModuleFromMemory(const uint8_t* bytes, size_t size);

// Stops every playing module and puts the player's state back to its program-start values (after
// CloseOutput).
void ResetPlayer();
