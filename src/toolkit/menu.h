// menu.h -- the interface toolkit's menus: descriptors, trees of objects, actions, variables, and
// the per-frame layout, drawing and pointer handling.
#pragma once

#include <cstdint>

namespace brix {

struct Bitmap;

constexpr int MENU_MAX = 100;
constexpr int MENU_MEMO_MAX = 50;
constexpr int MENU_CONTEXT_DEPTH = 50;
constexpr int MENU_AUTO_ID_START = 153284;  // automatic ids of option switches, far above hand-chosen ones

// Object kinds.
constexpr int MENU_BOX = 0, MENU_CHAR = 2, MENU_STRING = 3, MENU_VAR = 4, MENU_USER = 5, MENU_BITMAP = 6;

// Object flags.
constexpr int OS_SELECTED = 0x2;
constexpr int OS_HIDDEN = 0x4;
constexpr int OS_NOFRAME = 0x8;
constexpr int OS_NOFILL = 0x10;
constexpr int OS_RADIO = 0x80;
constexpr int OS_FOLLOW = 0x100;
constexpr int OS_STATUS = 0x400;
constexpr int OS_TEST = 0x800;
constexpr int OS_EDIT = 0x1000;
constexpr int OS_HASCHILD = 0x2000;
constexpr int OS_FILLX = 0x4000;
constexpr int OS_FILLY = 0x8000;
constexpr int OS_THIN = 0x20000;
constexpr int OS_DEFAULT = 0x40000;
constexpr int OS_SEPARATOR = 0x80000;
constexpr int OS_OPAQUE = 0x100000;
constexpr int OS_TALL = 0x200000;
constexpr int OS_VERTICAL = 0x800000;

// Menu flags.
constexpr int MENU_HIDDEN = 0x4;
constexpr int MENU_STATUS = 0x400;

// Link kinds (the link argument of the adders).
constexpr int LINK_RIGHT = 0, LINK_RIGHT_3 = 1, LINK_RIGHT_8 = 2, LINK_RIGHT_16 = 3;
constexpr int LINK_DOWN = 4, LINK_DOWN_3 = 5, LINK_DOWN_8 = 6, LINK_DOWN_16 = 7;
constexpr int LINK_CHILD = 8, LINK_FIRST = 9;
constexpr int LINK_RIGHT_TIGHT = 10, LINK_DOWN_TIGHT = 11, LINK_CHILD_TIGHT = 12;
constexpr int LINK_NONE = 13;
constexpr int LINK_SIZED = 0x10;  // added by MenuSetSize: the adder takes the size set there

// VAR limit flags.
constexpr int VAR_WRITABLE = 0x1;
constexpr int VAR_WRAP = 0x2;
constexpr int VAR_NO_LIMITS = 0x4;

// Action kinds.
constexpr int ACTION_POPUP = 1, ACTION_MOVE = 3, ACTION_SWITCH = 4, ACTION_USERCALL = 5;

// Click flags.
constexpr int CLICK_LEFT = 0x1;
constexpr int CLICK_RIGHT = 0x2;
constexpr int CLICK_LEFT_ALWAYS = 0x4;
constexpr int CLICK_RIGHT_ALWAYS = 0x8;
constexpr int CLICK_LEFT_REPEAT = 0x10;
constexpr int CLICK_RIGHT_REPEAT = 0x20;
constexpr int CLICK_SIMULTANEOUS = 0x40;
constexpr int CLICK_EXCLUSIF = 0x80;
constexpr int CLICK_SWITCH_EQUAL = 0x8000;

// Refresh flags.
constexpr int REFRESH_FORCED = 0x2;
constexpr int REFRESH_HELD = 0x4;
constexpr int REFRESH_OVER = 0x8;
constexpr int REFRESH_CROSSING = 0x10;
constexpr int REFRESH_ALWAYS = 0x20;

// Pointer states from the last layout.
constexpr int POINTER_AWAY = 0, POINTER_OVER = 3, POINTER_LEFT = 5, POINTER_ENTERED = 6;

// Codes a routine is called with.
constexpr int MENU_CALL_CLICK = 1;  // a user-call action fired
constexpr int MENU_CALL_DRAW = 2;   // draw a USER object in UserDrawX .. UserDrawHeight
constexpr int MENU_CALL_TEST = 3;   // OS_TEST: answer bit 0x2 selected, bit 0x4 hidden

using MenuRoutine = int (*)(int code);

struct VarRecord {
    void* Address;   // the program variable
    int LastValue;   // value shown at the last layout
    int Size;        // 1, 2 or 4 bytes, signed
    int LimitFlags;  // VAR_WRITABLE | VAR_WRAP | VAR_NO_LIMITS
    int Step;        // (Maximum - Minimum) / 10: one wheel notch
    int Minimum, Maximum;
    int Mask, Value, SwitchFlags;  // switch actions and status links
    int TextStyle;                 // style of the digits
};

struct MenuObject;

struct MenuAction {
    int Kind;        // ACTION_ kind
    int ClickFlags;  // CLICK_ bits
    void* Payload;   // target MenuObject, MenuDescriptor, VarRecord or MenuUserCall
    MenuAction* Next;
};

struct MenuUserCall {
    MenuRoutine Routine;
    int Id;  // the id the routine sees as the current object id
};

struct MenuCharPayload {
    uint8_t Normal, Selected;
    int TextStyle;
};

struct MenuStringPayload {
    const char* Text;  // the caller keeps it alive
    int TextStyle;
};

struct MenuUserPayload {
    MenuRoutine Routine;
    int ScrollX, ScrollY;  // the user panel's scrolled origin
};

struct MenuBitmapPayload {
    const Bitmap* Image;
    int Normal, Selected;  // frame numbers
};

struct MenuObject {
    MenuObject* Child;
    MenuObject* Right;
    MenuObject* Down;
    MenuObject* LinkedFrom;
    MenuObject* Owner;
    int Id;
    int Flags;
    int Shown;        // 1 when visible in the last layout
    void* Condition;  // VarRecord (OS_STATUS), MenuObject (OS_FOLLOW) or MenuRoutine (OS_TEST)
    int Kind;
    int Left, Top, RightEdge, Bottom;  // screen rectangle of the last layout (right and bottom exclusive)
    int Width, Height;                 // content size, pixels
    int PreviousRect[4];
    int PreviousFlags;
    int GapRight, GapBelow;  // pixels left before this object when linked right of or below another
    int Style;               // colour style
    int RefreshFlags, RefreshMode, RefreshPeriod, RefreshCount;
    uint32_t RefreshTime;  // FrameClockMs of the last scheduled redraw (mode 2)
    int PointerState;      // POINTER_ state
    void* Payload;
    MenuAction* Actions;
};

struct MenuDescriptor {
    MenuObject* First;
    int Flags;              // MENU_HIDDEN, MENU_STATUS
    VarRecord* StatusLink;  // menu-level visibility condition
    int X, Y;               // screen position
    int PositionFlags;      // flags of the last MenuSetPosition
    int Redraw, Shown;      // results of the last frame
    int Width, Height;      // size of the last layout, pixels
};

extern MenuDescriptor MenuDescriptors[MENU_MAX];
extern int MenuCount;            // descriptors in use: handles 0 .. MenuCount - 1
extern int MenuOrder[MENU_MAX];  // live handles, back to front
extern int MenuOrderCount;
extern int MenuHideCounter[MENU_MAX];
extern int MenuDisableCounter[MENU_MAX];
extern int MenuAutoId;                    // next automatic id of an option switch
extern const Bitmap* OptionSwitchBitmap;  // the gadgets of option switches
// The current-item context that routines see.
extern int MenuCurrentHandle;
extern int MenuCurrentOrderIndex;
extern int MenuCurrentId;
extern MenuObject* MenuCurrentObject;
extern MenuObject* MenuCurrentUserObject;
// Geometry given to a drawing routine (USER objects) or a user call.
extern int UserDrawX, UserDrawY, UserDrawWidth, UserDrawHeight;
// Requests that every menu be laid out again (set by the alert box, positions and restores).
extern int MenuRelayoutRequested;

// ---- building ----
int MenuCreate();
void MenuFree(int handle);
MenuDescriptor* GetMenuDescriptor(int handle);
MenuObject* GetMenuFirstItem(int handle);
MenuObject* MenuAddObj(int id, int flags);
void MenuLinkObject(int handle, MenuObject* object, int linkTo, int link);
MenuObject* MenuAddBox(int handle, int linkTo, int id, int link, int flags, int style);
MenuObject* MenuAddChar(int handle, int linkTo, int id, int link, int flags, int style, int normal, int selected);
MenuObject* MenuAddUser(int handle, int linkTo, int id, int link, int flags, int style, MenuRoutine routine);
MenuObject* MenuAddString(int handle, int linkTo, int id, int link, int flags, int style, const char* text);
MenuObject* MenuAddBitmap(int handle, int linkTo, int id, int link, int flags, int style, const Bitmap* bitmap,
                          int normal, int selected);
MenuObject* MenuAddVar(int handle, int linkTo, int id, int link, int flags, int style, void* address, int size,
                       int minimum, int maximum, int limitFlags);
MenuObject* MenuAddOptionSwitch(int handle, int linkTo, int id, int link, int flags, int style, int bitmapFrame,
                                const char* text, void* address, int size, int mask, int value, MenuRoutine routine,
                                int clickFlags);
int MenuSetSize(int link, int width, int height);
MenuObject* MenuFindObject(MenuObject* start, int id);
MenuAction* MenuActionSwitch(int handle, int id, void* address, int size, int mask, int value, int clickFlags);
MenuAction* MenuActionMove(int handle, int id, int clickFlags);
MenuAction* MenuActionPopUp(int handle, int id, int targetId, int clickFlags);
MenuUserCall* MenuActionUserCall(int handle, int id, MenuRoutine routine, int clickFlags);
int CheckClickType(int clickFlags);
void MenuLinkStatusVar(int handle, int id, void* address, int size, int mask);
void MenuForceRefresh(int handle, int id);
void MenuSetRefresh(int handle, int id, int mode, int period, int refreshFlags);
void MenuSetPosition(int handle, int x, int y, int positionFlags);
void MenuListHide();
void MenuListDisable();
void MenuListRestore();
int MenuGetValueVar(const VarRecord* var);
int MenuSetVar(VarRecord* var, int value);
void MenuItemMemorise();
void MenuItemRestore();
void UserDrawMemorise();
void UserDrawRestore();
void MenuContextMemorise();
void MenuContextRestore();

// ---- behaviour ----
// 1 when an action with these click flags fires for the mouse state (buttons held, buttons gone
// down, repeat pulses).
int ClickFires(int clickFlags, int buttons, int edge, int repeat);
// Runs the actions of object for this frame's clicks; a radio object is selected within its group.
void MenuClickObject(int handle, MenuObject* object, int buttons, int edge, int repeat);
// Visibility of an object and of a menu as the conditions stand now.
int MenuObjectVisible(const MenuObject* object);
int MenuVisible(int handle);
// Selection from the variables and pop-up targets, for every object of a menu.
void MenuUpdateSelection(int handle);
// 1 when the object is to be redrawn in this frame (and the schedule advanced).
int MenuObjectNeedsRedraw(MenuObject* object);

// ---- runtime ----
// Lays the menu out at its position: sizes, rectangles, shown flags and pointer states.
void MenuLayout(int handle);
// Draws the menu (every object when all, else those due), adding flip boxes for what was drawn.
void MenuDraw(int handle, int all);
// The deepest visible object of the menu under (x, y), or null.
MenuObject* MenuObjectAt(int handle, int x, int y);
// Frees every menu (newest first) and clears the toolkit's per-frame state.
void MenuFreeAll();
// A move action fired: the menu follows the pointer while a button stays held.
void MenuStartMove(int handle, int buttons);
// The colours of style number style: background, light and dark bevel, text ink (native pixels).
struct MenuStyle {
    uint16_t Background, Light, Dark, Ink;
};
MenuStyle MenuStyleColours(int style);

// Frees every menu and puts the menu state above back to its program-start values.
void ResetMenus();

// Puts the runtime's move, drag and cursor state back to its program-start values.
void ResetMenuRuntime();

}  // namespace brix
