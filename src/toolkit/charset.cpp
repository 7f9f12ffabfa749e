// charset.cpp -- the character-set stack and TextPrint: colours, selection, caret, outline, comments.
#include "toolkit/charset.h"

#include "core/framework.h"
#include "core/hooks.h"
#include "display/clip.h"
#include "display/primitives.h"
#include "input/keyboard_mouse.h"
#include "brix/initial_values.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace brix {

// Draws text cell by cell with colours and flags taken from the current entry of a fixed-depth
// state stack. The setters change just that entry, so a caller brackets temporary settings between
// CharSetMemorise and CharSetRestore. TextPrint formats its arguments and hands the result to
// TextPrintPlain, which walks the text once and settles selection, comment ink, outline and caret
// per cell. CurrentCharSet must point at CharSetStack[CharSetDepth], so code that moves the depth
// moves the pointer too.
CharSet CharSetStack[CHARSET_STACK_DEPTH + 1];
int CharSetDepth = 0;
CharSet* CurrentCharSet = &CharSetStack[0];

namespace {
const InitialValues CharSetsStart(CharSetStack, CharSetDepth, CurrentCharSet);
}  // namespace

void ResetCharSets()
{
    CharSetsStart.Restore();
}

void CharSetMemorise()
{
    // The array has one entry more than the limit, so the copy below reaches index
    // CHARSET_STACK_DEPTH at most.
    if (CharSetDepth >= CHARSET_STACK_DEPTH)
        FatalError("CharSetMemorise: Stack overflow");
    // The new top starts as a copy; later setters change the copy and leave the saved entry as it
    // was.
    CharSetStack[CharSetDepth + 1] = CharSetStack[CharSetDepth];
    ++CharSetDepth;
    CurrentCharSet = &CharSetStack[CharSetDepth];
}

void CharSetRestore()
{
    if (CharSetDepth <= 0)
        FatalError("CharSetRestore");
    --CharSetDepth;
    CurrentCharSet = &CharSetStack[CharSetDepth];
}

static void SetFlag(int flag, int on)
{
    if (on)
        CurrentCharSet->Flags |= flag;
    else
        CurrentCharSet->Flags &= ~flag;
}

void CharSetInk(int pixel)
{
    CurrentCharSet->Ink = pixel;
}
void CharSetPaper(int pixel)
{
    CurrentCharSet->Paper = pixel;
}
void CharSetTransparent(int on)
{
    SetFlag(CHARSET_TRANSPARENT, on);
}
void CharSetVertical(int on)
{
    SetFlag(CHARSET_VERTICAL, on);
}

void CharSetOutline(int on, int outlineInk)
{
    SetFlag(CHARSET_OUTLINE, on);
    if (on)
        CurrentCharSet->OutlineInk = outlineInk;
}

void CharSetSelection(int on, int start, int length, int selectionInk, int selectionPaper)
{
    SetFlag(CHARSET_SELECTION, on);
    if (!on)
        return;
    CurrentCharSet->SelectionStart = start;
    CurrentCharSet->SelectionLength = length;
    CurrentCharSet->SelectionInk = selectionInk;
    CurrentCharSet->SelectionPaper = selectionPaper;
}

void CharSetCaret(int on, int caretIndex)
{
    SetFlag(CHARSET_CARET, on);
    if (on)
        CurrentCharSet->CaretIndex = caretIndex;
}

void CharSetComments(int on, int commentInk)
{
    SetFlag(CHARSET_COMMENTS, on);
    if (on)
        CurrentCharSet->CommentInk = commentInk;
}

void CharSetReset(int ink, int paper)
{
    std::memset(CharSetStack, 0, sizeof CharSetStack);
    CharSetDepth = 0;
    CurrentCharSet = &CharSetStack[0];
    CurrentCharSet->Ink = ink;
    CurrentCharSet->Paper = paper;
}

// The framework's text defaults at start-up: ink on paper, opaque.
void ToolkitSetTextDefaults(uint16_t ink, uint16_t paper)
{
    CharSetReset(ink, paper);
}

// Counts characters, so tabs and carriage returns take a full cell, as they do in TextPrintPlain.
// "AB\nCDE" gives 3 cells by 2; an empty text still measures one cell.
TextSize TextExtent(const char* text)
{
    int lines = 1, longest = 0, current = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') {
            ++lines;
            current = 0;
            continue;
        }
        ++current;
        if (current > longest)
            longest = current;
    }
    if (longest < 1)
        longest = 1;
    return {GLYPH_SIZE * longest, GLYPH_SIZE * lines};
}

static void Glyph(int x, int y, int code, int ink, int paper, bool transparent)
{
    Glyph8Ink = uint16_t(ink);
    Glyph8Paper = uint16_t(paper);
    Glyph8Flags = transparent ? GLYPH8_TRANSPARENT : 0;
    DrawGlyph8(x, y, code);
}

