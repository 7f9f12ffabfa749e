// sample_record.h -- one sample as the loaders fill it and the voice driver and mixers play it.
//
// It sits below the player so that the driver and the mixers can read samples without seeing the
// module model; the player's module.h includes it.
#pragma once

#include <cstdint>

namespace brix {

// Sample loop modes (SampleRecord::loopMode).
constexpr uint8_t LOOP_NONE = 1;
constexpr uint8_t LOOP_FORWARD = 2;
constexpr uint8_t LOOP_PINGPONG = 4;

// Sample channel modes (SampleRecord::channelMode).
constexpr uint8_t SAMPLE_MONO = 32;
constexpr uint8_t SAMPLE_STEREO = 64;

// One sample: created by NewSample, registered in the SampleRegistry, owned by its module.
struct SampleRecord {
    char name[256];             // MOD and XM fill 22 characters, S3M 28, IT 26
    int slot;                   // index of this record in the SampleRegistry
    void* data;                 // signed frames (length + 256 zero bytes of slack), owned; null when empty
    uint32_t length;            // frames (a 16-bit or stereo frame counts 1)
    uint32_t loopStart;         // frames
    uint32_t loopLength;        // frames; loop end = loopStart + loopLength; = length without a loop
    int volume;                 // default volume 0..64 (255 until a loader sets it)
    int panning;                // default panning: XM 0..255, IT the file's default-pan byte; 128
    uint8_t globalVolume;       // IT sample global volume 0..64
    uint8_t bits;               // 8 or 16
    uint8_t loopMode;           // LOOP_NONE, LOOP_FORWARD or LOOP_PINGPONG
    uint8_t channelMode;        // SAMPLE_MONO or SAMPLE_STEREO
    int8_t relativeNote;        // XM relative note, semitones
    int8_t finetune;            // XM finetune, -128..127
    uint8_t priority;           // copied into the voice at start; MOD sets 255
    uint32_t middleCRate;       // Hz of middle C (MOD/S3M C-4 speed, IT C-5 speed); 8363; the MOD
                                // set-finetune effect rewrites it while playing (output thread)
    uint32_t sustainLoopStart;  // IT sustain loop, frames
    uint32_t sustainLoopEnd;    // frames
    uint8_t sustainLoopMode;    // LOOP_FORWARD or LOOP_PINGPONG; anything else: none
    uint8_t pingPongStartOnce;  // a ping-pong loop's turn at its start plays the start frame once (the
                                // end frame still twice), as the trackers do; set with the profile
    // IT: the same frames with the sustain loop as their loop, which a voice plays until its note
    // is released (owned, sharing data; null without a sustain loop).
    SampleRecord* sustainView;
    uint8_t vibratoSpeed;  // IT sample auto-vibrato
    uint8_t vibratoDepth;
    uint8_t vibratoType;
    uint8_t vibratoRate;
};

}  // namespace brix
