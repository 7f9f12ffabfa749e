// textfield.cpp -- the numeric entry's text field: editing keys, selection, clipboard, drawing.
#include "toolkit/textfield.h"

#include "brix/initial_values.h"
#include "toolkit/charset.h"
#include "core/framework.h"
#include "core/hooks.h"
#include "display/clip.h"
#include "display/flipbox.h"
#include "display/primitives.h"
#include "input/keyboard_mouse.h"

#include <cstdlib>
#include <cstring>

namespace brix {

// Lets the user type a number in a box on the screen. EditReal fills a TextField from the value
// and then loops over frames, in which TextFieldRun passes queued characters to
// TextFieldHandleChar, or sets the cursor from the mouse, and draws the text, until Enter or
// Escape ends the entry. The text lives in the shared EditBuffer, so one entry can run at a time,
// while EditClipboard keeps its content from one entry to the next. The editing helpers keep the
// text null-terminated and Length equal to its length.
char EditBuffer[TEXT_FIELD_BYTES];
char EditClipboard[TEXT_FIELD_BYTES];
TextField* FocusedField = nullptr;

namespace {
const InitialValues TextFieldsStart(EditBuffer, EditClipboard, FocusedField);
}  // namespace

void ResetTextFields()
{
    TextFieldsStart.Restore();
}

// Takes the flag from the former holder first, so at most one field has the focus.
static void TakeFocus(TextField* field)
{
    if (FocusedField && FocusedField != field)
        FocusedField->State &= ~FIELD_FOCUS;
    FocusedField = field;
    field->State |= FIELD_FOCUS;
}

// EditReal keeps its field on the stack, so FocusedField must be cleared before that field goes
// away.
static void GiveUpFocus(TextField* field)
{
    field->State &= ~FIELD_FOCUS;
    if (FocusedField == field)
        FocusedField = nullptr;
}

// The field keeps the pointer to value and writes through it at the end, so value must outlive the
// entry. The whole text starts out selected, so the first character typed replaces it.
void TextFieldInit(TextField* field, double* value)
{
    std::memset(field, 0, sizeof *field);
    std::memset(EditBuffer, 0, sizeof EditBuffer);
    field->Text = EditBuffer;
    field->Clipboard = EditClipboard;
    field->Value = value;
    // A long text is cut without a terminator by strncpy; the zeroed buffer supplies it.
    std::strncpy(field->Text, FormatReal(*value), TEXT_FIELD_MAX);
    field->Length = int(std::strlen(field->Text));
    field->Cursor = field->Length;
    if (field->Length > 0) {
        field->SelectionStart = 0;
        field->SelectionEnd = field->Length;
        field->SelectionActive = 1;
        field->SelectionKept = 1;
    }
    field->SavedValue = *value;
    field->Mode = FIELD_NUMERIC_ENTRY;
    TakeFocus(field);
}

// SelectionStart is the fixed end and SelectionEnd follows the cursor, so either may be the
// smaller: extending left from 5 to 3 gives start 5, end 3 and low 3.
static int SelectionLow(const TextField* f)
{
    return f->SelectionStart < f->SelectionEnd ? f->SelectionStart : f->SelectionEnd;
}

static int SelectionHigh(const TextField* f)
{
    return f->SelectionStart > f->SelectionEnd ? f->SelectionStart : f->SelectionEnd;
}

// Limits the range to the text, so an empty or outside range does nothing. The + 1 moves the
// terminator along: deleting 1 to 3 from "12345" leaves "145" with the cursor at 1.
static void DeleteRange(TextField* f, int from, int to)
{
    if (from < 0)
        from = 0;
    if (to > f->Length)
        to = f->Length;
    if (to <= from)
        return;
    std::memmove(f->Text + from, f->Text + to, size_t(f->Length - to + 1));
    f->Length -= to - from;
    f->Cursor = from;
}

// Leaves the cursor at the low end, where typed or pasted text then goes in.
static void DeleteSelection(TextField* f)
{
    DeleteRange(f, SelectionLow(f), SelectionHigh(f));
    f->SelectionStart = f->SelectionEnd = 0;
    f->SelectionActive = 0;
}

// Without an active selection the clipboard keeps what it had.
static void CopySelection(TextField* f)
{
    if (!f->SelectionActive)
        return;
    int count = SelectionHigh(f) - SelectionLow(f);
    if (count > TEXT_FIELD_MAX)
        count = TEXT_FIELD_MAX;
    std::memcpy(f->Clipboard, f->Text + SelectionLow(f), size_t(count));
    f->Clipboard[count] = 0;
}

// Inserts up to count characters at the cursor, as many as fit; the cursor moves past them.
static void Insert(TextField* f, const char* text, int count)
{
    if (count > TEXT_FIELD_MAX - f->Length)
        count = TEXT_FIELD_MAX - f->Length;
    if (count <= 0)
        return;
    // Opens the gap before filling it, terminator included: "23" put into "15" at cursor 1 gives
    // "1235".
    std::memmove(f->Text + f->Cursor + count, f->Text + f->Cursor, size_t(f->Length - f->Cursor + 1));
    std::memcpy(f->Text + f->Cursor, text, size_t(count));
    f->Length += count;
    f->Cursor += count;
}

// With shift, the first move anchors the selection at the cursor's place before the key, and later
// moves shift only its end. Without shift SelectionKept stays 0, and TextFieldHandleChar then
// drops the selection.
static void MoveWithShift(TextField* f, int cursor, int attribute)
{
    f->Cursor = cursor;
    if (!(attribute & CHAR_ATTRIBUTE_SHIFT))
        return;
    f->SelectionKept = 1;
    f->SelectionEnd = f->Cursor;
    if (!f->SelectionActive)
        f->SelectionStart = f->CursorBeforeKey;
    f->SelectionActive = 1;
}

static void EditKey(TextField* f, int code, int attribute)
{
    switch (code) {
    case EDIT_KEY_LEFT: MoveWithShift(f, f->Cursor > 0 ? f->Cursor - 1 : 0, attribute); break;
    case EDIT_KEY_RIGHT: MoveWithShift(f, f->Cursor < f->Length ? f->Cursor + 1 : f->Length, attribute); break;
    case EDIT_KEY_HOME: MoveWithShift(f, 0, attribute); break;
    case EDIT_KEY_END: MoveWithShift(f, f->Length, attribute); break;
    case EDIT_KEY_DELETE:
        if (f->SelectionActive) {
            // Delete also puts the selected text on the clipboard, which Backspace does not.
            CopySelection(f);
            DeleteSelection(f);
        } else {
            DeleteRange(f, f->Cursor, f->Cursor + 1);
        }
        break;
    default: break;
    }
}

// Lets e and E through for exponents such as 1e3. Characters that are not letters are not refused
// here.
static bool IsRefusedLetter(const TextField* f, int c)
{
    if (!(f->Mode & FIELD_NUMERIC))
        return false;
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return letter && c != 'e' && c != 'E';
}

// Handles one character and returns 1 when the entry is over. SelectionKept is cleared first, and
// only selecting all or a shifted move sets it again, so other keys end the selection.
int TextFieldHandleChar(TextField* f, int d)
{
    f->CursorBeforeKey = f->Cursor;
    BlinkPhase = -1;
    f->State |= FIELD_KEYED;
    f->SelectionKept = 0;

    switch (d) {
    case CHAR_SELECT_ALL:
        f->SelectionStart = 0;
        f->SelectionEnd = f->Length;
        f->SelectionActive = 1;
        f->SelectionKept = 1;
        break;
    case CHAR_COPY: CopySelection(f); break;
    case CHAR_BACKSPACE:
        if (f->SelectionActive)
            DeleteSelection(f);
        else if (f->Cursor > 0)
            DeleteRange(f, f->Cursor - 1, f->Cursor);
        break;
    case CHAR_ENTER:
        // Reads the number at the start of the text: "12.5" gives 12.5, and an empty text gives 0.
        if (f->Mode & FIELD_NUMERIC)
            *f->Value = std::strtod(f->Text, nullptr);
        GiveUpFocus(f);
        return 1;
    case CHAR_PASTE:
        if (f->SelectionActive)
            DeleteSelection(f);
        Insert(f, f->Clipboard, int(std::strlen(f->Clipboard)));
        break;
    case CHAR_CUT:
        CopySelection(f);
        if (f->SelectionActive)
            DeleteSelection(f);
        break;
    case CHAR_ESCAPE:
        *f->Value = f->SavedValue;
        GiveUpFocus(f);
        return 1;
    // An editing key takes two queue entries, this mark and then its code, and the shift state is
    // that of the second.
    case CHAR_EDIT_KEY: {
        const int code = PopChar();
        EditKey(f, code, CharPoppedAttribute);
        break;
    }
    default:
        // Returns before the selection is cleared, so a refused letter does not delete the
        // selected text.
        if (IsRefusedLetter(f, d))
            return 0;
        if (f->SelectionActive)
            DeleteSelection(f);
        if (f->Length < TEXT_FIELD_MAX) {
            const char c = char(d);
            Insert(f, &c, 1);
        }
        break;
    }
    if (!f->SelectionKept) {
        f->SelectionStart = f->SelectionEnd = 0;
        f->SelectionActive = 0;
    }
    return 0;
}

// Returns 1 at once, without drawing, when a key ends the entry, and otherwise draws and returns
// 0. The mouse is looked at only when no characters wait.
int TextFieldRun(TextField* f, int x, int y, int width, int height)
{
    if (CharQueueNotEmpty()) {
        while (CharQueueNotEmpty())
            if (TextFieldHandleChar(f, PopChar()))
                return 1;
    } else if (MouseButtons && MouseX >= x && MouseX < x + width && MouseY >= y && MouseY < y + height) {
        // A click in the first glyph row picks a column, limited to the end of the text; below
        // that row the cursor goes to the end.
        if ((MouseY - y) / GLYPH_SIZE == 0) {
            const int column = (MouseX - x) / GLYPH_SIZE;
            f->Cursor = column < f->Length ? column : f->Length;
        } else {
            f->Cursor = f->Length;
        }
    }

    CharSetMemorise();
    const int ink = CurrentCharSet->Ink, paper = CurrentCharSet->Paper;
    if (f->SelectionStart != f->SelectionEnd) {
        const int low = f->SelectionStart < f->SelectionEnd ? f->SelectionStart : f->SelectionEnd;
        const int distance = f->SelectionStart < f->SelectionEnd ? f->SelectionEnd - f->SelectionStart
                                                                 : f->SelectionStart - f->SelectionEnd;
        // Paper and ink are passed the other way round, which shows the selection in reverse.
        CharSetSelection(1, low, distance, paper, ink);
    }
    if (f->State & FIELD_FOCUS)
        CharSetCaret(1, f->Cursor);
    // The caret's cell stays inside the field: a long text scrolls left.
    const int tx = GLYPH_SIZE * f->Cursor <= width - GLYPH_SIZE ? x : x + width - GLYPH_SIZE - GLYPH_SIZE * f->Cursor;
    // In a field lower than a glyph the text is raised so that the bottom edges meet.
    const int ty = height < GLYPH_SIZE ? y + height - GLYPH_SIZE : y;

    ClipMemorise();
    const ClipRect saved = ClipStack[ClipDepth];
    // Cuts off whatever part of a scrolled or raised text lies outside the field.
    IntersectClip(x, y, x + width, y + height, &saved);
    Box(x, y, x + width, y + height, uint16_t(paper));
    CharSetTransparent(0);
    TextPrintPlain(tx, ty, f->Text);
    ClipRestore();
    CharSetRestore();
    return 0;
}

// Must be called inside a frame, since each pass begins by ending the current one, and it returns
// inside a new one. What TextFieldRun draws is therefore presented by the next pass.
double EditReal(double value, int x, int y, int width, int height)
{
    TextField field;
    TextFieldInit(&field, &value);
    FullRefreshRequested = 0;
    // Keys typed before the entry must not land in the field.
    CharQueueClear();
    do {
        CursorHiddenThisFrame = 1;
        CursorHiddenLastFrame = 1;
        AddFlipBox(x, y, width, height);
        EndFrame();
        BeginFrame();
        Upward.Pump();
    } while (!TextFieldRun(&field, x, y, width, height));
    CharQueueClear();
    // Waits so that the Enter or Escape still held down does not act on what follows.
    WaitKeysReleased();
    return value;
}

}  // namespace brix
