// software_driver.cpp -- the "Win32 Software Driver": voices mixed in software into a ring of
// accumulators and handed to a WaveOut or DirectSound output device.
#include "audio/software_driver.h"

#include "audio/sample_record.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace brix {

// Keeps the voices' playing state and selects the mixer and output routines that turn it into
// sound. SoftOpenDriver sets Mixer, Output and the ring, and has to succeed before a pass, because
// the mixing wrappers call straight through Mixer. The control functions in the SoftwareDriver
// table only write Voice fields; a pass reads them, possibly on another thread, so the order of
// those writes matters. MixPass clears the accumulators, adds the idle list's voices and then lets
// SoundSource add its own, while ConvertMix makes the 16-bit output in a separate call.
CpuFeatures (*DriverCpu)() = DetectCpu;

// Returns a reference, so a caller can also install another driver. An empty slot is filled with
// SoftwareDriver on access, so the slot is never null when returned.
SoundDriver*& CurrentDriverSlot()
{
    SoundDriver*& driver = ActiveSound->driver.currentDriver;
    if (!driver)
        driver = &SoftwareDriver;
    return driver;
}

namespace {

// The owner (the module) whose tick runs on this thread, null outside a tick: a note its tick
// cuts may fade out with its chunks.
thread_local const void* TickOwner = nullptr;

// Before a note is cut by a new one or a stop: let a ramping mixer fade it out.
void KeepTail(Voice& v)
{
    // With no owner on this thread the note is cut at once, and a mixer without MixTails has
    // nothing that could play a tail.
    if (TickOwner && Mixer && Mixer->MixTails)
        CaptureTail(v, TickOwner);
}

const char* const STANDARD_SUFFIX = " (Standard Blend Mode Mixer - Stereo 16bit)";
const char* const STANDARD_P6_SUFFIX = " (Standard Blend Mode Mixer P6 - Stereo 16bit)";
const char* const MMX_P5_SUFFIX = " (MMX P5 Optimized Mixer - Stereo 16bit)";
const char* const MMX_P6_SUFFIX = " (MMX P6 Optimized Mixer - Stereo 16bit)";

// The interpolating variants, by MixerChoice.
struct InterpVariant {
    int choice;
    MixerVariant variant;
    const MixerRoutines* routines;
    const char* suffix;
};
const InterpVariant INTERP_VARIANTS[] = {
    {MIXER_CHOICE_NEAREST, MIXER_NEAREST, &NearestMixer, " (Nearest Headroom Mixer - Stereo 16bit)"},
    {MIXER_CHOICE_LINEAR, MIXER_LINEAR, &LinearMixer, " (Linear Interpolation Mixer - Stereo 16bit)"},
    {MIXER_CHOICE_CUBIC, MIXER_CUBIC, &CubicMixer, " (Cubic Interpolation Mixer - Stereo 16bit)"},
    {MIXER_CHOICE_SINC, MIXER_SINC, &SincMixer, " (Windowed Sinc 8-tap Mixer - Stereo 16bit)"},
};

// Null means the choice is not an interpolating one, and ChooseMixer goes on to decide by
// processor.
const InterpVariant* InterpVariantFor(int choice)
{
    for (const InterpVariant& v : INTERP_VARIANTS)
        if (v.choice == choice)
            return &v;
    return nullptr;
}

// Both names expand to fields of whichever sound is active at the point of use. OpenedOutput is
// held apart from Output because SoftEnumOutputs can point Output elsewhere while a device is
// open.
#define OpenedOutput (ActiveSound->driver.openedOutput)
#define StandardInUse (ActiveSound->driver.standardInUse)

// The output routines for OutputType, and the text they add to the description.
const OutputRoutines* OutputFor(int type, const char** suffix)
{
    if (type == OUTPUT_WAVEOUT) {
        *suffix = " - WaveOut Multimedia output";
        return &WaveOutOutput;
    }
    if (type == OUTPUT_PULLED) {
        *suffix = " - pulled by the caller";
        return &PulledOutput;
    }
    *suffix = type == OUTPUT_DIRECTSOUND ? " - Direct Sound output" : " - Unknown output device!";
    // An unknown type gets these routines too, so the result is never null; only the suffix tells
    // the difference.
    return &DirectSoundOutput;
}

void FreeRing()
{
    // The ring comes from aligned new, so it has to go back through the aligned delete with the
    // same 16.
    if (MixRing)
        operator delete[](MixRing, std::align_val_t(16));
    MixRing = nullptr;
}

Voice& VoiceAt(int voice)
{
    // The relaxed load orders nothing and checks nothing: the array must exist and the index must
    // lie within it.
    return VoiceArray.load(std::memory_order_relaxed)[voice];
}

// Recomputes the per-channel volumes from mixVolume and mixPan.
void ApplyPan(Voice& v)
{
    const int volume = v.mixVolume;
    const int pan = v.mixPan;
    // Pan -1 gives both sides the full volume. Other pans divide it: volume 200 at pan 64 gives
    // left 191 * 200 / 255 = 149 and right 64 * 200 / 255 = 50.
    if (pan == -1) {
        v.leftVolume = static_cast<uint8_t>(volume);
        v.rightVolume = static_cast<uint8_t>(volume);
        return;
    }
    // 128 is a hair right of 127.5, the middle of 0..255: a voice that asks for the middle gets
    // the right side's volume on both.
    const int left = pan == 128 && v.evenCentre ? pan : 255 - pan;
    v.leftVolume = static_cast<uint8_t>(left * volume / 255);
    v.rightVolume = static_cast<uint8_t>(pan * volume / 255);
}

void SoftEnumOutputs()
{
    const char* suffix;
    Output = OutputFor(OutputType, &suffix);
    Output->ScanDevices();
}

bool SoftOpenDriver(int rate, int ringBlocks)
{
    MixRate = rate;
    // The division drops any part frame: 44100 Hz with 25 ms gives 1102 frames, not 1102.5.
    FramesPerBlock = rate * BufferMs / 1000;
    std::strcpy(DriverDescription, "Win32 Software Driver");
    EchoActive = 0;
    RingBytes = 0;
    AccumShift = 0;

    const char* outputSuffix;
    Output = OutputFor(OutputType, &outputSuffix);
    OpenedOutput = Output;
    std::strcat(DriverDescription, outputSuffix);

    const char* mixerSuffix;
    // ChooseMixer may rewrite MixerChoice, so the lookup below has to come after it.
    const MixerVariant variant = ChooseMixer(DriverCpu(), MixerChoice, &mixerSuffix);
    // Opened again without a close: the earlier hold on the tables goes first.
    if (StandardInUse)
        FreeVolumeTables();
    StandardInUse = false;
    if (const InterpVariant* interp = InterpVariantFor(MixerChoice); interp && interp->variant == variant) {
        Mixer = interp->routines;
        // These mixers sum in 32 bits, 8 bytes per stereo frame against 4 in the output, so the
        // ring is doubled.
        AccumShift = 1;
    } else if (variant == MIXER_STANDARD) {
        Mixer = &StandardMixer;
        AccumShift = 1;
        if (!BuildVolumeTables()) {
            DriverError = PLAYER_NO_VOLUME_TABLES;
            return false;
        }
        // Set only once the tables are held, so that closing never gives up a hold that was not
        // taken.
        StandardInUse = true;
    }
#if defined(__SSE2__)
    else {
        Mixer = variant == MIXER_MMX_P6 ? &MmxP6Mixer : &MmxP5Mixer;
    }
#endif
    std::strcat(DriverDescription, mixerSuffix);

    BytesPerBlock = FramesPerBlock * 4;
    // The shift also scales the extra 4096 bytes: 4 blocks of 4408 bytes give (17632 + 4096) << 1
    // = 43456.
    RingBytes = (BytesPerBlock * ringBlocks + 4096) << AccumShift;
    FreeRing();
    MixRing = new (std::align_val_t(16), std::nothrow) uint8_t[RingBytes + 256]();
    if (!MixRing) {
        DriverError = PLAYER_NO_MIX_RING;
        return false;
    }
    // The device opens last, with mixer and ring in place. If it fails, both stay held until a
    // close or the next open releases them.
    return Output->OpenDevice(rate);
}

void SoftCloseDriver()
{
    // The device closes before the tables and the ring go, since mixing reads both.
    if (OpenedOutput)
        OpenedOutput->CloseDevice();
    OpenedOutput = nullptr;
    if (StandardInUse)
        FreeVolumeTables();
    StandardInUse = false;
    FreeRing();
}

int SoftAllocVoices(int count)
{
    // A count of zero makes new passes return early while the array is replaced; the real count is
    // stored only after every voice is set up.
    VoiceCount = 0;
    if (count < 1)
        count = 1;
    // Links into a released array would dangle: the idle list starts afresh with it.
    if (Voice* old = VoiceArray.exchange(nullptr)) {
        delete[] old;
        VoiceListInit(&IdleVoices);
    }
    Voice* voices = new (std::nothrow) Voice[count];
    if (!voices)
        return 0;
    // Stored before the loop because the setters called there find their voice through VoiceArray.
    VoiceArray = voices;
    for (int i = 0; i < count; ++i) {
        Voice& v = voices[i];
        v.index = i;
        v.direction = VOICE_FORWARD;
        v.frequency = 44100;
        v.volume = 255;
        v.pan = 128;
        v.muted = 0;
        v.evenCentre = 0;
        SoftwareDriver.SetVoiceFrequency(i, 44100);
        SoftwareDriver.SetVoiceVolume(i, 255);
        SoftwareDriver.SetVoicePan(i, 128);
        VoiceListAppend(&IdleVoices, &v);
    }
    VoiceCount = count;
    return count;
}

// Decodes in place, so the caller's buffer is changed, then copies it to sample->data, which must
// already hold length frames. Deltas are summed before the sign is flipped, as the deltas run over
// the stored values.
bool SoftUploadSample(SampleRecord* sample, void* data, int flags)
{
    if (!sample) {
        DriverError = PLAYER_NULL_SAMPLE;
        return false;
    }
    if (!sample->data) {
        DriverError = PLAYER_NO_SAMPLE_MEMORY;
        return false;
    }
    size_t bytes = sample->length;
    if (flags & UPLOAD_16BIT)
        bytes *= 2;
    if (flags & UPLOAD_STEREO)
        bytes *= 2;
    auto* in = static_cast<uint8_t*>(data);
    if (flags & UPLOAD_DELTA) {
        if (flags & UPLOAD_8BIT) {
            // The sum wraps at 8 bits by design of the arithmetic: deltas 100 and 100 give 200,
            // which reads as -56 when signed.
            uint8_t sum = 0;
            for (size_t i = 0; i < bytes; ++i)
                in[i] = sum = static_cast<uint8_t>(sum + in[i]);
        } else if (flags & UPLOAD_16BIT) {
            uint16_t sum = 0;
            for (size_t i = 0; i + 1 < bytes; i += 2) {
                sum = static_cast<uint16_t>(sum + (in[i] | in[i + 1] << 8));
                in[i] = static_cast<uint8_t>(sum);
                in[i + 1] = static_cast<uint8_t>(sum >> 8);
            }
        }
    }
    if (flags & UPLOAD_UNSIGNED) {
        if (flags & UPLOAD_8BIT) {
            for (size_t i = 0; i < bytes; ++i)
                in[i] ^= 0x80;
        } else if (flags & UPLOAD_16BIT) {
            // Samples are low byte first, so the sign bit sits in the odd bytes.
            for (size_t i = 1; i < bytes; i += 2)
                in[i] ^= 0x80;
        }
    }
    std::memcpy(sample->data, in, bytes);
    return true;
}

void* SoftGetSampleData(SampleRecord* sample)
{
    return sample ? sample->data : nullptr;
}

bool SoftIsSampleValid(SampleRecord* sample)
{
    return sample != nullptr;
}

bool SoftStartVoice(int voice, SampleRecord* sample)
{
    Voice& v = VoiceAt(voice);
    KeepTail(v);
    // The position is set before the sample, so that a pass on the other thread never plays the
    // new sample from the old position.
    v.position = static_cast<uint32_t>(v.startOffset);
    v.fraction = 0;
    v.direction = VOICE_FORWARD;
    // The offset serves one start only; the next begins at frame 0 unless it is set again.
    v.startOffset = 0;
    v.priority = sample ? sample->priority : 0;
    v.startCount = v.startCount + 1;
    v.sample = sample;
    return true;
}

bool SoftStopVoice(int voice)
{
    if (!VoiceArray.load(std::memory_order_relaxed))
        return false;
    Voice& v = VoiceAt(voice);
    KeepTail(v);
    // Cleared first, since the mixers' walk skips a voice without a sample.
    v.sample = nullptr;
    v.position = 0;
    v.fraction = 0;
    v.priority = 0;
    return true;
}

// Turns the rate into a 32.32 fixed-point step per output frame: 66150 Hz at a MixRate of 44100
// gives integer 1 and fraction 0x80000000. The step uses the MixRate of this moment, so a later
// rate change needs another call. mixFrequency keeps the request before clamping.
bool SoftSetVoiceFrequency(int voice, int hz)
{
    Voice& v = VoiceAt(voice);
    v.mixFrequency = hz;
    const uint32_t h = static_cast<uint32_t>(hz < 100 ? 100 : hz > 705600 ? 705600 : hz);
    const uint32_t rate = MixRate > 0 ? static_cast<uint32_t>(MixRate) : 1;
    v.stepInteger = h / rate;
    v.stepFraction = static_cast<uint32_t>((static_cast<uint64_t>(h % rate) << 32) / rate);
    return true;
}

bool SoftSetVoiceVolume(int voice, int volume)
{
    Voice& v = VoiceAt(voice);
    v.mixVolume = volume;
    ApplyPan(v);
    // A surround voice plays both sides at this half volume, in place of the panned pair.
    v.centreVolume = static_cast<uint8_t>(volume >> 1);
    return true;
}

bool SoftSetVoicePan(int voice, int pan)
{
    Voice& v = VoiceAt(voice);
    v.mixPan = pan;
    ApplyPan(v);
    return true;
}

int SoftGetVoicePosition(int voice)
{
    return static_cast<int>(static_cast<uint32_t>(VoiceAt(voice).position));
}

bool SoftIsVoicePlaying(int voice)
{
    // A paused voice still counts as playing; an unlooped one stops counting when the walk reaches
    // its end and clears the sample.
    return VoiceArray.load(std::memory_order_relaxed) && VoiceAt(voice).sample != nullptr;
}

bool SoftSpare()
{
    return true;
}

int SoftEchoOn()
{
    if (!MixRing)
        return 0;
    // While this is set, the 32-bit accumulators are halved instead of zeroed on clearing, so old
    // sound decays: 1000, 500, 250.
    EchoActive = 1;
    return 1;
}

void SoftEchoOff()
{
    EchoActive = 0;
}

}  // namespace

