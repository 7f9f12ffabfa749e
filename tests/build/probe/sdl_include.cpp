// sdl_include.cpp -- built only by the SdlHeaders test, which expects it not to compile: a target
// linked with the library must not find SDL's headers.
#include <SDL.h>

int main()
{
    return SDL_INIT_AUDIO == 0;
}
