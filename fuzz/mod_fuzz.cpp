// mod_fuzz.cpp -- libFuzzer target: the MOD loader, then a few hundred ticks of ModTick, on arbitrary bytes.
#include "player/mod.h"
#include "player/module_file.h"
#include "player/player.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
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
    return 0;
}