// Swaps the record under a sounding voice without restarting it; an idle voice stays idle. The
// fraction is left as it was.
void SwitchVoiceSample(Voice& v, SampleRecord* sample)
{
    SampleRecord* playing = v.sample;
    if (!playing || !sample)
        return;
    const bool looped = (sample->loopMode & (LOOP_FORWARD | LOOP_PINGPONG)) && sample->loopLength > 0;
    const uint32_t end = sample->loopStart + sample->loopLength;
    uint32_t position = v.position;
    // Folds into the new loop: start 100, length 50 and position 170 give 100 + 70 % 50 = 120.
    if (looped && position >= end)
        position = sample->loopStart + (position - sample->loopStart) % sample->loopLength;
    // Only a ping-pong loop can be played backward, so other records turn the voice forward.
    const bool backward = v.direction == VOICE_BACKWARD && looped && (sample->loopMode & LOOP_PINGPONG);
    v.position = position;
    v.direction = backward ? VOICE_BACKWARD : VOICE_FORWARD;
    // A note cut later in this tick still fades out, now from the new record.
    if (v.mix.note.sample == playing) {
        v.mix.note.sample = sample;
        v.mix.note.backward = backward;
    }
    v.sample = sample;
}

void ResetSoftwareDriver()
{
    RestartState(ActiveSound->driver);
    // DriverCpu is a global outside the sound's driver state, so it is put back separately.
    DriverCpu = DetectCpu;
}