// Returns how far the pen travelled from (x, y): "AB" on one horizontal line gives 2 * GLYPH_SIZE
// by 0, since there the height grows with line ends alone.
TextSize TextPrintPlain(int x, int y, const char* text)
{
    ClipMemorise();
    const CharSet& set = *CurrentCharSet;
    const bool vertical = set.Flags & CHARSET_VERTICAL;
    const int length = int(std::strlen(text));

    int penX = x, penY = y;
    int reachX = x, reachY = y;
    bool lineComment = false, blockComment = false;
    int blockOpenedAt = -1;

    // The caret is a bar inverted under the cell starting at (cellX, cellY).
    auto caret = [&](int index, int cellX, int cellY) {
        if (!(set.Flags & CHARSET_CARET) || index != set.CaretIndex || !BlinkPhase)
            return;
        const int top = InsertMode ? 5 : 2;
        InvertBox(cellX, cellY + top, cellX + GLYPH_SIZE, cellY + GLYPH_SIZE - 1);
    };
    auto advance = [&]() {
        if (vertical)
            penY += GLYPH_SIZE;
        else
            penX += GLYPH_SIZE;
        if (penX > reachX)
            reachX = penX;
        if (penY > reachY)
            reachY = penY;
    };

    for (int i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const char next = i + 1 < length ? text[i + 1] : 0;
        if ((set.Flags & CHARSET_COMMENTS) && !lineComment && !blockComment && c == '/') {
            if (next == '*') {
                blockComment = true;
                blockOpenedAt = i;
            } else if (next == '/') {
                lineComment = true;
            }
        }

        int ink = set.Ink, paper = set.Paper;
        bool transparent = set.Flags & CHARSET_TRANSPARENT;
        bool selected = false;
        // The range is half open: start 2 and length 3 cover characters 2, 3 and 4. Selected cells
        // are forced opaque so that their paper shows, and they keep their own ink inside
        // comments.
        if ((set.Flags & CHARSET_SELECTION) && i >= set.SelectionStart &&
            i < set.SelectionStart + set.SelectionLength) {
            ink = set.SelectionInk;
            paper = set.SelectionPaper;
            transparent = false;
            selected = true;
        }
        if ((lineComment || blockComment) && !selected)
            ink = set.CommentInk;

        if (c == '\n') {
            caret(i, penX, penY);
            if (vertical) {
                penY = y;
                penX += GLYPH_SIZE;
            } else {
                penX = x;
                penY += GLYPH_SIZE;
            }
            if (penX > reachX)
                reachX = penX;
            if (penY > reachY)
                reachY = penY;
            lineComment = false;
            continue;
        }

        const int cellX = penX, cellY = penY;
        // Tabs and carriage returns draw nothing but still advance a cell. A space is skipped only
        // when transparent, because an opaque one must paint its paper.
        if (!((c == ' ' && transparent) || c == '\t' || c == '\r')) {
            // Four copies shifted by one pixel form the outline and the real glyph goes on top.
            // All five are transparent so that none erases the others, hence the paper is filled
            // first.
            if (set.Flags & CHARSET_OUTLINE) {
                if (!transparent)
                    FillBoxOrdered(penX, penY, penX + GLYPH_SIZE, penY + GLYPH_SIZE, uint16_t(paper));
                Glyph(penX - 1, penY, c, set.OutlineInk, paper, true);
                Glyph(penX + 1, penY, c, set.OutlineInk, paper, true);
                Glyph(penX, penY - 1, c, set.OutlineInk, paper, true);
                Glyph(penX, penY + 1, c, set.OutlineInk, paper, true);
                Glyph(penX, penY, c, ink, paper, true);
            } else {
                Glyph(penX, penY, c, ink, paper, transparent);
            }
        }
        advance();
        // Drawn after the glyph because it inverts what is there, and at the saved cell because
        // advance has moved the pen.
        caret(i, cellX, cellY);
        if (blockComment && c == '/' && i >= blockOpenedAt + 3 && text[i - 1] == '*')
            blockComment = false;
    }
    caret(length, penX, penY);
    ClipRestore();
    return {reachX - x, reachY - y};
}

TextSize TextPrint(int x, int y, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // The measuring pass consumes its argument list, so it gets a copy and the original is left
    // for the real pass.
    va_list measure;
    va_copy(measure, arguments);
    const int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text;
    if (needed > 0) {
        text.resize(size_t(needed) + 1);
        std::vsnprintf(text.data(), text.size(), format, arguments);
        text.resize(size_t(needed));
    }
    va_end(arguments);
    return TextPrintPlain(x, y, text.c_str());
}

const char* FormatReal(double value)
{
    static char text[400];
    std::snprintf(text, sizeof text, "%.20f", value);
    if (std::strchr(text, '.')) {
        size_t end = std::strlen(text);
        while (end > 0 && text[end - 1] == '0')
            text[--end] = 0;
        if (end > 0 && text[end - 1] == '.')
            text[--end] = 0;
    }
    return text;
}

}  // namespace brix
