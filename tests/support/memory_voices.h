// memory_voices.h -- for tests: voices kept in memory, as the test voice drivers allocate, start and stop them.
#pragma once

#include "audio/sound_driver.h"
#include "player/module.h"

#include <cstdint>

using namespace brix;

// Allocates count voices (at least one) on the idle list and makes them the voice array, as the
// software driver's AllocVoices does; returns the count.
inline int AllocMemoryVoices(int count)
{
    if (count < 1)
        count = 1;
    Voice* voices = new Voice[count];
    for (int v = 0; v < count; ++v) {
        voices[v].index = v;
        voices[v].direction = VOICE_FORWARD;
        VoiceListAppend(&IdleVoices, &voices[v]);
    }
    VoiceArray = voices;
    VoiceCount = count;
    return count;
}

// A started voice plays the sample from its start offset (frames), which is then used up.
inline void StartMemoryVoice(Voice& voice, SampleRecord* sample)
{
    voice.position = static_cast<uint32_t>(voice.startOffset);
    voice.startOffset = 0;
    voice.sample = sample;
    voice.priority = sample->priority;
}

// A stopped voice holds no sample and no priority and is back at frame 0.
inline void StopMemoryVoice(Voice& voice)
{
    voice.sample = nullptr;
    voice.priority = 0;
    voice.position = 0;
}
