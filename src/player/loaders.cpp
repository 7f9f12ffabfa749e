// loaders.cpp -- the loader chain LoadModule walks: one line per format, tried in this order.
#include "player/mod.h"
#include "player/player.h"

const ModuleLoader ModuleLoaders[] = {
    {"MOD", ReadMod},
    {nullptr, nullptr},
};
