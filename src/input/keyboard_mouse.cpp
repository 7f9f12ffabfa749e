// keyboard_mouse.cpp -- key, character, mouse and pad state from the window messages, with key and click repeat.
#include "input/keyboard_mouse.h"

#include "config/interface_config.h"
#include "display/surface.h"
#include "core/framework.h"
#include "core/hooks.h"
#include "brix/initial_values.h"
#include "platform/facade/window.h"

#include <cstring>

namespace brix {

// Window messages arrive at any moment between pumps, so the handlers only record them, and two
// calls turn the record into a steady picture for one pump. StartInputFrame must run before the
// pump's messages, as it saves the previous values and retires a key tapped in the last pump;
// UpdateInput must run after them, to publish mouse position, movement and buttons and to work out
// edges, repeats and pads. Characters take their own path, through a queue that PushChar fills and
// PopChar empties. A press and release within one pump still shows for that pump, both for the
// last key and for mouse buttons.
uint8_t KeyState[256];
uint8_t ScanState[256];
uint32_t KeyTime[256];
uint32_t KeyEventTime = 0;
int LastKey = 0;
int LastScan = 0;
int PreviousLastKey = 0;
int PendingKeyRelease = 0;
int NewKey = 0;
int NewScan = 0;
int KeyRepeat = 0;
// Toggled with ~, so it alternates between -1 (on program start) and 0.
int InsertMode = -1;
int ControlKeyDown = 0;
int ControlKeyEdge = 0;
int PreviousControlKeyDown = 0;

// One byte more than the queue holds, for the terminator kept after the last character.
char CharQueue[CHAR_QUEUE_SIZE + 1];
uint8_t CharAttributes[CHAR_QUEUE_SIZE];
int CharCount = 0;
int CharOldest = 0;
int CharPoppedAttribute = 0;
int CharOffered = 0;
int CharOverflow = 0;

RepeatMachine KeyRepeatMachine = {1000, 500, 0, 0, 0};
RepeatMachine LeftClickMachine = {1000, 500, 0, 0, 0};
RepeatMachine RightClickMachine = {1000, 500, 0, 0, 0};

int MouseX, MouseY;
int PreviousMouseX, PreviousMouseY;
int VirtualMouseX, VirtualMouseY;
int MouseCentreX, MouseCentreY;
int MouseBoundLeft, MouseBoundTop, MouseBoundRight, MouseBoundBottom;
int MouseAccumulatorX, MouseAccumulatorY;
int MouseDeltaX, MouseDeltaY;
int MousePressedBits = 0;
// Buttons whose release waits for UpdateInput, which first publishes them as down and then takes
// them out of MousePressedBits.
int MouseReleasedBits = 0;
int MouseButtons = 0;
int PreviousMouseButtons = 0;
int ClickEdge = 0;
int ClickRepeat = 0;
int WheelPosition = 0;
int PreviousWheelPosition = 0;
int WheelAccumulator = 0;
int PreviousKeyModifiers = 0;

uint16_t PadBits1, PadBits2;
uint16_t PreviousPadBits1, PreviousPadBits2;
// Slots 14 and 15 repeat the bits of slots 5 and 7 (0x0040 and 0x0020), so two different keys can
// set the same pad bit.
const uint16_t PadSlotBits[PAD_SLOTS] = {0x1000, 0x4000, 0x8000, 0x2000, 0x0010, 0x0040, 0x0080, 0x0020,
                                         0x0004, 0x0001, 0x0008, 0x0002, 0x0800, 0x0100, 0x0040, 0x0020};

CursorSprite CursorShapes[CURSOR_SHAPES];

namespace {
// A key that went down in this pump while LastKey was taken and is still held (0: none), with its
// scan code: it becomes LastKey if the recorded key is released in the same pump, so that a key
// tapped while another is pressed never hides the one still held.
int UnrecordedKey = 0;
int UnrecordedScan = 0;

// A variable added to this module's state must be listed here too, or ResetKeyboardMouse leaves it
// as it was.
const InitialValues KeyboardMouseStart(
    KeyState, ScanState, KeyTime, KeyEventTime, LastKey, LastScan, PreviousLastKey, PendingKeyRelease, UnrecordedKey,
    UnrecordedScan, NewKey, NewScan, KeyRepeat, InsertMode, ControlKeyDown, ControlKeyEdge, PreviousControlKeyDown,
    CharQueue, CharAttributes, CharCount, CharOldest, CharPoppedAttribute, CharOffered, CharOverflow, KeyRepeatMachine,
    LeftClickMachine, RightClickMachine, MouseX, MouseY, PreviousMouseX, PreviousMouseY, VirtualMouseX, VirtualMouseY,
    MouseCentreX, MouseCentreY, MouseBoundLeft, MouseBoundTop, MouseBoundRight, MouseBoundBottom, MouseAccumulatorX,
    MouseAccumulatorY, MouseDeltaX, MouseDeltaY, MousePressedBits, MouseReleasedBits, MouseButtons,
    PreviousMouseButtons, ClickEdge, ClickRepeat, WheelPosition, PreviousWheelPosition, WheelAccumulator,
    PreviousKeyModifiers, PadBits1, PadBits2, PreviousPadBits1, PreviousPadBits2, CursorShapes);
}  // namespace

void ResetKeyboardMouse()
{
    KeyboardMouseStart.Restore();
}

void StartRepeatsAndBlink()
{
    SetKeyRepeat(500, 125);
    SetLeftClickRepeat(500, 125);
    SetRightClickRepeat(500, 125);
    BlinkPeriodMs = 500;
    BlinkLastToggle = FrameClockMs;
}

namespace {

int ScanOf(LPARAM lParam)
{
    // The scan code is bits 16 to 23 of lParam: 0x001E0001 gives 0x1E. The extended-key flag in
    // bit 24 is dropped.
    return static_cast<int>((static_cast<uint32_t>(lParam) >> 16) & 0xFF);
}

uint32_t IdentityOf(LPARAM lParam)
{
    return static_cast<uint32_t>(lParam) & KEY_IDENTITY_MASK;
}

int Clamp(int v, int low, int high)
{
    return v < low ? low : (v > high ? high : v);
}

// One step of a repeat machine for a held value; returns the value when it fires, else 0.
// Fatal with message for a state that cannot occur.
int StepRepeat(RepeatMachine& m, const char* message)
{
    switch (m.state) {
    case 0:
        // A new press fires at once and starts the clock for the first delay.
        m.time = FrameClockMs;
        m.state = 1;
        return m.value;
    case 1:
    case 2: {
        const int delay = m.state == 1 ? m.firstDelay : m.nextDelay;
        // The signed difference stays right when the millisecond clock wraps. With time 1000 and a
        // first delay of 500, clock 1499 gives -1 and waits, while 1500 gives 0 and fires.
        const int32_t d = static_cast<int32_t>(FrameClockMs - static_cast<uint32_t>(delay) - m.time);
        if (d < 0)
            return 0;
        // Advancing by the delay instead of to the current clock keeps the rhythm even when pumps
        // are uneven. After a long gap it fires on successive calls until it has caught up: with
        // time 1500, delay 125 and clock 1800, two calls fire and leave time at 1750.
        m.time += static_cast<uint32_t>(delay);
        m.state = 2;
        return m.value;
    }
    default: FatalError("%s", message);
    }
}

// A mouse button's edge and repeat; returns the firing bit.
int RepeatButton(RepeatMachine& m, int bit, const char* message)
{
    const bool held = MouseButtons & bit;
    const bool wasHeld = PreviousMouseButtons & bit;
    if (held && !wasHeld)
        ClickEdge |= bit;
    // A fresh press resets the machine and carries on, so StepRepeat sees state 0 and fires in the
    // same pump as the edge. A button that is up stops here.
    if (held != wasHeld || !held) {
        m.state = 0;
        m.value = 0;
        if (!held)
            return 0;
    }
    m.value = bit;
    return StepRepeat(m, message) ? bit : 0;
}

void UpdatePad(int switchSetting, int joystick, const int* buttons, uint16_t* bits)
{
    if (switchSetting == PADDLE_NONE) {
        *bits = 0;
        return;
    }
    // The bits are left alone for other settings, because OnKeyDown and OnKeyUp maintain them from
    // the keyboard. A joystick number past the end of the list leaves them alone too.
    if (switchSetting != PADDLE_JOYSTICK || joystick >= JoystickCountFound())
        return;
    PollJoystick(joystick);
    *bits = 0;
    // The joystick has 14 buttons to map, so the last two table slots are reached from the
    // keyboard only.
    for (int i = 0; i < 14; ++i)
        if (JoystickInput(joystick, buttons[i]))
            *bits |= PadSlotBits[i];
}

}  // namespace

void OnKeyDown(int vk, LPARAM lParam)
{
    const int scan = ScanOf(lParam);
    // This scan code is tracked in ControlKeyDown alone and reaches neither the key tables, the
    // pads nor LastKey.
    if (scan == CONTROL_KEY_SCAN) {
        ControlKeyDown = 1;
        return;
    }
    const uint32_t identity = IdentityOf(lParam);
    // The search does not stop at a match: one key may drive several slots, on both pads.
    for (int i = 0; i < PAD_SLOTS; ++i) {
        if (static_cast<uint32_t>(PaddLeftKeys[i]) == identity)
            PadBits1 |= PadSlotBits[i];
        if (static_cast<uint32_t>(PaddRightKeys[i]) == identity)
            PadBits2 |= PadSlotBits[i];
    }
    PushKey(vk, scan);
    // Modifiers count as held in KeyState but do not become LastKey, so pressing Shift does not
    // displace the key being repeated.
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU)
        return;
    // Kept from before LastKey is updated: Insert toggles only when no key was recorded, so its
    // own auto-repeat messages do not flip the mode back and forth.
    const int before = LastKey;
    if (PendingKeyRelease == vk)
        PendingKeyRelease = 0;  // down again before the pump: still held
    if (LastKey == 0 || (LastKey == PendingKeyRelease && LastKey != vk)) {
        // Free, or held by a key already released in this pump: the key now held takes it.
        LastKey = vk;
        LastScan = scan;
        PendingKeyRelease = 0;
    } else if (LastKey != vk) {
        // Just one such key is remembered; a further press in the same pump replaces it.
        UnrecordedKey = vk;
        UnrecordedScan = scan;
    }
    // These keys are queued here as prefix and code pairs. It happens for every key-down message,
    // auto-repeats included, so a held arrow keeps filling the queue.
    switch (vk) {
    case VK_LEFT: PushExtKey(EXT_LEFT); break;
    case VK_RIGHT: PushExtKey(EXT_RIGHT); break;
    case VK_UP: PushExtKey(EXT_UP); break;
    case VK_DOWN: PushExtKey(EXT_DOWN); break;
    case VK_HOME: PushExtKey(EXT_HOME); break;
    case VK_END: PushExtKey(EXT_END); break;
    case VK_DELETE: PushExtKey(EXT_DELETE); break;
    case VK_INSERT:
        if (before == 0) {
            InsertMode = ~InsertMode;
            RestartBlink();
            BlinkPhase = -1;
        }
        break;
    default: break;
    }
}

