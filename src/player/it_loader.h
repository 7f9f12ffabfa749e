// it_loader.h -- reads Impulse Tracker (IT) files into the module model.
#pragma once

#include "brix/player.h"
#include "player/module.h"

#include <cstdint>

namespace brix {

struct ModuleFile;

// Reads an IT file ("IMPM") into module. False with LoadStatus 3 (no signature, or an order list
// that never reaches a pattern), 5 (an instrument or sample header without its "IMPI"/"IMPS"
// tag: damaged or cut short), 4 (compatible version below 0x200) or 2 (out of memory;
// PlayerError 9 for sample data).
bool ReadIt(Module* module, ModuleFile* file);
// The same with options: options.oldImpulseTracker reads the files below 0x200, whose
// instruments have Impulse Tracker 1.x's layout.
bool ReadItWith(Module* module, ModuleFile* file, const LoadOptions& options);
// The same from a file name; LoadStatus 1 when the file cannot be read.
bool LoadIt(Module* module, const char* fileName);

// Decompresses count IT 2.14 values (8- or 16-bit by bits) from the file position into
// destination; doubleDelta for IT 2.15 samples. True when every value was produced; values not
// produced are 0.
bool Decompress8(ModuleFile* file, int8_t* destination, uint32_t count, bool doubleDelta);
bool Decompress16(ModuleFile* file, int16_t* destination, uint32_t count, bool doubleDelta);

// The order index play continues at from position order: skip markers (254) are passed, the end
// of the song or an end marker (255) goes to restartPosition. -1 when no pattern can be reached.
int ItPlayableOrder(const Module* module, int order);

// Envelope node p of an IT envelope: its value (signed) and tick.
int ItEnvelopeValue(const Envelope& envelope, int point);
int ItEnvelopeTick(const Envelope& envelope, int point);

}  // namespace brix
