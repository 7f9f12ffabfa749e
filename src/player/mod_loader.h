// mod_loader.h -- the ProTracker MOD loader.
#pragma once

#include "player/module.h"

#include <cstdint>

namespace brix {

struct ModuleFile;

// Reads a MOD file into module. False with LoadStatus 1 (open), 2 (memory), 3 (not a MOD: no
// accepted tag at offset 1080, or a channel count outside 1..64) or PlayerError 9.
bool LoadMod(Module* module, const char* fileName);
// The same over a file already in memory (the loader chain and the fuzz target use it).
bool ReadMod(Module* module, ModuleFile* file);
// The channel count a 4-byte tag at offset 1080 gives, or 0 when it is not a MOD tag.
int ModChannelsFromTag(const uint8_t tag[4]);

}  // namespace brix
