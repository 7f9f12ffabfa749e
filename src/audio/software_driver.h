// software_driver.h -- the software voice driver's own state: the mixing ring, the chosen mixer
// variant and output device, and MixPass, which renders a stretch and runs the players' ticks.
#pragma once

#include "audio/mixer.h"
#include "audio/sound_driver.h"
#include "platform/facade/cpu.h"
#include "platform/facade/dsound.h"

#include <cstdint>

namespace brix {

// The four routines of an output device (WaveOut or DirectSound).
struct OutputRoutines {
    int (*ScanDevices)();          // refills DeviceCount, DeviceNames (and DeviceGuids); returns DeviceCount
    bool (*OpenDevice)(int rate);  // opens device OutputDevice for 16-bit stereo and starts output
    void (*CloseDevice)();         // stops output; afterwards no FillDevice runs or will run
    void (*FillDevice)();          // renders the next stretch with MixPass and ConvertMix, hands it over
};

extern const OutputRoutines WaveOutOutput;      // eight queued blocks, refilled as they finish
extern const OutputRoutines DirectSoundOutput;  // a looping buffer filled every BufferMs by a thread
// No device: the caller pulls each stretch with MixPass and ConvertMix (a brix::ModulePlayer).
extern const OutputRoutines PulledOutput;
// The OutputType that opens PulledOutput; only a player object sets it (SetOutputType keeps to
// the two devices and the silent driver).
constexpr int OUTPUT_PULLED = 100;

// Mixer variants, as chosen from the processor and MixerChoice.
enum MixerVariant {
    MIXER_STANDARD = 0,
    MIXER_MMX_P5 = 1,
    MIXER_MMX_P6 = 2,
    MIXER_NEAREST = 3,
    MIXER_LINEAR = 4,
    MIXER_CUBIC = 5,
    MIXER_SINC = 6,
};
// The variant for this processor and choice, and the suffix it adds to DriverDescription. A
// processor without CPUID sets MixerChoice to MIXER_CHOICE_STANDARD, unless an interpolating
// variant is chosen (they need nothing of the processor).
MixerVariant ChooseMixer(const CpuFeatures& cpu, int& mixerChoice, const char** suffix);
// The processor OpenDriver chooses for; DetectCpu unless a test replaces it.
extern CpuFeatures (*DriverCpu)();

// The chosen routines, called by MixPass and the output devices.
void ClearMix(uint8_t* dst, uint32_t bytes);
void MixVoices(uint8_t* dst, VoiceRing* list, uint32_t bytes);
void ConvertMix(const uint8_t* src, uint8_t* dst, uint32_t bytes);

// Renders bytes accumulator bytes at dst (a stretch of MixRing): the idle voices over the whole
// stretch, then the SoundSource (the player's modules, each in chunks cut at its ticks, its tick
// handler running exactly on the frame each tick falls on). Sets MixBusy meanwhile; does nothing
// while VoiceCount is 0.
void MixPass(uint8_t* dst, uint32_t bytes);
// For a SoundSource: adds one chunk of a voice list and the fading tails of its owner's cut notes.
void MixChunk(uint8_t* dst, VoiceRing* voices, const void* owner, uint32_t bytes);
// For a SoundSource: owner's tick runs on this thread from now (null: no tick runs); the notes it
// cuts fade out with owner's chunks.
void SetTickOwner(const void* owner);

// The voice plays on from where it is in another record of the same frames, with that record's
// loop (an IT sample's sustain loop given up at note-off): a position past the new loop's end comes
// back into it by whole loop lengths, and a backward direction holds only into a ping-pong loop.
// Output thread (a tick), or with no pass running. Nothing for an idle voice.
void SwitchVoiceSample(Voice& v, SampleRecord* sample);

// Puts the driver's mixing state back to its program-start values (after CloseDriver,
// which frees the ring).
void ResetSoftwareDriver();

}  // namespace brix