SoundDriver SoftwareDriver = {
    "Win32 Software Driver",
    SoftEnumOutputs,
    SoftOpenDriver,
    SoftCloseDriver,
    SoftAllocVoices,
    SoftUploadSample,
    SoftGetSampleData,
    SoftIsSampleValid,
    SoftStartVoice,
    SoftStopVoice,
    SoftSetVoiceFrequency,
    SoftSetVoiceVolume,
    SoftSetVoicePan,
    SoftGetVoicePosition,
    SoftIsVoicePlaying,
    SoftSpare,
    SoftEchoOn,
    SoftEchoOff,
};

// An interpolating choice wins whatever the processor. Otherwise mixerChoice may be changed to the
// standard one, and suffix is set on every path.
MixerVariant ChooseMixer(const CpuFeatures& cpu, int& mixerChoice, const char** suffix)
{
    if (const InterpVariant* interp = InterpVariantFor(mixerChoice)) {
        *suffix = interp->suffix;
        return interp->variant;
    }
    if (!cpu.hasCpuid) {
        mixerChoice = MIXER_CHOICE_STANDARD;
        *suffix = STANDARD_SUFFIX;
        return MIXER_STANDARD;
    }
    const bool p6 = cpu.family >= 6;
#if !defined(__SSE2__)
    // Keeps the MMX variants from being returned in a build where SoftOpenDriver has no branch for
    // them.
    const bool packed = false;
#else
    const bool packed = cpu.hasMmx;
#endif
    if (mixerChoice == MIXER_CHOICE_STANDARD || !packed) {
        *suffix = p6 ? STANDARD_P6_SUFFIX : STANDARD_SUFFIX;
        return MIXER_STANDARD;
    }
    // Asked for by name, P6 is P6 whatever the family; automatically, only from family 6.
    if (mixerChoice == MIXER_CHOICE_MMX_P5 || (!p6 && mixerChoice != MIXER_CHOICE_MMX_P6)) {
        *suffix = MMX_P5_SUFFIX;
        return MIXER_MMX_P5;
    }
    *suffix = MMX_P6_SUFFIX;
    return MIXER_MMX_P6;
}

