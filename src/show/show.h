// show.h -- the show's driver: the part table, the sequence, 50 Hz stepping, screen modes and the music.
#pragma once

#include "brix/platform.h"
#include "show/part_common.h"

#include <array>
#include <cstdint>

namespace brix {
struct Module;
}  // namespace brix

using namespace brix;

// ---- Parts ----

constexpr int ShowPartCount = 10;       // part numbers 0-9
constexpr int ShowSequenceEnd = 10;     // ends ShowSequence
constexpr int ShowSequenceLength = 96;  // 95 parts and the end mark

// Indexed by part number: 0 RockScroller, 1 picture distorter, 2 pattern distorter, 3 text page,
// 4 dissolve band, 5 span shapes, 6 wave distorter, 7 tilt distorter, 8 typewriter, 9 title.
extern const PartHandlers ShowParts[ShowPartCount];
// Part numbers in show order, ended by ShowSequenceEnd.
extern const std::array<int, ShowSequenceLength> ShowSequence;
// The plain name of each part, for logs.
extern const char* const ShowPartNames[ShowPartCount];

// ---- Driver state ----

enum {
    SHOW_PICK = 0,      // pick the next part of the sequence
    SHOW_SET_UP = 1,    // partInit
    SHOW_FADE_IN = 2,   // partFadeIn
    SHOW_MAIN = 3,      // partRun
    SHOW_FADE_OUT = 4,  // partFadeOut
};

extern int ShowState;         // SHOW_PICK ... SHOW_FADE_OUT
extern int SequencePos;       // next entry of ShowSequence
extern int CurrentPart;       // part being played (10 before the first)
extern int ShowOver;          // 1 once the end of ShowSequence is read
extern int ShowStep;          // 20 ms steps taken (fade-in, main and fade-out states only)
extern uint32_t ShowStartMs;  // FrameClockMs at the end of start-up
extern int MusicOn;           // 1 when the module was loaded and started
extern Module* ShowModule;    // the playing module, when MusicOn
extern int SpacePending;      // 1: Space was pressed since the last step; the next main step ends its phase

// ---- Program ----

// Converts every palette, bitplane block and the title picture in place and builds the
// RockScroller strip; only the first call does anything.
void ConvertShowData();
// Converts the show's data, starts the music and the clock.
void ShowStartUp();
// One main-loop pass: at most one step of the show. Returns 1 to go on, 0 to end the program.
int ShowFrame();
// Opens the output and starts "zephyrine.mod". 1 when the music plays, 0 when the show is silent.
int StartMusic();
// Frees the module and closes the output when the music was on.
void StopMusic();
// Stops the music and puts the show's driver and parts back to their program-start values, then
// the whole library on backend (FrameworkReset). The converted show data stays converted.
void ShowReset(PlatformBackend backend);
