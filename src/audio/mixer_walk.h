// mixer_walk.h -- the walk every mixer variant shares: a voice's play position through segments
// that end on a loop boundary, the forward and ping-pong loops and the end of a sample; the
// clearing of 32-bit accumulators.
//
// A variant supplies the per-frame loops (Kernel::Pick<Kind, Surround>) and how it prepares a
// voice's volumes (Kernel::PrepareGains, or Kernel::PrepareVoice for one that also needs the voice
// and sample); positions, steps and boundaries are computed here once for all of them, so the
// variants end every voice in the same state.
#pragma once

#include "audio/sample_record.h"
#include "audio/sound_driver.h"

#include <cstdint>
#include <cstring>

namespace brix {

// Sample layouts, the index of a variant's loop tables.
enum SampleKind { KIND_MONO8 = 0, KIND_STEREO8 = 1, KIND_MONO16 = 2, KIND_STEREO16 = 3 };

inline int SampleKindOf(const SampleRecord* s)
{
    return (s->bits == 16 ? 2 : 0) | (s->channelMode != SAMPLE_MONO ? 1 : 0);
}

// A sample without a loop is over: the voice is idle.
inline void EndVoice(Voice* v)
{
    v->sample = nullptr;
    v->priority = 0;
    v->position = 0;
    v->fraction = 0;
}

// The variant's loop for a sample layout, direction and surround, one of its compile-time
// specialisations, so that the per-frame loop tests none of them.
template <class Kernel>
typename Kernel::SegmentFn SegmentLoop(int kind, bool backward, bool surround)
{
    switch (kind) {
    case KIND_MONO8:
        return surround ? Kernel::template Pick<KIND_MONO8, true>(backward)
                        : Kernel::template Pick<KIND_MONO8, false>(backward);
    case KIND_STEREO8:
        return surround ? Kernel::template Pick<KIND_STEREO8, true>(backward)
                        : Kernel::template Pick<KIND_STEREO8, false>(backward);
    case KIND_MONO16:
        return surround ? Kernel::template Pick<KIND_MONO16, true>(backward)
                        : Kernel::template Pick<KIND_MONO16, false>(backward);
    default:
        return surround ? Kernel::template Pick<KIND_STEREO16, true>(backward)
                        : Kernel::template Pick<KIND_STEREO16, false>(backward);
    }
}

// ClearMix's accumulators for the variants that sum in 32 bits: zeroed, or halved while
// EchoActive.
inline void ClearWideAccumulators(uint8_t* dst, uint32_t bytes)
{
    if (!EchoActive) {
        std::memset(dst, 0, bytes);
        return;
    }
    auto* acc = reinterpret_cast<int32_t*>(dst);
    for (uint32_t i = 0; i < bytes / 4; ++i)
        acc[i] >>= 1;
}

// The distance frames steps cover, or the largest value where that overflows.
inline uint64_t SpanOf(uint32_t frames, uint64_t step)
{
    uint64_t span;
    return __builtin_mul_overflow(uint64_t(frames), step, &span) ? ~uint64_t(0) : span;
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
    // The trackers' turn at the start: about half a frame above it, so that the start frame plays
    // once a turn (a loop of one frame turns as ever).
    const uint64_t startTurn = s->pingPongStartOnce && loopLength > 1 ? uint64_t(1) << 32 : 0;

    const uint32_t stepInteger = v->stepInteger;
    const uint32_t stepFraction = v->stepFraction;
    const uint64_t step = (static_cast<uint64_t>(stepInteger) << 32) | stepFraction;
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
    typename Kernel::Gains gains;
    bool silent;
    // A kernel that ramps its gains prepares from the voice itself and stays audible until its
    // ramp has reached silence.
    if constexpr (requires { Kernel::PrepareVoice(gains, v, s, kind, left, right, surround, step); }) {
        silent = !Kernel::PrepareVoice(gains, v, s, kind, left, right, surround, step);
    } else {
        silent = left == 0 && right == 0;
        if (!silent)
            Kernel::PrepareGains(gains, kind, left, right, surround, step);
    }

    const uint64_t start64 = static_cast<uint64_t>(loopStart) << 32;
    const uint64_t end64 = static_cast<uint64_t>(loopEnd) << 32;
    // Brings a position at or beyond the loop end back into the loop, the fraction kept: the
    // result of taking off the loop length as often as needed.
    auto fold = [&](uint64_t p) {
        const uint32_t frame = loopStart + (static_cast<uint32_t>(p >> 32) - loopStart) % loopLength;
        return (static_cast<uint64_t>(frame) << 32) | (p & 0xFFFFFFFFu);
    };
    const uint64_t length64 = end64 - start64;
    // Only a start offset (or a sample changed under a running voice) puts a position outside
    // the loop: a loop takes it back in, and without a loop the sample is over.
    // A sample without data has no frames to play: it is over at once.
    if (!data) {
        EndVoice(v);
        return;
    }
    if (!backward && pos > end64) {
        if (!forwardLoop && !pingPong) {
            EndVoice(v);
            return;
        }
        pos = fold(pos);
    } else if (backward && pos < start64) {
        pos = start64;
        backward = false;
    }
    // Loop lengths past a forward loop's end that the variant plays on through (it keeps the loop
    // as many times over): the segment inside the loop ends there, and the fold takes them off.
    uint64_t through = 0;
    if constexpr (requires { Kernel::Unroll(gains, kind, step, frames); }) {
        if (forwardLoop && !silent)
            through = static_cast<uint64_t>(Kernel::Unroll(gains, kind, step, frames)) * length64;
    }
    for (;;) {
        const uint64_t distance = backward ? pos - start64 : end64 + (pos >= start64 ? through : 0) - pos;
        uint32_t n = frames;
        bool boundary = false;
        // The number of frames after which the position reaches or passes the boundary, counted
        // exactly, so that no frame beyond it is ever read. It is within the frames to cover just
        // when the distance is at most their span (no division for a stretch that stays short).
        if ((distance >> 32) < (1u << 24) && step != 0 && distance <= SpanOf(frames, step)) {
            n = static_cast<uint32_t>((distance + step - 1) / step);
            boundary = true;
        }
        if (n) {
            if (silent)
                pos = backward ? pos - n * step : pos + n * step;
            else
                SegmentLoop<Kernel>(kind, backward, surround)(dst, data, pos, step, n, gains);
            dst += n * Kernel::ACCUM_FRAME_BYTES;
            frames -= n;
        }
        if (!boundary)
            break;
        if (forwardLoop) {
            pos = fold(pos);
            continue;
        }
        if (!pingPong) {
            EndVoice(v);
            return;
        }
        // Reflect at the boundary reached (P := 2E - P - 2^-32 at the end, 2S - P - 2^-32 at the
        // start, 2S + 1 - P - 2^-32 with pingPongStartOnce), and again at the other end while the
        // result lies beyond it. Worked on the overshoot past the boundary, which never wraps.
        for (;;) {
            if (!backward) {
                const uint64_t over = pos - end64;
                if (over < length64) {
                    pos = end64 - 1 - over;
                    backward = true;
                    break;
                }
                pos = start64 + (over - length64) + startTurn;
            } else {
                const uint64_t under = start64 - pos;
                // Exactly on the start the reflection would land just below it: turn on it.
                pos = startTurn ? start64 + startTurn + under - 1 : under == 0 ? start64 : start64 + under - 1;
                backward = false;
            }
            if (pos < end64)
                break;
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

}  // namespace brix
