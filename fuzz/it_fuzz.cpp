// it_fuzz.cpp -- libFuzzer target: the IT loader, then a few hundred ticks of ItTick, on arbitrary bytes.
#include "player/it_loader.h"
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
    if (module && ReadIt(module, &file) && PlayModule(module)) {
        // No output is open: every channel plays on its scratch link, which still runs every
        // row, effect, envelope and pattern access.
        for (int tick = 0; tick < 600 && module->playing; ++tick)
            module->tickHandler(module);
    }
    FreeModule(module);
    ModuleFileClose(&file);
    return 0;
}