void OnKeyUp(int vk, LPARAM lParam)
{
    const int scan = ScanOf(lParam);
    if (scan == CONTROL_KEY_SCAN) {
        ControlKeyDown = 0;
        return;
    }
    const uint32_t identity = IdentityOf(lParam);
    for (int i = 0; i < PAD_SLOTS; ++i) {
        if (static_cast<uint32_t>(PaddLeftKeys[i]) == identity)
            PadBits1 &= static_cast<uint16_t>(~PadSlotBits[i]);
        if (static_cast<uint32_t>(PaddRightKeys[i]) == identity)
            PadBits2 &= static_cast<uint16_t>(~PadSlotBits[i]);
    }
    PopKey(vk, scan);
    if (UnrecordedKey == vk) {
        UnrecordedKey = 0;
        UnrecordedScan = 0;
    }
    if (LastKey != vk)
        return;
    // With A down, B down, A up in one pump, LastKey goes from A to B, and GereRepeatKey then
    // reports B as the new key.
    if (UnrecordedKey) {
        // A key pressed in this pump is still held: it is the last key now.
        LastKey = UnrecordedKey;
        LastScan = UnrecordedScan;
        UnrecordedKey = 0;
        UnrecordedScan = 0;
        return;
    }
    // A tap (down and up between two pumps) is kept as LastKey for one pump.
    if (LastKey != PreviousLastKey) {
        // LastKey differs from its value at the start of the pump, so the press has not been shown
        // yet. It stays until the next StartInputFrame clears it; a key held since an earlier pump
        // is cleared at once below.
        PendingKeyRelease = vk;
        return;
    }
    LastKey = 0;
    LastScan = 0;
}

