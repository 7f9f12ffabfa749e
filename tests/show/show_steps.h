// show_steps.h -- the steps each part takes by the driver's table, for these data.
#pragma once

#include "show/data/show_data.h"
#include "show/show.h"

#include <map>

using namespace brix;

// The steps a part takes by the driver's table, for the occurrence of the part that the counters
// give; spaceAfter is the length of the main phases that wait for Space.
inline int TableSteps(int part, int occurrence, int spaceAfter)
{
    switch (part) {
    case 0:
    case 2: return 1 + spaceAfter + 74;
    case 1:
    case 6:
    case 7: return 1 + 601 + 74;
    case 3: return static_cast<int>(TextPages[occurrence].duration & 255) + 34;
    case 4: return 400;
    case 5: return 118;
    case 8: {
        // one step per character and per line end, one more for the step that meets the end mark
        int typing = 0;
        for (const uint8_t* p = TypewriterTexts[occurrence]; *p != 0xFF; p++)
            typing++;
        return 1 + typing + 1 + 74;
    }
    case 9: return 253;
    }
    return -1;
}

// The whole sequence by the table.
inline int TableTotalSteps(int spaceAfter)
{
    std::map<int, int> occurrences;
    int total = 0;
    for (int i = 0; ShowSequence[i] != ShowSequenceEnd; i++)
        total += TableSteps(ShowSequence[i], occurrences[ShowSequence[i]]++, spaceAfter);
    return total;
}
