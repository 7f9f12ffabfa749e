// menu.h -- the interface toolkit's menus: descriptors, trees of objects, actions, variables, and
// the per-frame layout, drawing and pointer handling.
#pragma once

#include "brix/menu.h"

#include <cstdint>

namespace brix {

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
// The current-item context that routines see (the rest: brix/menu.h).
extern int MenuCurrentOrderIndex;
extern MenuObject* MenuCurrentUserObject;
// Requests that every menu be laid out again (set by the alert box, positions and restores).
extern int MenuRelayoutRequested;

// ---- building (the rest: brix/menu.h) ----
MenuDescriptor* GetMenuDescriptor(int handle);
int MenuGetValueVar(const VarRecord* var);
int MenuSetVar(VarRecord* var, int value);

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
