// alert_test.cpp -- the alert box: its menu, its keys and clicks, and FatalError's " QUIT " box.
#include "toolkit/alert.h"

#include "headless_fixture.h"

#include "input/keyboard_mouse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

using namespace brix;

namespace {

// Checks the alert box at two levels: the menu that AlerteBuildMenu makes, looked at object by
// object, and whole runs of Alerte and FatalError answered by scripted input. Alerte keeps control
// until a button is chosen, so a test queues its keys and clicks with KeyAt and ClickAt before the
// call. Each test starts inside an open frame with no menus. Calls that end the process run in the
// child process of a death test, so the test program itself goes on.
class Alerts : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartHeadlessFramework();
        MenuFreeAll();
        HeadlessSetPresentPeriod(FRAME_MS);
        PumpMessages();
        BeginFrame();
    }
    void TearDown() override
    {
        // LogScreen is set only while a frame is open. A test may have closed its frame, and then
        // there is nothing to end.
        if (LogScreen)
            EndFrame();
        HeadlessSetPresentPeriod(0);
        MenuFreeAll();
    }
    MenuObject* Find(int h, int id) { return MenuFindObject(MenuDescriptors[h].First, id); }
    // Centre of button k of the alert shown with these arguments.
    void ButtonCentre(int icon, const char* text, int def, const char* labels, int k, int* x, int* y)
    {
        // A button has no position until its menu is laid out, so a throwaway copy with the same
        // arguments is built and measured. It is freed again so that the alert under test is the
        // only menu.
        const int h = AlerteBuildMenu(icon, text, def, labels);
        MenuLayout(h);
        // Button k counts from 1, so button 1 has the first button id itself.
        const MenuObject* b = Find(h, ALERT_ID_FIRST_BUTTON + k - 1);
        *x = (b->Left + b->RightEdge) / 2;
        *y = (b->Top + b->Bottom) / 2;
        MenuFree(h);
    }
};

TEST_F(Alerts, TheBoxMenuAndItsLinks)
{
    const int h = AlerteBuildMenu(0, "Disk full", 1, " QUIT ");
    for (int i = 0; i < MenuOrderCount; ++i)
        EXPECT_NE(MenuOrder[i], h);  // drawn by the alert's own loop only
    MenuObject* box = GetMenuFirstItem(h);
    EXPECT_EQ(box->Id, ALERT_ID_BOX);
    // Each row names an object, the object it hangs from, the kind of link and the gap. {8888,
    // 9999, true, false, 8} reads: 8888 stands to the right of 9999, 8 away; a row with neither
    // flag set hangs below.
    struct Link {
        int id, from;
        bool right, child;
        int gap;
    } links[] = {{9998, 0, false, true, 0},     {9999, 9998, false, false, 3}, {8888, 9999, true, false, 8},
                 {6666, 8888, false, false, 3}, {99, 6666, true, false, 3},    {100, 99, false, false, 3},
                 {5555, 100, true, false, 3},   {7777, 100, false, false, 3}};
    for (const Link& l : links) {
        MenuObject* o = Find(h, l.id);
        ASSERT_NE(o, nullptr) << l.id;
        EXPECT_EQ(o->LinkedFrom, Find(h, l.from)) << l.id;
        MenuObject* from = Find(h, l.from);
        // The link is checked from both ends, because the object stores where it comes from and
        // its neighbour stores where it leads.
        EXPECT_EQ(l.child ? from->Child : (l.right ? from->Right : from->Down), o) << l.id;
        if (!l.child) {
            EXPECT_EQ(l.right ? o->GapRight : o->GapBelow, l.gap) << l.id;
        }
    }
    MenuObject* text = Find(h, ALERT_ID_TEXT);
    EXPECT_STREQ(static_cast<MenuStringPayload*>(text->Payload)->Text, "Disk full");
    EXPECT_EQ(text->Flags, OS_NOFRAME | OS_NOFILL);
    MenuObject* quit = Find(h, 100);
    // The label gains a space on each side and a line end before and after, so " QUIT " ends up
    // with two spaces at either side.
    EXPECT_STREQ(static_cast<MenuStringPayload*>(quit->Payload)->Text, "\n  QUIT  \n");
    EXPECT_EQ(quit->Flags, OS_DEFAULT);
    EXPECT_EQ(quit->Style, 2);
    EXPECT_EQ(Find(h, ALERT_ID_ICON), nullptr);
    MenuLayout(h);
    const MenuDescriptor& m = MenuDescriptors[h];
    // The box is centred on the 640 x 480 screen, and its place is known only after the layout.
    EXPECT_EQ(m.X, 320 - m.Width / 2);
    EXPECT_EQ(m.Y, 240 - m.Height / 2);
    EXPECT_GE(box->RightEdge, Find(h, 5555)->RightEdge);
    MenuFree(h);

    const int withIcon = AlerteBuildMenu(3, "x", 2, "A|B|C");
    EXPECT_EQ(Find(withIcon, ALERT_ID_ICON)->LinkedFrom, Find(withIcon, 9999));
    // Icons count from 1 and bitmaps from 0, so icon 3 shows bitmap 2.
    EXPECT_EQ(static_cast<MenuBitmapPayload*>(Find(withIcon, ALERT_ID_ICON)->Payload)->Normal, 2);
    EXPECT_EQ(Find(withIcon, ALERT_ID_TEXT)->LinkedFrom, Find(withIcon, ALERT_ID_ICON));
    // Default button 2 is the object with id 101, as the first button has id 100.
    EXPECT_EQ(Find(withIcon, 101)->Flags, OS_DEFAULT);
    EXPECT_EQ(Find(withIcon, 100)->Flags, 0);
    EXPECT_EQ(Find(withIcon, 100)->Style, 0);
    EXPECT_EQ(Find(withIcon, 101)->LinkedFrom, Find(withIcon, 100));
    EXPECT_EQ(Find(withIcon, 101)->GapRight, 8);
    MenuFree(withIcon);

    // A leading ~ stacks the buttons: the second hangs below the first instead of beside it, and
    // the objects 5555 and 7777 are not made.
    const int stacked = AlerteBuildMenu(0, "x", 0, "~A|B");
    EXPECT_EQ(Find(stacked, 100)->Down, Find(stacked, 101));
    EXPECT_EQ(Find(stacked, 101)->GapBelow, 8);
    EXPECT_EQ(Find(stacked, 5555), nullptr);
    EXPECT_EQ(Find(stacked, 7777), nullptr);
    MenuFree(stacked);
}

