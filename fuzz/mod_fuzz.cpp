// mod_fuzz.cpp -- libFuzzer target: the MOD loader, then a few hundred ticks of ModTick, on arbitrary bytes.
#include "player/mod_loader.h"
#include "player/module_file.h"
#include "player/player.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>


// Samples still registered: a load and FreeModule together must leave this unchanged, or the
// registry keeps records nobody frees.
static int RegisteredSamples()
{
    int count = 0;
    for (int i = 0; i < SampleRegistry.capacity; ++i)
        count += SampleRegistry.slots[i] != nullptr;
    return count;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int registeredBefore = RegisteredSamples();
    ModuleFile file;
    if (!ModuleFileFromMemory(&file, data, size))
        return 0;
    Module* module = NewModule();
    if (module && ReadMod(module, &file) && PlayModule(module)) {
        // No output is open: the ticks run the row and effect code with every channel on its
        // scratch link, which reaches every table and pattern access.
        for (int tick = 0; tick < 600; ++tick)
            module->tickHandler(module);
    }
    FreeModule(module);
    ModuleFileClose(&file);
    if (RegisteredSamples() != registeredBefore)
        std::abort();
    return 0;
}
