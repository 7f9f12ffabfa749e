/// \file sound.h
/// The sound settings the player's setting calls change and the driver reads when the
/// output opens, the output devices found, and the driver's error codes.
#pragma once

#include "brix/export.h"
#include <cstdint>

namespace brix {

/// OutputType values; any other value selects the silent driver.
///@{
constexpr int OUTPUT_NONE = 0;         ///< silent driver (what an unknown device index leaves)
constexpr int OUTPUT_WAVEOUT = 1;      ///< software driver, WaveOut device
constexpr int OUTPUT_DIRECTSOUND = 2;  ///< software driver, DirectSound device
///@}

/// MixerChoice values. The first four choose among the variants that play as the show plays
/// (no interpolation, 256 volume levels); the interpolating ones accumulate in 32 bits, apply
/// MixGain and saturate once, and ramp volume changes over VolumeRampMs.
///@{
constexpr int MIXER_CHOICE_AUTO = 0;      ///< from the processor: MMX P6, MMX P5 or standard
constexpr int MIXER_CHOICE_STANDARD = 1;  ///< volume tables, 32-bit sums, one clamp
constexpr int MIXER_CHOICE_MMX_P5 = 2;    ///< packed 16-bit arithmetic (standard without MMX)
constexpr int MIXER_CHOICE_MMX_P6 = 3;    ///< the same results scheduled for P6 (standard without MMX)
constexpr int MIXER_CHOICE_NEAREST = 4;   ///< the frame at the play position, as the variants above
constexpr int MIXER_CHOICE_LINEAR = 5;    ///< linear interpolation between two frames
constexpr int MIXER_CHOICE_CUBIC = 6;     ///< cubic (Catmull-Rom) interpolation over four frames
constexpr int MIXER_CHOICE_SINC = 7;      ///< windowed sinc over eight frames, band-limited to the rate
///@}
// Any other non-negative value counts as MIXER_CHOICE_AUTO.

/// The choices by the names people type (modplay's --mixer), ended by a null name.
struct MixerChoiceName {
    const char* name;  ///< "auto", "standard", "mmx-p5", "mmx-p6", "nearest", "linear", "cubic", "sinc"
    int choice;        ///< its MIXER_CHOICE_ value
};
BRIX_API extern const MixerChoiceName MIXER_CHOICE_NAMES[];  ///< every choice, then a null name
/// The choice of a name, or -1 for an unknown name.
BRIX_API int MixerChoiceByName(const char* name);

/// Sound settings of the control interface, set by the player's setting calls and read when the
/// driver opens. They belong to the control interface's own player (a brix::ModulePlayer keeps
/// settings of its own), so they are read and set on the thread that uses that interface.
///@{
BRIX_API extern int& OutputType;    ///< OUTPUT_WAVEOUT, OUTPUT_DIRECTSOUND (default), anything else = silent
BRIX_API extern int& OutputDevice;  ///< index into DeviceNames, default 0 (the default device)
BRIX_API extern int& MixerChoice;   ///< MIXER_CHOICE_*, default MIXER_CHOICE_AUTO
BRIX_API extern int& BufferMs;      ///< one mixing block, ms (default 40, at least 1); also DirectSound's fill period
BRIX_API extern int& LatencyMs;     ///< DirectSound write-ahead distance, ms (default 10, at least 1)
///@}

/// The gain for a module of `channels` channels with a master gain of gainDb decibels. channels 0
/// means no automatic pre-amplification (unity, the level the other variants play at); a positive
/// count attenuates as trackers do, so that a loud song of that many channels seldom reaches
/// full scale.
BRIX_API int32_t MixGainFor(int channels, double gainDb);
/// The interpolating mixers' output gain := MixGainFor(channels, gainDb). The player's tracker profile passes the
/// module's channel count when it starts a module; modplay adds the user's --gain.
BRIX_API void SetMixLevels(int channels, double gainDb);

/// The last enumeration of output devices (EnumOutputs).
///@{
constexpr int MAX_OUTPUT_DEVICES = 32;
BRIX_API extern int& DeviceCount;
BRIX_API extern char (&DeviceNames)[MAX_OUTPUT_DEVICES][256];
///@}

/// Driver name, output and mixer variant, as the last OpenDriver described them.
BRIX_API extern char (&DriverDescription)[256];
/// Output rate in Hz given to the last OpenDriver.
BRIX_API extern int& MixRate;

/// PlayerError codes (brix/player.h) that the driver and its output devices set.
///@{
constexpr uint8_t PLAYER_DSOUND_CREATE = 1;       ///< DirectSound: the object cannot be created
constexpr uint8_t PLAYER_DSOUND_COOPERATIVE = 2;  ///< DirectSound: the cooperative level is refused
constexpr uint8_t PLAYER_DSOUND_BUFFER = 3;       ///< DirectSound: either buffer cannot be created
constexpr uint8_t PLAYER_DEVICE_FORMAT = 4;       ///< the device refuses the format (DirectSound's
///@}
/// primary buffer; any WaveOut open failure)
///@{
constexpr uint8_t PLAYER_DSOUND_START = 5;       ///< DirectSound: either buffer cannot be started
constexpr uint8_t PLAYER_NO_SAMPLE_MEMORY = 9;   ///< no memory for a sample record or its data
constexpr uint8_t PLAYER_NO_VOLUME_TABLES = 10;  ///< the standard mixer's tables cannot be allocated
constexpr uint8_t PLAYER_NO_MIX_RING = 11;       ///< the mixing ring cannot be allocated
constexpr uint8_t PLAYER_NULL_SAMPLE = 13;       ///< UploadSample was given a null sample
///@}

}  // namespace brix