TEST_F(Alerts, BadButtonListsAreFatal)
{
    std::string many;
    // Builds 31 labels with 30 separators between them.
    for (int i = 0; i < 31; ++i)
        many += i ? "|b" : "b";
    EndFrame();  // outside a frame the fatal message goes to the message box
    // The default may be 0 for none or the number of an existing button, so both 4 of three
    // buttons and -1 are refused.
    EXPECT_EXIT(AlerteBuildMenu(0, "x", 4, "A|B|C"), ::testing::ExitedWithCode(1),
                "Alerte: Unvalid default button value");
    EXPECT_EXIT(AlerteBuildMenu(0, "x", -1, "A"), ::testing::ExitedWithCode(1), "Alerte: Unvalid default button value");
    EXPECT_EXIT(AlerteBuildMenu(0, "x", 0, many.c_str()), ::testing::ExitedWithCode(1), "Alerte: Too many buttons");
    // A lone ~ leaves no label at all and ends with the same message as too many.
    EXPECT_EXIT(AlerteBuildMenu(0, "x", 0, "~"), ::testing::ExitedWithCode(1), "Alerte: Too many buttons");
}

TEST_F(Alerts, KeysAndClicksChooseAButton)
{
    struct Case {
        const char* name;
        int defaultButton;
        const char* labels;
        // Unused places are 0 and are skipped when the keys are queued.
        int keys[3];
        int click;  // button to click, 0 none; -1 a right click anywhere
        int result;
    } cases[] = {
        {"Enter", 1, " QUIT ", {VK_RETURN}, 0, 1},
        {"Escape", 1, " QUIT ", {VK_ESCAPE}, 0, 0},
        {"left click", 1, " QUIT ", {}, 1, 1},
        {"Right twice wraps", 2, "A|B|C", {VK_RIGHT, VK_RIGHT, VK_RETURN}, 0, 1},
        {"Right once", 2, "A|B|C", {VK_RIGHT, VK_RETURN}, 0, 3},
        {"Left from the first", 1, "A|B|C", {VK_LEFT, VK_RETURN}, 0, 3},
        {"Tab", 1, "A|B", {VK_TAB, VK_RETURN}, 0, 2},
        {"stacked, no default", 0, "~A|B", {VK_RETURN}, 0, 0},
        {"click the second", 1, "A|B|C", {}, 2, 2},
        {"right click takes the default", 3, "A|B|C", {}, -1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int x = 0, y = 0;
        if (c.click > 0)
            ButtonCentre(0, "Question", c.defaultButton, c.labels, c.click, &x, &y);
        // The input is timed from 25 ms on, with four frames between keys so that each one is
        // handled in a frame of its own.
        DWORD at = 25;
        for (int key : c.keys)
            if (key) {
                KeyAt(at, key);
                at += 4 * FRAME_MS;
            }
        if (c.click > 0)
            ClickAt(at, x, y);
        // The point lies in the screen's corner, away from the buttons, since a right click counts
        // anywhere.
        if (c.click < 0)
            ClickAt(at, 5, 5, true);
        EXPECT_EQ(Alerte(0, "Question", c.defaultButton, c.labels), c.result);
        EXPECT_NE(LogScreen, nullptr);  // the caller goes on inside a frame
        EXPECT_EQ(AlertRunning, 0);
        // The alert must take down its own menu and leave the clip and character set stacks as
        // empty as it found them.
        EXPECT_EQ(MenuCount, 0);
        EXPECT_EQ(ClipDepth, 0);
        EXPECT_EQ(CharSetDepth, 0);
        // Plays out whatever input is still queued, which would otherwise reach the next case's
        // box.
        while (HeadlessPendingScript() > 0)
            HeadlessAdvance(FRAME_MS), PumpMessages();
    }
}

// The box stays over the dimmed picture, also after a key that redraws the whole screen.
TEST_F(Alerts, TheBoxStaysOverTheDimmedPicture)
{
    const int keyLists[][2] = {{VK_RETURN, 0}, {VK_RIGHT, VK_RETURN}, {VK_TAB, VK_RETURN}};
    for (const auto& keys : keyLists) {
        SCOPED_TRACE(keys[0]);
        const uint16_t grey = GetRgb(200, 180, 160);
        std::fill(LogScreen, LogScreen + ScreenWidth * ScreenHeight, grey);
        // Dims the picture once just to learn the expected colour; the grey is then painted again
        // because Alerte does its own dimming.
        DimScreen();
        const uint16_t dimmed = LogScreen[0];
        // With a colour that is neither the grey nor black, an undimmed picture or an empty screen
        // cannot pass the check below.
        ASSERT_NE(dimmed, grey);
        ASSERT_NE(dimmed, 0);
        std::fill(LogScreen, LogScreen + ScreenWidth * ScreenHeight, grey);
        DWORD at = 25;
        for (int key : keys)
            if (key) {
                KeyAt(at, key);
                at += 4 * FRAME_MS;
            }
        Alerte(0, "Question", 1, "A|B|C");
        // What the screen showed as the box closed: corners far from the box.
        for (auto [x, y] : {std::pair{5, 5}, std::pair{634, 474}})
            EXPECT_EQ(HeadlessPresentedPixel(x, y), dimmed) << x << ", " << y;
        while (HeadlessPendingScript() > 0)
            HeadlessAdvance(FRAME_MS), PumpMessages();
    }
}

TEST_F(Alerts, AMessageOnlyBoxReturnsAtOnce)
{
    const int presents = HeadlessPresentCount();
    // Without labels there is nothing to wait for: the box is presented once and -1 comes back,
    // distinct from the 0 of Escape. A null list and an empty one count alike.
    EXPECT_EQ(Alerte(0, "Working...", 0, nullptr), -1);
    EXPECT_EQ(HeadlessPresentCount(), presents + 1);
    EXPECT_NE(LogScreen, nullptr);
    EXPECT_EQ(Alerte(1, "Working...", 0, ""), -1);
}

TEST_F(Alerts, AlerteOkIsOneDefaultButton)
{
    KeyAt(25, VK_RETURN);
    EXPECT_EQ(AlerteOk("Saved"), 1);
}

TEST_F(Alerts, FatalErrorInAFrameShowsQuitAndEndsWithCodeOne)
{
    int x, y;
    // These must be the arguments FatalError ends up using, with the message already formatted, or
    // the click could miss the button.
    ButtonCentre(3, "Out of cheese", 1, " QUIT ", 1, &x, &y);
    // The click is queued inside the statement, so it exists only in the child process. The frame
    // is left open here, which makes FatalError draw its own box instead of using the message box.
    EXPECT_EXIT(
        {
            ClickAt(45, x, y);
            FatalError("Out of %s", "cheese");
        },
        ::testing::ExitedWithCode(1), "");
    // The box is up until the button is chosen: without input Escape is the only way out, and it
    // ends the process the same way.
    EXPECT_EXIT(
        {
            KeyAt(25, VK_ESCAPE);
            FatalError("Bye");
        },
        ::testing::ExitedWithCode(1), "");
}

}  // namespace
