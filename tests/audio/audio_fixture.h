// audio_fixture.h -- small samples, voices and a reference mixer built in the audio tests.
#pragma once

#include "audio/mixer.h"
#include "audio/sound_driver.h"
#include "player/module.h"
#include "player/player.h"

#include <ostream>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace brix;

// A sample record with its own data (256 spare bytes, as loaders allocate).
struct TestSample {
    std::vector<uint8_t> bytes;
    SampleRecord rec{};

    // Frames given as values: 8-bit or 16-bit, mono (one value per frame) or stereo (two).
    TestSample(const std::vector<int>& values, int bits, bool stereo, uint8_t loopMode, uint32_t loopStart,
               uint32_t loopLength)
    {
        const size_t perFrame = stereo ? 2 : 1;
        const size_t frames = values.size() / perFrame;
        bytes.assign(values.size() * (bits / 8) + 256, 0);
        for (size_t i = 0; i < values.size(); ++i) {
            if (bits == 8) {
                bytes[i] = static_cast<uint8_t>(values[i]);
            } else {
                const int16_t w = static_cast<int16_t>(values[i]);
                std::memcpy(&bytes[2 * i], &w, 2);
            }
        }
        rec.data = bytes.data();
        rec.length = static_cast<uint32_t>(frames);
        rec.bits = static_cast<uint8_t>(bits);
        rec.channelMode = stereo ? SAMPLE_STEREO : SAMPLE_MONO;
        rec.loopMode = loopMode;
        rec.loopStart = loopMode == LOOP_NONE ? 0 : loopStart;
        rec.loopLength = loopMode == LOOP_NONE ? static_cast<uint32_t>(frames) : loopLength;
        rec.priority = 7;
    }
};

// Sets a voice playing s from frame `position` at step (integer, fraction) with channel volumes.
inline void SetUpVoice(Voice& v, SampleRecord* s, uint32_t position, uint32_t stepInteger, uint32_t stepFraction,
                       int left, int right)
{
    v.sample = s;
    v.position = position;
    v.fraction = 0;
    v.direction = VOICE_FORWARD;
    v.stepInteger = stepInteger;
    v.stepFraction = stepFraction;
    v.leftVolume = static_cast<uint8_t>(left);
    v.rightVolume = static_cast<uint8_t>(right);
    v.centreVolume = static_cast<uint8_t>(left / 2);
    v.priority = s ? s->priority : 0;
}

// Runs ClearMix, MixVoices and ConvertMix of one variant over frames output frames; returns the
// 16-bit stereo output.
inline std::vector<int16_t> MixFrames(const MixerRoutines& m, VoiceRing* list, uint32_t frames,
                                      std::vector<uint8_t>* accumulators = nullptr)
{
    std::vector<uint8_t> local;
    std::vector<uint8_t>& acc = accumulators ? *accumulators : local;
    const uint32_t bytes = frames * m.accumFrameBytes;
    if (acc.size() < bytes + 256)
        acc.assign(bytes + 256, 0);
    std::vector<int16_t> out(frames * 2, 0x5555);
    m.ClearMix(acc.data(), bytes);
    m.MixVoices(acc.data(), list, bytes);
    m.ConvertMix(acc.data(), reinterpret_cast<uint8_t*>(out.data()), bytes);
    return out;
}

// The variants under test, by name.
struct VariantCase {
    const char* name;
    const MixerRoutines* routines;
    bool packed;  // MMX arithmetic
};

// The case's name where a failure prints its parameter.
inline void PrintTo(const VariantCase& c, std::ostream* out)
{
    *out << c.name;
}

inline std::vector<VariantCase> AllVariants()
{
    std::vector<VariantCase> v{{"standard", &StandardMixer, false}};
#if defined(__SSE2__)
    v.push_back({"mmx_p5", &MmxP5Mixer, true});
    v.push_back({"mmx_p6", &MmxP6Mixer, true});
#endif
    return v;
}

// Links a module at the tail of PlayingModules and publishes it, as PlayModule does, without
// the player's channel states, and makes the player's modules the passes' source of sound, as
// OpenOutput does; UnlinkTestModule withdraws it again.
inline void LinkTestModule(Module* m)
{
    SoundSource = MixPlayingModules;
    m->prev = PlayingModules.prev;
    m->next = &PlayingModules;
    PlayingModules.prev->next = m;
    PlayingModules.prev = m;
    m->playing = 1;
}

inline void UnlinkTestModule(Module* m)
{
    m->playing = 0;
    WaitMixIdle();
    m->prev->next = m->next;
    m->next->prev = m->prev;
    m->next = m;
    m->prev = m;
}
