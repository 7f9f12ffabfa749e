// picture_distort.h -- parts 1 and 2: the recorded picture bends and the swinging diagonal pattern.
#pragma once

#include "show/part_common.h"

extern const PartHandlers PictureDistortPart;
extern const PartHandlers PatternDistortPart;

extern int PairWindow;    // OffsetPairs entry that screen line 0 uses in the current step
extern int PatternPhase;  // sine phase of the pattern distorter, +40 per step, never reset

// Picture distorter step: line k gets pair PairWindow + k, the window moves one pair on.
int PictureDistortRun();
// Pattern distorter step: one offset for all lines and the start line, along an ellipse. Returns 1.
int PatternDistortRun();

// Puts the picture and pattern distorters' state back to its program-start values.
void ResetPictureDistort();
