// mixer.h -- the mixer variants: each one clears, mixes voices into and converts a stretch
// of the mixing ring's accumulators.
#pragma once

#include "audio/sound_driver.h"

#include <cstdint>

namespace brix {

// One variant's routines. Byte counts are accumulator bytes of whole frames: a multiple of
// accumFrameBytes (8 for two 32-bit values, 4 for the MMX variants' two 16-bit values).
struct MixerRoutines {
    // Zeroes the accumulators (halves them while EchoActive) and resets the count of voices mixed;
    // a variant with FinishMix zeroes them only there, what no voice wrote.
    void (*ClearMix)(uint8_t* dst, uint32_t bytes);
    // Adds every voice of the circular list into the accumulators, advancing the voices.
    void (*MixVoices)(uint8_t* dst, VoiceRing* list, uint32_t bytes);
    // Writes bytes >> accumShift bytes of 16-bit stereo; silence when no voice was mixed since
    // the last ClearMix.
    void (*ConvertMix)(const uint8_t* src, uint8_t* dst, uint32_t bytes);
    int accumShift;            // 1 standard and interpolating, 0 MMX
    uint32_t accumFrameBytes;  // 4 << accumShift
    // Adds the fading tails of the notes cut by owner's ticks (CaptureTail); null for the
    // variants that cut notes as the show does.
    void (*MixTails)(uint8_t* dst, const void* owner, uint32_t bytes) = nullptr;
    // Completes the pass's accumulators (null: ClearMix already did). The interpolating variants
    // clear nothing: the first voice at a frame writes it, and this zeroes what no voice reached.
    // MixPass and ConvertMix call it.
    void (*FinishMix)() = nullptr;
};

// Keeps the note voice v plays as a fading tail of owner (the module whose tick cuts it, by a
// new note or a stop), to be mixed with owner's next chunks by MixTails. Called by the software
// driver's StartVoice and StopVoice from inside a tick, before they change the voice; does
// nothing unless an interpolating variant ramps, and forgets every tail at the next MixEpoch.
void CaptureTail(Voice& v, const void* owner);
// Forgets every tail: the interpolating mixers' state back to its program-start values.
void ResetMixerTails();

extern const MixerRoutines StandardMixer;  // table look-ups, 32-bit sums, one clamp at conversion
#if defined(__SSE2__)
extern const MixerRoutines MmxP5Mixer;  // packed 16-bit arithmetic, bytes widened by unpacking
extern const MixerRoutines MmxP6Mixer;  // the same results, bytes widened by sign-extending loads
#endif
// The interpolating variants: 32-bit sums of each voice resampled from its frame at the play
// position (nearest), two frames (linear), four (cubic) or eight (windowed sinc), gains ramped
// over VolumeRampMs, MixGain applied and the sum saturated once at conversion.
extern const MixerRoutines NearestMixer;
extern const MixerRoutines LinearMixer;
extern const MixerRoutines CubicMixer;
extern const MixerRoutines SincMixer;

// The standard variant's volume tables, 256 rows (volume 0..255) of 256 entries, while it is open.
// VolumeTable8[v][b] = (signed b x 256 x v) / 255 and VolumeTableLow[v][b] = (b x v) / 255,
// truncated toward zero: the 8-bit sample (or high byte of a 16-bit one) and the low byte.
extern int32_t (*VolumeTable8)[256];
extern int32_t (*VolumeTableLow)[256];
// One hold on both tables, shared by every context that mixes with the standard variant: the first
// builds them, false (nothing held) when memory runs out; each FreeVolumeTables gives one hold back.
bool BuildVolumeTables();
void FreeVolumeTables();

}  // namespace brix
