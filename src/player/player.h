// player.h -- the module player's control interface and the voice layer the tick engines use.
//
// Every call here is made on the control thread except the voice layer, which the tick handlers
// call on the output thread inside the mixing pass. Results: true (non-zero) for success, a voice
// index or -1; the reason for a failure is left in LoadStatus or PlayerError.
#pragma once

#include "brix/player.h"
#include "player/module.h"

#include <cstddef>
#include <cstdint>

struct ModuleFile;  // player/module_file.h

// ---- Player state ----

// Head of the circular list of started modules, linked through next/prev; the mixing pass walks
// it. PlayModule links a module completely and sets playing last (release); StopModule clears
// playing first and unlinks only after no pass is running.
extern Module PlayingModules;
// Rotating start position of FindVoice, 0..VoiceCount-1.
extern int NextVoice;
// Output rate in Hz given to the last OpenOutput (0 before the first); tick lengths follow it.
extern int OutputRate;

// ---- Modules ----


// One entry of the loader chain: a format's reader, tried in list order.
struct ModuleLoader {
    const char* name;                           // "MOD", "S3M", "XM", "IT"
    bool (*read)(Module* module, ModuleFile* file);  // false with LoadStatus set
};
// The chain, terminated by an entry with a null reader (player/loaders.cpp).
extern const ModuleLoader ModuleLoaders[];

// Changes a module's tempo: tempo := bpm, tickLength := floor(OutputRate x 5 / (2 x bpm)) x 4.
void SetTempo(Module* module, int bpm);
// Frames per tick for the given rate and tempo (a tempo below 1 counts as 1).
int TickFrames(int rate, int bpm);

// ---- Voice layer (voice = index; out of range or no voice array: false / -1) ----

// Converts and copies (UPLOAD_* flags of audio/sound_driver.h) a sample's frames into its data through the current driver.
bool UploadSampleData(SampleRecord* sample, void* bytes, int flags);
// Starts sample on voice (-1: FindVoice with the sample's priority); the voice or -1.
int VoicePlay(int voice, SampleRecord* sample);
bool VoiceStop(int voice);
void StopAllVoices();
bool VoiceSetFrequency(int voice, int hz);
// v clamped to 0..255.
bool VoiceSetVolume(int voice, int v);
// p: -1 (no panning) kept, else clamped to 0..255.
bool VoiceSetPan(int voice, int p);
bool VoiceSetSurround(int voice, int flag);
bool VoiceSetMuted(int voice, int flag);
// Reserved voices are never chosen by FindVoice.
bool VoiceSetReserved(int voice, int flag);
bool VoiceIsPlaying(int voice);
// An idle voice in rotating order, else the playing voice of lowest priority not above limit
// (0..255); -1 when none.
int FindVoice(int limit);

// Stops every playing module and puts the player's state back to its program-start values (after
// CloseOutput).
void ResetPlayer();