void OnChar(int character, LPARAM lParam)
{
    if (ScanOf(lParam) == CONTROL_KEY_SCAN) {
        ControlKeyDown = 1;
        return;
    }
    PushChar(character);
}

void PushKey(int vk, int scan)
{
    if (vk > 255 || vk < 0)
        FatalError("PushKey: VK>255");
    scan &= 255;
    // A second down without an up is auto-repeat: it adds the flag but keeps KeyTime at the first
    // press.
    if (KeyState[vk] & KEY_HELD) {
        KeyState[vk] |= KEY_REPEATED;
        ScanState[scan] |= KEY_REPEATED;
        return;
    }
    KeyState[vk] = KEY_HELD;
    KeyTime[vk] = KeyEventTime;
    ScanState[scan] = KEY_HELD;
}

void PopKey(int vk, int scan)
{
    if (vk > 255 || vk < 0)
        FatalError("PopKey: VK>255");
    ScanState[scan & 255] = 0;
    KeyState[vk] = 0;
    KeyTime[vk] = FrameClockMs;
}

// Appends at the end and returns 1, or returns 0 with CharOverflow set when the queue is full.
// CharOffered records the character either way.
int PushChar(int character)
{
    if (CharCount >= CHAR_QUEUE_SIZE) {
        CharOverflow = 1;
        CharOffered = character;
        return 0;
    }
    CharQueue[CharCount] = static_cast<char>(character);
    // The attribute is one byte, so only the low three bits of KeyModifiers survive: 1 is stored
    // as 32, 7 as 224 and 8 as 0.
    CharAttributes[CharCount] = static_cast<uint8_t>(KeyModifiers * 32);
    ++CharCount;
    CharQueue[CharCount] = 0;
    CharOverflow = 0;
    CharOffered = character;
    CharOldest = static_cast<uint8_t>(CharQueue[0]);
    return 1;
}

