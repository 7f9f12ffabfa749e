// mod_loader.h -- the MOD loader: ProTracker's files and the other trackers' variants of them.
#pragma once

#include "brix/player.h"
#include "player/module.h"

#include <cstdint>

namespace brix {

struct ModuleFile;
struct ModuleVariant;

// Reads a MOD file of any variant in player/module_formats.cpp into module. False with LoadStatus
// 1 (open), 2 (memory), 3 (no variant recognises it) or PlayerError 9.
bool LoadMod(Module* module, const char* fileName);
// The same over a file already in memory (the fuzz target uses it).
bool ReadMod(Module* module, ModuleFile* file);
// The channel count a 4-byte tag at offset 1080 gives, or 0 when it is not a MOD tag.
int ModChannelsFromTag(const uint8_t tag[4]);

// The table's recognisers and reader for the MOD family (layouts in ModLayout).
bool RecogniseModTag(const ModuleFile* file, const ModuleVariant& variant);
bool RecogniseSoundtracker15(const ModuleFile* file, const ModuleVariant& variant);
bool ReadModVariant(Module* module, ModuleFile* file, const ModuleVariant& variant, const LoadOptions& options);

}  // namespace brix
