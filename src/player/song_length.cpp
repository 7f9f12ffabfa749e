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

// Every channel's loop row and count, in pairs.
std::vector<int> Loops(const Module* module)
{
    std::vector<int> loops;
    for (int c = 0; module->channels && c < module->channelCount; ++c) {
        loops.push_back(module->channels[c].loopRow);
        loops.push_back(module->channels[c].loopCount);
    }
    return loops;
}

// The jump into (order, row) was a pattern loop's: back within the order, to the start of a loop
// that the row before set or counted down to a count above 0.
bool LoopWentBack(const SongWalk* walk, int order, int row)
{
    if (order != walk->order || row > walk->row)
        return false;
    for (size_t c = 0; c + 1 < walk->loops.size(); c += 2) {
        const int count = walk->loops[c + 1];
        const bool counted = c + 1 >= walk->loopsBefore.size() || walk->loopsBefore[c + 1] != count;
        if (count != 0 && counted && walk->loops[c] == row)
            return true;
    }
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
    if (LoopWentBack(walk, order, row)) {
        std::vector<int> state = walk->loops;
        state.push_back(order);
        state.push_back(row);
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
    walk->loopsBefore = walk->loops;
    walk->loops = Loops(module);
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
