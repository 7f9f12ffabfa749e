// module_info.h -- modplay --info: an open module described as text for a terminal.
#pragma once

#include <brix/module_player.h>

// Prints to stdout the description of the module open in player, from the file named file: its
// header (with the song's length in seconds, once through), then for XM and IT its instruments
// (settings, envelopes, keyboard map, XM's own samples), then the module's sample table.
void PrintModuleInfo(const char* file, const brix::ModulePlayer& player);
