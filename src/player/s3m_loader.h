// s3m_loader.h -- reads Scream Tracker 3 (S3M) files into the module model.
#pragma once

#include "player/module.h"

namespace brix {

struct ModuleFile;

// Module::flags of an S3M: Scream Tracker 3.00's fast volume slides (on every tick), and the
// header's Amiga limits flag (periods held within the Amiga's).
constexpr uint16_t S3M_FAST_SLIDES = 1;
constexpr uint16_t S3M_AMIGA_LIMITS = 2;

// Reads an S3M file ("SCRM" at offset 44) into module. False with LoadStatus 3 (no signature),
// 2 (out of memory; PlayerError 9 when sample data could not be allocated).
bool ReadS3m(Module* module, ModuleFile* file);
// The same from a file name; LoadStatus 1 when the file cannot be read.
bool LoadS3m(Module* module, const char* fileName);

// The cell note of a packed S3M note byte: 254 (cut) -> 255, 255 -> 0 (none), else octave x 12 +
// semitone + 1; a semitone above 11 or a note beyond the period table reads as no note.
uint8_t S3mCellNote(uint8_t fileNote);

}  // namespace brix
