// xm_loader.h -- reads FastTracker 2 Extended Module (XM) files into the module model.
#pragma once

#include "player/module.h"

namespace brix {

struct ModuleFile;

// Reads an XM file ("Extended Module: " and byte 26 at offset 37) into module. False with
// LoadStatus 3 (no signature), 2 (out of memory; PlayerError 9 for sample data).
bool ReadXm(Module* module, ModuleFile* file);
// The same from a file name; LoadStatus 1 when the file cannot be read.
bool LoadXm(Module* module, const char* fileName);

// Envelope point p of an XM envelope: its tick and value.
int XmEnvelopeTick(const Envelope& envelope, int point);
int XmEnvelopeValue(const Envelope& envelope, int point);

}  // namespace brix
