/// \file charset.h
/// The interface's character sets (a stack of drawing states) and its text drawing.
#pragma once

#include "brix/export.h"
#include <cstdint>

namespace brix {

/// Flags of a character set.
///@{
constexpr int CHARSET_TRANSPARENT = 0x01;  ///< the paper is not drawn
constexpr int CHARSET_SELECTION = 0x02;    ///< a range drawn in the selection colours
constexpr int CHARSET_CARET = 0x04;        ///< a caret before one character
constexpr int CHARSET_OUTLINE = 0x08;      ///< glyphs outlined in the outline ink
constexpr int CHARSET_VERTICAL = 0x10;     ///< text runs downwards, lines to the right
constexpr int CHARSET_COMMENTS = 0x20;     ///< C-style comments in the comment ink
///@}

constexpr int GLYPH_SIZE = 8;             ///< glyphs are 8 x 8 pixels; every cell advances 8
constexpr int CHARSET_STACK_DEPTH = 250;  ///< copies that can be pushed above the base set

/// The 8 x 8 pattern of a code page 437 character: 8 bytes, one per row from the top, bit 7 the
/// leftmost pixel. brix's own drawing of the ASCII range and the box and block characters, from
/// which the toolkit's font pictures are drawn; the monochrome text screen shows it too.
BRIX_API const uint8_t* MonoFontGlyph(uint8_t character);

/// One drawing state of the text: colours, flags and the ranges they apply to.
struct CharSet {
    int32_t Ink;              ///< native pixel of glyph pixels
    int32_t Paper;            ///< native pixel of the cell behind a glyph
    int32_t Flags;            ///< CHARSET_ bits
    int32_t SelectionStart;   ///< first selected character index
    int32_t SelectionLength;  ///< number of selected characters
    int32_t SelectionInk;     ///< colours of selected characters (always drawn opaque)
    int32_t SelectionPaper;   ///< paper of selected characters
    int32_t CaretIndex;       ///< character index before which the caret is drawn
    int32_t OutlineInk;       ///< colour of the outline around each glyph
    int32_t CommentInk;       ///< colour of comment text
};

/// Entry 0 is the base set; CharSetDepth copies are pushed above it; the top one is current.
///@{
BRIX_API extern CharSet CharSetStack[CHARSET_STACK_DEPTH + 1];
BRIX_API extern int CharSetDepth;         ///< 0 .. 250
BRIX_API extern CharSet* CurrentCharSet;  ///< the top of the stack: the set text is drawn with
///@}

/// Pushes a copy of the current set and makes it current; fatal "CharSetMemorise: Stack overflow".
BRIX_API void CharSetMemorise();
/// Pops back to the previous set; fatal "CharSetRestore" with nothing pushed.
///@{
BRIX_API void CharSetRestore();
/// Sets one field of the current set: ink, paper (native pixels), transparent paper, vertical
/// text, outline, selection, caret, comments (each `on` 0 or 1).
///@{
BRIX_API void CharSetInk(int pixel);
BRIX_API void CharSetPaper(int pixel);
BRIX_API void CharSetTransparent(int on);
BRIX_API void CharSetVertical(int on);
BRIX_API void CharSetOutline(int on, int outlineInk);
BRIX_API void CharSetSelection(int on, int start, int length, int selectionInk, int selectionPaper);
BRIX_API void CharSetCaret(int on, int caretIndex);
BRIX_API void CharSetComments(int on, int commentInk);
///@}
///@}
/// The base set: ink and paper, opaque, every other flag off; the stack emptied.
BRIX_API void CharSetReset(int ink, int paper);

/// A text's size, or how far the pen travelled.
struct TextSize {
    int Width;   ///< pixels
    int Height;  ///< pixels
};

/// Pixel size of a text: 8 x its longest line (at least 8) by 8 x its number of lines.
BRIX_API TextSize TextExtent(const char* text);
/// Formats like printf and draws the text with its top-left cell at (x, y) in the current set;
/// returns how far the pen travelled beyond (x, y).
BRIX_API TextSize TextPrint(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
/// Draws text as it is, with no formatting (a '%' is just a character).
BRIX_API TextSize TextPrintPlain(int x, int y, const char* text);
/// The value with 20 decimals, trailing zeros and a trailing point removed (2.5 -> "2.5", 3 -> "3").
/// The text lives until the next call.
BRIX_API const char* FormatReal(double value);

}  // namespace brix
