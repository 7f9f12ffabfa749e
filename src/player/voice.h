// voice.h -- the player's voice layer: the calls the loaders and tick engines make on the voices of
// the driver that OpenOutput opened (voice = index; out of range or no voice array: false / -1).
//
// The tick handlers call it on the output thread inside the mixing pass, the control interface on
// the control thread.
#pragma once

#include "audio/sound_driver.h"
#include "player/module.h"

namespace brix {

// OpenedDriver and NextVoice are fields of the active context (PlayerState, player/module.h).

// The voice record of a valid voice number, or null.
Voice* CheckedVoice(int voice);

// Converts and copies (UPLOAD_* flags of audio/sound_driver.h) a sample's frames into its data through the current
// driver.
bool UploadSampleData(SampleRecord* sample, void* bytes, int flags);
// Starts sample on voice (-1: FindVoice with the sample's priority); the voice or -1.
int VoicePlay(int voice, SampleRecord* sample);
bool VoiceStop(int voice);
// The playing voice goes on where it is in another record of the same frames, with its loop
// (SwitchVoiceSample); false for an idle or invalid voice.
bool VoiceSwitchSample(int voice, SampleRecord* sample);
void StopAllVoices();
bool VoiceSetFrequency(int voice, int hz);
// v clamped to 0..255.
bool VoiceSetVolume(int voice, int v);
// p: -1 (no panning) kept, else clamped to 0..255.
bool VoiceSetPan(int voice, int p);
bool VoiceSetSurround(int voice, int flag);
// flag non-zero: pan 128 sends the same volume to both channels (from the next pan or volume set).
bool VoiceSetEvenCentre(int voice, int flag);
bool VoiceSetMuted(int voice, int flag);
// The voice's resonant low-pass (audio/mixer_filter.h): off, or on at cutoff (0..127 x (modifier +
// 256), in 1/24 octaves) and resonance (0..127), with ModPlug's damping when wide; reset clears its
// history first.
bool VoiceSetFilter(int voice, bool on, int cutoff, int resonance, bool reset, bool wide = false);
// The ramps the ramping mixers give the voice's next changes, output frames: change for a volume
// or pan change, edge for a note's rise and the fade of the note it cuts; 0 = their own length.
bool VoiceSetRamp(int voice, uint32_t change, uint32_t edge);
// Reserved voices are never chosen by FindVoice.
bool VoiceSetReserved(int voice, int flag);
bool VoiceIsPlaying(int voice);
// An idle voice in rotating order, else the playing voice of lowest priority not above limit
// (0..255); -1 when none.
int FindVoice(int limit);

}  // namespace brix
