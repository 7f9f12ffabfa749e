// format_fuzz.cpp -- libFuzzer target, built once per format: that format's loader, then a few
// hundred ticks of its tick engine, on arbitrary bytes. FUZZ_LOADER names the loader (ReadMod,
// ReadS3m, ReadXm or ReadItAnyVersion).
#include "sample_leaks.h"

#include "player/it_loader.h"
#include "player/mod_loader.h"
#include "player/module_file.h"
#include "player/player.h"
#include "player/s3m_loader.h"
#include "player/xm_loader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace brix;

namespace {

// The IT loader with Impulse Tracker 1.x's layout allowed, so that both instrument readers run.
bool ReadItAnyVersion(Module* module, ModuleFile* file)
{
    LoadOptions options;
    options.oldImpulseTracker = true;
    return ReadItWith(module, file, options);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int registeredBefore = RegisteredSamples();
    ModuleFile file;
    if (!ModuleFileFromMemory(&file, data, size))
        return 0;
    Module* module = NewModule();
    if (module && FUZZ_LOADER(module, &file) && PlayModule(module)) {
        // No output is open: every channel plays on its scratch link, which still runs every
        // row, effect, envelope and pattern access.
        for (int tick = 0; tick < 600 && module->playing; ++tick)
            module->tickHandler(module);
    }
    FreeModule(module);
    ModuleFileClose(&file);
    if (RegisteredSamples() != registeredBefore)
        std::abort();
    return 0;
}
