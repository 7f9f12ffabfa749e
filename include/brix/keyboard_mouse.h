/// \file keyboard_mouse.h
/// Keyboard and mouse state built from the window messages, finished at every pump.
#pragma once

#include "brix/win_types.h"

#include <cstdint>

namespace brix {

// ---- keyboard ----
constexpr int KEY_HELD = 1;      ///< KeyState / ScanState bit: the key is down
constexpr int KEY_REPEATED = 2;  ///< bit: an auto-repeated key-down arrived while held
extern uint8_t KeyState[256];    ///< by virtual-key code
extern uint8_t ScanState[256];   ///< by scan code
extern uint32_t KeyTime[256];    ///< ms: latest press (message time) or release (FrameClockMs)
extern uint32_t KeyEventTime;    ///< ms: GetMessageTime of the latest keyboard message
extern int LastKey;              ///< virtual key that went down while none was recorded; 0 none (27 Escape)
extern int LastScan;             ///< its scan code
extern int PreviousLastKey;      ///< LastKey at the start of the current pump
/// A LastKey that went down and up between two pumps: its release waits for the start of the
/// next pump, so that the pump that saw the tap still reports it (0 none).
extern int PendingKeyRelease;
extern int NewKey;      ///< LastKey during the one pump in which it changed, else 0
extern int NewScan;     ///< its scan code likewise
extern int KeyRepeat;   ///< the held LastKey on the pumps where it fires, else 0
extern int InsertMode;  ///< text-entry insert mode: -1 on (initially), 0 off
/// The control-panel key (scan code 41): it never reaches the tables above.
///@{
constexpr int CONTROL_KEY_SCAN = 41;
extern int ControlKeyDown;  ///< 0/1
extern int ControlKeyEdge;  ///< its new state in the pump where it changed, else 0
extern int PreviousControlKeyDown;
///@}

/// The character queue: typed characters, oldest first, each with an attribute byte
/// KeyModifiers × 32 (Shift 0x20, Ctrl 0x40, Alt 0x80). Editing keys enter as 0x80 then a code.
///@{
constexpr int CHAR_QUEUE_SIZE = 50;
constexpr int EXT_KEY_PREFIX = 0x80;
enum ExtKeyCode { EXT_LEFT = 0, EXT_RIGHT = 1, EXT_UP = 2, EXT_DOWN = 3, EXT_HOME = 4, EXT_END = 5, EXT_DELETE = 7 };
extern char CharQueue[CHAR_QUEUE_SIZE + 1];  ///< zero-terminated
extern uint8_t CharAttributes[CHAR_QUEUE_SIZE];
extern int CharCount;
extern int CharOldest;           ///< copy of the oldest character (0 when empty)
extern int CharPoppedAttribute;  ///< attribute of the character popped last
extern int CharOffered;          ///< the character offered last
extern int CharOverflow;         ///< 0/1: the last offer found the queue full
///@}

/// Repeat delays (ms) and their machines: state 0 idle, 1 waiting for the first delay, 2 repeating.
struct RepeatMachine {
    int firstDelay;  ///< ms
    int nextDelay;   ///< ms
    int state;       ///< 0 idle, 1 waiting for the first delay, 2 repeating
    int value;       ///< the key or button being repeated
    uint32_t time;   ///< ms: its latest firing
};
/// The machines of the held key, the left and the right mouse button.
///@{
extern RepeatMachine KeyRepeatMachine;
extern RepeatMachine LeftClickMachine;
extern RepeatMachine RightClickMachine;
///@}

// ---- mouse ----
/// pixels: this frame's position, clamped to the mouse bounds
///@{
extern int MouseX, MouseY;
///@}
/// pixels: the previous frame's position
///@{
extern int PreviousMouseX, PreviousMouseY;
///@}
/// pixels: built from the movements, clamped to the screen
///@{
extern int VirtualMouseX, VirtualMouseY;
///@}
/// pixels: (ScreenWidth / 2, ScreenHeight / 2)
///@{
extern int MouseCentreX, MouseCentreY;
///@}
/// inclusive
///@{
extern int MouseBoundLeft, MouseBoundTop, MouseBoundRight, MouseBoundBottom;
///@}
/// pixels moved by this pump's messages
///@{
extern int MouseAccumulatorX, MouseAccumulatorY;
///@}
/// pixels moved in this frame
///@{
extern int MouseDeltaX, MouseDeltaY;
///@}
/// Mouse button bits.
///@{
constexpr int MOUSE_LEFT = 1;
constexpr int MOUSE_RIGHT = 2;
constexpr int MOUSE_MIDDLE = 4;
///@}
extern int MousePressedBits;       ///< set by button-down messages
extern int MouseReleasedBits;      ///< set by button-up messages
extern int MouseButtons;           ///< buttons held in this frame
extern int PreviousMouseButtons;   ///< MouseButtons of the previous frame
extern int ClickEdge;              ///< bits of the buttons that went down in this frame (1 left, 2 right)
extern int ClickRepeat;            ///< bits of the held buttons that fire in this frame
extern int WheelPosition;          ///< wheel units (WHEEL_DELTA per notch)
extern int PreviousWheelPosition;  ///< WheelPosition of the previous frame
extern int WheelAccumulator;       ///< wheel units of this pump's messages
extern int PreviousKeyModifiers;   ///< KeyModifiers of the previous frame

// ---- emulated game pads ----
/// The two emulated pads' button bits in this frame and the previous one.
///@{
extern uint16_t PadBits1, PadBits2;
extern uint16_t PreviousPadBits1, PreviousPadBits2;
///@}
constexpr int PAD_SLOTS = 16;  ///< buttons of a pad
/// The pad bit of each slot.
extern const uint16_t PadSlotBits[PAD_SLOTS];
/// The key identity of a key message: lParam AND 0x3FFF0000.
constexpr uint32_t KEY_IDENTITY_MASK = 0x3FFF0000;

// ---- mouse cursor shapes for the software cursor ----
constexpr int CURSOR_SHAPES = 11;  ///< shapes of the software cursor
/// One shape of the software cursor.
struct CursorShape {
    /// the hot spot in the frame, pixels
    ///@{
    int hotX, hotY;
    ///@}
    const void* page;  ///< the toolkit's bitmap cut into frames
    int sprite;        ///< frame number
};
extern CursorShape CursorShapes[CURSOR_SHAPES];  ///< set by SetCursorInfo
/// The largest cursor frame, pixels on a side: the frame bracket saves this much under the cursor.
constexpr int CURSOR_SAVE_SIZE = 64;

// ---- called by the window procedure ----
/// The key-down, key-up and character handlers, with the message's lParam.
///@{
void OnKeyDown(int virtualKey, LPARAM lParam);
void OnKeyUp(int virtualKey, LPARAM lParam);
void OnChar(int character, LPARAM lParam);
///@}
/// Client pixels.
void OnMouseMove(int x, int y);

// ---- called by PumpMessages ----
/// Saves the previous frame's input and applies the wheel.
void StartInputFrame();
/// Mouse position and buttons, key and click repeat, pads.
void UpdateInput();
/// The rectangle the mouse is clamped to (pixels, inclusive).
void SetMouseBounds(int left, int top, int right, int bottom);

// ---- set-up (ms); each resets its machine ----
/// Repeat delays (ms) of the held key, the left and the right button; each resets its machine.
///@{
void SetKeyRepeat(int firstDelay, int nextDelay);
void SetLeftClickRepeat(int firstDelay, int nextDelay);
void SetRightClickRepeat(int firstDelay, int nextDelay);
///@}

// ---- other operations ----
/// Fatal "PushKey: VK>255" / "PopKey: VK>255".
///@{
void PushKey(int virtualKey, int scan);
void PopKey(int virtualKey, int scan);
///@}
/// 1 when queued, 0 when full.
///@{
int PushChar(int character);
int PushExtKey(int code);
///@}
/// The oldest character, or 0 when empty.
///@{
int PopChar();
int CharQueueNotEmpty();
void CharQueueClear();
void GereRepeatKey();
void GereRepeatClick();
void SetMousePosition(int x, int y);
///@}
/// Pumps until no button is held, sleeping until the next message while one stays held.
void WaitButtonsReleased();
/// page: the toolkit's bitmap with its frame size; fatal "SetCursorInfo: empty TPage" without
/// pixels and "SetCursorInfo: Cursor too big" for frames over 64 pixels.
void SetCursorInfo(int index, const void* page, int pageHasPixels, int frameWidth, int frameHeight, int sprite,
                   int hotX, int hotY);

}  // namespace brix
