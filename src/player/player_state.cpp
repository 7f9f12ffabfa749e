// player_state.cpp -- the player's shared state: the playing-module list, the load and error bytes,
// the output rate and tick lengths.
#include "player/player_state.h"

namespace brix {

const char* LoadStatusText(uint8_t status)
{
    switch (status) {
    case LOAD_OK: return "ok";
    case LOAD_CANNOT_OPEN: return "cannot open";
    case LOAD_NO_MEMORY: return "out of memory";
    case LOAD_NOT_THIS_FORMAT: return "not a module";
    case LOAD_OLD_IT: return "IT file too old";
    default: return "unknown error";
    }
}

int TickFrames(int rate, int bpm)
{
    if (bpm < 1)
        bpm = 1;
    return static_cast<int>(static_cast<int64_t>(rate) * 5 / (2 * bpm));
}

void SetTempo(Module* module, int bpm)
{
    module->tempo = bpm;
    module->tickLength = TickFrames(OutputRate, bpm) * 4;
}

}  // namespace brix
