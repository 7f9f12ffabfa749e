// keyboard_mouse_test.cpp -- the key, character, mouse and pad state machines, driven through scripted messages.
#include "../support/headless_session.h"
#include "config/interface_config.h"
#include "core/hooks.h"
#include "input/keyboard_mouse.h"
#include "platform/facade/headless_clock.h"
#include "platform/headless/headless_window.h"

#include "platform/facade/clock.h"
#include "platform/facade/window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

using namespace brix;

namespace {

// Brackets each test with a headless session. A test first scripts events with the virtual time at
// which they fall due, then pumps at chosen times and reads the global input state that the pump
// leaves behind.
class Input : public ::testing::Test {
protected:
    void SetUp() override { StartHeadlessSession(); }
    void TearDown() override { EndHeadlessSession(); }

    // One pump at virtual time t.
    void PumpAt(DWORD t)
    {
        // The clock moves before the pump because scripted events wait for their own time. Pumping
        // first would leave events due at t undelivered.
        HeadlessSetTime(t);
        PumpMessages();
    }
};

// A step of a keyboard script: key events at a time, then the pump, then what must hold.
struct KeyStep {
    DWORD at;
    std::vector<std::pair<int, bool>> keys;  // (virtual key, down)
    // Expected LastKey and NewKey after the pump. LastKey stays for as long as the key counts as
    // held, while NewKey is set only in the pump where that key became the current one. 0 means no
    // key, and 27 is VK_ESCAPE.
    int lastKey, newKey;
};

struct KeyCase {
    // Also becomes the suffix of the test's name, so it must be unique within the suite and hold
    // only characters that GoogleTest accepts in names.
    const char* name;
    std::vector<KeyStep> steps;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// failure messages. Without it, the parameter would be shown as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

// Input already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class KeyScripts : public Input, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyScripts, LastKeyAndNewKey)
{
    for (const KeyStep& s : GetParam().steps) {
        // All events of a step are scripted before its single pump and keep their order, so a
        // press and release in one step reach the same pump. An empty list tests what a pump does
        // with no key event.
        for (const auto& [vk, down] : s.keys)
            HeadlessKeyAt(s.at, vk, down);
        PumpAt(s.at);
        EXPECT_EQ(LastKey, s.lastKey) << "at " << s.at;
        EXPECT_EQ(NewKey, s.newKey) << "at " << s.at;
    }
}

// The key held first keeps LastKey. In SecondKeyWhileFirstHeld, B goes down at 120 while A is held
// and is not taken up even when A is released at 140. In HeldKeyReleasedAsAnotherGoesDown, B's
// press and A's release share one pump, so B becomes both LastKey and NewKey.
INSTANTIATE_TEST_SUITE_P(
    Scripts, KeyScripts,
    ::testing::Values(KeyCase{"EscapeHeld",
                              {{100, {{VK_ESCAPE, true}}, 27, 27},
                               {120, {{VK_ESCAPE, true}}, 27, 0},  // auto-repeat
                               {140, {}, 27, 0},
                               {160, {{VK_ESCAPE, false}}, 0, 0}}},
                      KeyCase{"SecondKeyWhileFirstHeld",
                              {{100, {{'A', true}}, 'A', 'A'},
                               {120, {{'B', true}}, 'A', 0},
                               {140, {{'A', false}}, 0, 0},
                               {160, {}, 0, 0}}},
                      KeyCase{"ShiftAloneIsNoKey", {{100, {{VK_SHIFT, true}}, 0, 0}, {120, {{'S', true}}, 'S', 'S'}}},
                      // A tap between two pumps is seen by the next pump, then released.
                      KeyCase{"TapInOnePump", {{100, {{'Q', true}, {'Q', false}}, 'Q', 'Q'}, {120, {}, 0, 0}}},
                      KeyCase{"TapThenAnotherTap",
                              {{100, {{'Q', true}, {'Q', false}}, 'Q', 'Q'},
                               {120, {{'W', true}, {'W', false}}, 'W', 'W'},
                               {140, {}, 0, 0}}},
                      KeyCase{"DownUpDownInOnePumpStaysHeld",
                              {{100, {{'Q', true}, {'Q', false}, {'Q', true}}, 'Q', 'Q'}, {120, {}, 'Q', 0}}},
                      // A key tapped while another goes down in the same pump never hides the one held.
                      KeyCase{"TapQWhilePressingEscapeLeavesEscape",
                              {{100, {{'Q', true}, {VK_ESCAPE, true}, {'Q', false}}, 27, 27},
                               {120, {}, 27, 0},
                               {140, {{VK_ESCAPE, false}}, 0, 0}}},
                      KeyCase{"TapQThenPressEscapeLeavesEscape",
                              {{100, {{'Q', true}, {'Q', false}, {VK_ESCAPE, true}}, 27, 27},
                               {120, {}, 27, 0},
                               {140, {{VK_ESCAPE, false}}, 0, 0}}},
                      KeyCase{"HeldKeyReleasedAsAnotherGoesDown",
                              {{100, {{'A', true}}, 'A', 'A'},
                               {120, {{'B', true}, {'A', false}}, 'B', 'B'},
                               {140, {}, 'B', 0},
                               {160, {{'B', false}}, 0, 0}}},
                      KeyCase{
                          "BothTappedInOnePumpLeaveTheLastTap",
                          {{100, {{'Q', true}, {'W', true}, {'Q', false}, {'W', false}}, 'W', 'W'}, {120, {}, 0, 0}}},
                      KeyCase{"HeldKeyReleasedAtOnce", {{100, {{'Q', true}}, 'Q', 'Q'}, {120, {{'Q', false}}, 0, 0}}},
                      KeyCase{"ControlPanelKeyNeverRecorded", {{100, {{VK_OEM_3, true}}, 0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Input, KeyTablesAndTimes)
{
    HeadlessKeyAt(100, 'K', true);
    PumpAt(100);
    EXPECT_EQ(KeyState[int{'K'}], KEY_HELD);
    EXPECT_EQ(ScanState[0x25], KEY_HELD);  // K's scan code
    EXPECT_EQ(KeyTime[int{'K'}], 100u);
    // A second key-down without a release between them stands for the keyboard's auto-repeat. It
    // adds KEY_REPEATED to KEY_HELD and does not replace it.
    HeadlessKeyAt(130, 'K', true);
    PumpAt(130);
    EXPECT_EQ(KeyState[int{'K'}], KEY_HELD | KEY_REPEATED);
    HeadlessKeyAt(150, 'K', false);
    // The release is due at 150 but is only handled here, at 170. Neither number ends up in
    // KeyTime, since the last clock value known on arrival is 130.
    PumpAt(170);
    EXPECT_EQ(KeyState[int{'K'}], 0);
    EXPECT_EQ(KeyTime[int{'K'}], 130u);  // the release is stamped with the clock of the pump before it
}

TEST_F(Input, ControlKeyEdgeLastsOnePump)
{
    HeadlessKeyAt(100, VK_OEM_3, true);
    PumpAt(100);
    EXPECT_EQ(ControlKeyDown, 1);
    EXPECT_EQ(ControlKeyEdge, 1);
    // Nothing is scripted for this pump, so the edge must drop by itself while the key is still
    // down. The release at 140 must not raise it again.
    PumpAt(120);
    EXPECT_EQ(ControlKeyEdge, 0);
    HeadlessKeyAt(140, VK_OEM_3, false);
    PumpAt(140);
    EXPECT_EQ(ControlKeyDown, 0);
    EXPECT_EQ(ControlKeyEdge, 0);
    EXPECT_EQ(KeyState[VK_OEM_3], 0);
}

TEST_F(Input, HeldKeyRepeatsAtOnceAfter500ThenEvery125)
{
    HeadlessKeyAt(1000, 'R', true);
    std::vector<int> fired;
    for (int pump = 0; pump < 60; ++pump) {  // 50 pumps a second
        PumpAt(1000 + pump * 20);
        if (KeyRepeat)
            fired.push_back(pump);
    }
    // Pumps are 20 ms apart, so the first delay ends at pump 25. Later deadlines fall 625, 750,
    // 875, 1000 and 1125 ms after the press and fire at the next pump: 640 ms is pump 32, 760 ms
    // is pump 38. Deadlines advance by exactly 125 ms. Counting from the late pump at 640 would
    // give 765 ms and thus pump 39.
    EXPECT_EQ(fired, (std::vector<int>{0, 25, 32, 38, 44, 50, 57}));
}

TEST_F(Input, SlowPumpsFireOncePerPumpAndCatchUp)
{
    HeadlessKeyAt(1000, 'R', true);
    std::vector<int> fired;
    for (int pump = 0; pump < 8; ++pump) {
        PumpAt(1000 + pump * 400);
        fired.push_back(KeyRepeat ? 1 : 0);
    }
    // 0: fires; 400: not yet; 800: first delay over; then every pump while behind by whole delays.
    EXPECT_EQ(fired, (std::vector<int>{1, 0, 1, 1, 1, 1, 1, 1}));
    // The machine's time moves one delay per firing and does not jump to the clock. The firing at
    // 1800 sets it to 1500, and the five pumps from 2200 to 3800 add 125 each, giving 2125. The
    // backlog is therefore worked off at one repeat per pump.
    EXPECT_EQ(KeyRepeatMachine.time, 1000u + 500 + 5 * 125);
}

TEST_F(Input, InsertTogglesModeAndShowsTheCaret)
{
    // Gives the session a known clock of 90 before the key comes, so that the time stored in
    // BlinkLastToggle can be told apart from the key's own 100.
    PumpAt(90);
    // Starts with the other phase, so that reading -1 below proves that Insert changed it.
    BlinkPhase = 0;
    HeadlessKeyAt(100, VK_INSERT, true);
    PumpAt(100);
    EXPECT_EQ(InsertMode, 0);
    EXPECT_EQ(BlinkPhase, -1);
    EXPECT_EQ(BlinkLastToggle, 90u);      // the clock known when the key arrived
    HeadlessKeyAt(110, VK_INSERT, true);  // an auto-repeat does not toggle again
    PumpAt(110);
    EXPECT_EQ(InsertMode, 0);
}

TEST_F(Input, CharactersAndEditingKeysQueueInOrder)
{
    // Shift goes down in a pump of its own, because a character's attribute comes from the state
    // sampled by the previous pump. That is why H still carries it although Shift is released in
    // the next pump.
    HeadlessKeyAt(100, VK_SHIFT, true);
    PumpAt(100);
    HeadlessCharAt(110, 'H');
    HeadlessKeyAt(110, VK_SHIFT, false);
    HeadlessCharAt(110, 'i');
    HeadlessKeyAt(110, VK_LEFT, true);
    PumpAt(110);
    // Shift adds nothing to the queue, while the arrow key takes two places, a prefix and a code.
    // With H and i that makes four.
    ASSERT_EQ(CharCount, 4);
    EXPECT_EQ(CharOldest, 'H');
    EXPECT_EQ(PopChar(), 'H');
    EXPECT_EQ(CharPoppedAttribute, 0x20);  // Shift was held at the previous pump's sampling
    EXPECT_EQ(PopChar(), 'i');
    EXPECT_EQ(PopChar(), EXT_KEY_PREFIX);
    EXPECT_EQ(PopChar(), EXT_LEFT);
    // Popping an empty queue returns 0 and leaves the attribute at 0, so a caller can use 0 as the
    // end of the input.
    EXPECT_EQ(PopChar(), 0);
    EXPECT_EQ(CharPoppedAttribute, 0);
}

TEST_F(Input, CharacterQueueOverflows)
{
    for (int i = 0; i < CHAR_QUEUE_SIZE; ++i)
        ASSERT_EQ(PushChar('a' + i % 26), 1);
    // A full queue refuses the new character and keeps the old ones: the count is unchanged and
    // the first pop still gives the a pushed at i = 0. The refused character remains readable in
    // CharOffered.
    EXPECT_EQ(PushChar('!'), 0);
    EXPECT_EQ(CharOverflow, 1);
    EXPECT_EQ(CharOffered, '!');
    EXPECT_EQ(CharCount, CHAR_QUEUE_SIZE);
    EXPECT_EQ(PopChar(), 'a');
    // One place is free after the pop, which is too few for prefix and code. The call must store
    // neither, since half a pair would be misread later. The push of z that follows succeeds,
    // which shows that the place was left free.
    EXPECT_EQ(PushExtKey(EXT_HOME), 0);  // needs two places
    EXPECT_EQ(PushChar('z'), 1);
    EXPECT_EQ(CharOverflow, 0);
    CharQueueClear();
    EXPECT_EQ(CharQueueNotEmpty(), 0);
}

TEST_F(Input, VirtualKeysAbove255AreFatal)
{
    // EXPECT_EXIT runs the call in a child process, so the fatal exit does not end the test
    // program. 256 is the first value beyond the allowed range of 0 to 255.
    EXPECT_EXIT(PushKey(256, 1), ::testing::ExitedWithCode(1), ::testing::HasSubstr("Fatal Error: PushKey: VK>255"));
    EXPECT_EXIT(PopKey(300, 1), ::testing::ExitedWithCode(1), ::testing::HasSubstr("Fatal Error: PopKey: VK>255"));
}

TEST_F(Input, RelativeMouseIgnoresTheCentreAndClampsToTheScreen)
{
    PumpAt(100);  // the centring move of the start-up has arrived
    ASSERT_EQ(MouseX, 320);
    // In relative mode, movement is measured from the centre of the 640 by 480 screen, (320, 240).
    // A message at the centre itself must count as no movement, or putting the cursor back there
    // would feed into the position.
    HeadlessMouseMoveAt(110, 320, 240);
    PumpAt(110);
    EXPECT_EQ(MouseDeltaX, 0);
    EXPECT_EQ(MouseX, 320);
    HeadlessMouseMoveAt(120, 330, 235);
    PumpAt(120);
    // The deltas are 330 - 320 = 10 and 235 - 240 = -5, and they are added to the previous
    // position (320, 240).
    EXPECT_EQ(MouseDeltaX, 10);
    EXPECT_EQ(MouseDeltaY, -5);
    EXPECT_EQ(MouseX, 330);
    EXPECT_EQ(MouseY, 235);
    // The system cursor went back to the centre.
    EXPECT_EQ(HeadlessCursorPosition().x, 320);
    EXPECT_EQ(HeadlessCursorPosition().y, 240);
    // Passed straight to the handler, with an offset of 700 from the centre. The position would be
    // 330 + 700 = 1030 and is held at 639, the last column.
    OnMouseMove(320 + 700, 240);
    PumpAt(130);
    EXPECT_EQ(VirtualMouseX, 639);
    EXPECT_EQ(MouseX, 639);
}

TEST_F(Input, AbsoluteModeFollowsTheMessages)
{
    MouseAbsolute = 1;
    HeadlessMouseMoveAt(110, 17, 400);
    PumpAt(110);
    EXPECT_EQ(MouseX, 17);
    EXPECT_EQ(MouseY, 400);
    // In absolute mode the message gives the position directly, and the delta is the difference
    // from the earlier position, here 17 - 320 = -303.
    EXPECT_EQ(MouseDeltaX, 17 - 320);
}

TEST_F(Input, MouseBoundsClampTheFramePosition)
{
    SetMousePosition(600, 10);
    SetMouseBounds(0, 20, 500, 479);
    // The position was set before the bounds and lies outside them on both axes. The update alone,
    // with no mouse message, must bring 600 down to 500 and 10 up to 20.
    UpdateInput();
    EXPECT_EQ(MouseX, 500);
    EXPECT_EQ(MouseY, 20);
}

struct ClickCase {
    const char* name;
    std::vector<UINT> messages;  // in one pump
    // Both are bit masks: left is 1, right is 2 and middle is 4, so left and right together give
    // 3. The edge covers left and right only.
    int buttons, edge;           // in that pump
    int buttonsNext, edgeNext;   // in the pump after
};

void PrintTo(const ClickCase& c, std::ostream* os)
{
    *os << c.name;
}

class Clicks : public Input, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(Clicks, ButtonsAndEdges)
{
    for (UINT m : GetParam().messages)
        HeadlessMouseButtonAt(100, m, 320, 240);
    PumpAt(100);
    EXPECT_EQ(MouseButtons, GetParam().buttons);
    EXPECT_EQ(ClickEdge, GetParam().edge);
    // No message comes before this pump, so any change is the state machine's own work. A click
    // pressed and released in the first pump shows as down there and disappears here, while a held
    // button stays down and loses only its edge.
    PumpAt(120);
    EXPECT_EQ(MouseButtons, GetParam().buttonsNext);
    EXPECT_EQ(ClickEdge, GetParam().edgeNext);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Clicks,
    ::testing::Values(ClickCase{"ShortClickShowsOneFrame", {WM_LBUTTONDOWN, WM_LBUTTONUP}, 1, 1, 0, 0},
                      ClickCase{"HeldClick", {WM_LBUTTONDOWN}, 1, 1, 1, 0},
                      ClickCase{"BothButtons", {WM_LBUTTONDOWN, WM_RBUTTONDOWN}, 3, 3, 3, 0},
                      ClickCase{"DoubleClickIsAPress", {WM_RBUTTONDBLCLK}, 2, 2, 2, 0},
                      ClickCase{"MiddleHasNoEdge", {WM_MBUTTONDOWN}, 4, 0, 4, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Input, HeldButtonRepeatsLikeAKey)
{
    HeadlessMouseButtonAt(1000, WM_LBUTTONDOWN, 320, 240);
    std::vector<int> fired;
    for (int pump = 0; pump < 40; ++pump) {
        PumpAt(1000 + pump * 20);
        if (ClickRepeat & MOUSE_LEFT)
            fired.push_back(pump);
    }
    // The same timing as for keys: deadlines at 500, 625 and 750 ms fall to pumps 25, 32 and 38.
    // The next one, at 875 ms, would need pump 44, and the loop ends at 39.
    EXPECT_EQ(fired, (std::vector<int>{0, 25, 32, 38}));
}

TEST_F(Input, MappedKeysSetAndClearPadBits)
{
    // A mapping holds the scan code in bits 16 to 23, the place it has in the lParam of a Windows
    // key message. One key is mapped to a different slot on each pad, so a single press must set
    // both.
    PaddLeftKeys[3] = 0x1E << 16;  // A's key identity (scan code 0x1E)
    PaddRightKeys[9] = 0x1E << 16;
    HeadlessKeyAt(100, 'A', true);
    PumpAt(100);
    EXPECT_EQ(PadBits1, PadSlotBits[3]);
    EXPECT_EQ(PadBits2, PadSlotBits[9]);
    HeadlessKeyAt(120, 'A', false);
    PumpAt(120);
    EXPECT_EQ(PadBits1, 0);
    EXPECT_EQ(PadBits2, 0);
    // The previous bits still hold the slot from the pump before, which lets a reader detect the
    // release by comparing the two.
    EXPECT_EQ(PreviousPadBits1, PadSlotBits[3]);
    PaddLeftKeys[3] = PaddRightKeys[9] = 0;
}

TEST_F(Input, PadWithNoSourceStaysZero)
{
    BrixConfigSwitchPaddle1 = PADDLE_NONE;
    // A nonzero start value shows that the pump really writes 0 when the pad has no source.
    PadBits1 = 0xFFFF;
    PumpAt(100);
    EXPECT_EQ(PadBits1, 0);
    BrixConfigSwitchPaddle1 = PADDLE_KEYBOARD;
}

TEST_F(Input, WaitButtonsReleasedPumpsUntilUp)
{
    HeadlessMouseButtonAt(100, WM_LBUTTONDOWN, 1, 1);
    PumpAt(100);
    ASSERT_EQ(MouseButtons, 1);
    // Due at the time the clock already shows, so the wait can receive it without the clock
    // moving. The empty script checked at the end proves that the release was consumed.
    HeadlessMouseButtonAt(100, WM_LBUTTONUP, 1, 1);
    WaitButtonsReleased();
    EXPECT_EQ(MouseButtons, 0);
    EXPECT_EQ(HeadlessPendingScript(), 0);
}

TEST_F(Input, ImpossibleRepeatStatesAreFatal)
{
    // The press, the first pump and the spoiled state all happen in the child process, so the
    // second check starts from an unspoiled session. The button or key must be held, so that the
    // next pump runs the repeat machine and meets the invalid state.
    EXPECT_EXIT(
        {
            HeadlessKeyAt(100, 'R', true);
            PumpAt(100);
            KeyRepeatMachine.state = 7;
            PumpAt(120);
        },
        ::testing::ExitedWithCode(1), ::testing::HasSubstr("GereRepeatKey: RepeatKeyStatus non valid"));
    EXPECT_EXIT(
        {
            HeadlessMouseButtonAt(100, WM_RBUTTONDOWN, 1, 1);
            PumpAt(100);
            RightClickMachine.state = 3;
            PumpAt(120);
        },
        ::testing::ExitedWithCode(1), ::testing::HasSubstr("GereRepeatClick: RepeatClickRightStatus non valid"));
}

TEST(CursorShapes, SetCursorInfoChecksThePage)
{
    int page = 0;
    SetCursorInfo(4, &page, 1, 16, 16, 7, 3, 2);
    EXPECT_EQ(CursorShapes[4].sprite, 7);
    EXPECT_EQ(CursorShapes[4].hotX, 3);
    // A page count of 0 is fatal even though the page pointer is valid. The next check does the
    // same for a width of 65, where 16 was accepted above.
    EXPECT_EXIT(SetCursorInfo(1, &page, 0, 16, 16, 0, 0, 0), ::testing::ExitedWithCode(1),
                ::testing::HasSubstr("SetCursorInfo: empty TPage"));
    EXPECT_EXIT(SetCursorInfo(1, &page, 1, 65, 16, 0, 0, 0), ::testing::ExitedWithCode(1),
                ::testing::HasSubstr("SetCursorInfo: Cursor too big"));
}

}  // namespace

namespace {

// The waits for a release pump only when a message has come: a key or button held for five
// seconds costs a handful of pumps, not a pump per turn of a loop.
int PumpsDuringWait = 0;

struct HeldCase {
    const char* name;
    // Called twice by the test, for the press at 100 and the release at 5100. A plain function
    // pointer is enough because the lambdas in the cases capture nothing.
    void (*hold)(DWORD at, bool down);
    void (*wait)();
    bool (*held)();
    DWORD endsAt;  // virtual ms at which the wait is over
};

void PrintTo(const HeldCase& c, std::ostream* out)
{
    *out << c.name;
}

class HeldWaits : public Input, public ::testing::WithParamInterface<HeldCase> {
protected:
    void SetUp() override
    {
        // The session starts first, so the pump saved next is the one in force once it is running.
        // TearDown goes the other way and puts that pump back before the session ends.
        Input::SetUp();
        saved = Upward.Pump;
        PumpsDuringWait = 0;
        // Each pump takes a millisecond, so that a wait that spins ends too, with its count.
        Upward.Pump = [] {
            ++PumpsDuringWait;
            HeadlessAdvance(1);
            PumpMessages();
        };
    }
    void TearDown() override
    {
        Upward.Pump = saved;
        Input::TearDown();
    }
    void (*saved)() = nullptr;
};

TEST_P(HeldWaits, SleepUntilTheReleaseArrives)
{
    const HeldCase& c = GetParam();
    c.hold(100, true);
    // Calls PumpMessages directly and not through Upward.Pump, so this pump is not counted against
    // the limit below.
    PumpAt(100);
    ASSERT_TRUE(c.held());
    c.hold(5100, false);
    c.wait();
    EXPECT_FALSE(c.held());
    EXPECT_GE(HeadlessNow(), c.endsAt);
    // The release is 5000 ms away and a pump moves the clock by only 1 ms, so a wait that spun
    // would need thousands of pumps. Staying within two means that it slept until the release was
    // due.
    EXPECT_LE(PumpsDuringWait, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, HeldWaits,
    ::testing::Values(HeldCase{"KeyHeld", [](DWORD at, bool down) { HeadlessKeyAt(at, 'K', down); }, WaitKeysReleased,
                               [] { return LastKey != 0; }, 5100},
                      HeldCase{"ButtonHeld",
                               [](DWORD at, bool down) {
                                   HeadlessMouseButtonAt(at, down ? WM_LBUTTONDOWN : WM_LBUTTONUP, 320, 240);
                               },
                               WaitButtonsReleased, [] { return MouseButtons != 0; }, 5100},
                      // A tap shorter than a pump shows for one pump and then goes without any message.
                      HeldCase{"KeyTapped",
                               [](DWORD at, bool down) {
                                   // Press and release are both scripted at 100, and the later
                                   // call for the release adds nothing. The tap shows in the pump
                                   // at 100 and goes in the next, at 101, with no message to
                                   // announce it. A wait that slept only for messages would miss
                                   // this end.
                                   if (down) {
                                       HeadlessKeyAt(at, 'K', true);
                                       HeadlessKeyAt(at, 'K', false);
                                   }
                               },
                               WaitKeysReleased, [] { return LastKey != 0; }, 101},
                      HeldCase{"ButtonClicked",
                               [](DWORD at, bool down) {
                                   if (down) {
                                       HeadlessMouseButtonAt(at, WM_LBUTTONDOWN, 320, 240);
                                       HeadlessMouseButtonAt(at, WM_LBUTTONUP, 320, 240);
                                   }
                               },
                               WaitButtonsReleased, [] { return MouseButtons != 0; }, 101}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