void ClearMix(uint8_t* dst, uint32_t bytes)
{
    Mixer->ClearMix(dst, bytes);
}

void MixVoices(uint8_t* dst, VoiceRing* list, uint32_t bytes)
{
    Mixer->MixVoices(dst, list, bytes);
}

void ConvertMix(const uint8_t* src, uint8_t* dst, uint32_t bytes)
{
    Mixer->ConvertMix(src, dst, bytes);
}

void MixPass(uint8_t* dst, uint32_t bytes)
{
    if (VoiceCount.load(std::memory_order_acquire) == 0)
        return;
    // Sequentially consistent, against StopModule's clearing of playing before WaitMixIdle: either
    // this pass sees the module withdrawn, or the control thread sees the pass running.
    MixBusy.store(1);
    ClearMix(dst, bytes);
    MixVoices(dst, &IdleVoices, bytes);
    if (SoundSource)
        SoundSource(dst, bytes);
    if (Mixer->FinishMix)
        Mixer->FinishMix();
    // The release store makes the pass's writes visible to a thread that sees the flag cleared
    // with an acquiring load.
    MixBusy.store(0, std::memory_order_release);
}

void MixChunk(uint8_t* dst, VoiceRing* voices, const void* owner, uint32_t bytes)
{
    MixVoices(dst, voices, bytes);
    // Tails are added to the same accumulators as the voices, and owner tells the mixer whose
    // tails to add.
    if (Mixer->MixTails)
        Mixer->MixTails(dst, owner, bytes);
}

// Affects the calling thread only. Pass null when the tick ends, or later cuts on this thread
// would still leave tails for that owner.
void SetTickOwner(const void* owner)
{
    TickOwner = owner;
}

}  // namespace brix
