// sdl_api.cpp -- loads the SDL2 library on first use and fills the table of its entry points.
#include "platform/sdl/sdl_api.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace brix {

SdlApi SdlLib{};

namespace {

std::once_flag LoadOnce;
bool Loaded = false;
std::string LoadError;  // why loading failed, empty when it did not

void LoadLibrary()
{
    // RTLD_NOW: a missing symbol shows here, not halfway through a call.
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        LoadError = why ? why : "cannot load libSDL2-2.0.so.0";
        return;
    }
    SdlApi api{};
    bool complete = true;
#define SDL_API_LOAD(name)                                                                                             \
    api.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                                             \
    if (!api.name) {                                                                                                   \
        LoadError = "libSDL2-2.0.so.0 has no " #name;                                                                  \
        complete = false;                                                                                              \
    }
    SDL_ENTRY_POINTS(SDL_API_LOAD)
#undef SDL_API_LOAD
    if (!complete) {
        dlclose(library);
        return;
    }
    SdlLib = api;
    Loaded = true;
}

}  // namespace

bool SdlLoad()
{
    std::call_once(LoadOnce, LoadLibrary);
    return Loaded;
}

const char* SdlError()
{
    if (!SdlLoad())
        return LoadError.c_str();
    return SdlLib.SDL_GetError();
}

}  // namespace brix
