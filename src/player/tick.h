// tick.h -- the tick frame the four engines share: channel states, voice links and the voice update pass.
#pragma once

#include "player/module.h"

#include <cstdint>

namespace brix {

// Update flags of a VoiceLink: what the voice update pass sends to the voice.
constexpr uint8_t LINK_FREQ = 0x01;    // send the frequency
constexpr uint8_t LINK_VOLUME = 0x02;  // send the volume
constexpr uint8_t LINK_PAN = 0x04;     // send the pan
constexpr uint8_t LINK_START = 0x08;   // start the channel's sample (at the voice's startOffset)
constexpr uint8_t LINK_STOP = 0x20;    // stop the voice
constexpr uint8_t LINK_QUICK = 0x40;   // XM: a volume set at once, which FastTracker 2 ramps quickly

// The tie between a channel and one voice it drives. One static record per voice number; while a
// channel owns voice v, VoiceLinks[v] sits in the channel's link list. Values are not reset when
// a channel takes a link: they keep what the last user left.
// IT: a note's resonant filter as the engine steers it (player/it_macros.h).
struct ItFilter {
    uint8_t cutoff = 127;   // 0..127, from the instrument and the macros
    uint8_t resonance = 0;  // 0..127
    int modifier = 256;     // the filter envelope's -256..256; 256 (its top) without one
    uint8_t on = 0;         // the voice is filtered
    uint8_t newNote = 0;    // a note began this tick: a full cutoff without resonance turns the filter off
    uint8_t reset = 0;      // the history is to be cleared at the next send
    int runCutoff = 0;      // cutoff x (modifier + 256) and resonance the filter runs at
    uint8_t runResonance = 0;
};

struct VoiceLink {
    VoiceLink* next;  // links in the channel's list
    VoiceLink* prev;
    Voice* voice;         // the voice; null for ScratchLink
    uint8_t updateFlags;  // LINK_* flags, cleared at the start of every row and tick
    int period;           // base period, PeriodTable units (quarter Amiga periods)
    int volume;           // base volume 0..64 (set volume may leave more; the voice layer clamps)
    int pan;              // 0..255
    int volumeDelta;      // tremolo offset added to volume, reset every row and tick
    int periodDelta;      // vibrato or arpeggio offset added to period, reset every row and tick
    // S3M, XM and IT
    int volEnvTick;      // volume envelope: tick counter
    int volEnvPoint;     // index of the point being approached
    int volEnvValue;     // current value x 65536
    int envVolume;       // current envelope volume 0..64 (64 without an envelope)
    int volEnvSlope;     // value step per tick x 65536
    uint8_t volEnvDone;  // the envelope has reached its last point
    int panEnvTick;      // panning envelope, the same fields
    int panEnvPoint;
    int panEnvValue;
    int envPan;  // XM 0..64 (32 centre); IT -32..32
    int panEnvSlope;
    uint8_t panEnvDone;
    int pitchEnvTick;  // IT pitch envelope, the same fields
    int pitchEnvPoint;
    int pitchEnvValue;
    int envPitch;  // period offset from the pitch envelope
    int pitchEnvSlope;
    uint8_t pitchEnvDone;
    int fadeoutVolume;         // XM 0..65536; IT 0..1024
    int autoVibratoPos;        // 0..255
    int autoVibratoSweep;      // XM: ticks since the instrument started, at most the sweep; IT: 0..65536
    uint8_t keyOff;            // the note has been released
    SampleRecord* sample;      // IT: the sample the link plays
    uint8_t instrumentNumber;  // IT: copies taken at the trigger, 0-based
    uint8_t note;
    uint8_t sampleNumber;
    uint8_t background;     // IT: pushed to the background by a new-note action
    uint8_t newNoteAction;  // IT: 0 cut, 1 continue, 2 note off, 3 note fade
    uint8_t envelopeFlags;  // IT: copy of the instrument's volume envelope flags
    int panDelta;           // IT panbrello offset
    int sampleVolume;       // IT: sample global volume x instrument global volume / 128 (0..64)
    uint8_t fading;         // IT: the fadeout is running
    ItFilter filter;        // IT, tracker profile
    uint8_t channelVolume;  // IT: the channel volume (0..64) when a new-note action pushed it to the background
};

// Per-channel playback state, created zero-filled by PlayModule and freed by StopModule.
struct ChannelState {
    VoiceLink links;        // head of the circular list of the links of the voices this channel
                            // drives (first = links.next, last = links.prev); empty = points to itself
    uint8_t sampleNumber;   // current sample, 0-based; kept when a cell has no instrument
    uint8_t note;           // last note played (cell note, 1-based; 0 none yet)
    int period;             // period of the last note, PeriodTable units scaled by the finetune
    uint8_t lastEffect;     // effect of the previous row
    uint8_t pan;            // channel pan from channelPan
    int offsetMemory;       // last non-zero sample-offset parameter
    uint8_t channelVolume;  // from channelVolume (not used by MOD)
    int portaTarget;        // tone-portamento target period
    uint8_t portaSpeed;     // tone-portamento speed, period units / 4 per tick
    int8_t vibratoPos;      // -32..31
    uint8_t vibratoSpeed;
    uint8_t vibratoDepth;
    int8_t tremoloPos;  // -32..31
    uint8_t tremoloSpeed;
    uint8_t tremoloDepth;
    int loopRow;          // pattern-loop start row
    int loopCount;        // pattern-loop repetitions left
    uint8_t waveControl;  // low nibble: vibrato waveform; high nibble: tremolo waveform
    // S3M, XM and IT
    uint8_t instrumentNumber;   // XM, IT: current instrument, 0-based
    uint8_t realNote;           // XM: note + relative note; IT: note after the keyboard table
    uint8_t portaMemory;        // S3M, IT: last non-zero E/F parameter
    uint8_t volumeSlideMemory;  // last non-zero volume slide parameter (D, K, L; XM 5, 6, A)
    uint8_t retrigMode;         // Q / R high nibble
    uint8_t retrigInterval;     // Q / R low nibble, ticks
    uint8_t retrigCounter;      // IT: ticks since the retrigger started
    uint8_t portaDone;          // IT: the tone-portamento target has been reached
    uint8_t vibratoKind;        // IT: 8 = last vibrato was H, 21 = U
    int panbrelloPos;           // IT: 0..255
    uint8_t panbrelloSpeed;
    uint8_t panbrelloDepth;
    uint8_t effectCounter;             // tremor tick counter
    uint8_t tremorOn;                  // tremor: ticks on (x + 1)
    uint8_t tremorOff;                 // tremor: ticks off (y + 1)
    uint8_t arpeggioMemory;            // last non-zero J parameter
    uint8_t channelVolumeSlideMemory;  // IT: N memory
    uint8_t specialMemory;             // IT: last non-zero S parameter
    uint8_t tempoMemory;               // IT: last non-zero T parameter (below 0x20 a tempo slide)
    uint8_t sharedMemory;              // S3M, tracker profile: last non-zero D/E/F/I/J/K/L/Q/R/S parameter
    uint8_t vibratoWaveform;           // IT: 0..3
    uint8_t tremoloWaveform;           // IT: 0..3
    uint8_t panbrelloWaveform;         // IT: 0..3
    uint8_t highOffset;                // IT: SA value, units of 65536 frames
    uint8_t volumeColumnMemory;        // IT: shared memory of the volume-column slides
    uint8_t portaUpMemory;             // XM: effect 1 memory
    uint8_t portaDownMemory;           // XM: effect 2 memory
    uint8_t extraFineUpMemory;         // XM: X1 memory
    uint8_t extraFineDownMemory;       // XM: X2 memory
    uint8_t panSlideMemory;            // XM: P memory
    uint8_t fineVolumeMemory;          // XM: shared EA / EB memory (EA alone under ft2SlideMemories)
    // XM, tracker profile
    uint8_t hadInstrument;             // a cell has named an instrument on this channel
    uint8_t noteVolume;                // the volume and pan of the last note's sample, which an
    uint8_t notePan;                   // instrument without a note restores
    const Instrument* noteInstrument;  // the instrument and sample of the last note started
    SampleRecord* noteSample;
    uint8_t finePortaUpMemory;  // E1x, E2x and EBx memories
    uint8_t finePortaDownMemory;
    uint8_t fineVolumeDownMemory;
    uint8_t tremorPhase;     // bit 7: on; low bits: ticks left in the phase
    uint8_t tremorSilenced;  // a tremor left the note silent
    uint8_t retrigCount;     // ticks since the last multi-retrigger
    // Every engine: the volume of the channel's first link after its last row or tick, which a
    // voice the channel takes afresh starts with (PlaybackRules::newVoiceTakesChannelVolume).
    int lastVolume;
    uint8_t volumeKnown;
    uint8_t lastNoteCut;              // IT: the channel's last note was a cut
    uint8_t hadNote;                  // IT: a cell has named a note on this channel
    uint8_t globalVolumeSlideMemory;  // IT: W memory, per channel (PlaybackRules::itGlobalVolume)
    // IT, tracker profile: the filter the channel's next note starts from, and the macro SFx chose.
    ItFilter filter;
    uint8_t activeMacro;
    int vibratoOffset;  // IT: the last vibrato's period offset, which old effects hold on a
                        // row's first tick (PlaybackRules::itOldEffectsVibrato)
};

// The channel's first link, or null when it drives no voice.
VoiceLink* FirstLink(ChannelState* channel);

// The tick engines' part of a sound context (audio/sound_driver.h).
struct TickState {
    VoiceLink voiceLinks[256] = {};  // one link per voice number (at most 256 voices)
    // The link of a channel that has no voice: written and read for the row's values, never sent.
    VoiceLink scratchLink = {};
    uint32_t randomState = 0x12345678;  // the random waveform's generator (a 32-bit LCG)
};

#define VoiceLinks (ActiveSound->tick->voiceLinks)
#define ScratchLink (ActiveSound->tick->scratchLink)

// Keeps the volume of the channel's first link (if any) for the voice it takes next.
void RememberVolume(ChannelState* channel);

// FindVoice (255); on success the voice is reserved, its link put at the front of the channel's
// list and the voice moved to the tail of the module's voice list. No voice: &ScratchLink.
VoiceLink* AcquireVoice(Module* module, ChannelState* channel);
// If the link's voice no longer plays: unreserve it, move it to IdleVoices, take the link out of
// its channel list and return its predecessor (for a walk to continue); else return the link.
VoiceLink* ReleaseIdleVoice(VoiceLink* link);
// The voice update pass for every link of the channel: volume, pan, frequency, start, stop. The
// volume sent is (volume + volumeDelta) x globalVolume (0..64) x volumeScale >> 12, volumeScale
// when both volumes are at 64; MOD, which has no global volume, passes 64. A period below the
// rules' highest pitch (PlaybackRules::highestPitchPeriod) plays at that pitch.
void UpdateVoices(Module* module, ChannelState* channel, SampleRecord* sample, int globalVolume);
// Sends a voice's pan (0..255) under the module's rules for the middle (PlaybackRules::exactCentrePan).
void SendVoicePan(const Module* module, int voice, int pan);
// The number of a link's voice (its index in VoiceLinks).
int LinkVoiceNumber(const VoiceLink* link);

// One half period of a sine of amplitude 255, 32 entries.
extern const uint8_t SineTable[32];
// Vibrato (tremolo = false) or tremolo waveform value 0..255 for a position -32..31; waveform
// numbers 4..7 act as 0..3.
int WaveformValue(int waveform, int position, bool tremolo);
// A pseudo-random byte for the random waveform (output thread only).
uint8_t RandomByte();

// Puts the channels' voice links and the random waveform's generator back to their program-start
// values.
void ResetTick();

}  // namespace brix
