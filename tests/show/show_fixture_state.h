// show_fixture_state.h -- puts the show's driver and part state back to its program-start values.
#pragma once

#include "show/picture_distort.h"
#include "show/rock_scroller.h"
#include "show/show.h"
#include "show/span_shapes.h"
#include "show/text_pages.h"
#include "show/typewriter.h"
#include "show/wave_tilt.h"

// Assigns the globals that the driver and the parts carry from step to step, one by one, so a
// counter added to the show needs its line here too.
inline void ResetShowState()
{
    ShowState = SHOW_PICK;
    SequencePos = 0;
    CurrentPart = ShowSequenceEnd;
    ShowOver = 0;
    ShowStep = 0;
    ShowStartMs = 0;
    MusicOn = 0;
    SpacePending = 0;
    ShifterMode = 2;
    PartCountdown = 0;
    FadeLevel = 0;
    PageIndex = 0;
    ShapeIndex = -1;
    WaveCount = 0;
    WaveTime = 0;
    // partInit adds one before use, so the first tilt is variant 0.
    TiltVariant = -1;
    TiltPhase = 0;
    // NextFrame counts down first, so playing starts with frame 19.
    FrameCounter = 20;
    TextIndex = 0;
    PatternPhase = 0;
    ScrollX = 0;
    WaveA = 0;
    WaveB = 0;
    BouncePhase = 0;
    for (int& phase : BallPhases)
        phase = 0;
}
