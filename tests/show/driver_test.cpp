// driver_test.cpp -- the show's driver: steps per part, the sequence, Space, Escape, pacing and screen modes.
#include "show/show.h"

#include "display/clip.h"
#include "display/flipbox.h"
#include "display/surface.h"
#include "core/framework.h"
#include "input/keyboard_mouse.h"
#include "show/data/show_data.h"
#include "show_fixture.h"
#include "show_steps.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace brix;

namespace {

class ShowDriver : public ::testing::Test {
protected:
    void SetUp() override { Restart(); }
    void Restart()
    {
        StartShowTest();
        ResetClip();
        LogScreen = screen.pixels.data();
    }
    void TearDown() override { LogScreen = nullptr; }

    // One main-loop pass at virtual time ms (relative to the show's start).
    int Pass(uint32_t ms, int newKey = 0, int lastKey = 0)
    {
        FrameClockMs = ms;
        NewKey = newKey;
        LastKey = lastKey;
        int result = ShowFrame();
        FlipBoxCount = 0;
        return result;
    }
    bool StepDue() const { return static_cast<int32_t>(FrameClockMs - ShowStartMs) / 20 > ShowStep; }

    TestScreen screen;
};

// Plays the sequence as a machine that keeps up: at every 20 ms mark the passes that are due,
// then one pass between marks. Space is pressed in the pass of the spaceAfter-th main step of
// parts 0 and 2. Records the steps of each sequence entry.
struct SequenceRecord {
    std::vector<int> parts;
    std::vector<int> steps;
    int total = 0;
    int endPassStep = -1;  // ShowStep of the pass that read the end mark
};

TEST_F(ShowDriver, EveryPartTakesTheStepsOfTheTable)
{
    const int spaceAfter = 5;
    SequenceRecord record;
    std::map<int, int> occurrences;
    int mainSteps = 0;
    int entryStart = 0;
    bool going = true;
    for (uint32_t mark = 20; going; mark += 20) {
        while (going && (FrameClockMs = mark, StepDue())) {
            int stateBefore = ShowState;
            int part = CurrentPart;
            bool space = stateBefore == SHOW_MAIN && (part == 0 || part == 2) && mainSteps == spaceAfter - 1;
            int stepBefore = ShowStep;
            going = Pass(mark, space ? 32 : 0);
            ASSERT_LE(ShowStep - stepBefore, 1);
            if (stateBefore == SHOW_MAIN)
                mainSteps++;
            if (stateBefore == SHOW_SET_UP && ShowState == SHOW_FADE_IN) {
                entryStart = ShowStep;
                mainSteps = 0;
            }
            if (stateBefore == SHOW_FADE_OUT && ShowState == SHOW_PICK) {
                record.parts.push_back(part);
                record.steps.push_back(ShowStep - entryStart);
            }
            if (!going)
                record.endPassStep = ShowStep - stepBefore;
        }
        ASSERT_LT(mark, 20u * 30000) << "the show does not end";
        if (going) {
            ASSERT_EQ(Pass(mark + 10), 1);  // between marks nothing is due
        }
    }
    ASSERT_EQ(record.parts.size(), 95u);
    EXPECT_EQ(SequencePos, 96);
    EXPECT_EQ(ShowOver, 1);
    EXPECT_EQ(record.endPassStep, 0);  // the pass that reads the end mark takes no step
    int expectedTotal = 0;
    for (size_t i = 0; i < record.parts.size(); i++) {
        int part = record.parts[i];
        ASSERT_EQ(part, ShowSequence[i]);
        int expected = TableSteps(part, occurrences[part]++, spaceAfter);
        EXPECT_EQ(record.steps[i], expected) << "entry " << i << " part " << part;
        expectedTotal += expected;
    }
    EXPECT_EQ(ShowStep, expectedTotal);
    EXPECT_EQ(occurrences[3], 74);
    EXPECT_EQ(occurrences[5], 5);
    EXPECT_EQ(occurrences[7], 5);
    EXPECT_EQ(occurrences[8], 4);
    EXPECT_EQ(occurrences[6], 2);
    for (int part : {0, 1, 2, 4, 9})
        EXPECT_EQ(occurrences[part], 1) << part;
}

// Plays the first entries with Space held down in every pass: only main phases end early.
TEST_F(ShowDriver, SpaceEndsOnlyTheMainPhase)
{
    struct Case {
        int part;
        int steps;  // fade-in + 1 main step + fade-out
    };
    const Case cases[] = {
        {9, 1 + 1 + 1},    // title: empty fades
        {3, 16 + 1 + 17},  // text page
        {3, 16 + 1 + 17},
    };
    size_t entry = 0;
    int entryStart = 0;
    for (uint32_t mark = 20; entry < std::size(cases); mark += 20) {
        while (entry < std::size(cases) && (FrameClockMs = mark, StepDue())) {
            int stateBefore = ShowState;
            int part = CurrentPart;
            ASSERT_EQ(Pass(mark, 32, 32), 1);
            if (stateBefore == SHOW_SET_UP && ShowState == SHOW_FADE_IN)
                entryStart = ShowStep;
            if (stateBefore == SHOW_FADE_OUT && ShowState == SHOW_PICK) {
                EXPECT_EQ(part, cases[entry].part);
                EXPECT_EQ(ShowStep - entryStart, cases[entry].steps) << "entry " << entry;
                entry++;
            }
        }
    }
}

// A Space press in a pass in which no step is due is kept for the next step: it ends a main
// phase there, and a step of any other phase drops it.
TEST_F(ShowDriver, SpaceBetweenStepsIsKeptForTheNextStep)
{
    struct Case {
        int part;        // 9 title (empty fade-in), 3 text page (16 fade-in steps)
        int pressState;  // the state the press lands in
        int stateAfter;  // after the next step
        int mainSteps;   // main steps the part then takes before its fade-out
    };
    const Case cases[] = {
        {9, SHOW_MAIN, SHOW_FADE_OUT, 1},
        {3, SHOW_FADE_IN, SHOW_FADE_IN, static_cast<int>(TextPages[0].duration & 255) + 1},
    };
    for (const Case& c : cases) {
        Restart();
        if (c.part == 3)
            SequencePos = 1;  // the first text page
        uint32_t mark = 20;
        while (!(CurrentPart == c.part && ShowState == c.pressState && ShowStep > 2)) {
            ASSERT_EQ(Pass(mark), 1);
            if (!StepDue())
                mark += 20;
        }
        FrameClockMs = mark - 10;
        ASSERT_FALSE(StepDue());
        ASSERT_EQ(Pass(mark - 10, 32, 32), 1);
        ASSERT_EQ(Pass(mark), 1);
        EXPECT_EQ(ShowState, c.stateAfter) << "part " << c.part;
        int mainSteps = c.pressState == SHOW_MAIN ? 1 : 0;
        for (mark += 20; ShowState != SHOW_FADE_OUT; mark += 20) {
            int before = ShowState;
            ASSERT_EQ(Pass(mark), 1);
            mainSteps += before == SHOW_MAIN;
        }
        EXPECT_EQ(mainSteps, c.mainSteps) << "part " << c.part;
    }
}

// Escape ends the program in every state, and in a pass in which no step is due.
TEST_F(ShowDriver, EscapeEndsFromAnyState)
{
    struct Case {
        int state;
        bool due;
    };
    const Case cases[] = {
        {SHOW_PICK, true}, {SHOW_SET_UP, true},   {SHOW_FADE_IN, true},
        {SHOW_MAIN, true}, {SHOW_FADE_OUT, true}, {SHOW_MAIN, false},
    };
    for (const Case& c : cases) {
        Restart();
        // Walk the title part up to the wanted state, Space ending its main phase.
        uint32_t mark = 20;
        while (ShowState != c.state) {
            ASSERT_EQ(Pass(mark, ShowState == SHOW_MAIN ? 32 : 0), 1);
            if (!StepDue())
                mark += 20;
        }
        uint32_t at = c.due ? mark : mark - 10;
        FrameClockMs = at;
        ASSERT_EQ(StepDue(), c.due);
        EXPECT_EQ(Pass(at, 0, 27), 0) << "state " << c.state << " due " << c.due;
    }
}

// After a stall the show catches up one step per pass and takes no step twice in one pass.
TEST_F(ShowDriver, OneStepPerPassAfterAStall)
{
    ASSERT_EQ(Pass(20), 1);  // picks the title
    const uint32_t late = 20 * 400;
    int passes = 0;
    while (FrameClockMs = late, StepDue()) {
        int before = ShowStep;
        ASSERT_EQ(Pass(late), 1);
        passes++;
        ASSERT_LE(ShowStep - before, 1);
        ASSERT_LT(passes, 1000);
    }
    EXPECT_EQ(ShowStep, 400);
    // 400 steps, and two passes without a step for each part picked and set up (less the title's
    // pick, made before the stall)
    EXPECT_EQ(passes, 400 + 2 * SequencePos - 1);
}

TEST_F(ShowDriver, ScreenModesPlaceTheAreaAndTheClip)
{
    struct Case {
        int mode;
        int originX, originY;
        ClipRect clip;
    };
    const Case cases[] = {
        {1, 113, 103, {112, 102, 528, 376}},
        {2, 160, 140, {160, 140, 480, 340}},
    };
    for (const Case& c : cases) {
        Restart();
        ShifterMode = c.mode;
        ASSERT_EQ(Pass(20), 1);  // the pick step: draws nothing
        EXPECT_EQ(ShowOrigin, LogScreen + c.originY * 640 + c.originX);
        EXPECT_EQ(ClipLeft, c.clip.left);
        EXPECT_EQ(ClipTop, c.clip.top);
        EXPECT_EQ(ClipRight, c.clip.right);
        EXPECT_EQ(ClipBottom, c.clip.bottom);
    }
}

TEST_F(ShowDriver, NoStepNoDrawing)
{
    ASSERT_EQ(Pass(0), 1);
    EXPECT_EQ(ShowState, SHOW_PICK);
    EXPECT_EQ(FlipBoxCount, 0);
    EXPECT_EQ(SequencePos, 0);
}

using ShowDriverDeath = ShowDriver;

TEST_F(ShowDriverDeath, UnknownShifterModeIsFatal)
{
    ShifterMode = 3;
    EXPECT_EXIT(Pass(20), ::testing::ExitedWithCode(1), "Unknown shifter mode");
}

}  // namespace
