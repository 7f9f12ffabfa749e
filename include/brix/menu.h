/// \file menu.h
/// The interface toolkit's menus, as a program builds them: trees of objects (boxes, characters,
/// strings, variables, bitmaps, the program's own drawings) linked to one another, and the actions
/// a click on them fires. The framework lays out, draws and handles every menu each frame.
#pragma once

#include "brix/export.h"

#include <cstdint>

namespace brix {

struct Bitmap;
struct MenuAction;
struct MenuUserCall;

/// Limits.
///@{
constexpr int MENU_MAX = 100;               ///< menus at once
constexpr int MENU_MEMO_MAX = 50;           ///< nested MenuListHide / MenuListDisable
constexpr int MENU_CONTEXT_DEPTH = 50;      ///< nested MenuItemMemorise / UserDrawMemorise / MenuContextMemorise
constexpr int MENU_AUTO_ID_START = 153284;  ///< automatic ids of option switches, far above hand-chosen ones
///@}

/// Object kinds.
///@{
constexpr int MENU_BOX = 0, MENU_CHAR = 2, MENU_STRING = 3, MENU_VAR = 4, MENU_USER = 5, MENU_BITMAP = 6;
///@}

/// Object flags.
///@{
constexpr int OS_SELECTED = 0x2;       ///< drawn selected
constexpr int OS_HIDDEN = 0x4;         ///< not shown, nor its children
constexpr int OS_NOFRAME = 0x8;        ///< no bevelled frame
constexpr int OS_NOFILL = 0x10;        ///< no background fill
constexpr int OS_RADIO = 0x80;         ///< one of a group: selecting it deselects the others
constexpr int OS_FOLLOW = 0x100;       ///< selected as another object is (the condition)
constexpr int OS_STATUS = 0x400;       ///< shown as a program variable says (MenuLinkStatusVar)
constexpr int OS_TEST = 0x800;         ///< selection and visibility asked of a routine (MENU_CALL_TEST)
constexpr int OS_EDIT = 0x1000;        ///< a variable that can be typed in
constexpr int OS_HASCHILD = 0x2000;    ///< has child objects
constexpr int OS_FILLX = 0x4000;       ///< as wide as its parent
constexpr int OS_FILLY = 0x8000;       ///< as tall as its parent
constexpr int OS_THIN = 0x20000;       ///< a one-pixel frame
constexpr int OS_DEFAULT = 0x40000;    ///< the default button (drawn with a heavier frame)
constexpr int OS_SEPARATOR = 0x80000;  ///< a separator line across its parent
constexpr int OS_OPAQUE = 0x100000;    ///< redrawn every frame (REFRESH_ALWAYS)
constexpr int OS_TALL = 0x200000;      ///< 4 pixels taller
constexpr int OS_VERTICAL = 0x800000;  ///< text that runs downwards (CHARSET_VERTICAL)
///@}

/// Menu flags.
///@{
constexpr int MENU_HIDDEN = 0x4;    ///< the menu is not shown
constexpr int MENU_STATUS = 0x400;  ///< shown as a program variable says (MenuLinkStatusVar with id -1)
///@}

/// Link kinds, the link argument of the adders: where an object goes relative to the one it is
/// linked to (right of it, below it, as its first child), with a gap of 0, 3, 8 or 16 pixels.
///@{
constexpr int LINK_RIGHT = 0, LINK_RIGHT_3 = 1, LINK_RIGHT_8 = 2, LINK_RIGHT_16 = 3;
constexpr int LINK_DOWN = 4, LINK_DOWN_3 = 5, LINK_DOWN_8 = 6, LINK_DOWN_16 = 7;
constexpr int LINK_CHILD = 8, LINK_FIRST = 9;
constexpr int LINK_RIGHT_TIGHT = 10, LINK_DOWN_TIGHT = 11, LINK_CHILD_TIGHT = 12;
constexpr int LINK_NONE = 13;
constexpr int LINK_SIZED = 0x10;  ///< added by MenuSetSize: the adder takes the size set there
///@}

/// Limit flags of a variable (MenuAddVar).
///@{
constexpr int VAR_WRITABLE = 0x1;   ///< the user may change it
constexpr int VAR_WRAP = 0x2;       ///< past one limit it goes on from the other
constexpr int VAR_NO_LIMITS = 0x4;  ///< no minimum or maximum
///@}

/// Action kinds.
///@{
constexpr int ACTION_POPUP = 1, ACTION_MOVE = 3, ACTION_SWITCH = 4, ACTION_USERCALL = 5;
///@}

/// Click flags: which buttons fire an action, and how.
///@{
constexpr int CLICK_LEFT = 0x1;             ///< the left button, when it goes down
constexpr int CLICK_RIGHT = 0x2;            ///< the right button, when it goes down
constexpr int CLICK_LEFT_ALWAYS = 0x4;      ///< every frame while the left button is held
constexpr int CLICK_RIGHT_ALWAYS = 0x8;     ///< every frame while the right button is held
constexpr int CLICK_LEFT_REPEAT = 0x10;     ///< with the key repeat's pulses while the left button is held
constexpr int CLICK_RIGHT_REPEAT = 0x20;    ///< with the key repeat's pulses while the right button is held
constexpr int CLICK_SIMULTANEOUS = 0x40;    ///< both buttons together
constexpr int CLICK_EXCLUSIF = 0x80;        ///< either button, not both
constexpr int CLICK_SWITCH_EQUAL = 0x8000;  ///< a switch sets the value rather than toggling the mask
///@}

/// Refresh flags (MenuSetRefresh).
///@{
constexpr int REFRESH_FORCED = 0x2;     ///< redrawn at the next frame
constexpr int REFRESH_HELD = 0x4;       ///< redrawn while a button is held on it
constexpr int REFRESH_OVER = 0x8;       ///< redrawn while the pointer is over it
constexpr int REFRESH_CROSSING = 0x10;  ///< redrawn when the pointer enters or leaves it
constexpr int REFRESH_ALWAYS = 0x20;    ///< redrawn every frame
///@}

/// Pointer states of an object from the last layout.
///@{
constexpr int POINTER_AWAY = 0, POINTER_OVER = 3, POINTER_LEFT = 5, POINTER_ENTERED = 6;
///@}

/// The codes a program's routine is called with.
///@{
constexpr int MENU_CALL_CLICK = 1;  ///< a user-call action fired
constexpr int MENU_CALL_DRAW = 2;   ///< draw a USER object in UserDrawX .. UserDrawHeight
constexpr int MENU_CALL_TEST = 3;   ///< OS_TEST: answer bit 0x2 selected, bit 0x4 hidden
///@}

/// A program's routine, called with a MENU_CALL_ code.
using MenuRoutine = int (*)(int code);

/// One object of a menu's tree.
struct MenuObject {
    MenuObject* Child;       ///< first child
    MenuObject* Right;       ///< the object linked to its right
    MenuObject* Down;        ///< the object linked below it
    MenuObject* LinkedFrom;  ///< the object it is linked to
    MenuObject* Owner;       ///< its parent
    int Id;                  ///< the program's id
    int Flags;               ///< OS_ bits
    int Shown;               ///< 1 when visible in the last layout
    void* Condition;         ///< the variable (OS_STATUS), object (OS_FOLLOW) or routine (OS_TEST)
    int Kind;                ///< MENU_BOX .. MENU_BITMAP
    int Left;                ///< screen rectangle of the last layout: left
    int Top;                 ///< top
    int RightEdge;           ///< right, exclusive
    int Bottom;              ///< bottom, exclusive
    int Width;               ///< content width, pixels
    int Height;              ///< content height, pixels
    int PreviousRect[4];     ///< the rectangle of the layout before
    int PreviousFlags;       ///< the flags of the layout before
    int GapRight;            ///< pixels left before this object when linked right of another
    int GapBelow;            ///< pixels left before this object when linked below another
    int Style;               ///< colour style
    int RefreshFlags;        ///< REFRESH_ bits
    int RefreshMode;         ///< MenuSetRefresh's mode
    int RefreshPeriod;       ///< MenuSetRefresh's period
    int RefreshCount;        ///< counts towards the period
    uint32_t RefreshTime;    ///< FrameClockMs of the last scheduled redraw (mode 2)
    int PointerState;        ///< POINTER_ state
    void* Payload;           ///< what the kind draws (its text, variable, bitmap or routine)
    MenuAction* Actions;     ///< what a click fires
};

/// Geometry given to a drawing routine (USER objects) or a user call.
///@{
BRIX_API extern int UserDrawX, UserDrawY, UserDrawWidth, UserDrawHeight;
///@}
/// The current-item context that routines see: the menu, the object's id and the object.
///@{
BRIX_API extern int MenuCurrentHandle;
BRIX_API extern int MenuCurrentId;
BRIX_API extern MenuObject* MenuCurrentObject;
///@}

/// A new empty menu; returns its handle.
BRIX_API int MenuCreate();
/// Frees the menu and its objects.
BRIX_API void MenuFree(int handle);
/// The first object of the menu's tree, or null.
BRIX_API MenuObject* GetMenuFirstItem(int handle);
/// A new object, not yet linked (MenuLinkObject).
BRIX_API MenuObject* MenuAddObj(int id, int flags);
/// Links object into the menu relative to the object linkTo (link: a LINK_ kind).
BRIX_API void MenuLinkObject(int handle, MenuObject* object, int linkTo, int link);
/// The object added next takes this size (pixels); returns link marked LINK_SIZED, for that adder.
BRIX_API int MenuSetSize(int link, int width, int height);
/// Adds a box (a frame around its children).
BRIX_API MenuObject* MenuAddBox(int handle, int linkTo, int id, int link, int flags, int style);
/// Adds one character, drawn as normal or, when selected, as selected.
BRIX_API MenuObject* MenuAddChar(int handle, int linkTo, int id, int link, int flags, int style, int normal,
                                 int selected);
/// Adds an object the program draws itself: routine is called with MENU_CALL_DRAW.
BRIX_API MenuObject* MenuAddUser(int handle, int linkTo, int id, int link, int flags, int style, MenuRoutine routine);
/// Adds a text (kept by the caller while the menu lives).
BRIX_API MenuObject* MenuAddString(int handle, int linkTo, int id, int link, int flags, int style, const char* text);
/// Adds a bitmap's frame (normal, or selected when selected).
BRIX_API MenuObject* MenuAddBitmap(int handle, int linkTo, int id, int link, int flags, int style, const Bitmap* bitmap,
                                   int normal, int selected);
/// Adds a program variable of size bytes (1, 2 or 4, signed) shown as a number between minimum and
/// maximum; limitFlags: VAR_ bits.
BRIX_API MenuObject* MenuAddVar(int handle, int linkTo, int id, int link, int flags, int style, void* address, int size,
                                int minimum, int maximum, int limitFlags);
/// Adds an option switch: a gadget (bitmapFrame) and text that switch mask / value in the variable
/// at address (size bytes) on a click, then call routine (if any).
BRIX_API MenuObject* MenuAddOptionSwitch(int handle, int linkTo, int id, int link, int flags, int style,
                                         int bitmapFrame, const char* text, void* address, int size, int mask,
                                         int value, MenuRoutine routine, int clickFlags);
/// The object of this id in the tree from start, or null.
BRIX_API MenuObject* MenuFindObject(MenuObject* start, int id);
/// A click on the object switches mask / value in the variable at address (size bytes).
BRIX_API MenuAction* MenuActionSwitch(int handle, int id, void* address, int size, int mask, int value, int clickFlags);
/// A click on the object moves the whole menu while the button is held.
BRIX_API MenuAction* MenuActionMove(int handle, int id, int clickFlags);
/// A click on the object shows or hides the object targetId.
BRIX_API MenuAction* MenuActionPopUp(int handle, int id, int targetId, int clickFlags);
/// A click on the object calls routine with MENU_CALL_CLICK.
BRIX_API MenuUserCall* MenuActionUserCall(int handle, int id, MenuRoutine routine, int clickFlags);
/// clickFlags checked (a fatal error for a contradiction); -1 becomes left and right.
BRIX_API int CheckClickType(int clickFlags);
/// Shows the object (id -1: the whole menu) while (*address & mask) is non-zero (size bytes).
BRIX_API void MenuLinkStatusVar(int handle, int id, void* address, int size, int mask);
/// Redraws the object at the next frame.
BRIX_API void MenuForceRefresh(int handle, int id);
/// When the object is redrawn: mode and period (-1 keeps them) and REFRESH_ flags.
BRIX_API void MenuSetRefresh(int handle, int id, int mode, int period, int refreshFlags);
/// Places the menu at (x, y); positionFlags 0x100 centres it there (-1: on the screen), 0x200 puts
/// its right edge there, 0x400 its bottom; 0x800 keeps the screen from being redrawn whole.
BRIX_API void MenuSetPosition(int handle, int x, int y, int positionFlags);
/// Hides, disables or restores every menu, nested (for a modal box of the program's own).
///@{
BRIX_API void MenuListHide();
BRIX_API void MenuListDisable();
BRIX_API void MenuListRestore();
///@}
/// Keeps and restores the current-item context, the drawing geometry, or both.
///@{
BRIX_API void MenuItemMemorise();
BRIX_API void MenuItemRestore();
BRIX_API void UserDrawMemorise();
BRIX_API void UserDrawRestore();
BRIX_API void MenuContextMemorise();
BRIX_API void MenuContextRestore();
///@}

}  // namespace brix
