// sample_leaks.h -- for the fuzz targets: a load and FreeModule together must leave the sample
// registry as they found it, or the registry keeps records nobody frees.
#pragma once

#include "player/player.h"

using namespace brix;

// Samples still registered.
inline int RegisteredSamples()
{
    int count = 0;
    for (int i = 0; i < SampleRegistry.capacity; ++i)
        count += SampleRegistry.slots[i] != nullptr;
    return count;
}
