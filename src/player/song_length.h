// song_length.h -- where a module's song ends: where it comes back to a place it has played.
#pragma once

#include "player/module.h"

#include <cstdint>
#include <vector>

namespace brix {

// A song longer than this many seconds is taken as one that never ends by itself (loops nested
// without end): its length stops here.
constexpr int SONG_LENGTH_LIMIT_SECONDS = 4 * 3600;

// Follows a module through one pass of its song row by row, as the trackers' players measure a
// song: the pass ends at the first row it starts that it has already played (a row jumping to
// itself, a jump back within its order or to an order played before), except where a pattern
// loop goes back: what was played since the loop's start plays again. A jump back within the
// order is a loop's when the row it left started or counted down a loop to a count above 0, so a
// counter that a break or jump left running does not hold the song. A loop that can never
// finish ends the pass where a jump back repeats from the same row with every loop as before.
struct SongWalk {
    // For each (order, row): its place in history, -1 while not played in this pass.
    std::vector<int> firstPlayed = std::vector<int>(256 * 256, -1);
    std::vector<size_t> history;              // the (order, row) slots in the order they were first played
    std::vector<std::vector<int>> loopJumps;  // (order, row, the loops) at each loop's jump back
    std::vector<int> loops;                   // each channel's loop row and count after the last row
    std::vector<int> loopsBefore;             // the same after the row before it
    int order = -1;
    int row = -1;
};

// Call after a tick that started a row (see SongFrames); true when that row ends the pass (walk
// is then reset for the next pass, which begins at that row).
bool SongWalkEnded(SongWalk* walk, const Module* module);

// Frames at rate Hz that module plays from its start in passes passes of its song. Runs the
// module's tick handler on this thread without mixing, from PlayModule's starting state, and
// leaves the module stopped; the module must not be playing. At most
// SONG_LENGTH_LIMIT_SECONDS x rate frames.
uint64_t SongFrames(Module* module, int rate, int passes = 1);
// The same from row 0 of order firstOrder (a sub-song), noting in *reached (256 entries, may be
// null) every order the passes play.
uint64_t SongFramesFrom(Module* module, int rate, int firstOrder, std::vector<bool>* reached, int passes = 1);
// Frames from row 0 of order firstOrder until row of order first starts, in *frames; false when
// one pass of the song from there does not play it.
bool SongFramesTo(Module* module, int rate, int firstOrder, int order, int row, uint64_t* frames);

}  // namespace brix
