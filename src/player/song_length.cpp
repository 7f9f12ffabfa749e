// song_length.cpp -- the song's length, found by playing its ticks without sound.
#include "player/song_length.h"

#include "player/player.h"
#include "player/tick.h"

namespace brix {

namespace {

bool PatternLoopRunning(const Module* module)
{
    if (!module->channels)
        return false;
    for (int c = 0; c < module->channelCount; ++c)
        if (module->channels[c].loopCount != 0)
            return true;
    return false;
}

}  // namespace

bool SongPassEnded(SongPass* pass, const Module* module)
{
    const int order = module->orderPos;
    const int row = module->row;
    if (order == pass->order && row == pass->row)
        return false;
    const size_t slot = static_cast<size_t>(order) & 255;
    bool ended;
    if (order != pass->order)
        ended = pass->played[slot];
    else
        ended = row < pass->row && !PatternLoopRunning(module);
    if (ended)
        pass->played.assign(256, false);
    pass->played[slot] = true;
    pass->order = order;
    pass->row = row;
    return ended;
}

uint64_t SongFrames(Module* module, int rate, int passes)
{
    if (!module || rate <= 0 || passes < 1 || !PlayModule(module))
        return 0;
    // Linked but withdrawn: no mixing pass ticks it while the handler runs here.
    module->playing.store(0);
    const uint64_t limit = static_cast<uint64_t>(SONG_LENGTH_LIMIT_SECONDS) * static_cast<uint64_t>(rate);
    SongPass pass;
    uint64_t frames = 0;
    while (frames < limit && module->tickHandler) {
        module->tickHandler(module);
        if (SongPassEnded(&pass, module) && --passes == 0)
            break;
        const int tickFrames = TickFrames(rate, module->tempo);
        frames += static_cast<uint64_t>(tickFrames > 0 ? tickFrames : 1);
    }
    StopModule(module);
    return frames < limit ? frames : limit;
}

}  // namespace brix
