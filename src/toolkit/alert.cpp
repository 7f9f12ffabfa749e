// alert.cpp -- the alert box: built as a menu of its own, run in its own frames until a button is chosen.
#include "toolkit/alert.h"

#include "brix/initial_values.h"
#include "toolkit/bitmap.h"
#include "toolkit/charset.h"
#include "toolkit/menu.h"
#include "core/framework.h"
#include "core/hooks.h"
#include "display/clip.h"
#include "display/flipbox.h"
#include "display/surface.h"
#include "input/keyboard_mouse.h"
#include "platform/facade/window.h"

#include <string>
#include <vector>

namespace brix {

// Builds a modal dialog out of ordinary menu objects and runs it until an answer is settled.
// AlerteBuildMenu splits the '|' separated labels into linked button objects and leaves their
// number in AlertButtonCount, which Alerte reads right after the call. Alerte then lays out, draws
// and polls that menu frame by frame, and returns the 1-based button, 0 for Escape or -1 for a box
// without labels. The menu context and character set belong to the caller, so they are saved
// before the menu is built and restored once it is freed.
int AlertRunning = 0;
int AlertMenuHandle = -1;

namespace {

constexpr int SPACER_FLAGS = OS_NOFRAME | OS_NOFILL;

// Adds a frameless, unfilled string of one blank. It shows nothing but takes up room in the
// layout, which gives the box its margins.
void Spacer(int handle, int linkTo, int id, int link)
{
    MenuAddString(handle, linkTo, id, link, SPACER_FLAGS, 2, " ");
}

// Flag and style change together, with the same 2 and 0 that AlerteBuildMenu gives a default and a
// plain button. Null is accepted because a box may start with no default.
void SetDefault(MenuObject* button, bool on)
{
    if (!button)
        return;
    if (on) {
        button->Flags |= OS_DEFAULT;
        button->Style = 2;
    } else {
        button->Flags &= ~OS_DEFAULT;
        button->Style = 0;
    }
}

}  // namespace

int AlertButtonCount = 0;

namespace {
const InitialValues AlertStart(AlertRunning, AlertMenuHandle, AlertButtonCount);
}  // namespace

void ResetAlert()
{
    AlertStart.Restore();
}

int AlerteBuildMenu(int icon, const char* text, int defaultButton, const char* labels)
{
    // The labels live as long as the menu that shows them: one alert at a time.
    static std::vector<std::string> buttons;
    buttons.clear();
    bool stacked = false;
    if (labels && labels[0]) {
        const char* p = labels;
        if (*p == '~') {
            stacked = true;
            ++p;
        }
        const std::string list = p;
        if (!list.empty()) {
            size_t start = 0;
            for (;;) {
                const size_t bar = list.find('|', start);
                // "A|B" gives "\n A \n" and "\n B \n"; the blanks and line breaks pad the button
                // around its text. A trailing bar adds one more button with an empty label.
                buttons.push_back("\n " + list.substr(start, bar == std::string::npos ? bar : bar - start) + " \n");
                if (bar == std::string::npos)
                    break;
                start = bar + 1;
            }
        }
        if (buttons.empty() || int(buttons.size()) > ALERT_MAX_BUTTONS)
            FatalError("Alerte: Too many buttons");
        // Buttons count from 1, so 0 is accepted here and means that none is highlighted at first.
        if (defaultButton < 0 || defaultButton > int(buttons.size()))
            FatalError("Alerte: Unvalid default button value");
    }
    const int count = int(buttons.size());
    AlertButtonCount = count;

    const int h = MenuCreate();
    // The box is drawn by its own loop: it never enters the menus' display order.
    for (int i = 0; i < MenuOrderCount; ++i)
        if (MenuOrder[i] == h) {
            // The count drops first so that the shift stops at the old last entry: with 4, h, 6
            // the count becomes 2 and 6 moves into the place of h.
            --MenuOrderCount;
            for (int j = i; j < MenuOrderCount; ++j)
                MenuOrder[j] = MenuOrder[j + 1];
            break;
        }
    MenuAddBox(h, 0, ALERT_ID_BOX, LINK_FIRST, 0, 0);
    Spacer(h, ALERT_ID_BOX, 9998, LINK_CHILD);
    Spacer(h, 9998, 9999, LINK_DOWN_3);
    int textAfter = 9999;
    if (icon != 0) {
        // Icon numbers start at 1, 0 meaning none, so icon 3 is passed on as 2.
        MenuAddBitmap(h, 9999, ALERT_ID_ICON, LINK_RIGHT_3, SPACER_FLAGS, 1, &IconBitmap, icon - 1, icon - 1);
        textAfter = ALERT_ID_ICON;
    }
    MenuAddString(h, textAfter, ALERT_ID_TEXT, LINK_RIGHT_8, SPACER_FLAGS, 2, text ? text : "");
    Spacer(h, ALERT_ID_TEXT, 6666, LINK_DOWN_3);
    if (count > 0) {
        Spacer(h, 6666, 99, LINK_RIGHT_3);
        for (int k = 1; k <= count; ++k) {
            const bool isDefault = k == defaultButton;
            const int linkTo = k == 1 ? 99 : ALERT_ID_FIRST_BUTTON + k - 2;
            const int link = k == 1 ? LINK_DOWN_3 : (stacked ? LINK_DOWN_8 : LINK_RIGHT_8);
            MenuAddString(h, linkTo, ALERT_ID_FIRST_BUTTON + k - 1, link, isDefault ? OS_DEFAULT : 0, isDefault ? 2 : 0,
                          buttons[size_t(k - 1)].c_str());
        }
        if (!stacked) {
            Spacer(h, ALERT_ID_FIRST_BUTTON + count - 1, 5555, LINK_RIGHT_3);
            Spacer(h, ALERT_ID_FIRST_BUTTON, 7777, LINK_DOWN_3);
        }
    }
    MenuSetPosition(h, -1, -1, 0x100);
    return h;
}

int AlerteAvailable()
{
    return 1;
}

int Alerte(int icon, const char* text, int defaultButton, const char* labels)
{
    AlertRunning = 1;
    int result = -1;
    const bool messageOnly = !labels || !labels[0];

    MenuContextMemorise();
    ResetClip();
    CharSetMemorise();
    CharSetTransparent(1);
    // The box runs its own frames from inside one; called outside a frame, it begins one for
    // itself and leaves none open when it returns.
    const bool inFrame = LogScreen != nullptr;
    if (!inFrame)
        BeginFrame();

    if (!messageOnly)
        DimScreen();
    // Closes the frame in which the screen was dimmed, the caller's or the one begun above. Each
    // pass of the loop below opens and closes a frame of its own.
    EndFrame();
    const int h = AlerteBuildMenu(icon, text, defaultButton, labels);
    const int count = AlertButtonCount;
    std::vector<MenuObject*> objects;
    // Button k sits at index k - 1, while current and result stay 1-based; hence the subtraction
    // at each use.
    for (int k = 1; k <= count; ++k)
        objects.push_back(MenuFindObject(MenuDescriptors[h].First, ALERT_ID_FIRST_BUTTON + k - 1));

    int current = defaultButton;
    int seenKey = LastKey, seenButtons = MouseButtons;
    bool keyChanged = false, buttonsChanged = false;
    for (;;) {
        const bool pressed = result >= 1 && (objects[size_t(result - 1)]->Flags & OS_SELECTED);
        // A chosen button stays for a pressed frame: the toggle at the end of the loop sets
        // OS_SELECTED, the next pass draws it and toggles it off, and only then can the loop end.
        // It also waits while just one of key and mouse state has changed since the last pass.
        if (result != -1 && !pressed && keyChanged == buttonsChanged)
            break;

        // Taken before the Pump, so a left click counts only if no mouse button was already down.
        // A press still held from before the box opened cannot choose the button under it.
        const int heldBefore = MouseButtons;
        Upward.Pump();
        keyChanged = LastKey != seenKey;
        buttonsChanged = MouseButtons != seenButtons;
        seenKey = LastKey;
        seenButtons = MouseButtons;
        // A full redraw during the box shows the whole screen again, but over the dimmed
        // picture: the back buffer is not cleared under the box.
        const int wholeScreen = FullRefreshRequested;
        FullRefreshRequested = 0;
        BeginFrame();
        if (wholeScreen)
            FullPresentThisFrame = 1;
        MenuLayout(h);
        MenuDraw(h, 1);
        const MenuObject* under = MenuObjectAt(h, MouseX, MouseY);
        const int underId = under ? under->Id : -1;
        if (messageOnly) {
            EndFrame();
            break;
        }
        EndFrame();

        if (result == -1) {
            int key = NewKey;
            if (WheelAccumulator > 0)
                key = VK_LEFT;
            else if (WheelAccumulator < 0)
                key = VK_RIGHT;
            // Later tests win: the wheel replaces the key, and the right button, acting as Return,
            // replaces both.
            if (MouseButtons & MOUSE_RIGHT)
                key = VK_RETURN;
            const bool back = key == VK_LEFT || key == VK_UP || (key == VK_TAB && (KeyModifiers & 3));
            const bool forward = key == VK_RIGHT || key == VK_DOWN || (key == VK_TAB && !(KeyModifiers & 3));
            if (back || forward) {
                SetDefault(current >= 1 ? objects[size_t(current - 1)] : nullptr, false);
                // Wraps at both ends: with 3 buttons, forward from 3 gives 1 and back from 1 gives
                // 3. From 0, no default, forward gives 1 and back gives 3.
                if (forward)
                    current = current >= count ? 1 : current + 1;
                else
                    current = current <= 1 ? count : current - 1;
                SetDefault(objects[size_t(current - 1)], true);
                FullRefreshRequested = 1;
            } else if (key == VK_RETURN) {
                result = current;
            } else if (key == VK_ESCAPE) {
                result = 0;
            } else if ((MouseButtons & MOUSE_LEFT) && !heldBefore && underId >= ALERT_ID_FIRST_BUTTON &&
                       underId < ALERT_ID_FIRST_BUTTON + count) {
                result = underId - ALERT_ID_FIRST_BUTTON + 1;
            }
        }
        if (result >= 1)
            objects[size_t(result - 1)]->Flags ^= OS_SELECTED;
    }

    MenuFree(h);
    AlertMenuHandle = -1;
    if (!messageOnly) {
        PresentScreen();
        FullRefreshRequested = 1;
        // Waits for the release so that the press which closed the box is not read again by the
        // caller.
        WaitButtonsReleased();
        WaitKeysReleased();
    }
    CharSetRestore();
    // Alerte ended the caller's frame, so a new one is opened for it to go on drawing in and to
    // end itself.
    if (inFrame)
        BeginFrame();
    MenuRelayoutRequested = 1;
    FullRefreshRequested = 1;
    MenuContextRestore();
    AlertRunning = 0;
    return result;
}

int ShowFatalAlert(const char* text)
{
    // Without an open frame there is nothing to draw on: 0 tells the caller that no box was shown
    // and nothing was released.
    if (!LogScreen || !AlerteAvailable())
        return 0;
    // The text also goes to stderr, as a message box's does: it stays readable in a terminal
    // after the exit, and survives an alert box that cannot be drawn (no interface resources).
    std::fprintf(stderr, "Fatal Error: %s\n", text);
    FatalInProgress = 1;
    Alerte(3, text, 1, " QUIT ");
    ReleaseDirectDraw();
    return 1;
}

int AlerteOk(const char* text)
{
    return Alerte(3, text, 1, " OK ");
}

}  // namespace brix
