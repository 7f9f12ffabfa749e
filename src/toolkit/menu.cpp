// menu.cpp -- building menus: descriptors, objects and their links, actions, variables, conditions,
// the hide/disable memo and the context stacks; and the rules by which clicks and variables act.
#include "toolkit/menu.h"

#include "brix/initial_values.h"
#include "toolkit/bitmap.h"
#include "toolkit/charset.h"
#include "core/framework.h"
#include "display/clip.h"
#include "display/surface.h"
#include "input/keyboard_mouse.h"

#include <cstdlib>
#include <cstring>

namespace brix {

// Builds trees of menu objects and applies the rules by which clicks and variables change them.
// MenuCreate opens a menu, an adder allocates an object and links it to one already there by id,
// and the action and condition functions then look objects up by the same ids, so linking comes
// first. MenuUpdateSelection derives selection and visibility from the linked variables,
// MenuClickObject runs the actions that a click fires, and MenuObjectNeedsRedraw decides on
// repainting. A menu owns its linked objects, and menus are freed newest first. Misuse mostly ends
// in FatalError instead of an error result.
MenuDescriptor MenuDescriptors[MENU_MAX];
int MenuCount = 0;
int MenuOrder[MENU_MAX];
int MenuOrderCount = 0;
// Nesting counts raised by MenuListHide and lowered by MenuListRestore; a menu can show only at 0.
int MenuHideCounter[MENU_MAX];
int MenuDisableCounter[MENU_MAX];
// Next id for the inner parts of option switches, which take two at a time. Ids given by callers
// must keep clear of this range, because a lookup returns the first match.
int MenuAutoId = MENU_AUTO_ID_START;
const Bitmap* OptionSwitchBitmap = &GadgetBitmap;
int MenuCurrentHandle = -1;
int MenuCurrentOrderIndex = -1;
int MenuCurrentId = -1;
MenuObject* MenuCurrentObject = nullptr;
MenuObject* MenuCurrentUserObject = nullptr;
int UserDrawX = 0, UserDrawY = 0, UserDrawWidth = 0, UserDrawHeight = 0;
int MenuRelayoutRequested = 0;

namespace {

enum MemoKind { MEMO_HIDE, MEMO_DISABLE };
// Stack of the memo kinds, so that MenuListRestore lowers the counters its matching call raised.
int MenuMemo[MENU_MEMO_MAX];
int MenuMemoCount = 0;

struct ItemContext {
    int handle, orderIndex, id;
    MenuObject* object;
    MenuObject* userObject;
};
ItemContext ItemStack[MENU_CONTEXT_DEPTH];
int ItemDepth = 0;

struct UserDrawContext {
    int x, y, width, height;
};
UserDrawContext UserDrawStack[MENU_CONTEXT_DEPTH];
int UserDrawDepth = 0;

// The size MenuSetSize gave for the next adder whose link carries LINK_SIZED.
int SizedWidth = 0, SizedHeight = 0;
const InitialValues MenusStart(MenuDescriptors, MenuCount, MenuOrder, MenuOrderCount, MenuHideCounter,
                               MenuDisableCounter, MenuAutoId, OptionSwitchBitmap, MenuCurrentHandle,
                               MenuCurrentOrderIndex, MenuCurrentId, MenuCurrentObject, MenuCurrentUserObject,
                               UserDrawX, UserDrawY, UserDrawWidth, UserDrawHeight, MenuRelayoutRequested, MenuMemo,
                               MenuMemoCount, ItemStack, ItemDepth, UserDrawStack, UserDrawDepth, SizedWidth,
                               SizedHeight);

// Memory comes zeroed, so fields the caller does not set, such as an action's Next, start as null
// or 0.
void* Allocate(size_t bytes, const char* failure)
{
    void* p = std::calloc(1, bytes);
    if (!p)
        FatalError("%s", failure);
    return p;
}

// Frees the payload of switches and user calls, which belong to the action. A move points at its
// descriptor and a pop-up at an object of the tree, so freeing those here would hit memory with
// another owner.
void FreeActions(MenuAction* action)
{
    while (action) {
        MenuAction* next = action->Next;
        if (action->Kind == ACTION_SWITCH || action->Kind == ACTION_USERCALL)
            std::free(action->Payload);
        std::free(action);
        action = next;
    }
}

// Descends before freeing because the links live in the object itself. LinkedFrom and Owner point
// back up the tree and are not followed. The recursion goes as deep as the longest chain of links.
void FreeTree(MenuObject* object)
{
    if (!object)
        return;
    FreeTree(object->Child);
    FreeTree(object->Right);
    FreeTree(object->Down);
    // Condition is owned memory just in the OS_STATUS case; for OS_FOLLOW it is another object and
    // for OS_TEST a routine.
    if (object->Flags & OS_STATUS)
        std::free(object->Condition);
    std::free(object->Payload);
    FreeActions(object->Actions);
    std::free(object);
}

MenuObject* FindInMenu(int handle, int id)
{
    return MenuFindObject(MenuDescriptors[handle].First, id);
}

void AppendAction(MenuObject* object, MenuAction* action)
{
    // Walks the address of each link, so an empty list needs no special case. Adding at the end
    // keeps actions in the order they were made, which RunAction's pop-up rule depends on.
    MenuAction** at = &object->Actions;
    while (*at)
        at = &(*at)->Next;
    *at = action;
}

// Links with the frame rule: 4 pixels are added unless the object has no frame or its size was set.
void Link(int handle, MenuObject* object, int linkTo, int link, bool sized)
{
    if (handle < 0 || handle >= MenuCount)
        FatalError("MenuLinkObject: Bad menu handle");
    // The size grows before the link code is looked at, so an object left unlinked gets its frame
    // as well. A 50 by 50 box becomes 54 by 54.
    if (!(object->Flags & OS_NOFRAME) && !sized) {
        object->Width += 4;
        object->Height += 4;
    }
    // Codes past the last one leave the object outside the tree, where lookups by id do not find
    // it and MenuFree does not free it.
    if (link > LINK_CHILD_TIGHT)
        return;
    static const int gaps[4] = {0, 3, 8, 16};
    MenuDescriptor& menu = MenuDescriptors[handle];
    if (link <= LINK_RIGHT_16 || link == LINK_RIGHT_TIGHT) {
        MenuObject* to = FindInMenu(handle, linkTo);
        if (!to)
            FatalError("MenuLinkRight: Parent not found");
        // Each object has one Right, one Down and one Child slot; overwriting a used one would
        // lose the subtree behind it.
        if (to->Right)
            FatalError("MenuLinkRight: Duplicate next");
        to->Right = object;
        object->LinkedFrom = to;
        // A neighbour shares the owner of the object it hangs on, while a child further down gets
        // the object itself as owner.
        object->Owner = to->Owner;
        object->GapRight = link == LINK_RIGHT_TIGHT ? 0 : gaps[link];
        if (link == LINK_RIGHT_TIGHT)
            object->GapBelow = 0;
    } else if (link <= LINK_DOWN_16 || link == LINK_DOWN_TIGHT) {
        MenuObject* to = FindInMenu(handle, linkTo);
        if (!to)
            FatalError("MenuLinkDown: Parent not found");
        if (to->Down)
            FatalError("MenuLinkDown: Duplicate down");
        to->Down = object;
        object->LinkedFrom = to;
        object->Owner = to->Owner;
        object->GapBelow = link == LINK_DOWN_TIGHT ? 0 : gaps[link - LINK_DOWN];
        if (link == LINK_DOWN_TIGHT)
            object->GapRight = 0;
    } else if (link == LINK_CHILD || link == LINK_CHILD_TIGHT) {
        MenuObject* to = FindInMenu(handle, linkTo);
        if (!to)
            FatalError("MenuLinkChild: Parent not found");
        if (to->Child)
            FatalError("MenuLinkChild: Duplicate child");
        // MenuClickObject walks LinkedFrom through radio objects to find the first of a group, and
        // a radio child would lead that walk into the level above.
        if (to->Flags & OS_RADIO)
            FatalError("MenuLinkChild: Cannot link to OS_RADIO");
        to->Child = object;
        object->LinkedFrom = to;
        object->Owner = to;
        if (to->Kind == MENU_STRING)
            to->Flags |= OS_HASCHILD;
        if (link == LINK_CHILD_TIGHT)
            object->GapRight = object->GapBelow = 0;
    } else {
        if (menu.First)
            FatalError("MenuLinkFirst: Duplicate First in menu");
        menu.First = object;
    }
}

// The common tail of every adder: kind, size, style and payload, then the link.
MenuObject* Finish(int handle, int linkTo, int id, int link, int flags, int style, int kind, int width, int height,
                   void* payload)
{
    MenuObject* object = MenuAddObj(id, flags);
    object->Kind = kind;
    object->Width = width;
    object->Height = height;
    object->Style = style;
    object->Payload = payload;
    // -1 has every bit set and would seem to carry LINK_SIZED, hence the sign test.
    const bool sized = link >= 0 && (link & LINK_SIZED);
    // The given size is final: it replaces the adder's own and Link adds no frame to it.
    if (sized) {
        object->Width = SizedWidth;
        object->Height = SizedHeight;
        link &= ~LINK_SIZED;
    }
    Link(handle, object, linkTo, link, sized);
    return object;
}

// For CHAR, STRING and VAR objects: the low 16 bits are the object's style, the high 16 bits
// (when present) its text style.
void SplitStyle(int style, int* objectStyle, int* textStyle)
{
    *objectStyle = style & 0xFFFF;
    *textStyle = (unsigned(style) >= 0x10000u) ? int(unsigned(style) >> 16) : style;
}

// Values are read as signed, so a byte holding 0xFF comes back as -1.
int ReadSized(const void* address, int size)
{
    switch (size) {
    case 1: return *static_cast<const int8_t*>(address);
    case 2: return *static_cast<const int16_t*>(address);
    case 4: return *static_cast<const int32_t*>(address);
    default: FatalError("MenuGetValueVar: Bad size");
    }
}

}  // namespace

void ResetMenus()
{
    // Must come before the restore, which overwrites the descriptors and with them the pointers to
    // the trees.
    MenuFreeAll();
    MenusStart.Restore();
}

// ---- menus ---------------------------------------------------------------------------------

int MenuCreate()
{
    if (MenuCount >= MENU_MAX)
        FatalError("Unable to create menu");
    const int handle = MenuCount++;
    std::memset(&MenuDescriptors[handle], 0, sizeof(MenuDescriptor));
    MenuOrder[MenuOrderCount++] = handle;
    MenuHideCounter[handle] = 0;
    MenuDisableCounter[handle] = 0;
    return handle;
}

void MenuFree(int handle)
{
    if (handle < 0 || handle >= MenuCount)
        FatalError("MenuFree: Bad menu handle");
    // Descriptors form a stack: freeing another than the newest would pop the wrong one.
    if (handle != MenuCount - 1)
        FatalError("MenuFree: Not the most recent menu");
    for (int i = 0; i < MenuOrderCount; ++i)
        if (MenuOrder[i] == handle) {
            // Closes the gap in the order list: {0, 2, 1} becomes {0, 1} when menu 2 is freed.
            std::memmove(MenuOrder + i, MenuOrder + i + 1, size_t(MenuOrderCount - i - 1) * sizeof(int));
            --MenuOrderCount;
            break;
        }
    MenuDescriptor& menu = MenuDescriptors[handle];
    FreeTree(menu.First);
    std::free(menu.StatusLink);
    std::memset(&menu, 0, sizeof menu);
    --MenuCount;
}

MenuDescriptor* GetMenuDescriptor(int handle)
{
    if (handle < 0 || handle >= MenuCount)
        FatalError("GetMenuDescriptor: menu not found");
    return &MenuDescriptors[handle];
}

MenuObject* GetMenuFirstItem(int handle)
{
    if (handle < 0 || handle >= MenuCount)
        FatalError("GetMenuFirstItem: menu not found");
    if (!MenuDescriptors[handle].First)
        FatalError("No First Object in Menu");
    return MenuDescriptors[handle].First;
}

// ---- objects -------------------------------------------------------------------------------

MenuObject* MenuAddObj(int id, int flags)
{
    MenuObject* object = static_cast<MenuObject*>(std::calloc(1, sizeof(MenuObject)));
    if (!object)
        FatalError("MenuAddObj: Out of memory");
    object->Id = id;
    // -1 means no flags; taken literally it would set every one of them.
    object->Flags = flags == -1 ? 0 : flags;
    if (object->Flags & OS_OPAQUE)
        object->RefreshFlags = REFRESH_ALWAYS;
    return object;
}

void MenuLinkObject(int handle, MenuObject* object, int linkTo, int link)
{
    Link(handle, object, linkTo, link, false);
}

// Its result serves as an adder's link argument, as in MenuSetSize(LINK_CHILD, 60, 12). The size
// waits in shared variables, so the adder has to run before the next MenuSetSize.
int MenuSetSize(int link, int width, int height)
{
    SizedWidth = width;
    SizedHeight = height;
    return link | LINK_SIZED;
}

MenuObject* MenuAddBox(int handle, int linkTo, int id, int link, int flags, int style)
{
    // The test for -1 comes first because as a bit mask it would match each flag.
    if (flags != -1 && (flags & OS_SEPARATOR)) {
        flags |= OS_FILLX;
        return Finish(handle, linkTo, id, link, flags, style, MENU_BOX, 9, 3, nullptr);
    }
    const int tall = (flags != -1 && (flags & OS_TALL)) ? 4 : 0;
    return Finish(handle, linkTo, id, link, flags, style, MENU_BOX, 50, 50 + tall, nullptr);
}

MenuObject* MenuAddChar(int handle, int linkTo, int id, int link, int flags, int style, int normal, int selected)
{
    auto* payload =
        static_cast<MenuCharPayload*>(Allocate(sizeof(MenuCharPayload), "Out of memory for CHAR allocation"));
    payload->Normal = uint8_t(normal);
    payload->Selected = uint8_t(selected);
    int objectStyle;
    SplitStyle(style, &objectStyle, &payload->TextStyle);
    return Finish(handle, linkTo, id, link, flags, objectStyle, MENU_CHAR, 9, 9, payload);
}

MenuObject* MenuAddUser(int handle, int linkTo, int id, int link, int flags, int style, MenuRoutine routine)
{
    auto* payload =
        static_cast<MenuUserPayload*>(Allocate(sizeof(MenuUserPayload), "Out of memory for USER allocation"));
    payload->Routine = routine;
    MenuObject* object = Finish(handle, linkTo, id, link, flags, style, MENU_USER, 9, 9, payload);
    // A user object has no value to compare, so it is made due each time MenuObjectNeedsRedraw
    // asks.
    object->RefreshFlags = REFRESH_ALWAYS;
    return object;
}

MenuObject* MenuAddString(int handle, int linkTo, int id, int link, int flags, int style, const char* text)
{
    auto* payload =
        static_cast<MenuStringPayload*>(Allocate(sizeof(MenuStringPayload), "Out of memory for STRING allocation"));
    // The pointer is kept, not the characters, so the text must outlive the object. The size is
    // measured once; a longer text put there later does not widen it.
    payload->Text = text;
    int objectStyle;
    SplitStyle(style, &objectStyle, &payload->TextStyle);
    const TextSize size = TextExtent(text);
    int width = size.Width + 1, height = size.Height + 1;
    // TextExtent measures horizontal text, so a vertical string swaps the two.
    if (flags != -1 && (flags & OS_VERTICAL)) {
        width = size.Height + 1;
        height = size.Width + 1;
    }
    if (flags != -1 && (flags & OS_TALL))
        height += 4;
    return Finish(handle, linkTo, id, link, flags, objectStyle, MENU_STRING, width, height, payload);
}

MenuObject* MenuAddBitmap(int handle, int linkTo, int id, int link, int flags, int style, const Bitmap* bitmap,
                          int normal, int selected)
{
    auto* payload =
        static_cast<MenuBitmapPayload*>(Allocate(sizeof(MenuBitmapPayload), "Out of memory for BITMAP allocation"));
    payload->Image = bitmap;
    payload->Normal = normal;
    payload->Selected = selected;
    const int width = bitmap ? bitmap->FrameWidth : 0;
    const int height = bitmap ? bitmap->FrameHeight : 0;
    return Finish(handle, linkTo, id, link, flags, style, MENU_BITMAP, width, height, payload);
}

MenuObject* MenuAddVar(int handle, int linkTo, int id, int link, int flags, int style, void* address, int size,
                       int minimum, int maximum, int limitFlags)
{
    if (size != 1 && size != 2 && size != 4)
        FatalError("MenuAddVar: Allowed sizes are 1,2,4");
    auto* var = static_cast<VarRecord*>(Allocate(sizeof(VarRecord), "Out of memory for VAR allocation"));
    var->Address = address;
    var->Size = size;
    var->Minimum = minimum;
    var->Maximum = maximum;
    var->LimitFlags = limitFlags;
    // A tenth of the range: 0 to 255 gives 25, and a range below 10 gives 0 by integer division.
    var->Step = (maximum - minimum) / 10;
    // Read at once, so address must be valid already; a later difference from this value marks the
    // object for redraw.
    var->LastValue = ReadSized(address, size);
    int objectStyle;
    SplitStyle(style, &objectStyle, &var->TextStyle);
    return Finish(handle, linkTo, id, link, flags, objectStyle, MENU_VAR, 41, 9, var);
}

MenuObject* MenuAddOptionSwitch(int handle, int linkTo, int id, int link, int flags, int style, int bitmapFrame,
                                const char* text, void* address, int size, int mask, int value, MenuRoutine routine,
                                int clickFlags)
{
    if (bitmapFrame == -1 && !text)
        FatalError("MenuAddOptionSwitch: No STRING and no BITMAP specified");
    // The box carries the caller's id, and the gadget and label inside get automatic ones. With
    // MenuAutoId at N, the bitmap is N, the text N + 1 and the next switch starts at N + 2, even
    // when one part is left out.
    MenuObject* box = MenuAddBox(handle, linkTo, id, link, flags, style);
    int labelTo = id;
    if (bitmapFrame != -1) {
        const int bitmapId = MenuAutoId;
        MenuAddBitmap(handle, id, bitmapId, LINK_CHILD, OS_NOFRAME | OS_NOFILL, style, OptionSwitchBitmap,
                      bitmapFrame + 1, bitmapFrame);
        MenuActionSwitch(handle, bitmapId, address, size, mask, value, clickFlags);
        // The routine is told the caller's id in place of the automatic id of the part that was
        // clicked.
        if (routine)
            MenuActionUserCall(handle, bitmapId, routine, clickFlags)->Id = id;
        labelTo = bitmapId;
    }
    if (text) {
        const int textId = MenuAutoId + 1;
        // Beside the gadget, or inside the box when there is none.
        MenuAddString(handle, labelTo, textId, labelTo == id ? LINK_CHILD : LINK_RIGHT_3, OS_NOFRAME | OS_NOFILL, style,
                      text);
        // Both parts switch the same variable, so a click on either works and both show its state.
        MenuActionSwitch(handle, textId, address, size, mask, value, clickFlags);
        if (routine)
            MenuActionUserCall(handle, textId, routine, clickFlags)->Id = id;
    }
    MenuAutoId += 2;
    return box;
}

// Depth-first search: the object itself, then Child, Right and Down. With a duplicate id the first
// match in that order wins. A null start is fatal, but an id that is missing returns null.
MenuObject* MenuFindObject(MenuObject* start, int id)
{
    if (!start)
        FatalError("MenuFindObject: Null Pointer");
    if (start->Id == id)
        return start;
    MenuObject* found = nullptr;
    if (start->Child && (found = MenuFindObject(start->Child, id)))
        return found;
    if (start->Right && (found = MenuFindObject(start->Right, id)))
        return found;
    if (start->Down && (found = MenuFindObject(start->Down, id)))
        return found;
    return nullptr;
}

// ---- actions ---------------------------------------------------------------------------------

int CheckClickType(int clickFlags)
{
    if (clickFlags == -1)
        return CLICK_LEFT | CLICK_RIGHT;
    // ClickFires looks at ALWAYS before REPEAT, so with both set the repeat would be ignored.
    if ((clickFlags & (CLICK_LEFT_ALWAYS | CLICK_LEFT_REPEAT)) == (CLICK_LEFT_ALWAYS | CLICK_LEFT_REPEAT))
        FatalError("CheckClickType: LeftAlways and LeftRepeat are not compatibles !");
    if ((clickFlags & (CLICK_RIGHT_ALWAYS | CLICK_RIGHT_REPEAT)) == (CLICK_RIGHT_ALWAYS | CLICK_RIGHT_REPEAT))
        FatalError("CheckClickType: RightAlways and RightRepeat are not compatibles !");
    if ((clickFlags & (CLICK_SIMULTANEOUS | CLICK_EXCLUSIF)) == (CLICK_SIMULTANEOUS | CLICK_EXCLUSIF))
        FatalError("CheckClickType: Simultaneous and Exclusif are not compatibles !");
    // Both modes compare the two buttons, so each needs its own click definition.
    if ((clickFlags & (CLICK_SIMULTANEOUS | CLICK_EXCLUSIF)) &&
        (clickFlags & (CLICK_LEFT | CLICK_RIGHT)) != (CLICK_LEFT | CLICK_RIGHT))
        FatalError("CheckClickType: Simultaneous and Exclusif requires Left and Right click definition !");
    return clickFlags;
}

MenuAction* MenuActionSwitch(int handle, int id, void* address, int size, int mask, int value, int clickFlags)
{
    if (size != 1 && size != 2 && size != 4)
        FatalError("MenuActionSwitch: Allowed sizes are 1,2,4");
    MenuObject* object = (handle >= 0 && handle < MenuCount) ? FindInMenu(handle, id) : nullptr;
    if (!object)
        FatalError("MenuActionSwitch: Object not found");
    clickFlags = CheckClickType(clickFlags);
    auto* action = static_cast<MenuAction*>(Allocate(sizeof(MenuAction), "Out of memory for ACTION allocation"));
    // Plain calloc instead of Allocate, so that the action can be freed before the fatal error.
    auto* var = static_cast<VarRecord*>(std::calloc(1, sizeof(VarRecord)));
    if (!var) {
        std::free(action);
        FatalError("Out of memory for SWITCH VAR allocation");
    }
    var->Address = address;
    var->Size = size;
    var->Mask = mask;
    var->Value = value;
    var->SwitchFlags = clickFlags;
    var->Minimum = 0;
    var->Maximum = 9999;
    // MenuSetVar writes a switch's value as computed: with VAR_NO_LIMITS the 0 and 9999 set above
    // are not applied.
    var->LimitFlags = VAR_WRITABLE | VAR_NO_LIMITS;
    action->Kind = ACTION_SWITCH;
    action->ClickFlags = clickFlags;
    action->Payload = var;
    AppendAction(object, action);
    return action;
}

MenuAction* MenuActionMove(int handle, int id, int clickFlags)
{
    MenuObject* object = (handle >= 0 && handle < MenuCount) ? FindInMenu(handle, id) : nullptr;
    if (!object)
        FatalError("MenuActionMove: Object not found");
    clickFlags = CheckClickType(clickFlags);
    auto* action = static_cast<MenuAction*>(Allocate(sizeof(MenuAction), "Out of memory for MOVE allocation"));
    action->Kind = ACTION_MOVE;
    action->ClickFlags = clickFlags;
    action->Payload = &MenuDescriptors[handle];
    AppendAction(object, action);
    return action;
}

MenuAction* MenuActionPopUp(int handle, int id, int targetId, int clickFlags)
{
    if (id == targetId)
        FatalError("Cannot PopUp itself !");
    MenuObject* object = (handle >= 0 && handle < MenuCount) ? FindInMenu(handle, id) : nullptr;
    MenuObject* target = object ? FindInMenu(handle, targetId) : nullptr;
    if (!object || !target)
        FatalError("MenuActionPopUp: Object not found");
    clickFlags = CheckClickType(clickFlags);
    auto* action = static_cast<MenuAction*>(Allocate(sizeof(MenuAction), "Out of memory for POP_UP allocation"));
    action->Kind = ACTION_POPUP;
    action->ClickFlags = clickFlags;
    // Borrowed pointer: target belongs to the same tree and is freed with it. SelectionWalk shows
    // or hides it by the selected state of object.
    action->Payload = target;
    AppendAction(object, action);
    return action;
}

// Returns the call record so that the caller can replace the reported id, as MenuAddOptionSwitch
// does.
MenuUserCall* MenuActionUserCall(int handle, int id, MenuRoutine routine, int clickFlags)
{
    MenuObject* object = (handle >= 0 && handle < MenuCount) ? FindInMenu(handle, id) : nullptr;
    if (!object)
        FatalError("MenuActionUserCall: Object not found");
    clickFlags = CheckClickType(clickFlags);
    auto* action = static_cast<MenuAction*>(Allocate(sizeof(MenuAction), "Out of memory for USERCALL allocation"));
    auto* call = static_cast<MenuUserCall*>(std::calloc(1, sizeof(MenuUserCall)));
    if (!call) {
        std::free(action);
        FatalError("Out of memory for USERCALL allocation");
    }
    call->Routine = routine;
    call->Id = object->Id;
    action->Kind = ACTION_USERCALL;
    action->ClickFlags = clickFlags;
    action->Payload = call;
    AppendAction(object, action);
    return call;
}

// ---- conditions, refresh, position -------------------------------------------------------------

void MenuLinkStatusVar(int handle, int id, void* address, int size, int mask)
{
    // Shows the menu (id -1) or the object while a bit of mask is set in the variable. The size is
    // not checked here; one other than 1, 2 or 4 is fatal at the first read.
    if (handle < 0 || handle >= MenuCount)
        FatalError("MenuLinkStatusVar: Bad menu handle");
    MenuDescriptor& menu = MenuDescriptors[handle];
    MenuObject* object = nullptr;
    if (id == -1) {
        if (menu.StatusLink)
            FatalError("MenuLinkStatusVar: Cannot set multiple Links");
    } else {
        object = FindInMenu(handle, id);
        if (!object)
            FatalError("MenuLinkStatusVar: Object not found");
        // Also refuses an object whose Condition already holds a controller or a test routine, as
        // the field is shared.
        if (object->Condition)
            FatalError("MenuLinkStatusVar: Cannot set multiple Links");
    }
    auto* var = static_cast<VarRecord*>(Allocate(sizeof(VarRecord), "Out of memory for MenuLinkStatusVar allocation"));
    var->Address = address;
    var->Size = size;
    var->Mask = mask;
    if (!object) {
        menu.StatusLink = var;
        menu.Flags |= MENU_STATUS;
    } else {
        object->Condition = var;
        object->Flags |= OS_STATUS;
    }
}

void MenuForceRefresh(int handle, int id)
{
    MenuObject* object =
        (handle >= 0 && handle < MenuCount && MenuDescriptors[handle].First) ? FindInMenu(handle, id) : nullptr;
    if (!object)
        FatalError("MenuForceRefresh: Object not found");
    // One-shot: MenuObjectNeedsRedraw clears the bit when it reports the object.
    object->RefreshFlags |= REFRESH_FORCED;
}

void MenuSetRefresh(int handle, int id, int mode, int period, int refreshFlags)
{
    MenuObject* object =
        (handle >= 0 && handle < MenuCount && MenuDescriptors[handle].First) ? FindInMenu(handle, id) : nullptr;
    if (!object)
        FatalError("MenuSetRefresh: Object not found");
    // Replaces the previous flags, including the permanent refresh an adder may have set, and asks
    // for one repaint at the next check.
    object->RefreshFlags = refreshFlags | REFRESH_FORCED;
    // Mode -1 leaves the schedule alone. Mode 1 counts calls of MenuObjectNeedsRedraw and mode 2
    // counts milliseconds.
    if (mode != -1) {
        object->RefreshMode = mode;
        object->RefreshPeriod = period;
        object->RefreshCount = 0;
    }
}

void MenuSetPosition(int handle, int x, int y, int positionFlags)
{
    MenuDescriptor* menu = GetMenuDescriptor(handle);
    menu->X = x;
    menu->Y = y;
    if (positionFlags & 0x700) {
        if (!menu->First)
            FatalError("MenuSetPosition: Unable to auto-center an empty menu tree");
        // Alignment needs the menu's size, so the menu is laid out once to measure it and again at
        // its final place.
        MenuLayout(handle);
        const int w = menu->Width, h = menu->Height;
        // Centres on (x, y), where a negative coordinate means the middle of the screen: x = -1, a
        // screen 640 wide and a menu 100 wide give 320 - 50 = 270.
        if (positionFlags & 0x100) {
            menu->X = (x < 0 ? ScreenWidth / 2 : x) - w / 2;
            menu->Y = (y < 0 ? ScreenHeight / 2 : y) - h / 2;
        }
        // Here x is the right edge and, in the next test, y the bottom edge; each overrides
        // centring on its axis.
        if (positionFlags & 0x200)
            menu->X = x - w;
        if (positionFlags & 0x400)
            menu->Y = y - h;
        MenuLayout(handle);
    }
    menu->PositionFlags = positionFlags;
    if (!(positionFlags & 0x800))
        FullRefreshRequested = 1;
}

// ---- hide / disable memo -----------------------------------------------------------------------

void MenuListHide()
{
    if (MenuMemoCount >= MENU_MEMO_MAX)
        FatalError("MenuListHide: Too many memo");
    // Counters instead of flags let hide calls nest, and the menu's own MENU_HIDDEN stays
    // untouched.
    for (int h = 0; h < MenuCount; ++h)
        ++MenuHideCounter[h];
    MenuMemo[MenuMemoCount++] = MEMO_HIDE;
}

void MenuListDisable()
{
    if (MenuMemoCount >= MENU_MEMO_MAX)
        FatalError("MenuListDisable: Too many memo");
    for (int h = 0; h < MenuCount; ++h)
        ++MenuDisableCounter[h];
    MenuMemo[MenuMemoCount++] = MEMO_DISABLE;
}

void MenuListRestore()
{
    if (MenuMemoCount <= 0)
        FatalError("MenuListRestore: Nothing to restore !");
    // Undoes the latest memo, whichever kind it is, so hide and disable calls are undone in
    // reverse order.
    const int kind = MenuMemo[--MenuMemoCount];
    int* counters = kind == MEMO_HIDE ? MenuHideCounter : MenuDisableCounter;
    for (int h = 0; h < MenuCount; ++h) {
        // A menu created after the matching memo and still there is at 0 here, which is fatal.
        if (counters[h] == 0)
            FatalError("MenuListRestore: Too many times enabled menu");
        --counters[h];
    }
    MenuRelayoutRequested = 1;
}

// ---- variables -------------------------------------------------------------------------------

int MenuGetValueVar(const VarRecord* var)
{
    return ReadSized(var->Address, var->Size);
}

int MenuSetVar(VarRecord* var, int value)
{
    // A read-only variable is left alone, yet the requested value is still returned.
    if (!(var->LimitFlags & VAR_WRITABLE))
        return value;
    if (!(var->LimitFlags & VAR_NO_LIMITS)) {
        if (var->LimitFlags & VAR_WRAP) {
            // Wraps by whole spans: with limits 0 to 9 the span is 10, so 12 becomes 2 and -1
            // becomes 9.
            const long span = long(var->Maximum) - long(var->Minimum) + 1;
            long v = value;
            // Limits in the wrong order can give a span of 0, and the divisions below need a
            // positive one.
            if (span > 0) {
                // The same result as lowering or raising by whole spans one at a time.
                if (v > var->Maximum)
                    v -= ((v - var->Maximum + span - 1) / span) * span;
                if (v < var->Minimum)
                    v += ((var->Minimum - v + span - 1) / span) * span;
            }
            value = int(v);
        } else {
            if (value < var->Minimum)
                value = var->Minimum;
            if (value > var->Maximum)
                value = var->Maximum;
        }
    }
    switch (var->Size) {
    case 1: *static_cast<int8_t*>(var->Address) = int8_t(value); break;
    case 2: *static_cast<int16_t*>(var->Address) = int16_t(value); break;
    case 4: *static_cast<int32_t*>(var->Address) = value; break;
    default: FatalError("MenuSetVar: Bad size");
    }
    return value;
}

// ---- context stacks ----------------------------------------------------------------------------

void MenuItemMemorise()
{
    if (ItemDepth >= MENU_CONTEXT_DEPTH)
        FatalError("MenuItemMemorise: Stack overflow");
    ItemStack[ItemDepth++] = {MenuCurrentHandle, MenuCurrentOrderIndex, MenuCurrentId, MenuCurrentObject,
                              MenuCurrentUserObject};
}

void MenuItemRestore()
{
    if (ItemDepth <= 0)
        FatalError("MenuItemRestore: Stack underflow");
    const ItemContext& c = ItemStack[--ItemDepth];
    MenuCurrentHandle = c.handle;
    MenuCurrentOrderIndex = c.orderIndex;
    MenuCurrentId = c.id;
    MenuCurrentObject = c.object;
    MenuCurrentUserObject = c.userObject;
}

void UserDrawMemorise()
{
    if (UserDrawDepth >= MENU_CONTEXT_DEPTH)
        FatalError("UserDrawMemorise: Stack overflow");
    UserDrawStack[UserDrawDepth++] = {UserDrawX, UserDrawY, UserDrawWidth, UserDrawHeight};
}

void UserDrawRestore()
{
    if (UserDrawDepth <= 0)
        FatalError("UserDrawRestore: Stack underflow");
    const UserDrawContext& c = UserDrawStack[--UserDrawDepth];
    UserDrawX = c.x;
    UserDrawY = c.y;
    UserDrawWidth = c.width;
    UserDrawHeight = c.height;
}

void MenuContextMemorise()
{
    ClipMemorise();
    MenuItemMemorise();
    UserDrawMemorise();
}

void MenuContextRestore()
{
    // The three stacks are separate, so their order does not matter as long as each Memorise has
    // its Restore.
    ClipRestore();
    MenuItemRestore();
    UserDrawRestore();
}

// ---- clicks and variables ----------------------------------------------------------------------

int ClickFires(int clickFlags, int buttons, int edge, int repeat)
{
    // A button that is up never fires. ALWAYS fires in each call while it is held, REPEAT on the
    // repeat pulses, and without either the button's edge bit decides.
    auto fires = [&](int button, int always, int pulse) {
        if (!(buttons & button))
            return false;
        if (clickFlags & always)
            return true;
        if (clickFlags & pulse)
            return (repeat & button) != 0;
        return (edge & button) != 0;
    };
    const bool leftFlagged = clickFlags & (CLICK_LEFT | CLICK_LEFT_ALWAYS | CLICK_LEFT_REPEAT);
    const bool rightFlagged = clickFlags & (CLICK_RIGHT | CLICK_RIGHT_ALWAYS | CLICK_RIGHT_REPEAT);
    const bool left = leftFlagged && fires(MOUSE_LEFT, CLICK_LEFT_ALWAYS, CLICK_LEFT_REPEAT);
    const bool right = rightFlagged && fires(MOUSE_RIGHT, CLICK_RIGHT_ALWAYS, CLICK_RIGHT_REPEAT);
    // The combined modes apply when both buttons are flagged. SIMULTANEOUS needs both firing in
    // the same call; EXCLUSIF needs exactly one, so two edges at once give nothing.
    if (leftFlagged && rightFlagged) {
        if (clickFlags & CLICK_SIMULTANEOUS)
            return left && right;
        if (clickFlags & CLICK_EXCLUSIF)
            return left != right;
    }
    return left || right;
}

namespace {

// Runs one action as fired; returns 1 for a switch.
int RunAction(int handle, MenuObject* object, MenuAction* action, int buttons, bool switchFired)
{
    switch (action->Kind) {
    case ACTION_SWITCH: {
        VarRecord* var = static_cast<VarRecord*>(action->Payload);
        // With CLICK_SWITCH_EQUAL the variable is set to Value; otherwise the masked bits are
        // toggled by Value. Mask 0x0F and Value 0x01 turn 0x14 into 0x05 and then 0x04: bits
        // outside the mask are cleared.
        const int value =
            (var->SwitchFlags & CLICK_SWITCH_EQUAL) ? var->Value : ((MenuGetValueVar(var) & var->Mask) ^ var->Value);
        MenuSetVar(var, value);
        return 1;
    }
    case ACTION_POPUP:
        // When a switch ran earlier in the same pass, OS_SELECTED is left to SelectionWalk, which
        // derives it from the switch's variable. Flipping it here too would work against that
        // result.
        if (!switchFired)
            object->Flags ^= OS_SELECTED;
        return 0;
    case ACTION_MOVE: MenuStartMove(handle, buttons); return 0;
    case ACTION_USERCALL: {
        MenuUserCall* call = static_cast<MenuUserCall*>(action->Payload);
        // Saved because the routine sees its own object and rectangle in these globals, and a
        // routine that triggers further user calls must find its own values afterwards.
        MenuItemMemorise();
        UserDrawMemorise();
        MenuCurrentHandle = handle;
        MenuCurrentObject = object;
        MenuCurrentId = call->Id;
        UserDrawX = object->Left;
        UserDrawY = object->Top;
        UserDrawWidth = object->RightEdge - object->Left;
        UserDrawHeight = object->Bottom - object->Top;
        // The routine must not free this menu: the loop that called RunAction reads the action's
        // Next after it returns.
        if (call->Routine)
            call->Routine(MENU_CALL_CLICK);
        UserDrawRestore();
        MenuItemRestore();
        return 0;
    }
    default: return 0;
    }
}

// Ignores the click flags, as a radio change runs the actions of both the old and the new
// selection.
void RunAllActions(int handle, MenuObject* object, int buttons)
{
    bool switchFired = false;
    for (MenuAction* a = object->Actions; a; a = a->Next)
        if (RunAction(handle, object, a, buttons, switchFired))
            switchFired = true;
}

// Clears the selection among the objects reached by Right and Down links, without entering
// children, and runs the actions of each one it clears. A toggling switch of the old selection
// thus turns its bit back.
void DeselectGroup(int handle, MenuObject* object, int buttons, int depth)
{
    if (!object || depth > 10000)
        return;
    if (object->Flags & OS_SELECTED) {
        object->Flags &= ~OS_SELECTED;
        RunAllActions(handle, object, buttons);
    }
    DeselectGroup(handle, object->Right, buttons, depth + 1);
    DeselectGroup(handle, object->Down, buttons, depth + 1);
}

}  // namespace

void MenuClickObject(int handle, MenuObject* object, int buttons, int edge, int repeat)
{
    if ((object->Flags & OS_RADIO) && (edge & MOUSE_LEFT)) {
        if (object->Flags & OS_SELECTED)
            return;
        MenuObject* first = object;
        // The clicked object can sit anywhere in its group, so the walk goes back to the first
        // radio, from which the rest can be reached.
        while (first->LinkedFrom && (first->LinkedFrom->Flags & OS_RADIO))
            first = first->LinkedFrom;
        // The old selection runs its actions before the new one. If A writes 1 and B writes 2 to
        // one variable, a click on B writes 1 and then 2, so B's value stays.
        DeselectGroup(handle, first, buttons, 0);
        object->Flags |= OS_SELECTED;
        RunAllActions(handle, object, buttons);
        return;
    }
    // Also reached by radio objects for clicks without a left edge.
    bool switchFired = false;
    for (MenuAction* a = object->Actions; a; a = a->Next)
        if (ClickFires(a->ClickFlags, buttons, edge, repeat) && RunAction(handle, object, a, buttons, switchFired))
            switchFired = true;
}

int MenuObjectVisible(const MenuObject* object)
{
    // An object that follows a controller is visible while the controller is selected and the
    // controller's owner is visible in turn, so the loop climbs from owner to owner. Other objects
    // decide at once, in the order OS_STATUS, OS_TEST, OS_HIDDEN. The limit stops circular links.
    for (int depth = 0; object && depth < 1000; ++depth) {
        const int flags = object->Flags;
        if (flags & OS_FOLLOW) {
            const MenuObject* controller = static_cast<const MenuObject*>(object->Condition);
            if (!controller || !(controller->Flags & OS_SELECTED))
                return 0;
            object = controller->Owner;
            continue;
        }
        if (flags & OS_STATUS) {
            const VarRecord* var = static_cast<const VarRecord*>(object->Condition);
            return (MenuGetValueVar(var) & var->Mask) != 0;
        }
        if (flags & OS_TEST)
            return 1;  // decided by the routine in MenuUpdateSelection
        return !(flags & OS_HIDDEN);
    }
    // Reached when a controller has no owner, so nothing above can hide it, or at the depth limit.
    return 1;
}

int MenuVisible(int handle)
{
    const MenuDescriptor& menu = MenuDescriptors[handle];
    // The hide counter beats the menu's own condition, and a linked variable beats MENU_HIDDEN.
    if (MenuHideCounter[handle] != 0)
        return 0;
    if (menu.Flags & MENU_STATUS) {
        const VarRecord* var = menu.StatusLink;
        return (MenuGetValueVar(var) & var->Mask) != 0;
    }
    return !(menu.Flags & MENU_HIDDEN);
}

namespace {

void SelectionWalk(MenuObject* object, bool parentVisible, int depth)
{
    if (!object || depth > 10000)
        return;
    bool visible = parentVisible;
    // The test routine is not called under a hidden parent, and the object's selected flag then
    // keeps its last value.
    if (visible && (object->Flags & OS_TEST)) {
        MenuRoutine test = reinterpret_cast<MenuRoutine>(object->Condition);
        const int answer = test ? test(MENU_CALL_TEST) : 0;
        // Bit 0x2 of the answer selects the object and bit 0x4 hides it; without 0x4 the OS_HIDDEN
        // flag still counts. A null routine answers 0.
        if (answer & 0x2)
            object->Flags |= OS_SELECTED;
        else
            object->Flags &= ~OS_SELECTED;
        if (answer & 0x4)
            visible = false;
        else
            visible = !(object->Flags & OS_HIDDEN);
    } else if (visible) {
        visible = MenuObjectVisible(object);
    }
    bool switchSeen = false;
    for (MenuAction* a = object->Actions; a; a = a->Next) {
        // Just the first switch of an object sets its selected state.
        if (a->Kind == ACTION_SWITCH && visible && !switchSeen) {
            switchSeen = true;
            const VarRecord* var = static_cast<const VarRecord*>(a->Payload);
            const int v = MenuGetValueVar(var);
            // EQUAL compares the whole value; otherwise each bit of Value must be set: Value 0x03
            // is selected at 0x07 but not at 0x01.
            const bool selected =
                (var->SwitchFlags & CLICK_SWITCH_EQUAL) ? v == var->Value : (v & var->Value) == var->Value;
            if (selected)
                object->Flags |= OS_SELECTED;
            else
                object->Flags &= ~OS_SELECTED;
        } else if (a->Kind == ACTION_POPUP) {
            // Takes the selected state as it stands at this action, so a switch must come earlier
            // in the list to steer the pop-up. The target's new flag counts in this walk only if
            // the target is visited later.
            MenuObject* target = static_cast<MenuObject*>(a->Payload);
            if (visible && (object->Flags & OS_SELECTED))
                target->Flags &= ~OS_HIDDEN;
            else
                target->Flags |= OS_HIDDEN;
        }
    }
    object->Shown = visible ? 1 : 0;
    // Visibility passes to Right and Down as well as to children, so hiding an object hides what
    // is linked after it.
    SelectionWalk(object->Child, visible, depth + 1);
    SelectionWalk(object->Right, visible, depth + 1);
    SelectionWalk(object->Down, visible, depth + 1);
}

}  // namespace

void MenuUpdateSelection(int handle)
{
    SelectionWalk(MenuDescriptors[handle].First, true, 0);
}

// Not a plain query: it uses up the forced bit, stores the variable's new value and advances the
// counter, so a second call in the same pass can give another answer.
int MenuObjectNeedsRedraw(MenuObject* object)
{
    bool due = false;
    if (object->RefreshFlags & REFRESH_FORCED) {
        object->RefreshFlags &= ~REFRESH_FORCED;
        due = true;
    }
    const bool over = object->PointerState == POINTER_OVER || object->PointerState == POINTER_ENTERED;
    if (object->RefreshFlags & REFRESH_ALWAYS)
        due = true;
    if ((object->RefreshFlags & REFRESH_OVER) && over)
        due = true;
    if ((object->RefreshFlags & REFRESH_HELD) && over && MouseButtons)
        due = true;
    if ((object->RefreshFlags & REFRESH_CROSSING) &&
        (object->PointerState == POINTER_ENTERED || object->PointerState == POINTER_LEFT))
        due = true;
    if (object->Kind == MENU_VAR) {
        VarRecord* var = static_cast<VarRecord*>(object->Payload);
        const int v = MenuGetValueVar(var);
        if (v != var->LastValue) {
            var->LastValue = v;
            due = true;
        }
    }
    bool scheduled = false;
    if (object->RefreshMode == 1) {
        // Period 2 makes the object due on the third call.
        if (++object->RefreshCount > object->RefreshPeriod)
            scheduled = true;
    } else if (object->RefreshMode == 2) {
        if (int32_t(FrameClockMs - object->RefreshTime) >= object->RefreshPeriod)
            scheduled = true;
    }
    // A repaint for either reason restarts the schedule, so the next scheduled one comes a full
    // period later.
    if (due || scheduled) {
        object->RefreshCount = 0;
        object->RefreshTime = FrameClockMs;
        return 1;
    }
    return 0;
}

}  // namespace brix
