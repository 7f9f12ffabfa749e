// song_length.cpp -- the song's length, found by playing its ticks without sound.
#include "player/song_length.h"

#include "player/player.h"
#include "player/tick.h"

namespace brix {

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

// The jump into (order, row) was a pattern loop's: back within the order, from a row that set or
// counted down a loop to a count above 0. (Where it lands is the engine's rule: its loop start,
// or where a tracker's quirk sends it.)
bool LoopWentBack(const SongWalk* walk, int order, int row)
{
    if (order != walk->order || row > walk->row)
        return false;
    for (size_t c = 0; c + 1 < walk->loops.size(); c += 2) {
        const int count = walk->loops[c + 1];
        if (count != 0 && (c + 1 >= walk->loopsBefore.size() || walk->loopsBefore[c + 1] != count))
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
    const size_t slot = RowSlot(order, row);
    bool ended = false;
    if (LoopWentBack(walk, order, row)) {
        // The state of a loop's jump back: where from, where to, every loop. Seen before, the
        // song would go round for ever.
        std::vector<int> state = walk->loops;
        state.insert(state.end(), {walk->order, walk->row, order, row});
        for (const std::vector<int>& seen : walk->loopJumps)
            ended = ended || seen == state;
        if (!ended) {
            walk->loopJumps.push_back(state);
            // Everything played since the loop's start first played plays again, also rows of
            // other orders that a jump inside the loop went to.
            const int since = walk->firstPlayed[slot];
            const size_t from = since >= 0 ? static_cast<size_t>(since) : walk->history.size();
            for (size_t i = from; i < walk->history.size(); ++i)
                walk->firstPlayed[walk->history[i]] = -1;
            walk->history.resize(from);
        }
    } else {
        ended = walk->firstPlayed[slot] >= 0;
    }
    if (ended) {
        walk->firstPlayed.assign(walk->firstPlayed.size(), -1);
        walk->history.clear();
        walk->loopJumps.clear();
    }
    if (walk->firstPlayed[slot] < 0) {
        walk->firstPlayed[slot] = static_cast<int>(walk->history.size());
        walk->history.push_back(slot);
    }
    walk->order = order;
    walk->row = row;
    walk->loopsBefore = walk->loops;
    walk->loops = Loops(module);
    return ended;
}

namespace {

// A row the walk looks for: it stops where the row first starts.
struct WalkTarget {
    int order = -1;
    int row = -1;
    bool found = false;
};

uint64_t Walk(Module* module, int rate, int passes, int firstOrder, std::vector<bool>* reached,
              WalkTarget* target = nullptr)
{
    if (!module || rate <= 0 || passes < 1 || !PlayModule(module))
        return 0;
    // Linked but withdrawn: no mixing pass ticks it while the handler runs here.
    module->playing.store(0);
    if (firstOrder > 0) {
        module->nextOrder = firstOrder;
        module->nextRow = 0;
    }
    const uint64_t limit = static_cast<uint64_t>(SONG_LENGTH_LIMIT_SECONDS) * static_cast<uint64_t>(rate);
    SongWalk walk;
    uint64_t frames = 0;
    while (frames < limit && module->tickHandler) {
        // Every engine starts a row on its tick 0 unless a pattern delay holds the row.
        const bool rowStart = module->tick == 0 && module->patternDelay == 0;
        module->tickHandler(module);
        if (target && rowStart && module->orderPos == target->order && module->row == target->row) {
            target->found = true;
            break;
        }
        if (rowStart && SongWalkEnded(&walk, module) && --passes == 0)
            break;
        if (reached && reached->size() >= 256)
            (*reached)[static_cast<size_t>(module->orderPos) & 255] = true;
        const int tickFrames = TickFrames(rate, module->tempo);
        frames += static_cast<uint64_t>(tickFrames > 0 ? tickFrames : 1);
    }
    StopModule(module);
    return frames < limit ? frames : limit;
}

}  // namespace

uint64_t SongFrames(Module* module, int rate, int passes)
{
    return Walk(module, rate, passes, 0, nullptr);
}

uint64_t SongFramesFrom(Module* module, int rate, int firstOrder, std::vector<bool>* reached, int passes)
{
    return Walk(module, rate, passes, firstOrder, reached);
}

bool SongFramesTo(Module* module, int rate, int firstOrder, int order, int row, uint64_t* frames)
{
    WalkTarget target{order, row};
    *frames = Walk(module, rate, 1, firstOrder, nullptr, &target);
    return target.found;
}

}  // namespace brix
