// value_edit_test.cpp -- VAR objects with OS_EDIT: the numeric entry on a left click, wheel steps
// and the right-button drag, through the menus' per-frame handling.
#include "toolkit/menu.h"

#include "headless_fixture.h"

#include "core/hooks.h"
#include "input/keyboard_mouse.h"
#include "toolkit/textfield.h"

#include <gtest/gtest.h>

#include <string>

using namespace brix;

namespace {

// Tests an editable number in a menu through whole frames of input handling. The fixture builds a
// menu with one field bound to an integer with limits 0 and 100, and runs a frame to lay it out.
// Each test then sets the mouse state directly or scripts timed events, runs frames and checks the
// bound integer. Scripted events come due as the headless clock moves with each present, so
// leftovers are drained before the next test.
class ValueEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartHeadlessFramework();
        MenuFreeAll();
        HeadlessSetPresentPeriod(FRAME_MS);
        PumpMessages();
        value = 42;
        handle = MenuCreate();
        MenuAddBox(handle, 0, 1, LINK_FIRST, 0, 0);
        // The field keeps the address of the fixture's value and writes through it, so the menus
        // must be freed while the fixture still exists.
        field = MenuAddVar(handle, 1, 2, LINK_CHILD, OS_EDIT, 0, &value, 4, 0, 100, VAR_WRITABLE);
        MenuSetPosition(handle, 100, 100, 0x800);
        Frame();
        // The field's edges are read only after the first frame, which handles the menus and gives
        // them their place.
        centreX = (field->Left + field->RightEdge) / 2;
        centreY = (field->Top + field->Bottom) / 2;
    }
    void TearDown() override
    {
        // Events still waiting would reach the next test, so the clock is moved on until the
        // script is empty.
        while (HeadlessPendingScript() > 0)
            HeadlessAdvance(FRAME_MS), PumpMessages();
        HeadlessSetPresentPeriod(0);
        MenuFreeAll();
    }
    // One frame as the main loop runs it, with the menus handled.
    void Frame()
    {
        PumpMessages();
        BeginFrame();
        ToolkitHandleMenus();
        EndFrame();
    }
    VarRecord* Var() { return static_cast<VarRecord*>(field->Payload); }
    int32_t value = 0;
    int handle = -1;
    MenuObject* field = nullptr;
    int centreX = 0, centreY = 0;
};

TEST_F(ValueEdit, WheelNotchesStepTheValue)
{
    EXPECT_EQ(Var()->Step, 10);
    struct Case {
        int start, wheel, result;
    } cases[] = {{42, 120, 52}, {42, 240, 62}, {42, 60, 42}, {42, -120, 32}, {95, 120, 100}, {3, -240, 0}};
    for (const Case& c : cases) {
        value = c.start;
        PumpMessages();
        BeginFrame();
        // The mouse state is set after the messages are pumped, so that a message handled there
        // cannot replace it.
        MouseX = centreX;
        MouseY = centreY;
        MouseButtons = 0;
        WheelAccumulator = c.wheel;
        ToolkitHandleMenus();
        WheelAccumulator = 0;
        EndFrame();
        EXPECT_EQ(value, c.result) << c.start << " " << c.wheel;
    }
}

TEST_F(ValueEdit, TheWheelCountsAsALeftClickForTheObjectsActions)
{
    int32_t clicks = 0;
    // No button is pressed in this test, so the switch can change only if the wheel step also
    // triggers the left-click action.
    MenuActionSwitch(handle, 2, &clicks, 4, -1, 1, CLICK_LEFT);
    PumpMessages();
    BeginFrame();
    MouseX = centreX;
    MouseY = centreY;
    WheelAccumulator = 120;
    ToolkitHandleMenus();
    WheelAccumulator = 0;
    EndFrame();
    EXPECT_EQ(value, 52);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ValueEdit, HoldingTheRightButtonDragsTheValueAndHoldsThePointer)
{
    const DWORD now = HeadlessNow();
    HeadlessMouseMoveAt(now + 1, centreX, centreY);
    HeadlessMouseButtonAt(now + 3, WM_RBUTTONDOWN, centreX, centreY);
    // One pixel to the right adds 1, so 42 becomes 57. The next move differs only in height and
    // must not change the value.
    HeadlessMouseMoveAt(now + 25, centreX + 15, centreY);
    HeadlessMouseMoveAt(now + 45, centreX + 15, centreY + 4);
    HeadlessMouseButtonAt(now + 65, WM_RBUTTONUP, centreX + 15, centreY + 4);
    // Stops before the release scripted at 65 ms, so the checks that follow see the drag still in
    // progress.
    while (HeadlessNow() < now + 55)
        Frame();
    EXPECT_EQ(value, 42 + 15);
    EXPECT_EQ(MouseX, centreX);  // the pointer stays where the drag started
    EXPECT_EQ(ToolkitHoldsMouse(), 1);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(ToolkitHoldsMouse(), 0);
    EXPECT_EQ(value, 42 + 15);
    // A move after the release shows that the field has let go of the pointer.
    HeadlessMouseMoveAt(HeadlessNow() + 1, centreX + 30, centreY);
    Frame();
    Frame();
    EXPECT_EQ(value, 57);  // the drag is over
}

TEST_F(ValueEdit, ALeftClickOpensTheNumericEntry)
{
    struct Case {
        const char* name;
        int start;
        int minimum;
        const char* typed;  // characters after the click; ending in Enter or Escape
        int result;
    } cases[] = {
        {"typing replaces the selection", 42, 0, "7\r", 7},
        {"an exponent", 0, 0, "1e2\r", 100},
        {"truncation toward zero", 0, -100, "2.9\r", 2},
        {"negative truncation", 0, -100, "-2.9\r", -2},
        {"letters are ignored", 0, 0, "4x5\r", 45},
        {"an empty text is 0, then the limits", 42, 5, "\b\r", 5},
        {"too large a number is clamped", 42, 0, "1e3\r", 100},
        {"Escape stores the opening value again", 42, 0, "99\x1b", 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        value = c.start;
        // The limit is set for each case because a minimum of 0 would turn -2.9 into 0 and hide
        // the truncation to -2.
        Var()->Minimum = c.minimum;
        DWORD at = HeadlessNow();
        HeadlessMouseMoveAt(at + 1, centreX, centreY);
        HeadlessMouseButtonAt(at + 3, WM_LBUTTONDOWN, centreX, centreY);
        HeadlessMouseButtonAt(at + 15, WM_LBUTTONUP, centreX, centreY);
        at += 40;
        // All keys are scripted in advance because the numeric entry runs its own loop inside a
        // single frame until Enter or Escape. Two calls of Frame are therefore enough even for
        // "4x5" and Enter.
        for (const char* p = c.typed; *p; ++p, at += FRAME_MS)
            HeadlessCharAt(at, *p);
        Frame();
        Frame();
        EXPECT_EQ(value, c.result);
        // Closing the entry must give up the focus and leave the clip and character-set stacks
        // balanced, or later drawing would use the field's settings.
        EXPECT_EQ(FocusedField, nullptr);
        EXPECT_EQ(ClipDepth, 0);
        EXPECT_EQ(CharSetDepth, 0);
        for (int i = 0; i < 4; ++i)
            Frame();
    }
}

}  // namespace
