// menu_runtime.cpp -- the menus' per frame: layout, drawing, the object under the pointer, clicks,
// menu moves, value editing on OS_EDIT variables, and the framework's toolkit hooks.
#include "toolkit/menu.h"

#include "brix/initial_values.h"
#include "toolkit/bitmap.h"
#include "toolkit/charset.h"
#include "toolkit/textfield.h"
#include "core/framework.h"
#include "core/hooks.h"
#include "config/interface_config.h"
#include "display/clip.h"
#include "display/flipbox.h"
#include "display/primitives.h"
#include "toolkit/snapshot.h"
#include "display/surface.h"
#include "input/keyboard_mouse.h"
#include "platform/facade/window.h"

#include <algorithm>

namespace brix {

namespace {

// Lays out, draws and serves the menus once per frame. ToolkitHandleMenus carries on a running
// value drag or menu move, walks MenuOrder from back to front to lay out and draw the visible
// menus, then gives the mouse to the front-most menu under the pointer. Objects form a tree
// through Child, Right and Down, which recursive helpers walk to set rectangles, note changes,
// paint and find the object hit. Hit tests use the rectangles of the last layout, so they come
// after it. The drag, move and mouse-hold variables carry state between these steps and from frame
// to frame.
int MoveHandle = -1;               // menu following the pointer, or -1
int MoveGrabX = 0, MoveGrabY = 0;  // pointer minus menu position when the move started
int DragHandle = -1;               // menu of the object whose value is dragged, or -1
MenuObject* DragObject = nullptr;
int HeldThisFrame = 0;      // the toolkit holds the mouse in this frame
int HeldPreviousFrame = 0;  // ... and held it in the previous one
int ChosenCursorShape = 1;  // shape shown while the toolkit holds the mouse
// ResetMenuRuntime works through this object, so a new state variable has to be listed here to be
// reset with the others.
const InitialValues MenuRuntimeStart(MoveHandle, MoveGrabX, MoveGrabY, DragHandle, DragObject, HeldThisFrame,
                                     HeldPreviousFrame, ChosenCursorShape);

// Left and Top belong to the object, RightEdge and Bottom do not: with Left 10 and RightEdge 20
// the columns 10 to 19 count, so two touching objects never share a pixel.
bool Inside(const MenuObject* o, int x, int y)
{
    return x >= o->Left && x < o->RightEdge && y >= o->Top && y < o->Bottom;
}

// The far edges reached by a subtree, as coordinates and not as sizes.
struct Extent {
    int right, bottom;
};

// Sets the rectangle of o and of what hangs on it, and returns how far they reach. Children go
// first because they can enlarge o: at x 10 with Width 30, a framed object whose child is 40 wide
// gets inner.right 52, so w becomes 52 - 10 + 2 = 44 and RightEdge 54. The Right and Down
// neighbours are then placed from that final size.
Extent Place(MenuObject* o, int x, int y, int depth)
{
    // A hidden object reports its own start point as its extent, which already includes the gap
    // its caller added. The depth limit ends the recursion on overlong or circular links.
    if (!o || !o->Shown || depth > 10000)
        return {x, y};
    int w = o->Width, h = o->Height;
    if (o->Child) {
        int insetX = (o->Flags & OS_NOFRAME) ? 0 : 2;
        int insetY = insetX;
        // This flag requires Payload to be a MenuStringPayload, because the height of its Text
        // decides where the children start.
        if (o->Flags & OS_HASCHILD) {
            // A group frame: its children sit below the title, inside a double border.
            insetX = 4;
            insetY = TextExtent(static_cast<MenuStringPayload*>(o->Payload)->Text).Height + 4;
        }
        const Extent inner = Place(o->Child, x + insetX, y + insetY, depth + 1);
        const int margin = (o->Flags & OS_HASCHILD) ? 4 : insetX;
        w = std::max(w, inner.right - x + margin);
        h = std::max(h, inner.bottom - y + margin);
    }
    o->Left = x;
    o->Top = y;
    o->RightEdge = x + w;
    o->Bottom = y + h;
    Extent e{x + w, y + h};
    if (o->Right) {
        // The gap is read from the neighbour, not from o, so each object states its distance to
        // the one before it.
        const Extent r = Place(o->Right, x + w + o->Right->GapRight, y, depth + 1);
        e = {std::max(e.right, r.right), std::max(e.bottom, r.bottom)};
    }
    if (o->Down) {
        const Extent d = Place(o->Down, x, y + h + o->Down->GapBelow, depth + 1);
        e = {std::max(e.right, d.right), std::max(e.bottom, d.bottom)};
    }
    return e;
}

// Widens filling objects to two pixels short of their owner's edge, so an owner ending at 100
// gives 98; an object already larger keeps its size. It needs the rectangles from Place, and
// treats o before its children so that they fill an owner that is itself already stretched.
void Stretch(MenuObject* o, int depth)
{
    if (!o || !o->Shown || depth > 10000)
        return;
    if (o->Owner && (o->Flags & OS_FILLX))
        o->RightEdge = std::max(o->RightEdge, o->Owner->RightEdge - 2);
    if (o->Owner && (o->Flags & OS_FILLY))
        o->Bottom = std::max(o->Bottom, o->Owner->Bottom - 2);
    Stretch(o->Child, depth + 1);
    Stretch(o->Right, depth + 1);
    Stretch(o->Down, depth + 1);
}

// Pointer states and change detection; returns true when a rectangle or flags changed.
bool Track(MenuObject* o, int depth)
{
    if (!o || depth > 10000)
        return false;
    bool changed = false;
    if (o->Shown) {
        const bool over = Inside(o, MouseX, MouseY);
        // ENTERED and LEFT each last one frame: a pointer that arrives gives ENTERED, then OVER
        // while it stays, then LEFT, then AWAY.
        const bool was = o->PointerState == POINTER_OVER || o->PointerState == POINTER_ENTERED;
        o->PointerState = over ? (was ? POINTER_OVER : POINTER_ENTERED) : (was ? POINTER_LEFT : POINTER_AWAY);
        const int rect[4] = {o->Left, o->Top, o->RightEdge, o->Bottom};
        // Flags are compared as well as the rectangle because they change the look, for example
        // when an object becomes selected.
        if (!std::equal(rect, rect + 4, o->PreviousRect) || o->Flags != o->PreviousFlags) {
            changed = true;
            std::copy(rect, rect + 4, o->PreviousRect);
            o->PreviousFlags = o->Flags;
        }
    } else {
        o->PointerState = POINTER_AWAY;
    }
    // The calls stand on the right of |= and not behind ||, so the whole tree is visited and every
    // pointer state updated even after a change has been found.
    changed |= Track(o->Child, depth + 1);
    changed |= Track(o->Right, depth + 1);
    changed |= Track(o->Down, depth + 1);
    return changed;
}

// Children are tried before their parent, so the innermost object wins. They are searched only
// when the point is inside o, while the Right and Down neighbours lie outside it and are searched
// in any case.
MenuObject* Deepest(MenuObject* o, int x, int y, int depth)
{
    if (!o || !o->Shown || depth > 10000)
        return nullptr;
    if (Inside(o, x, y)) {
        if (MenuObject* inner = Deepest(o->Child, x, y, depth + 1))
            return inner;
    }
    if (MenuObject* r = Deepest(o->Right, x, y, depth + 1))
        return r;
    if (MenuObject* d = Deepest(o->Down, x, y, depth + 1))
        return d;
    return Inside(o, x, y) ? o : nullptr;
}

// The coordinates are inclusive here. The dark lines come last and so take the two corners they
// share with the light ones.
void Bevel(int l, int t, int r, int b, uint16_t light, uint16_t dark)
{
    HLine(l, r, t, light);
    VLine(l, t, b, light);
    HLine(l, r, b, dark);
    VLine(r, t, b, dark);
}

// Paints one object without its children; DrawTree calls it for the parent first, since the fill
// would cover them. The edges become inclusive here, hence the - 1 on RightEdge and Bottom.
void Paint(MenuObject* o)
{
    const MenuStyle s = MenuStyleColours(o->Style);
    const int l = o->Left, t = o->Top, r = o->RightEdge - 1, b = o->Bottom - 1;
    const uint16_t black = GetRgb(0, 0, 0);
    // This outline lies one pixel outside the object, so it must be drawn before the clip is
    // narrowed to the object's own box.
    if (o->Flags & OS_DEFAULT)
        RectOrdered(l - 1, t - 1, r + 1, b + 1, black);

    ClipMemorise();
    const ClipRect outer = ClipStack[ClipDepth];
    IntersectClip(l, t, r, b, &outer);
    const bool framed = !(o->Flags & OS_NOFRAME);
    const bool selected = o->Flags & OS_SELECTED;
    if (!(o->Flags & OS_NOFILL))
        FillBoxOrdered(l, t, r, b, (o->Flags & OS_EDIT) ? GetRgb(192, 192, 192) : s.Background);
    // A separator leaves early, before the character set is memorised, so the clip is the one
    // thing to restore.
    if (o->Flags & OS_SEPARATOR) {
        HLine(l, r, t + 1, s.Dark);
        HLine(l, r, t + 2, s.Light);
        ClipRestore();
        return;
    }
    if (framed) {
        // Swapping light and dark makes a selected object look pressed in.
        const uint16_t light = selected ? s.Dark : s.Light;
        const uint16_t dark = selected ? s.Light : s.Dark;
        Bevel(l, t, r, b, light, dark);
        if (!(o->Flags & OS_THIN))
            Bevel(l + 1, t + 1, r - 1, b - 1, selected ? s.Dark : s.Background, selected ? s.Background : s.Dark);
    }
    // The content of a framed object starts two pixels in, and moves one more right and down when
    // selected: for l 10 it is drawn at 12, or at 13 when pressed.
    const int cx = l + (framed ? 2 : 0) + (selected && framed ? 1 : 0);
    const int cy = t + (framed ? 2 : 0) + (selected && framed ? 1 : 0);

    // Ink, transparency and vertical printing set below last until CharSetRestore at the end, so a
    // case must leave with break and not with return.
    CharSetMemorise();
    CharSetInk(s.Ink);
    CharSetTransparent(1);
    switch (o->Kind) {
    case MENU_CHAR: {
        const auto* p = static_cast<const MenuCharPayload*>(o->Payload);
        const char text[2] = {char(selected ? p->Selected : p->Normal), 0};
        TextPrintPlain(cx, cy, text);
        break;
    }
    case MENU_STRING: {
        const auto* p = static_cast<const MenuStringPayload*>(o->Payload);
        if (o->Flags & OS_VERTICAL)
            CharSetVertical(1);
        TextPrintPlain(cx, cy, p->Text);
        if (o->Flags & OS_HASCHILD) {
            const int top = t + TextExtent(p->Text).Height + 1;
            Bevel(l, top, r, b, s.Dark, s.Light);
            Bevel(l + 1, top + 1, r - 1, b - 1, s.Light, s.Dark);
        }
        break;
    }
    case MENU_VAR: {
        auto* var = static_cast<VarRecord*>(o->Payload);
        // The value is read once and kept, so LastValue is exactly the number printed.
        var->LastValue = MenuGetValueVar(var);
        if (o->Flags & OS_EDIT)
            CharSetInk(black);
        TextPrint(cx, cy, "%d", var->LastValue);
        break;
    }
    case MENU_USER: {
        const auto* p = static_cast<const MenuUserPayload*>(o->Payload);
        // The routine gets its object and rectangle through globals, so their state is saved
        // around the call and restored in reverse order. The rectangle is the full one, frame
        // included.
        if (p->Routine) {
            UserDrawMemorise();
            MenuItemMemorise();
            UserDrawX = o->Left;
            UserDrawY = o->Top;
            UserDrawWidth = o->RightEdge - o->Left;
            UserDrawHeight = o->Bottom - o->Top;
            MenuCurrentUserObject = o;
            MenuCurrentId = o->Id;
            p->Routine(MENU_CALL_DRAW);
            MenuItemRestore();
            UserDrawRestore();
        }
        break;
    }
    case MENU_BITMAP: {
        const auto* p = static_cast<const MenuBitmapPayload*>(o->Payload);
        DrawBitmapFrame(p->Image, cx, cy, selected ? p->Selected : p->Normal);
        break;
    }
    default: break;
    }
    CharSetRestore();
    ClipRestore();
}

// A painted object passes draw on to its children, because its own fill has just covered them. Its
// neighbours get the unchanged all and are painted on their own account.
void DrawTree(MenuObject* o, bool all, int depth)
{
    if (!o || depth > 10000)
        return;
    if (o->Shown) {
        // Asked before all is looked at, so the call is made for each shown object even in a full
        // redraw.
        const bool due = MenuObjectNeedsRedraw(o);
        const bool draw = all || due;
        if (draw) {
            Paint(o);
            // Takes in the outline that Paint puts around a default object: Left 10 and RightEdge
            // 30 give a box from 9 that is 22 wide.
            const int pad = (o->Flags & OS_DEFAULT) ? 1 : 0;
            AddFlipBox(o->Left - pad, o->Top - pad, o->RightEdge - o->Left + 2 * pad, o->Bottom - o->Top + 2 * pad);
        }
        DrawTree(o->Child, draw, depth + 1);
    }
    DrawTree(o->Right, all, depth + 1);
    DrawTree(o->Down, all, depth + 1);
}

// Relies on Shown, which ToolkitHandleMenus sets each frame, and on the size from the last
// MenuLayout.
bool MenuContains(int handle, int x, int y)
{
    const MenuDescriptor& m = MenuDescriptors[handle];
    return m.Shown && x >= m.X && x < m.X + m.Width && y >= m.Y && y < m.Y + m.Height;
}

// A VAR object with OS_EDIT under the pointer: entry on a left click, drag with the right
// button, steps with the wheel. Returns true when the frame should go on as a fresh left click.
bool EditVariable(int handle, MenuObject* o)
{
    VarRecord* var = static_cast<VarRecord*>(o->Payload);
    const int v = MenuGetValueVar(var);
    if (MouseButtons & MOUSE_LEFT) {
        CharSetMemorise();
        CharSetPaper(RedLut[192] + GreenLut[192] + BlueLut[192]);
        CharSetInk(RedLut[0] + GreenLut[0] + BlueLut[0]);
        // Runs frames of its own until Enter or Escape, so the call returns only when the entry is
        // over. After Escape it gives back v.
        const double r = EditReal(v, o->Left, o->Top, o->RightEdge - o->Left, o->Bottom - o->Top);
        MenuForceRefresh(handle, o->Id);
        CharSetRestore();
        // Out-of-range numbers saturate rather than wrap when made integers.
        double clamped = r;
        // NaN is the one value unequal to itself. It becomes 0 here because clamp would let it
        // through and converting it to int is undefined. The cast then cuts fractions: 2.9 gives
        // 2, and 3e9 ends at 2147483647.
        if (!(clamped == clamped))
            clamped = 0;
        clamped = std::clamp(clamped, -2147483648.0, 2147483647.0);
        MenuSetVar(var, int(clamped));
        return true;
    }
    if (MouseButtons & MOUSE_RIGHT) {
        DragHandle = handle;
        DragObject = o;
        HeldThisFrame = 1;
        return false;
    }
    if (WheelAccumulator != 0) {
        // The division is whole, so two notches of WHEEL_DELTA with Step 5 add 10.
        MenuSetVar(var, v + (WheelAccumulator / WHEEL_DELTA) * var->Step);
        return true;
    }
    return false;
}

// Adds the pointer's horizontal movement of this frame to the value: 40 becomes 45 when
// MouseDeltaX is 5. The drag ends once the right button is up, or when its handle no longer lies
// below MenuCount.
void ContinueDrag()
{
    if (!DragObject)
        return;
    if (!MouseButtons || !(MouseButtons & MOUSE_RIGHT) || DragHandle >= MenuCount) {
        DragObject = nullptr;
        DragHandle = -1;
        return;
    }
    VarRecord* var = static_cast<VarRecord*>(DragObject->Payload);
    MenuSetVar(var, MenuGetValueVar(var) + MouseDeltaX);
    AddFlipBox(DragObject->Left, DragObject->Top, DragObject->RightEdge - DragObject->Left,
               DragObject->Bottom - DragObject->Top);
    // Forces the repaint in the drawing pass that follows in this same frame.
    DragObject->RefreshFlags |= REFRESH_FORCED;
    HeldThisFrame = 1;
}

// Keeps the grabbed point under the pointer: a menu at X 100 grabbed at 130 has MoveGrabX 30, so a
// pointer at 150 puts it at 120. Any button held keeps the move going, and a pointer at rest asks
// for no refresh.
void ContinueMove()
{
    if (MoveHandle < 0)
        return;
    if (!MouseButtons || MoveHandle >= MenuCount) {
        MoveHandle = -1;
        return;
    }
    MenuDescriptor& m = MenuDescriptors[MoveHandle];
    const int x = MouseX - MoveGrabX, y = MouseY - MoveGrabY;
    if (x != m.X || y != m.Y) {
        m.X = x;
        m.Y = y;
        FullRefreshRequested = 1;
    }
}

}  // namespace

void ResetMenuRuntime()
{
    MenuRuntimeStart.Restore();
}

MenuStyle MenuStyleColours(int style)
{
    static const int ramps[8] = {BUTTON_GREY,  BUTTON_GREY, BUTTON_YELLOW, BUTTON_RED,
                                 BUTTON_GREEN, BUTTON_BLUE, BUTTON_CYAN,   BUTTON_MAGENTA};
    // Negative styles count as 0 and large ones wrap, so style 10 uses entry 2, the yellow ramp.
    const int ramp = ramps[(style < 0 ? 0 : style) % 8];
    const uint16_t* shades = ButtonRamps[ramp];
    MenuStyle s;
    s.Light = shades[0];
    s.Background = style == 1 ? shades[2] : shades[1];
    s.Dark = shades[4];
    // Dark backgrounds take white text, light ones black.
    const uint8_t* rgb = PixelToRgb[s.Background];
    // The weights 3, 6 and 1 add up to 10, hence the limit of 128 * 10. The colour 200, 100, 50
    // gives 600 + 600 + 50 = 1250, below 1280, and so takes white text.
    const bool dark = rgb[0] * 3 + rgb[1] * 6 + rgb[2] < 128 * 10;
    s.Ink = dark ? GetRgb(255, 255, 255) : GetRgb(0, 0, 0);
    return s;
}

// The order matters: the selection is updated before anything is measured, Stretch needs the
// result of Place, and Track must compare the final rectangles. A menu without objects gets size
// 0, so no point lies inside it.
void MenuLayout(int handle)
{
    MenuDescriptor& m = MenuDescriptors[handle];
    if (!m.First) {
        m.Width = m.Height = 0;
        return;
    }
    MenuUpdateSelection(handle);
    const Extent e = Place(m.First, m.X, m.Y, 0);
    Stretch(m.First, 0);
    m.Width = e.right - m.X;
    m.Height = e.bottom - m.Y;
    if (Track(m.First, 0))
        m.Redraw = 1;
}

// Redraw is used up here; MenuLayout sets it again when Track finds a change.
void MenuDraw(int handle, int all)
{
    MenuDescriptor& m = MenuDescriptors[handle];
    const bool everything = all || m.Redraw;
    m.Redraw = 0;
    DrawTree(m.First, everything, 0);
}

MenuObject* MenuObjectAt(int handle, int x, int y)
{
    return Deepest(MenuDescriptors[handle].First, x, y, 0);
}

// Notes where the menu was grabbed, for ContinueMove, and may then reorder it. A handle that is
// not in MenuOrder still starts moving.
void MenuStartMove(int handle, int buttons)
{
    MoveHandle = handle;
    MoveGrabX = MouseX - MenuDescriptors[handle].X;
    MoveGrabY = MouseY - MenuDescriptors[handle].Y;
    // A left click brings the menu to the front; a right click on the front-most one sends it back.
    int at = -1;
    for (int i = 0; i < MenuOrderCount; ++i)
        if (MenuOrder[i] == handle)
            at = i;
    if (at < 0)
        return;
    if (buttons & MOUSE_LEFT) {
        // The last entry of MenuOrder is the front. With A B C D and at 1, this gives A C D B.
        std::rotate(MenuOrder + at, MenuOrder + at + 1, MenuOrder + MenuOrderCount);
        FullRefreshRequested = 1;
    } else if ((buttons & MOUSE_RIGHT) && at == MenuOrderCount - 1) {
        // The front menu becomes the first entry: A B C D turns into D A B C.
        std::rotate(MenuOrder, MenuOrder + at, MenuOrder + at + 1);
        FullRefreshRequested = 1;
    }
}

// Frees from the highest handle down and relies on MenuFree lowering MenuCount. The drag must be
// dropped too, since DragObject would point into a freed menu.
void MenuFreeAll()
{
    while (MenuCount > 0)
        MenuFree(MenuCount - 1);
    MoveHandle = DragHandle = -1;
    DragObject = nullptr;
    HeldThisFrame = HeldPreviousFrame = 0;
}

// ---- the framework's hooks ---------------------------------------------------------------------

void ToolkitHandleMenus()
{
    // Both run before the layout, so a new value or position shows in this frame already.
    ContinueDrag();
    ContinueMove();
    const bool all = FullPresentThisFrame || MenuRelayoutRequested;
    // Cleared before the loop, so a request made while a menu is being drawn survives for the next
    // frame.
    MenuRelayoutRequested = 0;
    for (int i = 0; i < MenuOrderCount; ++i) {
        const int h = MenuOrder[i];
        MenuDescriptor& m = MenuDescriptors[h];
        m.Shown = MenuVisible(h);
        if (!m.Shown)
            continue;
        MenuLayout(h);
        MenuDraw(h, all);
    }
    if (DragObject)
        return;

    // The front-most visible and enabled menu under the pointer receives it.
    for (int i = MenuOrderCount - 1; i >= 0; --i) {
        const int h = MenuOrder[i];
        if (!MenuContains(h, MouseX, MouseY))
            continue;
        // A disabled menu still stops the search, so a click on it does not reach a menu behind.
        if (MenuDisableCounter[h] != 0)
            return;
        MenuObject* o = MenuObjectAt(h, MouseX, MouseY);
        if (!o)
            return;
        if (o->Kind == MENU_VAR && (o->Flags & OS_EDIT) && MoveHandle < 0) {
            if (EditVariable(h, o)) {
                // Poses as a fresh left click so that the code below runs the object's actions
                // after a typed value or a wheel step, though no button may be down.
                MouseButtons = MOUSE_LEFT;
                ClickEdge = MOUSE_LEFT;
            }
            // A right press that has just begun a drag must not count as a click as well.
            if (DragObject)
                return;
        }
        if (!(MouseButtons & (MOUSE_LEFT | MOUSE_RIGHT)))
            return;
        // A click on an object without actions goes to the nearest owner that has some.
        MenuObject* target = o;
        // A radio object ends the climb even without actions. If the top is passed, target is null
        // and the click is dropped.
        while (target && !target->Actions && !(target->Flags & OS_RADIO))
            target = target->Owner;
        if (target)
            MenuClickObject(h, target, MouseButtons, ClickEdge, ClickRepeat);
        return;
    }
}

void ToolkitApplyWindowMove()
{
    // The toolkit never asks to move the window.
}

void ToolkitControlPanelKeys()
{
    if (ControlKeyEdge != 1)
        return;
    // Tested before bit 0, so with both modifier bits set the whole screen is taken.
    if (KeyModifiers & 2) {
        SnapShot(0, 0, ScreenWidth, ScreenHeight);
        return;
    }
    if (KeyModifiers & 1) {
        // Searches from the front, so of overlapping menus the one seen under the pointer is
        // saved. Without a menu there, nothing happens.
        for (int i = MenuOrderCount - 1; i >= 0; --i) {
            const int h = MenuOrder[i];
            if (MenuContains(h, MouseX, MouseY)) {
                const MenuDescriptor& m = MenuDescriptors[h];
                SnapShot(m.X, m.Y, m.Width, m.Height);
                return;
            }
        }
    }
}

// The previous frame counts too, so a hold is still reported in the frame after its last one,
// until ToolkitEndMouseFrame clears it.
int ToolkitHoldsMouse()
{
    return HeldThisFrame || HeldPreviousFrame;
}

void ToolkitEndMouseFrame()
{
    HeldPreviousFrame = 0;
}

int ToolkitCursorShape()
{
    return HeldThisFrame ? ChosenCursorShape : 0;
}

// Must copy HeldThisFrame before clearing it. ContinueDrag or EditVariable sets it again while a
// drag lasts.
void ToolkitResetCursorState()
{
    HeldPreviousFrame = HeldThisFrame;
    HeldThisFrame = 0;
    ChosenCursorShape = 1;
}

void ToolkitRestoreInfoBubble()
{
    // No info bubble is ever pending: the toolkit shows none.
}

void ToolkitDrawInfoBubbles() {}

}  // namespace brix
