// module_info.h -- modplay --info: a loaded module described as text for a terminal.
#pragma once

#include "player/module.h"

#include <cstddef>
#include <string>

using namespace brix;

// The first size characters of text up to its terminating zero, with every character outside
// printable ASCII shown as a blank and the trailing blanks dropped.
std::string Printable(const char* text, size_t size);

// Prints to stdout the description of module, loaded from the file named file: its header (with
// the song's length in seconds, once through), then
// for XM and IT its instruments (settings, envelopes, keyboard map, XM's own samples), then the
// module's sample table.
void PrintModuleInfo(const char* file, const brix::Module* module, double seconds);
