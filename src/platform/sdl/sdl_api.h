// sdl_api.h -- the SDL2 library, loaded the first time the SDL backend needs it: a headless run
// (an offline render, a test) then never maps SDL and the many libraries it depends on.
#pragma once

#include <SDL.h>

namespace brix {

// Every SDL entry point the platform layer calls. The table's fields carry the functions' own
// names and types, so that a call reads SdlLib.SDL_CreateWindow(...).
#define SDL_ENTRY_POINTS(X)                                                                                            \
    X(SDL_CloseAudioDevice)                                                                                            \
    X(SDL_CreateRenderer) X(SDL_CreateTexture) X(SDL_CreateWindow) X(SDL_Delay) X(SDL_DestroyRenderer)                 \
        X(SDL_DestroyTexture) X(SDL_DestroyWindow) X(SDL_GetAudioDeviceName) X(SDL_GetCurrentVideoDriver)              \
            X(SDL_GetDesktopDisplayMode) X(SDL_GetError) X(SDL_GetEventFilter) X(SDL_GetKeyboardFocus) X(              \
                SDL_GetNumAudioDevices) X(SDL_GetPerformanceCounter) X(SDL_GetPerformanceFrequency) X(SDL_GetWindowID) \
                X(SDL_HideWindow) X(SDL_InitSubSystem) X(SDL_JoystickClose) X(SDL_JoystickGetAttached)                 \
                    X(SDL_JoystickGetAxis) X(SDL_JoystickGetButton) X(SDL_JoystickNameForIndex)                        \
                        X(SDL_JoystickNumButtons) X(SDL_JoystickOpen) X(SDL_JoystickUpdate) X(SDL_NumJoysticks)        \
                            X(SDL_OpenAudioDevice) X(SDL_PauseAudioDevice) X(SDL_PollEvent) X(SDL_QuitSubSystem)       \
                                X(SDL_RenderClear) X(SDL_RenderCopy) X(SDL_RenderLogicalToWindow) X(SDL_RenderPresent) \
                                    X(SDL_RenderSetLogicalSize) X(SDL_SetEventFilter) X(SDL_SetHint)                   \
                                        X(SDL_SetRenderDrawColor) X(SDL_SetWindowFullscreen) X(SDL_SetWindowPosition)  \
                                            X(SDL_SetWindowSize) X(SDL_ShowCursor) X(SDL_ShowSimpleMessageBox)         \
                                                X(SDL_ShowWindow) X(SDL_StartTextInput) X(SDL_UpdateTexture)           \
                                                    X(SDL_WaitEvent) X(SDL_WarpMouseInWindow) X(SDL_WasInit)

struct SdlApi {
#define SDL_API_FIELD(name) decltype(&::name) name;
    SDL_ENTRY_POINTS(SDL_API_FIELD)
#undef SDL_API_FIELD
};

// The loaded entry points; filled by the first SdlLoad that succeeds, null before.
extern SdlApi SdlLib;

// Loads the library once (later calls give the first answer); true when every entry point was
// found. Every path into SDL starts with it (a subsystem start, a message box); the other
// entry points are only reached after a subsystem started.
bool SdlLoad();
// Why the last SDL step failed: SDL's own error, or why the library could not be loaded.
const char* SdlError();

}  // namespace brix
