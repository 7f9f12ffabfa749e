// menu_test.cpp -- menus: objects and their links, sizes, actions and clicks, variables, conditions,
// hiding and restoring, positions and the rules by which fatal misuse is refused.
#include "toolkit/menu.h"

#include "headless_fixture.h"

#include "toolkit/bitmap.h"
#include "input/keyboard_mouse.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace brix;

namespace {

// Drives the menu library through its calls on a headless 640 by 480 framework and checks the
// state left in objects, descriptors and global counters. A typical test creates a menu, adds
// objects that each name the id they are linked from, then clicks, updates the selection or lays
// the menu out. That state is global, so the framework is started afresh for each test and
// remaining menus are freed afterwards. Fatal misuse ends the process with code 1; EXPECT_EXIT
// runs it in a child process, so the menus of the running test stay as they were.
class Menus : public ::testing::Test {
protected:
    void SetUp() override { StartHeadlessFramework(); }
    void TearDown() override { MenuFreeAll(); }
};

TEST_F(Menus, CreatingAndFreeingFollowsAStack)
{
    const int a = MenuCreate(), b = MenuCreate();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(MenuOrderCount, 2);
    EXPECT_EQ(MenuOrder[1], b);  // the newest is at the front
    EXPECT_EQ(GetMenuDescriptor(b), &MenuDescriptors[1]);
    MenuFree(b);
    EXPECT_EQ(MenuCount, 1);
    EXPECT_EQ(MenuOrderCount, 1);
    // The handle is an index into the descriptors, so once b is freed its number 1 is handed out
    // again.
    EXPECT_EQ(MenuCreate(), 1);
}

TEST_F(Menus, DefaultSizesAndTheFrame)
{
    int var = 0;
    const int h = MenuCreate();
    // The text sizes agree with 8 pixels a character, one more for the whole text and 2 for the
    // frame on each side: "abc\nde" without a frame is 3 * 8 + 1 = 25 by 2 * 8 + 1 = 17, and one
    // framed character is 8 + 1 + 4 = 13. OS_VERTICAL stacks "abcd" to 9 by 33. A braced list is
    // evaluated in order, so each object exists before the next one links to it.
    struct Case {
        MenuObject* object;
        int kind, width, height;
    } cases[] = {
        {MenuAddBox(h, 0, 1, LINK_FIRST, 0, 0), MENU_BOX, 54, 54},
        {MenuAddChar(h, 1, 2, LINK_CHILD, 0, 0, 'a', 'b'), MENU_CHAR, 13, 13},
        {MenuAddString(h, 2, 3, LINK_RIGHT, OS_NOFRAME, 0, "abc\nde"), MENU_STRING, 25, 17},
        {MenuAddVar(h, 3, 4, LINK_RIGHT, 0, 0, &var, 4, 0, 95, VAR_WRITABLE), MENU_VAR, 45, 13},
        {MenuAddUser(h, 4, 5, LINK_DOWN, OS_NOFRAME, 0, nullptr), MENU_USER, 9, 9},
        {MenuAddBitmap(h, 5, 6, LINK_DOWN, OS_NOFRAME, 0, &IconBitmap, 0, 0), MENU_BITMAP, IconBitmap.FrameWidth,
         IconBitmap.FrameHeight},
        {MenuAddBox(h, 6, 7, MenuSetSize(LINK_RIGHT, 20, 10), 0, 0), MENU_BOX, 20, 10},  // a set size adds no frame
        {MenuAddBox(h, 7, 8, LINK_DOWN, OS_SEPARATOR, 0), MENU_BOX, 13, 7},
        {MenuAddString(h, 8, 9, LINK_DOWN, OS_NOFRAME | OS_VERTICAL, 0, "abcd"), MENU_STRING, 9, 33},
        {MenuAddString(h, 9, 10, LINK_DOWN, OS_NOFRAME | OS_TALL, 0, "ab"), MENU_STRING, 17, 13},
        {MenuAddBox(h, 10, 11, LINK_NONE, 0, 0), MENU_BOX, 54, 54},  // not linked, still framed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object->Id);
        EXPECT_EQ(c.object->Kind, c.kind);
        EXPECT_EQ(c.object->Width, c.width);
        EXPECT_EQ(c.object->Height, c.height);
    }
    // The caller passed only OS_SEPARATOR; the library adds the horizontal stretch itself.
    EXPECT_TRUE(cases[7].object->Flags & OS_FILLX);
    // No step is passed in; 9 is a tenth of the range 0 to 95, rounded down.
    EXPECT_EQ(static_cast<VarRecord*>(cases[3].object->Payload)->Step, 9);
    EXPECT_EQ(MenuFindObject(GetMenuFirstItem(h), 11), nullptr);  // never linked
    // An object made with LINK_NONE is in no menu's tree, so the test owns it and must release it
    // itself.
    std::free(cases[10].object);
}

TEST_F(Menus, LinksGapsAndOwners)
{
    const int h = MenuCreate();
    MenuObject* root = MenuAddBox(h, 0, 1, LINK_FIRST, 0, 0);
    MenuObject* child = MenuAddBox(h, 1, 2, LINK_CHILD, 0, 0);
    // Codes 0 to 3 link to the right and 4 to 7 downwards, both with gaps of 0, 3, 8 and 16
    // pixels; 10 and 11 are right and down without a gap.
    struct Case {
        int link;
        int gapRight, gapBelow;
        bool right;
    } cases[] = {{0, 0, 0, true},  {1, 3, 0, true},  {2, 8, 0, true},   {3, 16, 0, true}, {4, 0, 0, false},
                 {5, 0, 3, false}, {6, 0, 8, false}, {7, 0, 16, false}, {10, 0, 0, true}, {11, 0, 0, false}};
    // The chain starts at the child with id 2, and each new object becomes the one linked from
    // next. No object is thus given two right or two lower neighbours, which would be fatal.
    int from = 2, id = 10;
    for (const Case& c : cases) {
        MenuObject* o = MenuAddBox(h, from, id, c.link, 0, 0);
        MenuObject* at = MenuFindObject(root, from);
        EXPECT_EQ(c.right ? at->Right : at->Down, o) << c.link;
        EXPECT_EQ(o->LinkedFrom, at);
        EXPECT_EQ(o->Owner, root) << c.link;  // the owner of the object linked from
        EXPECT_EQ(o->GapRight, c.gapRight) << c.link;
        EXPECT_EQ(o->GapBelow, c.gapBelow) << c.link;
        from = id++;
    }
    EXPECT_EQ(child->Owner, root);
    EXPECT_EQ(child->LinkedFrom, root);
    // Object 10 has a right neighbour but no child yet, so its child link is free for the label.
    MenuObject* label = MenuAddString(h, 10, 50, LINK_CHILD, 0, 0, "group");
    MenuAddBox(h, 50, 51, LINK_CHILD_TIGHT, 0, 0);
    // The label was created without this flag; linking object 51 as its child sets it.
    EXPECT_TRUE(label->Flags & OS_HASCHILD);
    // Depth first: child subtree, then right, then down.
    EXPECT_EQ(MenuFindObject(root, 51)->Owner, label);
}

TEST_F(Menus, LinkingMisuseIsFatal)
{
    struct Case {
        const char* message;
        void (*misuse)();
    } cases[] = {
        {"MenuLinkFirst: Duplicate First in menu",
         [] {
             int h = MenuCreate();
             MenuAddBox(h, 0, 1, LINK_FIRST, 0, 0);
             MenuAddBox(h, 0, 2, LINK_FIRST, 0, 0);
         }},
        {"MenuFindObject: Null Pointer",
         [] {
             int h = MenuCreate();
             // The menu has no first object, so the search for the object to link from starts at a
             // null pointer.
             MenuAddBox(h, 0, 1, LINK_RIGHT, 0, 0);
         }},
        {"MenuLinkRight: Parent not found",
         [] {
             int h = MenuCreate();
             MenuAddBox(h, 0, 1, LINK_FIRST, 0, 0);
             MenuAddBox(h, 7, 2, LINK_RIGHT, 0, 0);
         }},
        {"MenuLinkRight: Duplicate next",
         [] {
             int h = MenuCreate();
             MenuAddBox(h, 0, 1, LINK_FIRST, 0, 0);
             MenuAddBox(h, 1, 2, 1, 0, 0);
             // Codes 1 and 2 differ only in their gap. Both want the right link of object 1, which
             // is already taken.
             MenuAddBox(h, 1, 3, 2, 0, 0);
         }},
        {"MenuLinkDown: Parent not found",
         [] {
             int h = MenuCreate();
             MenuAddBox(h, 0, 1, LINK_FIRST, 0, 0);
             MenuAddBox(h, 7, 2, LINK_DOWN, 0, 0);
         }},
        {"MenuLinkDown: Duplicate down",
         [] {
             int h = MenuCreate();
             MenuAddBox(h, 0, 1, LINK_FIRST, 0, 0);
             MenuAddBox(h, 1, 2, 5, 0, 0);
             // Codes 5 and 11 both use the down link, so the second is a duplicate although the
             // codes differ.
             MenuAddBox(h, 1, 3, 11, 0, 0);
         }},
        {"MenuLinkChild: Duplicate child",
         [] {
             int h = MenuCreate();
             MenuAddBox(h, 0, 1, LINK_FIRST, 0, 0);
             MenuAddBox(h, 1, 2, 8, 0, 0);
             // Codes 8 and 12 are both child links, and an object has room for one first child;
             // more children are linked from that one.
             MenuAddBox(h, 1, 3, 12, 0, 0);
         }},
        {"MenuLinkChild: Cannot link to OS_RADIO",
         [] {
             int h = MenuCreate();
             MenuAddBox(h, 0, 1, LINK_FIRST, OS_RADIO, 0);
             MenuAddBox(h, 1, 2, 8, 0, 0);
         }},
        {"MenuLinkObject: Bad menu handle", [] { MenuAddBox(5, 0, 1, LINK_FIRST, 0, 0); }},
        {"MenuFree: Bad menu handle", [] { MenuFree(0); }},
        {"MenuFree: Not the most recent menu",
         [] {
             MenuCreate();
             MenuCreate();
             // Menus are freed in reverse order of creation, and here menu 1 is still the newest.
             MenuFree(0);
         }},
        {"GetMenuDescriptor: menu not found", [] { GetMenuDescriptor(3); }},
        {"GetMenuFirstItem: menu not found", [] { GetMenuFirstItem(3); }},
        {"No First Object in Menu", [] { GetMenuFirstItem(MenuCreate()); }},
        {"MenuAddVar: Allowed sizes are 1,2,4",
         [] {
             static int v;
             int h = MenuCreate();
             MenuAddVar(h, 0, 1, LINK_FIRST, 0, 0, &v, 3, 0, 1, 1);
         }},
        {"MenuAddOptionSwitch: No STRING and no BITMAP specified",
         [] {
             static int v;
             int h = MenuCreate();
             // The picture number -1 and the null text both mean "none", which leaves the switch
             // with nothing to show.
             MenuAddOptionSwitch(h, 0, 1, LINK_FIRST, 0, 0, -1, nullptr, &v, 4, -1, 1, nullptr, -1);
         }},
        {"Unable to create menu",
         [] {
             // The loop makes MENU_MAX + 1 calls: the table is filled first and the last call
             // fails.
             for (int i = 0; i <= MENU_MAX; ++i)
                 MenuCreate();
         }},
        {"MenuSetPosition: Unable to auto-center an empty menu tree",
         [] { MenuSetPosition(MenuCreate(), 0, 0, 0x100); }},
    };
    // Each case runs in its own child process and so starts without menus. That is why handle 0 is
    // already bad in the MenuFree case, whatever the cases before it created.
    for (const Case& c : cases)
        EXPECT_EXIT(c.misuse(), ::testing::ExitedWithCode(1), c.message) << c.message;
}

TEST_F(Menus, StylesSplitForTextObjects)
{
    int var = 0;
    const int h = MenuCreate();
    // The upper 16 bits hold the text style and the lower 16 the object's style: 0x30002 splits
    // into 3 and 2. When the upper half is zero, as with 5 below, the one number serves for both.
    MenuObject* s = MenuAddString(h, 0, 1, LINK_FIRST, 0, 0x30002, "x");
    MenuObject* v = MenuAddVar(h, 1, 2, LINK_RIGHT, 0, 5, &var, 4, 0, 9, 1);
    EXPECT_EQ(s->Style, 2);
    EXPECT_EQ(static_cast<MenuStringPayload*>(s->Payload)->TextStyle, 3);
    EXPECT_EQ(v->Style, 5);
    EXPECT_EQ(static_cast<VarRecord*>(v->Payload)->TextStyle, 5);
}

TEST_F(Menus, VariablesKeepTheirLimits)
{
    int32_t v4 = 0;
    int8_t v1 = 0;
    int16_t v2 = 0;
    // With VAR_WRAP the ten values 0 to 9 form a ring: 12 becomes 2, -1 becomes 9 and 35 becomes
    // 5. Without it the value stops at the nearer limit. VAR_NO_LIMITS skips both, but the
    // variable's size still cuts the value: 0x18000 keeps 0x8000 in 16 bits, read back with its
    // sign as -32768.
    struct Case {
        void* address;
        int size, minimum, maximum, flags, value, stored;
    } cases[] = {
        {&v4, 4, 0, 9, VAR_WRITABLE | VAR_WRAP, 12, 2},
        {&v4, 4, 0, 9, VAR_WRITABLE | VAR_WRAP, -1, 9},
        {&v4, 4, 0, 9, VAR_WRITABLE | VAR_WRAP, 35, 5},
        {&v4, 4, 0, 9, VAR_WRITABLE, 12, 9},
        {&v4, 4, 0, 9, VAR_WRITABLE, -3, 0},
        {&v4, 4, 0, 9, VAR_WRITABLE | VAR_NO_LIMITS, 1234, 1234},
        {&v1, 1, 0, 0, VAR_WRITABLE | VAR_NO_LIMITS, 0x1FF, -1},  // the low 8 bits
        {&v2, 2, 0, 0, VAR_WRITABLE | VAR_NO_LIMITS, 0x18000, -32768},
        {&v1, 1, -5, 5, VAR_WRITABLE, 100, 5},
    };
    for (const Case& c : cases) {
        // A record filled in by hand is enough, since setting and reading a variable need no menu
        // or object.
        VarRecord var{};
        var.Address = c.address;
        var.Size = c.size;
        var.Minimum = c.minimum;
        var.Maximum = c.maximum;
        var.LimitFlags = c.flags;
        MenuSetVar(&var, c.value);
        EXPECT_EQ(MenuGetValueVar(&var), c.stored) << c.value << " flags " << c.flags;
    }
    // LimitFlags stays zero from the braces, so 7 is refused although it lies within 0 to 9.
    VarRecord readOnly{};
    readOnly.Address = &v4;
    readOnly.Size = 4;
    readOnly.Maximum = 9;
    v4 = 3;
    MenuSetVar(&readOnly, 7);
    EXPECT_EQ(v4, 3);  // without the writable flag nothing is stored
}

TEST_F(Menus, ClickFlagsDecideWhenActionsFire)
{
    // The buttons are those held, the edge those that went down in this frame, and repeat tells
    // whether a repeat is due. With 0x43 both buttons must go down together, so an edge of 1 with
    // both held is not enough. With 0x83 either button fires, but not the two at once.
    struct Case {
        int flags, buttons, edge, repeat;
        bool fires;
    } cases[] = {
        {-1, MOUSE_LEFT, MOUSE_LEFT, 0, true},
        {-1, MOUSE_RIGHT, MOUSE_RIGHT, 0, true},
        {-1, MOUSE_LEFT, 0, 0, false},  // held, but not gone down in this frame
        {0x43, 3, 3, 0, true},
        {0x43, 3, 1, 0, false},
        {0x43, 1, 1, 0, false},
        {0x83, 1, 1, 0, true},
        {0x83, 3, 3, 0, false},
        {0x83, 2, 2, 0, true},
        {CLICK_LEFT | CLICK_LEFT_ALWAYS, 1, 0, 0, true},
        {CLICK_LEFT | CLICK_LEFT_REPEAT, 1, 0, 1, true},
        {CLICK_LEFT | CLICK_LEFT_REPEAT, 1, 0, 0, false},
        {CLICK_RIGHT, MOUSE_LEFT, MOUSE_LEFT, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClickFires(CheckClickType(c.flags), c.buttons, c.edge, c.repeat) != 0, c.fires)
            << std::hex << c.flags << " buttons " << c.buttons << " edge " << c.edge;
    EXPECT_EQ(CheckClickType(-1), 3);
    // These combinations contradict themselves: 0xC3 asks for 0x40 and 0x80 at once, while 0x41
    // and 0x81 set one of them without both low button bits.
    for (int bad : {0x15, 0x2A, 0xC3, 0x41, 0x81})
        EXPECT_EXIT(CheckClickType(bad), ::testing::ExitedWithCode(1), "CheckClickType: ") << bad;
}

TEST_F(Menus, SwitchesChangeTheirVariable)
{
    int32_t v = 0;
    const int h = MenuCreate();
    MenuObject* toggle = MenuAddBox(h, 0, 1, LINK_FIRST, 0, 0);
    MenuObject* narrow = MenuAddBox(h, 1, 2, LINK_RIGHT, 0, 0);
    MenuObject* equal = MenuAddBox(h, 2, 3, LINK_RIGHT, 0, 0);
    // The arguments after the size are a mask and a value: the variable is masked, then the value
    // is toggled in it. With mask -1 the clicks give 0, 4 and 0 again. With ~7, 0x1F is first cut
    // to 0x18 and becomes 0x1C, so the low three bits act as one field.
    MenuActionSwitch(h, 1, &v, 4, -1, 4, -1);
    MenuActionSwitch(h, 2, &v, 4, ~7, 4, -1);
    MenuActionSwitch(h, 3, &v, 4, 0, 3, CLICK_LEFT | CLICK_SWITCH_EQUAL);
    MenuClickObject(h, toggle, MOUSE_LEFT, MOUSE_LEFT, 0);
    EXPECT_EQ(v, 4);
    MenuClickObject(h, toggle, MOUSE_LEFT, MOUSE_LEFT, 0);
    EXPECT_EQ(v, 0);
    v = 0x1F;
    MenuClickObject(h, narrow, MOUSE_RIGHT, MOUSE_RIGHT, 0);
    EXPECT_EQ(v, 0x1C);
    MenuClickObject(h, equal, MOUSE_LEFT, MOUSE_LEFT, 0);
    EXPECT_EQ(v, 3);
    MenuClickObject(h, equal, MOUSE_RIGHT, MOUSE_RIGHT, 0);  // left only
    EXPECT_EQ(v, 3);
    EXPECT_EXIT(MenuActionSwitch(h, 1, &v, 8, 1, 1, -1), ::testing::ExitedWithCode(1),
                "MenuActionSwitch: Allowed sizes are 1,2,4");
    EXPECT_EXIT(MenuActionSwitch(h, 99, &v, 4, 1, 1, -1), ::testing::ExitedWithCode(1),
                "MenuActionSwitch: Object not found");
}

TEST_F(Menus, SelectionFollowsTheVariableAndPopUpsFollowTheSelection)
{
    int32_t v = 0;
    const int h = MenuCreate();
    MenuAddBox(h, 0, 1, LINK_FIRST, 0, 0);
    MenuObject* bits = MenuAddBox(h, 1, 2, LINK_CHILD, 0, 0);
    MenuObject* equal = MenuAddBox(h, 2, 3, LINK_RIGHT, 0, 0);
    MenuObject* panel = MenuAddBox(h, 3, 4, LINK_DOWN, 0, 0);
    MenuObject* opener = MenuAddBox(h, 4, 5, LINK_RIGHT, 0, 0);
    MenuObject* target = MenuAddBox(h, 5, 6, LINK_DOWN, OS_HIDDEN, 0);
    MenuActionSwitch(h, 2, &v, 4, -1, 6, -1);
    MenuActionSwitch(h, 3, &v, 4, 0, 6, CLICK_LEFT | CLICK_SWITCH_EQUAL);
    MenuActionPopUp(h, 5, 6, -1);
    (void)panel;
    // The plain switch counts as selected when the bits of 6 are all set, whatever else is, so 7
    // and 14 qualify and 2 does not. CLICK_SWITCH_EQUAL demands exactly 6.
    struct Case {
        int value;
        bool bits, equal;
    } cases[] = {{6, true, true}, {7, true, false}, {2, false, false}, {14, true, false}};
    for (const Case& c : cases) {
        v = c.value;
        MenuUpdateSelection(h);
        EXPECT_EQ((bits->Flags & OS_SELECTED) != 0, c.bits) << c.value;
        EXPECT_EQ((equal->Flags & OS_SELECTED) != 0, c.equal) << c.value;
    }
    MenuUpdateSelection(h);
    // The opener has not been selected yet, so an update leaves its target hidden.
    EXPECT_TRUE(target->Flags & OS_HIDDEN);
    MenuClickObject(h, opener, MOUSE_LEFT, MOUSE_LEFT, 0);  // a pop-up toggles its object's selection
    EXPECT_TRUE(opener->Flags & OS_SELECTED);
    // The click changes only the opener's selection; the target's visibility follows at the next
    // update, so the update must come before the check.
    MenuUpdateSelection(h);
    EXPECT_FALSE(target->Flags & OS_HIDDEN);
    EXPECT_EQ(target->Shown, 1);
    MenuClickObject(h, opener, MOUSE_LEFT, MOUSE_LEFT, 0);
    MenuUpdateSelection(h);
    EXPECT_TRUE(target->Flags & OS_HIDDEN);
    EXPECT_EQ(target->Shown, 0);
    EXPECT_EXIT(MenuActionPopUp(h, 5, 5, -1), ::testing::ExitedWithCode(1), "Cannot PopUp itself !");
    EXPECT_EXIT(MenuActionPopUp(h, 5, 77, -1), ::testing::ExitedWithCode(1), "MenuActionPopUp: Object not found");
}

TEST_F(Menus, RadioMembersSelectOneOfTheirGroup)
{
    int32_t choice = 0;
    const int h = MenuCreate();
    // The three members below share this box as their owner. That makes them one group, although
    // they are linked to each other both sideways and downwards.
    MenuAddBox(h, 0, 1, LINK_FIRST, 0, 0);
    MenuObject* a = MenuAddBox(h, 1, 2, LINK_CHILD, OS_RADIO | OS_SELECTED, 0);
    MenuObject* b = MenuAddBox(h, 2, 3, LINK_RIGHT, OS_RADIO, 0);
    MenuObject* c = MenuAddBox(h, 3, 4, LINK_DOWN, OS_RADIO, 0);
    MenuActionSwitch(h, 4, &choice, 4, 0, 3, CLICK_LEFT | CLICK_SWITCH_EQUAL);
    MenuClickObject(h, c, MOUSE_LEFT, MOUSE_LEFT, 0);
    EXPECT_FALSE(a->Flags & OS_SELECTED);
    EXPECT_FALSE(b->Flags & OS_SELECTED);
    EXPECT_TRUE(c->Flags & OS_SELECTED);
    EXPECT_EQ(choice, 3);  // its actions ran
    // If the action ran again it would put 3 back, so a remaining 9 proves that the click did
    // nothing.
    choice = 9;
    MenuClickObject(h, c, MOUSE_LEFT, MOUSE_LEFT, 0);  // already selected: ignored
    EXPECT_EQ(choice, 9);
    // This member has no action of its own, yet the group's selection must still move to it.
    MenuClickObject(h, a, MOUSE_LEFT, MOUSE_LEFT, 0);
    EXPECT_TRUE(a->Flags & OS_SELECTED);
    EXPECT_FALSE(c->Flags & OS_SELECTED);
}

int CallCount = 0, CalledWithId = 0;
// Callback for an option switch. It counts clicks only, so calls with another code do not disturb
// the count, and it notes which id the library reports as current.
int CountCall(int code)
{
    if (code == MENU_CALL_CLICK) {
        ++CallCount;
        CalledWithId = MenuCurrentId;
    }
    return 0;
}

TEST_F(Menus, OptionSwitchesUseAutomaticIdsAndShareTheirActions)
{
    // The counters are globals that keep their values between tests or repeated runs, so they
    // start from zero here.
    CallCount = CalledWithId = 0;
    int32_t v = 0;
    const int h = MenuCreate();
    MenuAddBox(h, 0, 1, LINK_FIRST, 0, 0);
    MenuAddOptionSwitch(h, 1, 10, LINK_CHILD, 0, 0, 0, "sound", &v, 4, -1, 1, CountCall, -1);
    MenuAddOptionSwitch(h, 10, 11, LINK_DOWN, 0, 0, 2, "music", &v, 4, -1, 2, nullptr, -1);
    MenuObject* root = GetMenuFirstItem(h);
    // Each option switch makes a box with the given id and, inside it, a gadget and a label with
    // automatic ids. Two switches use up 153284 to 153287. The exact numbers hold because the
    // fixture resets the library before the test.
    MenuObject* gadget = MenuFindObject(root, 153284);
    MenuObject* label = MenuFindObject(root, 153285);
    ASSERT_NE(gadget, nullptr);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(MenuFindObject(root, 153286), nullptr);
    ASSERT_NE(MenuFindObject(root, 153287), nullptr);
    EXPECT_EQ(MenuAutoId, 153288);
    EXPECT_EQ(gadget->Kind, MENU_BITMAP);
    // The picture number 0 given above is the selected picture, and the next one, 1, is the normal
    // one.
    EXPECT_EQ(static_cast<MenuBitmapPayload*>(gadget->Payload)->Normal, 1);
    EXPECT_EQ(static_cast<MenuBitmapPayload*>(gadget->Payload)->Selected, 0);
    EXPECT_EQ(gadget->Owner, MenuFindObject(root, 10));
    EXPECT_EQ(label->LinkedFrom, gadget);
    EXPECT_EQ(label->GapRight, 3);
    // The label carries the same actions as the gadget, so a click on the text switches too. The
    // count of 1 shows that one click does not run the actions twice.
    MenuClickObject(h, label, MOUSE_LEFT, MOUSE_LEFT, 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(CallCount, 1);
    EXPECT_EQ(CalledWithId, 10);  // the box's id
    MenuClickObject(h, MenuFindObject(root, 153286), MOUSE_LEFT, MOUSE_LEFT, 0);
    // The second switch toggles bit 2 and leaves the first one's bit alone: 1 becomes 3.
    EXPECT_EQ(v, 3);
    MenuUpdateSelection(h);
    EXPECT_TRUE(gadget->Flags & OS_SELECTED);
}

TEST_F(Menus, HideDisableAndRestore)
{
    const int a = MenuCreate();
    MenuListHide();
    EXPECT_EQ(MenuHideCounter[a], 1);
    const int b = MenuCreate();
    // Hiding counts only for the menus that exist at that moment; one created later starts at
    // zero.
    EXPECT_EQ(MenuHideCounter[b], 0);
    // Menu b must go before the restore, which would otherwise lower a counter that was not
    // raised. That is the fatal case tested further down.
    MenuFree(b);
    MenuListRestore();
    EXPECT_EQ(MenuHideCounter[a], 0);
    MenuListDisable();
    EXPECT_EQ(MenuDisableCounter[a], 1);
    // The same call undoes a hide or a disable, whichever was recorded last.
    MenuListRestore();
    EXPECT_EQ(MenuDisableCounter[a], 0);
    EXPECT_EXIT(MenuListRestore(), ::testing::ExitedWithCode(1), "MenuListRestore: Nothing to restore !");
    EXPECT_EXIT(
        {
            MenuListHide();
            MenuCreate();
            MenuListRestore();
        },
        ::testing::ExitedWithCode(1), "MenuListRestore: Too many times enabled menu");
    EXPECT_EXIT(
        {
            for (int i = 0; i <= MENU_MEMO_MAX; ++i)
                MenuListHide();
        },
        ::testing::ExitedWithCode(1), "MenuListHide: Too many memo");
    EXPECT_EXIT(
        {
            for (int i = 0; i <= MENU_MEMO_MAX; ++i)
                MenuListDisable();
        },
        ::testing::ExitedWithCode(1), "MenuListDisable: Too many memo");
}

TEST_F(Menus, VisibilityConditions)
{
    int32_t status = 0;
    const int h = MenuCreate();
    MenuAddBox(h, 0, 1, LINK_FIRST, 0, 0);
    MenuObject* o = MenuAddBox(h, 1, 2, LINK_CHILD, 0, 0);
    MenuObject* after = MenuAddBox(h, 2, 3, LINK_RIGHT, 0, 0);
    // The object needs bit 4 of the variable. The handle -1 in the next call attaches the
    // condition to the whole menu, which needs bit 1.
    MenuLinkStatusVar(h, 2, &status, 4, 0x4);
    MenuLinkStatusVar(h, -1, &status, 4, 0x1);
    EXPECT_TRUE(o->Flags & OS_STATUS);
    EXPECT_TRUE(MenuDescriptors[h].Flags & MENU_STATUS);
    EXPECT_EQ(MenuVisible(h), 0);
    status = 1;
    EXPECT_EQ(MenuVisible(h), 1);
    MenuUpdateSelection(h);
    EXPECT_EQ(o->Shown, 0);
    EXPECT_EQ(after->Shown, 0);  // hidden with the object it is linked from
    // 5 is 4 + 1, so both the menu's and the object's conditions hold.
    status = 5;
    MenuUpdateSelection(h);
    EXPECT_EQ(o->Shown, 1);
    EXPECT_EQ(after->Shown, 1);
    // The hide counter wins over the status condition, which still holds at this point.
    MenuHideCounter[h] = 1;
    EXPECT_EQ(MenuVisible(h), 0);
    MenuHideCounter[h] = 0;
    EXPECT_EXIT(MenuLinkStatusVar(h, 2, &status, 4, 1), ::testing::ExitedWithCode(1),
                "MenuLinkStatusVar: Cannot set multiple Links");
    EXPECT_EXIT(MenuLinkStatusVar(h, -1, &status, 4, 1), ::testing::ExitedWithCode(1),
                "MenuLinkStatusVar: Cannot set multiple Links");
    EXPECT_EXIT(MenuLinkStatusVar(h, 9, &status, 4, 1), ::testing::ExitedWithCode(1),
                "MenuLinkStatusVar: Object not found");
    EXPECT_EXIT(MenuLinkStatusVar(7, 9, &status, 4, 1), ::testing::ExitedWithCode(1),
                "MenuLinkStatusVar: Bad menu handle");
}

TEST_F(Menus, PositionsAndCentring)
{
    const int h = MenuCreate();
    MenuAddBox(h, 0, 1, LINK_FIRST, 0, 0);  // 54 x 54
    // With 0x100 the point is the menu's centre, and -1 stands for the middle of the 640 by 480
    // screen, so the left edge is 320 - 54 / 2 = 293. With 0x200 x is the right edge (100 - 54 =
    // 46), and with 0x400 y is the bottom edge (80 - 54 = 26).
    struct Case {
        int x, y, flags, left, top;
    } cases[] = {{-1, -1, 0x100, 320 - 27, 240 - 27},
                 {100, -1, 0x100, 100 - 27, 240 - 27},
                 {100, 50, 0, 100, 50},
                 {100, 80, 0x200, 46, 80},
                 {100, 80, 0x400, 100, 26},
                 {100, 80, 0x600, 46, 26}};
    for (const Case& c : cases) {
        FullRefreshRequested = 0;
        MenuSetPosition(h, c.x, c.y, c.flags);
        EXPECT_EQ(MenuDescriptors[h].X, c.left) << c.flags;
        EXPECT_EQ(MenuDescriptors[h].Y, c.top) << c.flags;
        EXPECT_EQ(FullRefreshRequested, 1);
    }
    FullRefreshRequested = 0;
    // 0x800 sets the position without asking for a full refresh, and it is kept in the
    // descriptor's flags.
    MenuSetPosition(h, 0, 0, 0x800);
    EXPECT_EQ(FullRefreshRequested, 0);
    EXPECT_EQ(MenuDescriptors[h].PositionFlags, 0x800);
}

TEST_F(Menus, LayoutPlacesChildrenInsideAndNeighboursBeside)
{
    const int h = MenuCreate();
    MenuObject* root = MenuAddBox(h, 0, 1, LINK_FIRST, 0, 0);
    MenuObject* a = MenuAddBox(h, 1, 2, LINK_CHILD, 0, 0);          // 54 x 54
    MenuObject* b = MenuAddBox(h, 2, 3, LINK_RIGHT_8, 0, 0);        // 8 to the right
    MenuObject* c = MenuAddBox(h, 2, 4, LINK_DOWN_3, OS_FILLX, 0);  // below, stretched
    MenuSetPosition(h, 10, 20, 0x800);
    MenuLayout(h);
    // The root stands at (10, 20) and its frame takes 2 pixels on each side, so the first child
    // begins at (12, 22).
    EXPECT_EQ(a->Left, 12);
    EXPECT_EQ(a->Top, 22);
    EXPECT_EQ(b->Left, 12 + 54 + 8);
    EXPECT_EQ(b->Top, 22);
    EXPECT_EQ(c->Top, 22 + 54 + 3);
    EXPECT_EQ(root->RightEdge, b->RightEdge + 2);
    EXPECT_EQ(root->Bottom, c->Bottom + 2);
    // The root's width comes from a and b side by side. The stretched c then grows from its own 54
    // pixels to the inside of the right frame.
    EXPECT_EQ(c->RightEdge, root->RightEdge - 2);
    // The innermost object under the point is returned. The root itself is found only where no
    // child covers it, as on its frame, and a point outside the menu gives null.
    EXPECT_EQ(MenuObjectAt(h, b->Left + 1, b->Top + 1), b);
    EXPECT_EQ(MenuObjectAt(h, root->Left, root->Top), root);
    EXPECT_EQ(MenuObjectAt(h, 0, 0), nullptr);
    EXPECT_EQ(MenuDescriptors[h].Width, root->RightEdge - 10);
}

TEST_F(Menus, RefreshScheduling)
{
    const int h = MenuCreate();
    MenuObject* o = MenuAddBox(h, 0, 1, LINK_FIRST, 0, 0);
    EXPECT_EQ(MenuObjectNeedsRedraw(o), 0);
    MenuForceRefresh(h, 1);
    EXPECT_EQ(MenuObjectNeedsRedraw(o), 1);
    EXPECT_EQ(MenuObjectNeedsRedraw(o), 0);  // honoured once
    MenuSetRefresh(h, 1, 1, 2, 0);
    EXPECT_EQ(MenuObjectNeedsRedraw(o), 1);  // the forced redraw the call adds
    int fired = 0;
    // Mode 1 counts calls. With a period of 2 every third call fires, so nine calls give three
    // redraws.
    for (int i = 0; i < 9; ++i)
        fired += MenuObjectNeedsRedraw(o);
    EXPECT_EQ(fired, 3);  // every period + 1 layouts
    MenuSetRefresh(h, 1, 2, 100, 0);
    // Uses up the forced redraw that setting the refresh adds, so that the checks below see only
    // the 100 ms period of mode 2.
    MenuObjectNeedsRedraw(o);
    const uint32_t clock = FrameClockMs;
    FrameClockMs = clock + 99;
    EXPECT_EQ(MenuObjectNeedsRedraw(o), 0);
    FrameClockMs = clock + 100;
    EXPECT_EQ(MenuObjectNeedsRedraw(o), 1);
    FrameClockMs = clock;
    EXPECT_EXIT(MenuForceRefresh(h, 5), ::testing::ExitedWithCode(1), "MenuForceRefresh: Object not found");
    EXPECT_EXIT(MenuSetRefresh(h, 5, 0, 0, 0), ::testing::ExitedWithCode(1), "MenuSetRefresh: Object not found");
}

TEST_F(Menus, ContextStacks)
{
    MenuCurrentId = 5;
    UserDrawX = 9;
    // One call saves both the current item and the user drawing state, and the restore brings both
    // back.
    MenuContextMemorise();
    MenuCurrentId = 6;
    UserDrawX = 10;
    MenuContextRestore();
    EXPECT_EQ(MenuCurrentId, 5);
    EXPECT_EQ(UserDrawX, 9);
    // The restore above emptied both stacks, so one more pop of either is fatal.
    EXPECT_EXIT(MenuItemRestore(), ::testing::ExitedWithCode(1), "MenuItemRestore: Stack underflow");
    EXPECT_EXIT(UserDrawRestore(), ::testing::ExitedWithCode(1), "UserDrawRestore: Stack underflow");
    EXPECT_EXIT(
        {
            for (int i = 0; i <= MENU_CONTEXT_DEPTH; ++i)
                MenuItemMemorise();
        },
        ::testing::ExitedWithCode(1), "MenuItemMemorise: Stack overflow");
    EXPECT_EXIT(
        {
            for (int i = 0; i <= MENU_CONTEXT_DEPTH; ++i)
                UserDrawMemorise();
        },
        ::testing::ExitedWithCode(1), "UserDrawMemorise: Stack overflow");
}

}  // namespace
