// player_state.cpp -- the player's shared state: the playing-module list, the load and error bytes,
// the output rate and tick lengths.
#include "player/player_state.h"

namespace brix {

// Returns string literals, so the caller never frees the text; a status without a case here gets
// the default text, never null.
const char* LoadStatusText(uint8_t status)
{
    switch (status) {
    case LOAD_OK: return "ok";
    case LOAD_CANNOT_OPEN: return "cannot open";
    case LOAD_NO_MEMORY: return "out of memory";
    case LOAD_NOT_THIS_FORMAT: return "not a module";
    case LOAD_OLD_IT: return "IT file too old";
    case LOAD_DAMAGED: return "damaged or truncated module";
    default: return "unknown error";
    }
}

// Works as LoadStatusText does, with a plain 0 standing for no error.
const char* PlayerErrorText(uint8_t error)
{
    switch (error) {
    case 0: return "no error";
    case PLAYER_DSOUND_CREATE: return "the sound device cannot be opened";
    case PLAYER_DSOUND_COOPERATIVE: return "the sound device refuses to be shared";
    case PLAYER_DSOUND_BUFFER: return "the sound device's buffers cannot be created";
    case PLAYER_DEVICE_FORMAT: return "the sound device refuses the format";
    case PLAYER_DSOUND_START: return "the sound device cannot be started";
    case PLAYER_NO_SAMPLE_MEMORY: return "out of memory for the samples";
    case PLAYER_NO_VOLUME_TABLES: return "out of memory for the mixer's volume tables";
    case PLAYER_NO_MIX_RING: return "out of memory for the mixing ring";
    case PLAYER_NO_VOICES: return "out of memory for the voices";
    case PLAYER_NULL_SAMPLE: return "no sample given to upload";
    default: return "unknown error";
    }
}

int TickFrames(int rate, int bpm)
{
    // Keeps the divisor below from being zero or negative.
    if (bpm < 1)
        bpm = 1;
    // The division drops the fraction: 44100 at 130 bpm gives 220500 / 260 = 848 frames.
    return static_cast<int>(static_cast<int64_t>(rate) * 5 / (2 * bpm));
}

void SetTempo(Module* module, int bpm)
{
    module->tempo = bpm;
    // Uses OutputRate as it is now, so a later rate change needs another call. TickFrames clamps
    // only its own copy: bpm 0 is stored as tempo 0 but timed as 1.
    module->tickLength = TickFrames(OutputRate, bpm) * 4;
}

}  // namespace brix
