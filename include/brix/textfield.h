/// \file textfield.h
/// Numeric entry: the one-line text field, its clipboard, and the modal EditReal.
#pragma once

#include "brix/export.h"
namespace brix {

constexpr int TEXT_FIELD_BYTES = 2048;                ///< edit buffer and clipboard, with the terminating zero
constexpr int TEXT_FIELD_MAX = TEXT_FIELD_BYTES - 1;  ///< characters a field holds

/// Field state bits.
///@{
constexpr int FIELD_KEYED = 0x1;  ///< set by every key handled
constexpr int FIELD_FOCUS = 0x2;  ///< the field has the keyboard
///@}
/// Field mode bits.
///@{
constexpr int FIELD_NUMERIC = 0x1;       ///< letters but e and E refused; Enter reads the number
constexpr int FIELD_ENTER_CLOSES = 0x4;  ///< Enter and Escape close the field
constexpr int FIELD_NUMERIC_ENTRY = FIELD_NUMERIC | FIELD_ENTER_CLOSES;
///@}

/// Characters with a meaning of their own in the character queue.
///@{
constexpr int CHAR_SELECT_ALL = 1;  ///< Ctrl+A
constexpr int CHAR_COPY = 3;        ///< Ctrl+C
constexpr int CHAR_BACKSPACE = 8;
constexpr int CHAR_ENTER = 13;
constexpr int CHAR_PASTE = 22;  ///< Ctrl+V
constexpr int CHAR_CUT = 24;    ///< Ctrl+X
constexpr int CHAR_ESCAPE = 27;
constexpr int CHAR_EDIT_KEY = 0x80;  ///< an editing key's code follows
constexpr int EDIT_KEY_LEFT = 0, EDIT_KEY_RIGHT = 1, EDIT_KEY_HOME = 4, EDIT_KEY_END = 5, EDIT_KEY_DELETE = 7;
constexpr int CHAR_ATTRIBUTE_SHIFT = 0x20;  ///< attribute bit of a character typed with Shift
///@}

/// The one-line text field of the numeric entry.
struct TextField {
    char* Text;           ///< the shared edit buffer: at most 2047 characters, zero-terminated
    char* Clipboard;      ///< EditClipboard
    double* Value;        ///< the number being edited
    double SavedValue;    ///< the number when the field opened; Escape puts it back
    int State;            ///< FIELD_KEYED | FIELD_FOCUS
    int Mode;             ///< FIELD_NUMERIC_ENTRY for the numeric entry
    int Length;           ///< characters in Text
    int Cursor;           ///< insertion point, 0 .. Length
    int CursorBeforeKey;  ///< the cursor when the key being handled was popped
    /// the selection lies between the two, in either order
    ///@{
    int SelectionStart, SelectionEnd;
    ///@}
    int SelectionActive;  ///< 0/1: a selection exists
    int SelectionKept;    ///< 0/1: the key being handled made or extended the selection
};

BRIX_API extern char EditBuffer[TEXT_FIELD_BYTES];     ///< the one edit buffer
BRIX_API extern char EditClipboard[TEXT_FIELD_BYTES];  ///< the toolkit's clipboard, kept for the whole run
BRIX_API extern TextField* FocusedField;               ///< the field that has the keyboard, or none

/// Opens a numeric field on *value: its text selected whole, the field focused.
BRIX_API void TextFieldInit(TextField* field, double* value);
/// Handles one character popped from the character queue (an editing key pops its code too).
/// Returns 1 when the character closed the field (Enter or Escape), else 0.
BRIX_API int TextFieldHandleChar(TextField* field, int character);
/// One frame of the field over the rectangle: the queued characters or a click, then the drawing.
/// Returns 1 when Enter or Escape closed it, else 0.
BRIX_API int TextFieldRun(TextField* field, int x, int y, int width, int height);
/// Modal numeric entry over the rectangle, in the current ink and paper; returns the number typed
/// (Enter) or value itself (Escape).
BRIX_API double EditReal(double value, int x, int y, int width, int height);

}  // namespace brix
