// module.cpp -- creating and freeing modules and samples, and the global sample registry.
#include "player/module.h"

#include "brix/player.h"
#include "player/player_state.h"
#include "player/tick.h"
#include "player/voice.h"

#include <cstring>
#include <new>

namespace brix {

namespace {

SampleRecord MakeInvalidSample()
{
    SampleRecord s{};
    std::strcpy(s.name, "Invalid Sample");
    // Slot -1 marks a record outside the registry, so no registry entry refers to it.
    s.slot = -1;
    s.volume = 0;
    s.panning = 128;
    s.bits = 8;
    s.loopMode = LOOP_NONE;
    s.channelMode = SAMPLE_MONO;
    s.middleCRate = 8363;
    return s;
}

// Grows the registry (creating it when absent) until it has at least `slots` entries, in steps
// of 256. False when out of memory.
bool GrowRegistry(int slots)
{
    int capacity = SampleRegistry.capacity;
    if (capacity == 0)
        capacity = 256;
    // Asking for 257 slots when there are 256 gives 512; asking for 200 with no table yet gives
    // 256.
    while (capacity < slots)
        capacity += 256;
    if (capacity == SampleRegistry.capacity && SampleRegistry.slots)
        return true;
    // The trailing parentheses null every entry, and null is what marks a slot as empty. The old
    // table stays in use until the new one exists, so a failed allocation changes nothing.
    SampleRecord** table = new (std::nothrow) SampleRecord*[capacity]();
    if (!table)
        return false;
    if (SampleRegistry.slots)
        std::memcpy(table, SampleRegistry.slots, sizeof(SampleRecord*) * SampleRegistry.capacity);
    delete[] SampleRegistry.slots;
    SampleRegistry.slots = table;
    SampleRegistry.capacity = capacity;
    return true;
}

}  // namespace

SampleRecord InvalidSample = MakeInvalidSample();

Module* NewModule()
{
    Module* module = new (std::nothrow) Module();
    if (!module) {
        LoadStatus = LOAD_NO_MEMORY;
        return nullptr;
    }
    // Linked to itself, the module counts as not playing.
    module->next = module;
    module->prev = module;
    VoiceListInit(&module->voices);
    module->effectHook = nullptr;
    return module;
}

void FreeModule(Module* module)
{
    if (!module)
        return;
    // The module has to be out of the mixing before its data goes, since the tick handler reads
    // patterns and samples on the output thread.
    WaitMixIdle();
    StopModule(module);
    if (module->instruments) {
        for (int i = 0; i < module->instrumentCount; ++i) {
            Instrument* instrument = &module->instruments[i];
            // The samples array holds 16 pointers, but sampleCount can be larger: a count of 20
            // still visits only 16.
            int owned = instrument->sampleCount < 16 ? instrument->sampleCount : 16;
            for (int s = 0; s < owned; ++s) {
                if (instrument->samples[s] != &InvalidSample)
                    FreeSample(instrument->samples[s]);
            }
        }
        delete[] module->instruments;
    }
    if (module->samples) {
        for (int i = 0; i < module->sampleCount; ++i)
            FreeSample(module->samples[i]);
        delete[] module->samples;
    }
    if (module->patterns) {
        for (int i = 0; i < module->patternCount; ++i)
            delete[] module->patterns[i].cells;
        delete[] module->patterns;
    }
    // This array holds pointers into the pattern cells freed above, so only the array itself is
    // released here.
    delete[] module->noteByte253Cells;
    delete module;
}

SampleRecord* NewSample(int slot)
{
    if (slot < 0) {
        // If every slot is taken the search ends at capacity, and the growth below makes that slot
        // exist: with 256 full slots, slot becomes 256 and the table grows to 512.
        slot = LowestFreeSlot;
        while (slot < SampleRegistry.capacity && SampleRegistry.slots[slot])
            ++slot;
    }
    if (!GrowRegistry(slot + 1)) {
        PlayerError = PLAYER_NO_SAMPLE_MEMORY;
        return nullptr;
    }
    // Freeing the occupant also empties the slot, so the registry holds no stale pointer if the
    // allocation below fails.
    if (SampleRegistry.slots[slot])
        FreeSample(SampleRegistry.slots[slot]);
    SampleRecord* sample = new (std::nothrow) SampleRecord();
    if (!sample) {
        PlayerError = PLAYER_NO_SAMPLE_MEMORY;
        return nullptr;
    }
    sample->slot = slot;
    sample->volume = 255;
    sample->panning = 128;
    sample->bits = 8;
    sample->loopMode = LOOP_NONE;
    sample->channelMode = SAMPLE_MONO;
    sample->middleCRate = 8363;
    SampleRegistry.slots[slot] = sample;
    // Filling a higher slot leaves the gap below it, so the mark stays. The slot after this one
    // may be occupied already; the search in the next call steps over it.
    if (slot == LowestFreeSlot)
        LowestFreeSlot = slot + 1;
    return sample;
}

bool AllocSampleData(SampleRecord* sample, size_t bytes)
{
    FreeSampleData(sample);
    sample->data = new (std::nothrow) uint8_t[bytes + 256]();
    return sample->data != nullptr;
}

void FreeSampleData(SampleRecord* sample)
{
    delete[] static_cast<uint8_t*>(sample->data);
    sample->data = nullptr;
}

bool MakeSustainView(SampleRecord* sample)
{
    // Having nothing to do counts as success: no sustain loop, no data, a view already made, or
    // loop bounds that are empty or run past the sample's end.
    const bool looped = sample->sustainLoopMode == LOOP_FORWARD || sample->sustainLoopMode == LOOP_PINGPONG;
    if (!looped || !sample->data || sample->sustainView || sample->sustainLoopEnd > sample->length ||
        sample->sustainLoopStart >= sample->sustainLoopEnd)
        return true;
    // The copy points at the same data as the sample, which remains its owner.
    SampleRecord* view = new (std::nothrow) SampleRecord(*sample);
    if (!view)
        return false;
    view->slot = -1;  // not in the registry: it goes with its sample
    view->loopStart = sample->sustainLoopStart;
    // The end is exclusive: a loop from 100 to 400 is 300 frames long.
    view->loopLength = sample->sustainLoopEnd - sample->sustainLoopStart;
    view->loopMode = sample->sustainLoopMode;
    sample->sustainView = view;
    return true;
}

void FreeSample(SampleRecord* sample)
{
    if (!sample || sample == &InvalidSample)
        return;
    // A voice may be playing the sample or its sustain view, so both are matched before either
    // record is deleted.
    if (OutputIsOpen()) {
        Voice* voices = VoiceArray.load();
        int count = VoiceCount.load();
        for (int v = 0; voices && v < count; ++v) {
            if (voices[v].sample == sample || (sample->sustainView && voices[v].sample == sample->sustainView))
                VoiceStop(v);
        }
    }
    // Only the view's record goes here; the shared data is released once, through the sample
    // below.
    delete sample->sustainView;
    // The slot is cleared whenever it still names this record, open or not, so that the registry
    // never keeps a pointer to a freed sample.
    if (sample->slot >= 0 && sample->slot < SampleRegistry.capacity && SampleRegistry.slots[sample->slot] == sample) {
        SampleRegistry.slots[sample->slot] = nullptr;
        // Keeps every slot below the mark occupied: with the mark at 10, freeing slot 4 moves it
        // to 4, while freeing slot 12 leaves it.
        if (sample->slot < LowestFreeSlot)
            LowestFreeSlot = sample->slot;
    }
    FreeSampleData(sample);
    delete sample;
}

void FreeSampleRegistry()
{
    delete[] SampleRegistry.slots;
    SampleRegistry.slots = nullptr;
    // With capacity 0, a later FreeSample skips the slot lookup, and the next NewSample builds a
    // new table.
    SampleRegistry.capacity = 0;
    LowestFreeSlot = 0;
}

}  // namespace brix
