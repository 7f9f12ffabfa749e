// module_info.h -- modplay --info: a loaded module described as text for a terminal; the voices
// it needs.
#pragma once

#include "player/module.h"

#include <cstddef>
#include <string>

using namespace brix;

// The first size characters of text up to its terminating zero, with every character outside
// printable ASCII shown as a blank and the trailing blanks dropped.
std::string Printable(const char* text, size_t size);

// Prints to stdout the description of module, loaded from the file named file: its header, then
// for XM and IT its instruments (settings, envelopes, keyboard map, XM's own samples), then the
// module's sample table.
void PrintModuleInfo(const char* file, const Module* module);

// Voices a module needs when the user names none: one per channel, more for the formats whose
// notes can keep sounding in the background after the next note (XM fade-outs, IT note actions);
// 1 to 256.
int VoicesFor(const Module* module);
