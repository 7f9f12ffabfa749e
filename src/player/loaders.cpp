// loaders.cpp -- the loader chain LoadModule walks: one line per format, tried in this order.
#include "player/it_loader.h"
#include "player/mod_loader.h"
#include "player/player.h"
#include "player/s3m_loader.h"
#include "player/xm_loader.h"

namespace brix {

const ModuleLoader ModuleLoaders[] = {
    {"MOD", ReadMod}, {"S3M", ReadS3m}, {"XM", ReadXm}, {"IT", ReadIt}, {nullptr, nullptr},
};

}  // namespace brix
