/// \file player.h
/// The module player's control interface: the sound settings, opening and closing the
/// output, loading, starting and stopping modules.
///
/// Every call here is made on the application's thread. Results: true for success; the reason for
/// a failure is left in LoadStatus or PlayerError.
#pragma once

#include "brix/export.h"
#include "brix/sound.h"

#include <cstddef>
#include <cstdint>

namespace brix {

/// A loaded module, owned by the caller from LoadModule to FreeModule.
struct Module;

// ---- Results ----

/// Result of the last load.
///@{
constexpr uint8_t LOAD_OK = 0;
constexpr uint8_t LOAD_CANNOT_OPEN = 1;  ///< the file cannot be opened or read
constexpr uint8_t LOAD_NO_MEMORY = 2;
constexpr uint8_t LOAD_NOT_THIS_FORMAT = 3;  ///< not a module of the format tried (of any, at the end)
constexpr uint8_t LOAD_OLD_IT = 4;           ///< IT file older than compatible version 0x200
constexpr uint8_t LOAD_DAMAGED = 5;          ///< a module whose own tables point at nothing of it
BRIX_API extern uint8_t& LoadStatus;
///@}

/// Last player or driver error; OpenOutput resets it to 0. The player sets PLAYER_NO_SAMPLE_MEMORY
/// (9) and PLAYER_NO_VOICES (12); brix/sound.h names the driver's codes 1..5, 10, 11, 13.
///@{
constexpr uint8_t PLAYER_NO_VOICES = 12;  ///< voice allocation failed
BRIX_API extern uint8_t& PlayerError;
///@}

/// Words for a LoadStatus value: "cannot open", "out of memory", "not a module", "IT file too old",
/// "damaged or truncated module";
/// "ok" for 0 and "unknown error" for anything else.
BRIX_API const char* LoadStatusText(uint8_t status);
/// Words for a PlayerError value, such as "the sound device refuses the format" (4) or "out of
/// memory for the samples" (9); "no error" for 0 and "unknown error" for a code no part sets.
BRIX_API const char* PlayerErrorText(uint8_t error);

// ---- Settings (the values themselves live with the voice driver) ----

/// OutputType := kind; 1 (WaveOut) or 2 (DirectSound) makes the software driver current, any
/// other value the silent driver.
BRIX_API void SetOutputType(int kind);
/// Enumerates the current driver's outputs; an index outside 0..DeviceCount-1 selects the silent
/// driver and sets OutputType 0; otherwise OutputDevice := index.
BRIX_API void SelectOutputDevice(int index);
/// MixerChoice := n (0 automatic, 1 standard, 2 MMX without P6 scheduling); negative becomes 0.
BRIX_API void SetMixerChoice(int n);
/// BufferMs := ms, at least 1.
BRIX_API void SetBufferMs(int ms);
/// LatencyMs := ms, at least 1.
BRIX_API void SetLatencyMs(int ms);

/// The playback profile of one module: PROFILE_ORIGINAL (the default) or PROFILE_TRACKER, which
/// plays the module as its format's own tracker does . Any other value counts
/// as original. Call it before PlayModule or while the module is stopped.
BRIX_API void SetPlaybackProfile(Module* module, int profile);

/// The playback profiles of SetPlaybackProfile.
///@{
constexpr uint8_t PROFILE_ORIGINAL = 0;  ///< the show's sound (the default)
constexpr uint8_t PROFILE_TRACKER = 1;   ///< each format as its own tracker plays it
///@}

// ---- Output ----

/// Closes any open output, then opens the current driver at rate Hz with the given voice count,
/// a fresh SampleRegistry and an empty idle-voice list, and resumes the playing modules (their
/// tick lengths recomputed for the new rate). False when the driver cannot open (registry freed)
/// or the voices cannot be allocated (PlayerError 12).
BRIX_API bool OpenOutput(int rate, int voices);
/// Pauses the playing modules, stops every voice, closes the driver that OpenOutput opened,
/// frees the voice array and the registry table. Harmless when nothing is open.
BRIX_API void CloseOutput();
/// True between a successful OpenOutput and CloseOutput.
BRIX_API bool OutputIsOpen();

// ---- Modules ----

/// Loads a module file of any known format. Null with LoadStatus 1 (cannot open), 2 (memory),
/// 3 (no loader recognised it), 4 (old IT) or 5 (damaged).
BRIX_API Module* LoadModule(const char* fileName);
/// The same chain over bytes in memory (the bytes are copied; status 1 never happens).
BRIX_API Module* LoadModuleFromMemory(const uint8_t* bytes, size_t size);

/// What a load may accept beyond LoadModule's chain; the defaults load as LoadModule does.
struct LoadOptions {
    /// IT files older than compatible version 0x200 (Impulse Tracker 1.x's instrument layout)
    /// load instead of failing with LOAD_OLD_IT.
    bool oldImpulseTracker = false;
};
/// LoadModule with options; LOAD_DAMAGED (5) for a module whose headers point past its end or
/// at records that are not there.
BRIX_API Module* LoadModuleWith(const char* fileName, const LoadOptions& options);
/// LoadModuleFromMemory with options.
BRIX_API Module* LoadModuleFromMemoryWith(const uint8_t* bytes, size_t size, const LoadOptions& options);
/// (Re)starts a module from its beginning. False for null or when the channel states cannot be
/// allocated.
BRIX_API bool PlayModule(Module* module);
/// Withdraws a module from the mixing, gives its voices back to the idle list and drops its
/// channel states. Null does nothing.
BRIX_API void StopModule(Module* module);
/// Moves a playing module to the start of the given order (clamped to the song), from the control
/// thread: the module is withdrawn from mixing for the change and resumes at once.
BRIX_API void JumpToOrder(Module* module, int order);
/// Stops and frees a module with everything it owns; null does nothing. Waits for a mixing pass
/// in progress first. The module must not be used afterwards.
BRIX_API void FreeModule(Module* module);

}  // namespace brix
