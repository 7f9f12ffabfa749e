// sound_driver.h -- the voice driver record, the voice record and the sound settings the player steers.
//
// Two threads meet in these records. The control thread (the program's main thread) makes every
// driver call; the output thread (the DirectSound mixing thread or the WaveOut refill thread) runs
// MixPass, the mixers and, inside them, the player's tick handlers, which call the voice operations
// too. Every field the two threads share is one aligned atomic accessed with relaxed ordering
// (RelaxedAtomic), so a voice can be steered while it is being mixed without a lock.
#pragma once

#include "brix/sound.h"

#include <atomic>
#include <cstdint>
#include <type_traits>

namespace brix {

struct SampleRecord;

// One aligned value shared between the control and output threads, read and written with relaxed
// ordering; it reads and assigns like the plain value it holds.
template <typename T>
struct RelaxedAtomic {
    static_assert(std::atomic<T>::is_always_lock_free);
    std::atomic<T> value;

    constexpr RelaxedAtomic() : value(T{}) {}
    constexpr RelaxedAtomic(T v) : value(v) {}
    RelaxedAtomic(const RelaxedAtomic&) = delete;
    // Assigning one shared value to another copies the value it holds.
    RelaxedAtomic& operator=(const RelaxedAtomic& other)
    {
        value.store(other.value.load(std::memory_order_relaxed), std::memory_order_relaxed);
        return *this;
    }

    operator T() const { return value.load(std::memory_order_relaxed); }
    RelaxedAtomic& operator=(T v)
    {
        value.store(v, std::memory_order_relaxed);
        return *this;
    }
    T operator->() const requires std::is_pointer_v<T> { return value.load(std::memory_order_relaxed); }
};

// The two links of a circular voice list. A list head is a bare VoiceRing (IdleVoices, a module's
// voice list); a list is empty when its head points to itself, which is how a VoiceRing starts.
struct VoiceRing {
    RelaxedAtomic<VoiceRing*> nextVoice;
    RelaxedAtomic<VoiceRing*> prevVoice;

