// version.cpp -- the library's version, for programs that ask the library they run with.
#include "brix/version.h"

namespace brix {

const char* Version()
{
    return BRIX_VERSION_STRING;
}

int VersionNumber()
{
    return BRIX_VERSION_MAJOR * 10000 + BRIX_VERSION_MINOR * 100 + BRIX_VERSION_PATCH;
}

}  // namespace brix
