// main.cpp -- toolkitdemo: the interface toolkit at work in a 640 x 480 window: a movable panel with
// a value to edit (click to type a number, the wheel to step it, the right button to drag it), a
// check box, an About box and a Quit button.
//
// toolkitdemo [LIBRARY_FOLDER]: the folder holding the toolkit's resource pictures (and, if wanted,
// an interface.def); by default toolkit_resources beside the program. The folder is entered in the
// registry as the library's, as an installer would. At the end the program prints the values.
#include "framework/framework.h"
#include "framework/paths.h"
#include "display/flipbox.h"
#include "display/surface.h"
#include "input/keyboard_mouse.h"
#include "platform/kernel_misc.h"
#include "platform/platform.h"
#include "platform/registry.h"
#include "platform/window.h"
#include "toolkit/alert.h"
#include "toolkit/charset.h"
#include "toolkit/menu.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int32_t DemoValue = 42;   // the edited value, 0 .. 100
int32_t DemoSound = 0;    // the check box, 0/1
int DemoQuit = 0;         // 1 once Quit was clicked
int DemoMenu = -1;

enum DemoId { ID_PANEL = 1, ID_TITLE, ID_LABEL, ID_VALUE, ID_SOUND, ID_ABOUT, ID_QUIT };

int About(int code)
{
    if (code == MENU_CALL_CLICK)
        AlerteOk("Brix interface toolkit\nZephyrine demo");
    return 0;
}

int Quit(int code)
{
    if (code == MENU_CALL_CLICK)
        DemoQuit = 1;
    return 0;
}

// Where each object landed, for whoever drives the program from outside.
void PrintLayout()
{
    static const struct {
        int id;
        const char* name;
    } objects[] = {{ID_TITLE, "title"}, {ID_VALUE, "value"}, {ID_SOUND, "sound"}, {ID_ABOUT, "about"},
                   {ID_QUIT, "quit"}};
    MenuObject* first = GetMenuFirstItem(DemoMenu);
    for (const auto& o : objects) {
        const MenuObject* m = MenuFindObject(first, o.id);
        std::printf("object %s %d %d %d %d\n", o.name, m->Left, m->Top, m->RightEdge, m->Bottom);
    }
    std::fflush(stdout);
}

}  // namespace

void AppInit()
{
    ControlPanelEnabled = 1;
    GuiResourcesEnabled = 1;
    FrameworkInit(640, 480, INIT_MOUSE_ABSOLUTE, "ToolkitDemo", "Toolkit demo", 30000);
}

void AppFirstFrame()
{
    const int h = MenuCreate();
    DemoMenu = h;
    MenuAddBox(h, 0, ID_PANEL, LINK_FIRST, 0, 0);
    MenuAddString(h, ID_PANEL, ID_TITLE, LINK_CHILD, OS_FILLX, 5, " Toolkit demo ");
    MenuActionMove(h, ID_TITLE, CLICK_LEFT);
    MenuAddString(h, ID_TITLE, ID_LABEL, LINK_DOWN_8, OS_NOFRAME | OS_NOFILL, 0, " Value:");
    MenuAddVar(h, ID_LABEL, ID_VALUE, LINK_RIGHT_8, OS_EDIT, 0, &DemoValue, 4, 0, 100, VAR_WRITABLE);
    MenuAddOptionSwitch(h, ID_LABEL, ID_SOUND, MenuSetSize(LINK_DOWN_8, 8, 8), OS_NOFRAME | OS_NOFILL, 0, 0,
                        "Sound", &DemoSound, 4, -1, 1, nullptr, CLICK_LEFT);
    MenuAddString(h, ID_SOUND, ID_ABOUT, LINK_DOWN_8, 0, 0, " About ");
    MenuActionUserCall(h, ID_ABOUT, About, CLICK_LEFT);
    MenuAddString(h, ID_ABOUT, ID_QUIT, LINK_RIGHT_8, 0, 2, " Quit ");
    MenuActionUserCall(h, ID_QUIT, Quit, CLICK_LEFT);
    MenuSetPosition(h, -1, -1, 0x100);
    PrintLayout();
}

void AppFrameStart()
{
}

int AppFrame()
{
    CharSetMemorise();
    CharSetInk(GetRgb(255, 255, 255));
    CharSetPaper(GetRgb(0, 0, 0));
    CharSetTransparent(0);
    const TextSize s = TextPrint(16, 456, "Value %3d   Sound %-3s   Esc quits", DemoValue, DemoSound ? "on" : "off");
    AddFlipBox(16, 456, s.Width, 8);
    CharSetRestore();
    return !DemoQuit && LastKey != VK_ESCAPE;
}

void AppExit()
{
    std::printf("value=%d sound=%d\n", DemoValue, DemoSound);
    std::fflush(stdout);
    RestoreWorkingDirectory();
}

int main(int argc, char** argv)
{
    PlatformSelect(PLATFORM_SDL);
    PlatformSetArguments(argc, argv);

    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, sizeof program);
    char folder[MAX_PATH];
    FolderOf(folder, program);
    const std::string library = argc > 1 ? std::string(argv[1]) + "/" : std::string(folder) + "toolkit_resources/";
    // The demo keeps its own registry beside it, so that running it leaves the user's alone.
    RegistrySetFile((std::string(folder) + "toolkitdemo_registry.txt").c_str());
    HKEY key = OpenLibraryKey(2, "Altamira", "BrixLibrary", "1.xx", "SystemFiles");
    if (!key || !WriteRegistryString(key, "SystemPath", library.c_str())) {
        std::fprintf(stderr, "toolkitdemo: cannot record the library folder %s\n", library.c_str());
        return 1;
    }
    CloseLibraryKey(key);
    WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWNORMAL);
}
