/// \file keyboard_mouse.h
/// Keyboard and mouse state built from the window messages, finished at every pump.
#pragma once

#include "brix/export.h"
#include "brix/types.h"

#include <cstdint>

namespace brix {

// ---- keyboard ----
constexpr int KEY_HELD = 1;              ///< KeyState / ScanState bit: the key is down
constexpr int KEY_REPEATED = 2;          ///< bit: an auto-repeated key-down arrived while held
BRIX_API extern uint8_t KeyState[256];   ///< by key number (KeyCode of a brix::Key)
BRIX_API extern uint8_t ScanState[256];  ///< by scan code
BRIX_API extern uint32_t KeyTime[256];   ///< ms: latest press (message time) or release (FrameClockMs)
BRIX_API extern uint32_t KeyEventTime;   ///< ms: GetMessageTime of the latest keyboard message
BRIX_API extern int LastKey;             ///< key (brix::Key number) that went down while none was recorded; 0 none
BRIX_API extern int LastScan;            ///< its scan code
BRIX_API extern int PreviousLastKey;     ///< LastKey at the start of the current pump
/// A LastKey that went down and up between two pumps: its release waits for the start of the
/// next pump, so that the pump that saw the tap still reports it (0 none).
BRIX_API extern int PendingKeyRelease;
BRIX_API extern int NewKey;      ///< LastKey during the one pump in which it changed, else 0
BRIX_API extern int NewScan;     ///< its scan code likewise
BRIX_API extern int KeyRepeat;   ///< the held LastKey on the pumps where it fires, else 0
BRIX_API extern int InsertMode;  ///< text-entry insert mode: -1 on (initially), 0 off
/// The control-panel key (scan code 41): it never reaches the tables above.
///@{
constexpr int CONTROL_KEY_SCAN = 41;
BRIX_API extern int ControlKeyDown;  ///< 0/1
BRIX_API extern int ControlKeyEdge;  ///< its new state in the pump where it changed, else 0
BRIX_API extern int PreviousControlKeyDown;
///@}

/// The character queue: typed characters, oldest first, each with an attribute byte
/// KeyModifiers × 32 (Shift 0x20, Ctrl 0x40, Alt 0x80). Editing keys enter as 0x80 then a code.
///@{
constexpr int CHAR_QUEUE_SIZE = 50;
constexpr int EXT_KEY_PREFIX = 0x80;
enum ExtKeyCode { EXT_LEFT = 0, EXT_RIGHT = 1, EXT_UP = 2, EXT_DOWN = 3, EXT_HOME = 4, EXT_END = 5, EXT_DELETE = 7 };
BRIX_API extern char CharQueue[CHAR_QUEUE_SIZE + 1];  ///< zero-terminated
BRIX_API extern uint8_t CharAttributes[CHAR_QUEUE_SIZE];
BRIX_API extern int CharCount;
BRIX_API extern int CharOldest;           ///< copy of the oldest character (0 when empty)
BRIX_API extern int CharPoppedAttribute;  ///< attribute of the character popped last
BRIX_API extern int CharOffered;          ///< the character offered last
BRIX_API extern int CharOverflow;         ///< 0/1: the last offer found the queue full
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
BRIX_API extern RepeatMachine KeyRepeatMachine;
BRIX_API extern RepeatMachine LeftClickMachine;
BRIX_API extern RepeatMachine RightClickMachine;
///@}

// ---- mouse ----
/// pixels: this frame's position, clamped to the mouse bounds
///@{
BRIX_API extern int MouseX, MouseY;
///@}
/// pixels: the previous frame's position
///@{
BRIX_API extern int PreviousMouseX, PreviousMouseY;
///@}
/// pixels: built from the movements, clamped to the screen
///@{
BRIX_API extern int VirtualMouseX, VirtualMouseY;
///@}
/// pixels: (ScreenWidth / 2, ScreenHeight / 2)
///@{
BRIX_API extern int MouseCentreX, MouseCentreY;
///@}
/// inclusive
///@{
BRIX_API extern int MouseBoundLeft, MouseBoundTop, MouseBoundRight, MouseBoundBottom;
///@}
/// pixels moved by this pump's messages
///@{
BRIX_API extern int MouseAccumulatorX, MouseAccumulatorY;
///@}
/// pixels moved in this frame
///@{
BRIX_API extern int MouseDeltaX, MouseDeltaY;
///@}
/// Mouse button bits.
///@{
constexpr int MOUSE_LEFT = 1;
constexpr int MOUSE_RIGHT = 2;
constexpr int MOUSE_MIDDLE = 4;
///@}
BRIX_API extern int MousePressedBits;       ///< set by button-down messages
BRIX_API extern int MouseReleasedBits;      ///< set by button-up messages
BRIX_API extern int MouseButtons;           ///< buttons held in this frame
BRIX_API extern int PreviousMouseButtons;   ///< MouseButtons of the previous frame
BRIX_API extern int ClickEdge;              ///< bits of the buttons that went down in this frame (1 left, 2 right)
BRIX_API extern int ClickRepeat;            ///< bits of the held buttons that fire in this frame
BRIX_API extern int WheelPosition;          ///< wheel units (WHEEL_DELTA per notch)
BRIX_API extern int PreviousWheelPosition;  ///< WheelPosition of the previous frame
BRIX_API extern int WheelAccumulator;       ///< wheel units of this pump's messages
BRIX_API extern int PreviousKeyModifiers;   ///< KeyModifiers of the previous frame

// ---- emulated game pads ----
/// The two emulated pads' button bits in this frame and the previous one.
///@{
BRIX_API extern uint16_t PadBits1, PadBits2;
BRIX_API extern uint16_t PreviousPadBits1, PreviousPadBits2;
///@}
constexpr int PAD_SLOTS = 16;  ///< buttons of a pad
/// The pad bit of each slot.
BRIX_API extern const uint16_t PadSlotBits[PAD_SLOTS];
/// The key identity of a key message: lParam AND 0x3FFF0000.
constexpr uint32_t KEY_IDENTITY_MASK = 0x3FFF0000;

// ---- mouse cursor shapes for the software cursor ----
constexpr int CURSOR_SHAPES = 11;  ///< shapes of the software cursor
/// One shape of the software cursor.
struct CursorSprite {
    /// the hot spot in the frame, pixels
    ///@{
    int hotX, hotY;
    ///@}
    const void* page;  ///< the toolkit's bitmap cut into frames
    int sprite;        ///< frame number
};
BRIX_API extern CursorSprite CursorShapes[CURSOR_SHAPES];  ///< set by SetCursorInfo
/// The largest cursor frame, pixels on a side: the frame bracket saves this much under the cursor.
constexpr int CURSOR_SAVE_SIZE = 64;

// ---- called by the window procedure ----
/// Client pixels.
BRIX_API void OnMouseMove(int x, int y);

// ---- called by PumpMessages ----
/// Saves the previous frame's input and applies the wheel.
BRIX_API void StartInputFrame();
/// Mouse position and buttons, key and click repeat, pads.
BRIX_API void UpdateInput();
/// The rectangle the mouse is clamped to (pixels, inclusive).
BRIX_API void SetMouseBounds(int left, int top, int right, int bottom);

// ---- set-up (ms); each resets its machine ----
/// Repeat delays (ms) of the held key, the left and the right button; each resets its machine.
///@{
BRIX_API void SetKeyRepeat(int firstDelay, int nextDelay);
BRIX_API void SetLeftClickRepeat(int firstDelay, int nextDelay);
BRIX_API void SetRightClickRepeat(int firstDelay, int nextDelay);
///@}

// ---- other operations ----
/// Queue a key (its number and scan code) on the pad emulation; a number above 255 is fatal
/// ("PushKey: VK>255" / "PopKey: VK>255").
///@{
BRIX_API void PushKey(int key, int scan);
BRIX_API void PopKey(int key, int scan);
///@}
/// 1 when queued, 0 when full.
///@{
BRIX_API int PushChar(int character);
BRIX_API int PushExtKey(int code);
///@}
/// The oldest character, or 0 when empty.
///@{
BRIX_API int PopChar();
BRIX_API int CharQueueNotEmpty();
BRIX_API void CharQueueClear();
BRIX_API void GereRepeatKey();
BRIX_API void GereRepeatClick();
BRIX_API void SetMousePosition(int x, int y);
///@}
/// Pumps until no button is held, sleeping until the next message while one stays held.
BRIX_API void WaitButtonsReleased();
/// page: the toolkit's bitmap with its frame size; fatal "SetCursorInfo: empty TPage" without
/// pixels and "SetCursorInfo: Cursor too big" for frames over 64 pixels.
BRIX_API void SetCursorInfo(int index, const void* page, int pageHasPixels, int frameWidth, int frameHeight, int sprite,
                            int hotX, int hotY);

}  // namespace brix