int PushExtKey(int code)
{
    // Needs two free places, so that a prefix is never queued without its code.
    if (CharCount >= CHAR_QUEUE_SIZE - 1) {
        CharOverflow = 1;
        CharOffered = code;
        return 0;
    }
    PushChar(EXT_KEY_PREFIX);
    PushChar(code);
    return 1;
}

int PopChar()
{
    if (CharCount == 0) {
        CharPoppedAttribute = 0;
        return 0;
    }
    // Read as unsigned, so characters above 127 come back as 128 to 255 and not as negative
    // numbers.
    const int c = static_cast<uint8_t>(CharQueue[0]);
    CharPoppedAttribute = CharAttributes[0];
    // For "abc" this moves three bytes, b, c and the terminator, while the attributes, which have
    // no terminator, move two.
    std::memmove(CharQueue, CharQueue + 1, static_cast<size_t>(CharCount));  // with the terminator
    std::memmove(CharAttributes, CharAttributes + 1, static_cast<size_t>(CharCount - 1));
    --CharCount;
    CharOldest = CharCount ? static_cast<uint8_t>(CharQueue[0]) : 0;
    return c;
}

int CharQueueNotEmpty()
{
    return CharCount != 0;
}

void CharQueueClear()
{
    CharCount = 0;
    CharQueue[0] = 0;
    CharOldest = 0;
    CharPoppedAttribute = 0;
    CharOffered = 0;
    CharOverflow = 0;
}

