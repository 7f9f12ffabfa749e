// player.h -- the module player's control interface and the voice layer the tick engines use.
//
// Every call here is made on the control thread except the voice layer, which the tick handlers
// call on the output thread inside the mixing pass. Results: true (non-zero) for success, a voice
// index or -1; the reason for a failure is left in LoadStatus or PlayerError.
#pragma once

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
// True between a successful OpenOutput and CloseOutput.
bool OutputIsOpen();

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
// (Re)starts a module from its beginning. False for null or when the channel states cannot be
// allocated.
bool PlayModule(Module* module);
// Withdraws a module from the mixing, gives its voices back to the idle list and drops its
// channel states. Null does nothing.
void StopModule(Module* module);
// Moves a playing module to the start of the given order (clamped to the song), from the control
// thread: the module is withdrawn from mixing for the change and resumes at once.
void JumpToOrder(Module* module, int order);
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
