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

namespace {

// A jump back to the start of a running pattern loop: the same order, not forward, and a channel
// whose loop is counting starts there.
bool LoopGoesBack(const SongWalk* walk, const Module* module, int order, int row)
{
    if (order != walk->order || row > walk->row || !module->channels)
        return false;
    for (int c = 0; c < module->channelCount; ++c)
        if (module->channels[c].loopCount != 0 && module->channels[c].loopRow == row)
            return true;
    return false;
}

size_t RowSlot(int order, int row)
{
    return (static_cast<size_t>(order) & 255) * 256 + (static_cast<size_t>(row) & 255);
}

}  // namespace

bool SongWalkEnded(SongWalk* walk, const Module* module)
{
    const int order = module->orderPos;
    const int row = module->row;
    bool ended = false;
    if (LoopGoesBack(walk, module, order, row)) {
        std::vector<int> state = {order, row};
        for (int c = 0; c < module->channelCount; ++c) {
            state.push_back(module->channels[c].loopRow);
            state.push_back(module->channels[c].loopCount);
        }
        for (const std::vector<int>& seen : walk->loopJumps)
            ended = ended || seen == state;
        if (!ended) {
            walk->loopJumps.push_back(state);
            for (int r = row; r <= walk->row; ++r)
                walk->visited[RowSlot(order, r)] = false;
        }
    } else {
        ended = walk->visited[RowSlot(order, row)];
    }
    if (ended) {
        walk->visited.assign(walk->visited.size(), false);
        walk->loopJumps.clear();
    }
    walk->visited[RowSlot(order, row)] = true;
    walk->order = order;
    walk->row = row;
    return ended;
}

uint64_t SongFrames(Module* module, int rate, int passes)
{
    if (!module || rate <= 0 || passes < 1 || !PlayModule(module))
        return 0;
    // Linked but withdrawn: no mixing pass ticks it while the handler runs here.
    module->playing.store(0);
    const uint64_t limit = static_cast<uint64_t>(SONG_LENGTH_LIMIT_SECONDS) * static_cast<uint64_t>(rate);
    SongWalk walk;
    uint64_t frames = 0;
    while (frames < limit && module->tickHandler) {
        // Every engine starts a row on its tick 0 unless a pattern delay holds the row.
        const bool rowStart = module->tick == 0 && module->patternDelay == 0;
        module->tickHandler(module);
        if (rowStart && SongWalkEnded(&walk, module) && --passes == 0)
            break;
        const int tickFrames = TickFrames(rate, module->tempo);
        frames += static_cast<uint64_t>(tickFrames > 0 ? tickFrames : 1);
    }
    StopModule(module);
    return frames < limit ? frames : limit;
}

}  // namespace brix