    constexpr VoiceRing() : nextVoice(this), prevVoice(this) {}
    VoiceRing(const VoiceRing&) = delete;
    VoiceRing& operator=(const VoiceRing&) = delete;
};

// Where one sound of a voice stands for the interpolating mixers: its sample, play position
// and step, and the gains it is heard at, ramping toward their targets.
struct MixCursor {
    SampleRecord* sample = nullptr;  // null: nothing sounding
    uint64_t position = 0;           // 32.32 frames
    uint64_t step = 0;               // 32.32 frames per output frame
    bool backward = false;           // inside a ping-pong loop, going down
    bool surround = false;           // right channel phase-inverted
    int32_t gainLeft = 0;            // current gains, 65536 = volume 255
    int32_t gainRight = 0;
    int32_t targetLeft = -1;  // gains the ramp heads for; -1 = none yet
    int32_t targetRight = -1;
    int32_t stepLeft = 0;  // gain change per output frame while ramping
    int32_t stepRight = 0;
    uint32_t rampFrames = 0;  // output frames left in the ramp
    uint32_t epoch = 0;       // MixEpoch when sample was last seen playing
};

// The interpolating mixers' memory of a voice between passes: the note they last played, so that
// a new note or a stop from a tick fades it out instead of cutting it (mixer.h, CaptureTail).
struct VoiceMix {
    uint32_t seenStart = 0;  // startCount at the last pass
    bool idle = false;       // last mixed from IdleVoices, ahead of the ticks of the pass
    MixCursor note;          // the voice's own sound as last mixed
};

// One voice, shared by the player (which steers it) and the mixer (which plays and advances it).
struct Voice : VoiceRing {
    RelaxedAtomic<int32_t> index;         // the voice's own number in VoiceArray
    RelaxedAtomic<int32_t> volume;        // player's copy of the last volume set, 0..255
    RelaxedAtomic<int32_t> frequency;     // player's copy of the last frequency set, Hz
    RelaxedAtomic<int32_t> pan;           // player's copy of the last pan set, 0..255 or -1
    RelaxedAtomic<int32_t> mixVolume;     // volume given to SetVoiceVolume, 0..255
    RelaxedAtomic<int32_t> mixFrequency;  // frequency given to SetVoiceFrequency, Hz, before clamping
    RelaxedAtomic<int32_t> mixPan;        // pan given to SetVoicePan, 0..255; -1 = both channels at full volume
    RelaxedAtomic<uint32_t> startOffset;  // frame at which the next StartVoice begins; StartVoice clears it
    RelaxedAtomic<uint8_t> muted;         // non-zero: keeps running but contributes silence
    RelaxedAtomic<uint8_t> surround;      // non-zero: both channels at centreVolume, one phase-inverted
    RelaxedAtomic<int32_t> priority;      // the sample's priority while playing, 0 when idle
    RelaxedAtomic<uint8_t> reserved;      // player flag: the voice allocator skips it
    RelaxedAtomic<uint8_t> paused;        // non-zero: the mixer skips the voice and does not advance it
    RelaxedAtomic<SampleRecord*> sample;  // sample being played; null = idle
    RelaxedAtomic<uint8_t> leftVolume;    // mixing volumes derived from mixVolume and mixPan, 0..255
    RelaxedAtomic<uint8_t> rightVolume;
    RelaxedAtomic<uint8_t> centreVolume;   // mixVolume / 2, used by surround
    RelaxedAtomic<uint32_t> position;      // integer part of the play position, frames
    RelaxedAtomic<uint32_t> fraction;      // fractional part of the position, 2^-32 frame
    RelaxedAtomic<uint32_t> stepFraction;  // fractional part of the step per output frame, 2^-32 frame
    RelaxedAtomic<uint32_t> stepInteger;   // integer part of the step per output frame, frames
    RelaxedAtomic<int32_t> direction;      // VOICE_FORWARD, or VOICE_BACKWARD inside a ping-pong loop
    RelaxedAtomic<uint32_t> startCount;    // StartVoice calls so far: tells the ramping mixers a note began
    VoiceMix mix;                          // the interpolating mixers' own state, output thread only
};

constexpr int32_t VOICE_FORWARD = 1;
constexpr int32_t VOICE_BACKWARD = 2;

// Circular voice lists. Only the output thread relinks voices while a pass may run; the control
// thread relinks only after WaitMixIdle, with the owning module withdrawn.
void VoiceListInit(VoiceRing* head);                  // makes the list empty
void VoiceListAppend(VoiceRing* head, Voice* voice);  // links voice (on no list) at the tail
void VoiceListRemove(Voice* voice);                   // unlinks voice; it then points to itself

// Upload flags of UploadSample.
constexpr int UPLOAD_8BIT = 0x008;      // 8-bit data
constexpr int UPLOAD_16BIT = 0x010;     // 16-bit little-endian data; the byte count is doubled
constexpr int UPLOAD_STEREO = 0x040;    // interleaved left/right frames; the byte count is doubled
constexpr int UPLOAD_UNSIGNED = 0x080;  // unsigned data, converted to signed
constexpr int UPLOAD_SIGNED = 0x100;    // signed data, stored as they are
constexpr int UPLOAD_DELTA = 0x200;     // delta-coded data, integrated before storing

// A voice driver: a display name and seventeen operations in this slot order. Voice numbers are
// indexes into VoiceArray that the caller has already checked against VoiceCount.
struct SoundDriver {
    char name[256];
    void (*EnumOutputs)();                                              // 0: lists the devices of OutputType
    bool (*OpenDriver)(int rate, int ringBlocks);                       // 1: rate in Hz; starts output
    void (*CloseDriver)();                                              // 2: stops output, frees mixing memory
    int (*AllocVoices)(int count);                                      // 3: count allocated, 0 = failure
    bool (*UploadSample)(SampleRecord* sample, void* data, int flags);  // 4: converts data in place, copies it
    void* (*GetSampleData)(SampleRecord* sample);                       // 5: the sample's data, null for none
    bool (*IsSampleValid)(SampleRecord* sample);                        // 6
    bool (*StartVoice)(int voice, SampleRecord* sample);                // 7
    bool (*StopVoice)(int voice);                                       // 8: false when no voice array exists
    bool (*SetVoiceFrequency)(int voice, int hz);                       // 9
    bool (*SetVoiceVolume)(int voice, int volume);                      // 10: 0..255
    bool (*SetVoicePan)(int voice, int pan);                            // 11: 0..255 or -1
    int (*GetVoicePosition)(int voice);                                 // 12: frames
    bool (*IsVoicePlaying)(int voice);                                  // 13
    bool (*DriverSpare)();                                              // 14: always true
    int (*EchoOn)();                                                    // 15: non-zero when echo is on
    void (*EchoOff)();                                                  // 16
};

// "Win32 Software Driver": mixes every voice into 16-bit stereo for WaveOut or DirectSound.
extern SoundDriver SoftwareDriver;
// "NoSound Driver": accepts every call and produces nothing.
extern SoundDriver SilentDriver;
// The driver every player call goes through; the software driver at program start.
extern SoundDriver* CurrentDriver;

// The voices. AllocVoices publishes VoiceCount only once every voice is built and linked; a pass
// does nothing while it is 0.
extern std::atomic<int> VoiceCount;     // number of voice records, 0 while none are usable
extern std::atomic<Voice*> VoiceArray;  // VoiceCount records, null when none are allocated
extern VoiceRing IdleVoices;            // voices that belong to no module
// Releases the voice array (the player does, after CloseDriver); VoiceCount becomes 0.
void FreeVoiceArray();

// Set by the output thread for the whole of each MixPass.
extern std::atomic<uint8_t> MixBusy;
// Returns once no MixPass is running. A caller that first withdraws a module (clears its playing
// flag) and then calls this knows no pass can still be using that module, nor any sample of it:
// it also advances MixEpoch, so that no fading tail of an earlier note outlives the call.
void WaitMixIdle();
// Advanced by every WaitMixIdle; a pass reads it once, after setting MixBusy.
extern std::atomic<uint32_t> MixEpoch;

// Levels of the interpolating mixers (the other variants ignore them). Read by every pass, so
// they may change while a module plays.
extern RelaxedAtomic<int> VolumeRampMs;  // ramp length of volume and pan changes, note starts
                                         // and stops, ms (0 = none; default 2)
// Output gain, 65536 = unity (0 dB), applied once to the 32-bit sums before they saturate.
extern RelaxedAtomic<int32_t> MixGain;
// When set, ClearMix halves the accumulators instead of clearing them (echo; the software
// driver's EchoOn and EchoOff set it).
extern RelaxedAtomic<uint8_t> EchoActive;

// Puts the settings, device list and voice state back to their program-start values (after
// CloseDriver).
void ResetSoundDriver();

}  // namespace brix