void OnMouseMove(int x, int y)
{
    if (!AppActive)
        return;
    if (MouseAbsolute || (BrixConfigHerculesDebug & 0x40)) {
        // In absolute mode movement is the difference from the last reported position, and the
        // system cursor is not moved back.
        MouseAccumulatorX += x - VirtualMouseX;
        MouseAccumulatorY += y - VirtualMouseY;
        VirtualMouseX = x;
        VirtualMouseY = y;
        return;
    }
    const int dx = x - MouseCentreX;
    const int dy = y - MouseCentreY;
    // SetCursorPos below brings another move message, now at the centre. It ends here; otherwise
    // recentring would go on answering itself.
    if (dx == 0 && dy == 0)
        return;
    MouseAccumulatorX += dx;
    MouseAccumulatorY += dy;
    // Movement is accumulated even when the mouse is held elsewhere, but the virtual position then
    // stays put.
    if (!Upward.HoldsMouse()) {
        VirtualMouseX = Clamp(VirtualMouseX + dx, 0, ScreenWidth - 1);
        VirtualMouseY = Clamp(VirtualMouseY + dy, 0, ScreenHeight - 1);
    }
    // The centre is in client coordinates and SetCursorPos takes screen coordinates.
    POINT centre{MouseCentreX, MouseCentreY};
    ClientToScreen(MainWindow, &centre);
    SetCursorPos(centre.x, centre.y);
}

void StartInputFrame()
{
    PreviousKeyModifiers = KeyModifiers;
    // Copied before a tapped key is cleared below, so that GereRepeatKey sees the change from the
    // key to 0 in this pump.
    PreviousLastKey = LastKey;
    UnrecordedKey = 0;
    UnrecordedScan = 0;
    if (PendingKeyRelease) {
        if (LastKey == PendingKeyRelease) {
            LastKey = 0;
            LastScan = 0;
        }
        PendingKeyRelease = 0;
    }
    PreviousMouseX = MouseX;
    PreviousMouseY = MouseY;
    PreviousMouseButtons = MouseButtons;
    PreviousWheelPosition = WheelPosition;
    // Wheel movement gathered since the last pump is added after the old position is saved, so the
    // two positions differ by exactly that movement.
    WheelPosition += WheelAccumulator;
    WheelAccumulator = 0;
}

void UpdateInput()
{
    if (!Upward.HoldsMouse()) {
        MouseX = VirtualMouseX;
        MouseY = VirtualMouseY;
    }
    // Bounds limit MouseX and MouseY but not the virtual position. With a right bound of 300 and a
    // virtual X of 320, moving 10 to the left still gives 300. If bounds cross, left and top win,
    // being applied last.
    if (MouseX > MouseBoundRight)
        MouseX = MouseBoundRight;
    if (MouseX < MouseBoundLeft)
        MouseX = MouseBoundLeft;
    if (MouseY > MouseBoundBottom)
        MouseY = MouseBoundBottom;
    if (MouseY < MouseBoundTop)
        MouseY = MouseBoundTop;
    // Taken before the releases are applied: a button pressed and released since the last pump
    // reads as down now and as up in the next.
    MouseButtons = MousePressedBits;
    MouseDeltaX = MouseAccumulatorX;
    MouseDeltaY = MouseAccumulatorY;
    MouseAccumulatorX = 0;
    MouseAccumulatorY = 0;
    Upward.EndMouseFrame();
    if (MouseReleasedBits) {
        MousePressedBits &= ~MouseReleasedBits;
        MouseReleasedBits = 0;
    }
    // The repeats compare this pump's keys and buttons with the values saved by StartInputFrame,
    // so they must follow the update of MouseButtons.
    GereRepeatKey();
    GereRepeatClick();
    UpdatePad(BrixConfigSwitchPaddle1, NumPaddLeft, PaddLeftButtons, &PadBits1);
    UpdatePad(BrixConfigSwitchPaddle2, NumPaddRight, PaddRightButtons, &PadBits2);
}

// All four bounds are inclusive, and they take effect at the next UpdateInput.
void SetMouseBounds(int left, int top, int right, int bottom)
{
    MouseBoundLeft = left;
    MouseBoundTop = top;
    MouseBoundRight = right;
    MouseBoundBottom = bottom;
}

