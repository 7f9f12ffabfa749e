// sound_context.cpp -- the default sound context and each thread's choice of context.
#include "audio/sound_driver.h"

namespace brix {

// The player's parts of the default context (player/player_context.cpp).
extern PlayerState DefaultPlayerState;
extern TickState DefaultTickState;

constinit SoundContext DefaultSoundContext(&DefaultPlayerState, &DefaultTickState);

thread_local constinit SoundContext* ActiveSound SOUND_CONTEXT_TLS = &DefaultSoundContext;

}  // namespace brix
