// mixer_walk.h -- the walk every mixer variant shares: a voice's play position through segments
// that end on a loop boundary, the forward and ping-pong loops and the end of a sample.
//
// A variant supplies the per-frame loops (Kernel::Segment) and how it prepares a voice's volumes
// (Kernel::Gains); positions, steps and boundaries are computed here once for all of them, so the
// variants end every voice in the same state.
#pragma once

#include "audio/sound_driver.h"
#include "player/module.h"

#include <cstdint>

// Sample layouts, the index of a variant's loop tables.
enum SampleKind { KIND_MONO8 = 0, KIND_STEREO8 = 1, KIND_MONO16 = 2, KIND_STEREO16 = 3 };

inline int SampleKindOf(const SampleRecord* s)
{
    return (s->bits == 16 ? 2 : 0) | (s->channelMode != SAMPLE_MONO ? 1 : 0);
}

// Mixes frames output frames of voice v at dst and advances it. The voice has a sample and is
// not paused.
template <class Kernel>
void WalkVoice(Voice* v, SampleRecord* s, uint8_t* dst, uint32_t frames)
{
    const int kind = SampleKindOf(s);
    const uint8_t* data = static_cast<const uint8_t*>(s->data);
    const uint32_t loopStart = s->loopStart;
    const uint32_t loopLength = s->loopLength;
    const uint32_t loopEnd = loopStart + loopLength;
    // A loop of no frames would never let the walk move on: such a sample plays as unlooped.
    const bool forwardLoop = (s->loopMode & LOOP_FORWARD) != 0 && loopLength > 0;
    const bool pingPong = (s->loopMode & LOOP_PINGPONG) != 0 && loopLength > 0;

    const uint32_t stepInteger = v->stepInteger;
    const uint32_t stepFraction = v->stepFraction;
    const uint64_t step = (static_cast<uint64_t>(stepInteger) << 32) | stepFraction;
    // The step in 2^-24 frame units, as the segment lengths are counted.
    const uint64_t step24 = (static_cast<uint64_t>(stepInteger) << 24) + (stepFraction >> 8);
    uint64_t pos = (static_cast<uint64_t>(static_cast<uint32_t>(v->position)) << 32) | v->fraction;
    bool backward = v->direction == VOICE_BACKWARD;

    int left, right;
    const bool surround = !v->muted && v->surround;
    if (v->muted) {
        left = right = 0;
    } else if (surround) {
        left = right = v->centreVolume;
    } else {
        left = v->leftVolume;
        right = v->rightVolume;
    }
    const bool silent = left == 0 && right == 0;
    typename Kernel::Gains gains;
    if (!silent)
        Kernel::PrepareGains(gains, kind, left, right, surround);

    const uint64_t start64 = static_cast<uint64_t>(loopStart) << 32;
    const uint64_t end64 = static_cast<uint64_t>(loopEnd) << 32;
    for (;;) {
        const uint64_t distance = backward ? pos - start64 : end64 - pos;
        uint32_t n = frames;
        bool boundary = false;
        if ((distance >> 32) < (1u << 24) && step24 != 0) {
            const uint64_t need = ((distance >> 8) + step24 - 1) / step24;
            if (need <= frames) {
                n = static_cast<uint32_t>(need);
                boundary = true;
            }
        }
        if (n) {
            if (silent)
                pos = backward ? pos - n * step : pos + n * step;
            else
                Kernel::Segment(kind, backward, surround)(dst, data, pos, step, n, gains);
            dst += n * Kernel::ACCUM_FRAME_BYTES;
            frames -= n;
        }
        if (!boundary)
            break;
        if (forwardLoop) {
            do
                pos -= static_cast<uint64_t>(loopLength) << 32;
            while ((pos >> 32) >= loopEnd);
            // Counting in 2^-24 units can stop a hair short of the end; never wrap below the start.
            if (pos < start64)
                pos = start64;
        } else if (pingPong) {
            for (bool atEnd = !backward;; atEnd = !atEnd) {
                if (atEnd) {
                    pos = 2 * end64 - pos - 1;
                    backward = true;
                    if (pos >= start64)
                        break;
                } else {
                    pos = 2 * start64 - pos - 1;
                    backward = false;
                    if ((pos >> 32) < loopEnd)
                        break;
                }
            }
            if (pos < start64)
                pos = start64;
        } else {
            v->sample = nullptr;
            v->priority = 0;
            v->position = 0;
            v->fraction = 0;
            return;
        }
    }
    v->position = static_cast<uint32_t>(pos >> 32);
    v->fraction = static_cast<uint32_t>(pos);
    v->direction = backward ? VOICE_BACKWARD : VOICE_FORWARD;
}

// MixVoices over a circular list; counts each voice mixed (one with a sample, not paused).
template <class Kernel>
void WalkVoiceList(uint8_t* dst, VoiceRing* list, uint32_t bytes, int& voicesMixed)
{
    const uint32_t frames = bytes / Kernel::ACCUM_FRAME_BYTES;
    for (VoiceRing* link = list->nextVoice; link != list; link = link->nextVoice) {
        Voice* v = static_cast<Voice*>(link);
        SampleRecord* s = v->sample;
        if (!s || v->paused)
            continue;
        WalkVoice<Kernel>(v, s, dst, frames);
        ++voicesMixed;
    }
}