// Clears the machine as well as setting the delays, so a key already held fires again at the next
// GereRepeatKey and then waits the new first delay.
void SetKeyRepeat(int firstDelay, int nextDelay)
{
    KeyRepeatMachine = {firstDelay, nextDelay, 0, 0, 0};
}

void SetLeftClickRepeat(int firstDelay, int nextDelay)
{
    LeftClickMachine = {firstDelay, nextDelay, 0, 0, 0};
}

void SetRightClickRepeat(int firstDelay, int nextDelay)
{
    RightClickMachine = {firstDelay, nextDelay, 0, 0, 0};
}

void GereRepeatKey()
{
    // Non-zero only in the pump where the control key is first seen down.
    ControlKeyEdge = ControlKeyDown != PreviousControlKeyDown ? ControlKeyDown : 0;
    PreviousControlKeyDown = ControlKeyDown;
    const bool changed = LastKey != PreviousLastKey;
    NewKey = changed ? LastKey : 0;
    NewScan = changed ? LastScan : 0;
    RepeatMachine& m = KeyRepeatMachine;
    // A press, a change of key or a machine cleared by SetKeyRepeat all start over from state 0;
    // with no key recorded there is nothing to repeat.
    if (changed || LastKey != m.value || LastKey == 0) {
        m.state = 0;
        KeyRepeat = 0;
        m.value = 0;
        if (LastKey == 0)
            return;
    }
    m.value = LastKey;
    KeyRepeat = StepRepeat(m, "GereRepeatKey: RepeatKeyStatus non valid");
}

void GereRepeatClick()
{
    // RepeatButton only adds bits, so the edges of the last pump are cleared first.
    ClickEdge = 0;
    const int left = RepeatButton(LeftClickMachine, MOUSE_LEFT, "GereRepeatClick: RepeatClickLeftStatus non valid");
    const int right = RepeatButton(RightClickMachine, MOUSE_RIGHT, "GereRepeatClick: RepeatClickRightStatus non valid");
    ClickRepeat = right | left;
}

void SetMousePosition(int x, int y)
{
    x = Clamp(x, 0, ScreenWidth - 1);
    y = Clamp(y, 0, ScreenHeight - 1);
    // The virtual position must change too, or UpdateInput would bring the old one back. The
    // previous position is set as well, so the jump does not look like movement.
    VirtualMouseX = MouseX = PreviousMouseX = x;
    VirtualMouseY = MouseY = PreviousMouseY = y;
    MouseAccumulatorX = MouseAccumulatorY = 0;
    MouseDeltaX = MouseDeltaY = 0;
    WheelPosition = 0;
    WheelAccumulator = 0;
}

// Both waits pump once more without waiting when the next pump changes the state by itself (a
// click or a tap shorter than a pump shows for one pump, then goes); otherwise nothing changes
// until a message arrives, so they sleep until one does.
void WaitButtonsReleased()
{
    while (MouseButtons != 0) {
        // Once the pressed bits are 0, MouseButtons is only showing a finished click, and the next
        // pump clears it without a message.
        if (MousePressedBits != 0)
            WaitMessage();
        Upward.Pump();
    }
}

void WaitKeysReleased()
{
    while (LastKey != 0) {
        // A key pending release goes at the next StartInputFrame, so sleeping here could wait for
        // a message that is not needed.
        if (PendingKeyRelease != LastKey)
            WaitMessage();
        Upward.Pump();
    }
}

void SetCursorInfo(int index, const void* page, int pageHasPixels, int frameWidth, int frameHeight, int sprite,
                   int hotX, int hotY)
{
    if (!page || !pageHasPixels)
        FatalError("SetCursorInfo: empty TPage");
    if (frameWidth > CURSOR_SAVE_SIZE || frameHeight > CURSOR_SAVE_SIZE)
        FatalError("SetCursorInfo: Cursor too big");
    // An index out of range is ignored, but only after the fatal checks on page and size have
    // passed.
    if (index < 0 || index >= CURSOR_SHAPES)
        return;
    // The page is kept by pointer and must outlive its use as a cursor. The frame size is checked
    // above but not stored.
    CursorShapes[index] = {hotX, hotY, page, sprite};
}

}  // namespace brix
