/// \file types.h
/// brix's own small vocabulary: rectangles, points and the keys by name.
#pragma once

#include <cstdint>

namespace brix {

/// A rectangle in pixels (Rectangle, since brix::Rect is the primitive that draws one).
struct Rectangle {
    int32_t left;    ///< first column
    int32_t top;     ///< first row
    int32_t right;   ///< exclusive
    int32_t bottom;  ///< exclusive
};

/// A point in pixels.
struct Point {
    int32_t x;  ///< column
    int32_t y;  ///< row
};

/// The keys by name, with the numbers LastKey, NewKey, KeyState and the key handlers use. A letter
/// or a digit is its upper-case character ('A', '7'). Compare a key number with `==`
/// (`LastKey == Key::Escape`); KeyCode gives the number, to index KeyState or NewKey.
enum class Key : int {
    MouseLeft = 0x01,     ///< the mouse's buttons, as KeyState holds them
    MouseRight = 0x02,    ///< right button
    MouseMiddle = 0x04,   ///< middle button
    Backspace = 0x08,     ///< Backspace
    Tab = 0x09,           ///< Tab
    Enter = 0x0D,         ///< Enter (main and numeric keypad)
    Shift = 0x10,         ///< either Shift
    Control = 0x11,       ///< either Ctrl
    Alt = 0x12,           ///< either Alt
    Pause = 0x13,         ///< Pause
    CapsLock = 0x14,      ///< Caps Lock
    Escape = 0x1B,        ///< Escape
    Space = 0x20,         ///< the space bar
    PageUp = 0x21,        ///< Page Up
    PageDown = 0x22,      ///< Page Down
    End = 0x23,           ///< End
    Home = 0x24,          ///< Home
    Left = 0x25,          ///< left arrow
    Up = 0x26,            ///< up arrow
    Right = 0x27,         ///< right arrow
    Down = 0x28,          ///< down arrow
    PrintScreen = 0x2C,   ///< Print Screen
    Insert = 0x2D,        ///< Insert
    Delete = 0x2E,        ///< Delete
    Digit0 = 0x30,        ///< '0'; '1'..'9' follow
    A = 0x41,             ///< 'A'; 'B'..'Z' follow
    LeftSystem = 0x5B,    ///< the left system ("Windows") key
    RightSystem = 0x5C,   ///< the right system key
    Application = 0x5D,   ///< the context-menu key
    Numpad0 = 0x60,       ///< numeric keypad 0; 1..9 follow
    Multiply = 0x6A,      ///< numeric keypad *
    Add = 0x6B,           ///< numeric keypad +
    Subtract = 0x6D,      ///< numeric keypad -
    Decimal = 0x6E,       ///< numeric keypad .
    Divide = 0x6F,        ///< numeric keypad /
    F1 = 0x70,            ///< F1; F2..F12 follow
    F10 = 0x79,           ///< F10
    F12 = 0x7B,           ///< F12
    NumLock = 0x90,       ///< Num Lock
    ScrollLock = 0x91,    ///< Scroll Lock
    Semicolon = 0xBA,     ///< ;:
    Equals = 0xBB,        ///< =+
    Comma = 0xBC,         ///< ,<
    Minus = 0xBD,         ///< -_
    Period = 0xBE,        ///< .>
    Slash = 0xBF,         ///< /?
    Grave = 0xC0,         ///< `~
    LeftBracket = 0xDB,   ///< [{
    Backslash = 0xDC,     ///< backslash |
    RightBracket = 0xDD,  ///< ]}
    Apostrophe = 0xDE,    ///< '"
    ExtraKey = 0xE2,      ///< the extra key beside the left Shift of European keyboards
};

/// A key's number (LastKey's, KeyState's index).
constexpr int KeyCode(Key key)
{
    return static_cast<int>(key);
}

/// The key of a letter or digit character ('A'..'Z', '0'..'9').
constexpr Key KeyOf(char character)
{
    return static_cast<Key>(character >= 'a' && character <= 'z' ? character - 'a' + 'A' : character);
}

/// A key number (LastKey) against a key by name.
constexpr bool operator==(int code, Key key)
{
    return code == static_cast<int>(key);
}

}  // namespace brix
