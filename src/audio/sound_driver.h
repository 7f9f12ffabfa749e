// sound_driver.h -- the voice driver record, the voice record and the sound settings the player steers.
//
// Two threads meet in these records. The control thread (the program's main thread) makes every
// driver call; the output thread (the DirectSound mixing thread or the WaveOut refill thread) runs
// MixPass, the mixers and, inside them, the player's tick handlers, which call the voice operations
// too. Every field the two threads share is one aligned atomic accessed with relaxed ordering
// (RelaxedAtomic), so a voice can be steered while it is being mixed without a lock.
#pragma once

#include "brix/player.h"
#include "brix/sound.h"
#include "platform/facade/dsound.h"

#include <atomic>
#include <new>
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

// A voice's resonant low-pass as the interpolating mixers run it (audio/mixer_filter.h): the
// coefficients for the parameters last seen and the last two outputs of each side.
struct FilterState {
    bool on = false;      // the voice is filtered
    int32_t cutoff = -1;  // Voice::filterCutoff, filterResonance and the rate the coefficients are for
    int32_t resonance = -1;
    int32_t rate = 0;
    bool wide = false;        // Voice::filterWide the coefficients are for
    uint32_t seenResets = 0;  // Voice::filterResets when the history was last cleared
    double a0 = 1, b0 = 0, b1 = 0;
    double y1[2] = {0, 0};  // left, right; accumulator units
    double y2[2] = {0, 0};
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
    bool rising = false;      // a note that began rises from silence over the voice's edge ramp
    uint32_t epoch = 0;       // MixEpoch when sample was last seen playing
    FilterState filter;       // kept with a cut note's tail, which fades out filtered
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
    RelaxedAtomic<uint8_t> evenCentre;    // non-zero: pan 128 gives both channels the same volume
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
    // The resonant low-pass the interpolating mixers run the voice through (audio/mixer_filter.h).
    RelaxedAtomic<uint8_t> filtered;         // non-zero: filter the voice
    RelaxedAtomic<int32_t> filterCutoff;     // cutoff 0..127 x (modifier + 256), modifier -256..256
    RelaxedAtomic<int32_t> filterResonance;  // 0..127
    RelaxedAtomic<uint32_t> filterResets;    // each new count clears the filter's history
    RelaxedAtomic<uint8_t> filterWide;       // ModPlug's wide range: the cutoff in 1/20 octaves, another damping
    // The player's own ramps for the ramping mixers, output frames (0: VolumeRampMs): a player
    // that ramps as its tracker does sets them before it changes the voice.
    RelaxedAtomic<uint32_t> changeRamp;  // a volume or pan change
    RelaxedAtomic<uint32_t> edgeRamp;    // a note's rise and the fade of the note it cuts
    VoiceMix mix;                        // the interpolating mixers' own state, output thread only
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

// Releases the voice array (the player does, after CloseDriver); VoiceCount becomes 0.
void FreeVoiceArray();

// Returns once no MixPass is running. A caller that first withdraws a module (clears its playing
// flag) and then calls this knows no pass can still be using that module, nor any sample of it:
// it also advances MixEpoch, so that no fading tail of an earlier note outlives the call.
void WaitMixIdle();

// Puts the settings, device list and voice state back to their program-start values (after
// CloseDriver).
void ResetSoundDriver();

struct MixerRoutines;   // audio/mixer.h
struct OutputRoutines;  // audio/software_driver.h

// A note cut inside a tick, fading out with its owner's chunks (the interpolating mixers).
struct CutTail {
    const void* owner;  // the module whose chunks mix it
    MixCursor cursor;
};
constexpr int MAX_MIX_TAILS = 64;  // more cuts at once are cut hard

// ---- The sound context ----
//
// Everything the voice driver, the mixers and the player keep from one call to the next lives in
// one context, so that two players render at once on two threads, each as it would alone. The
// push path (the player's control interface, the show, the output threads) uses the default
// context; a player object owns one of its own. ActiveSound selects the context of the calling
// thread (SoundContextScope sets it around a call); a thread the output starts takes its
// creator's. The names below (VoiceCount, MixRing, ...) are the fields of the active context.

// The sound settings and the voices (this file's part).
struct SoundState {
    // Set by the player's setting calls, read when the driver opens.
    int outputType = OUTPUT_DIRECTSOUND;
    int outputDevice = 0;
    int mixerChoice = MIXER_CHOICE_AUTO;
    int bufferMs = 40;
    int latencyMs = 10;
    // The voices. AllocVoices publishes voiceCount only once every voice is built and linked; a
    // pass does nothing while it is 0.
    std::atomic<int> voiceCount{0};           // number of voice records, 0 while none are usable
    std::atomic<Voice*> voiceArray{nullptr};  // voiceCount records, null when none are allocated
    VoiceRing idleVoices;                     // voices that belong to no module
    std::atomic<uint8_t> mixBusy{0};          // set by the output thread for the whole of each MixPass
    std::atomic<uint32_t> mixEpoch{0};        // advanced by every WaitMixIdle; a pass reads it once
    // Levels of the interpolating mixers (the other variants ignore them), read by every pass.
    RelaxedAtomic<int> volumeRampMs{2};     // ramp of volume and pan changes, note starts and stops, ms
    RelaxedAtomic<int32_t> mixGain{65536};  // output gain, 65536 = unity, applied before saturating
    RelaxedAtomic<uint8_t> echoActive;      // ClearMix halves the accumulators instead of clearing
    // The last enumeration of output devices and the driver's description of itself.
    int deviceCount = 0;
    char deviceNames[MAX_OUTPUT_DEVICES][256] = {};
    char driverDescription[256] = {};
    int mixRate = 0;  // Hz given to the last OpenDriver
    // The driver's and its output devices' last error (brix/sound.h's PLAYER_* codes); the player
    // takes it into PlayerError when a driver call fails.
    uint8_t driverError = 0;
    // What a pass mixes after the idle voices: the player installs its playing modules here when
    // it opens the output, so the driver never calls up into the player by name.
    void (*source)(uint8_t* dst, uint32_t bytes) = nullptr;
};

// The open software driver (audio/software_driver.h).
struct SoftwareDriverState {
    SoundDriver* currentDriver = nullptr;  // the driver every player call goes through (CurrentDriver)
    int framesPerBlock = 0;                // MixRate x BufferMs / 1000, truncated
    int bytesPerBlock = 0;                 // framesPerBlock x 4 (16-bit stereo)
    int accumShift = 0;          // 1 standard and interpolating mixers (8 accumulator bytes a frame), 0 MMX (4)
    uint8_t* mixRing = nullptr;  // 16-byte aligned ring of accumulators, 256 spare bytes after it
    int ringBytes = 0;           // (bytesPerBlock x ring blocks + 4096) << accumShift
    int ringPos = 0;             // byte offset in mixRing of the next stretch to mix
    const MixerRoutines* mixer = nullptr;          // the variant in use, chosen by OpenDriver
    const OutputRoutines* output = nullptr;        // the device OpenDriver opened (or EnumOutputs bound)
    const OutputRoutines* openedOutput = nullptr;  // the device filled and closed until CloseDriver
    bool standardInUse = false;                    // the standard variant holds the volume tables
    GUID deviceGuids[MAX_OUTPUT_DEVICES] = {};     // DirectSound identifiers of the devices listed
};

// The interpolating mixers' memory between passes (audio/mixer_interp.cpp).
struct MixerTailState {
    CutTail tails[MAX_MIX_TAILS] = {};
    int tailCount = 0;
    uint32_t passEpoch = 0;  // MixEpoch as the pass began; older sample pointers are stale
    // The pass's accumulators from freshFrom to passEnd hold nothing yet: the first voice to reach
    // them writes instead of adding, and what none reaches is zeroed when the pass is converted.
    uint8_t* freshFrom = nullptr;
    uint8_t* passEnd = nullptr;
};

struct PlayerState;  // the player's part of the context (player/module.h)
struct TickState;    // the tick engines' part (player/tick.h)

struct SoundContext {
    SoundState sound;
    SoftwareDriverState driver;
    MixerTailState tails;
    PlayerState* player = nullptr;  // set by the player context that holds this one
    TickState* tick = nullptr;
    constexpr SoundContext() = default;
    constexpr SoundContext(PlayerState* playerPart, TickState* tickPart) : player(playerPart), tick(tickPart) {}
    SoundContext(const SoundContext&) = delete;
    SoundContext& operator=(const SoundContext&) = delete;
};

// The context of the calling thread: the default one unless a SoundContextScope is active. Read
// with the initial-exec model, so that a shared brix reads it without a call.
#if defined(__ELF__)
#define SOUND_CONTEXT_TLS __attribute__((tls_model("initial-exec")))
#else
#define SOUND_CONTEXT_TLS
#endif
extern thread_local constinit SoundContext* ActiveSound SOUND_CONTEXT_TLS;
// The default context (the control interface's).
extern constinit SoundContext DefaultSoundContext;
// The active context's current driver, the software driver until a setting call changes it.
SoundDriver*& CurrentDriverSlot();

// Makes context the calling thread's for the lifetime of the scope.
class SoundContextScope {
public:
    explicit SoundContextScope(SoundContext* context) : saved(ActiveSound) { ActiveSound = context; }
    ~SoundContextScope() { ActiveSound = saved; }
    SoundContextScope(const SoundContextScope&) = delete;
    SoundContextScope& operator=(const SoundContextScope&) = delete;

private:
    SoundContext* saved;
};

// Puts one part of the active context back to its start values.
template <typename T>
void RestartState(T& state)
{
    state.~T();
    new (&state) T();
}

// The fields of the active context under the names the driver, mixers and player use.
#define OutputType (ActiveSound->sound.outputType)
#define OutputDevice (ActiveSound->sound.outputDevice)
#define MixerChoice (ActiveSound->sound.mixerChoice)
#define BufferMs (ActiveSound->sound.bufferMs)
#define LatencyMs (ActiveSound->sound.latencyMs)
#define VoiceCount (ActiveSound->sound.voiceCount)
#define VoiceArray (ActiveSound->sound.voiceArray)
#define IdleVoices (ActiveSound->sound.idleVoices)
#define MixBusy (ActiveSound->sound.mixBusy)
#define MixEpoch (ActiveSound->sound.mixEpoch)
#define VolumeRampMs (ActiveSound->sound.volumeRampMs)
#define MixGain (ActiveSound->sound.mixGain)
#define EchoActive (ActiveSound->sound.echoActive)
#define DeviceCount (ActiveSound->sound.deviceCount)
#define DeviceNames (ActiveSound->sound.deviceNames)
#define DriverDescription (ActiveSound->sound.driverDescription)
#define MixRate (ActiveSound->sound.mixRate)
#define DriverError (ActiveSound->sound.driverError)
#define SoundSource (ActiveSound->sound.source)
#define CurrentDriver (CurrentDriverSlot())
#define FramesPerBlock (ActiveSound->driver.framesPerBlock)
#define BytesPerBlock (ActiveSound->driver.bytesPerBlock)
#define AccumShift (ActiveSound->driver.accumShift)
#define MixRing (ActiveSound->driver.mixRing)
#define RingBytes (ActiveSound->driver.ringBytes)
#define RingPos (ActiveSound->driver.ringPos)
#define Mixer (ActiveSound->driver.mixer)
#define Output (ActiveSound->driver.output)
#define DeviceGuids (ActiveSound->driver.deviceGuids)

}  // namespace brix
