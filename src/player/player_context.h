// player_context.h -- one whole context of the player and its audio path: the sound settings and
// voices, the software driver, the mixers' memory, the control interface's and the tick engines'
// state. The control interface plays in the default one; a brix::ModulePlayer owns its own.
#pragma once

#include "audio/sound_driver.h"
#include "player/module.h"
#include "player/tick.h"

namespace brix {

struct PlayerContext {
    SoundContext sound;
    PlayerState player;
    TickState tick;

    PlayerContext() : sound(&player, &tick) {}
    PlayerContext(const PlayerContext&) = delete;
    PlayerContext& operator=(const PlayerContext&) = delete;
};

// The default context (the control interface's, used by the show, the output threads it starts
// and any thread that has entered no other) is DefaultSoundContext with these parts.
extern PlayerState DefaultPlayerState;
extern TickState DefaultTickState;

// Makes context the calling thread's for the lifetime of the scope.
class PlayerContextScope {
public:
    explicit PlayerContextScope(PlayerContext* context) : scope(&context->sound) {}

private:
    SoundContextScope scope;
};

}  // namespace brix
