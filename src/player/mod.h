// mod.h -- the ProTracker MOD format: its loader, its tick handler and the period tables it shares.
#pragma once

#include "player/module.h"

#include <cstdint>

struct ModuleFile;

// 132 periods, 12 per octave, in quarter Amiga periods (entry 36 = 3424 = 4 x 856). A MOD note n
// plays at entry n - 1; the loader snaps a file's period to entries 24 and up.
extern const int PeriodTable[132];

// The middle-C rate in Hz of a MOD finetune (low 8 bits: 0..7 up, 8..15 = -8..-1); 8363 for any
// other value.
uint32_t FinetuneToRate(int value);

// Reads a MOD file into module. False with LoadStatus 1 (open), 2 (memory), 3 (not a MOD: no
// accepted tag at offset 1080, or a channel count outside 1..64) or PlayerError 9.
bool LoadMod(Module* module, const char* fileName);
// The same over a file already in memory (the loader chain and the fuzz target use it).
bool ReadMod(Module* module, ModuleFile* file);
// The channel count a 4-byte tag at offset 1080 gives, or 0 when it is not a MOD tag.
int ModChannelsFromTag(const uint8_t tag[4]);

// The MOD tick handler: row processing on tick 0, tick effects on the others.
void ModTick(Module* module);
