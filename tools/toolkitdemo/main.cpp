// main.cpp -- toolkitdemo: the interface toolkit at work in a 640 x 480 window: a movable panel with
// a value to edit (click to type a number, the wheel to step it, the right button to drag it), a
// check box, an About box and a Quit button.
//
// toolkitdemo [LIBRARY_FOLDER]: the folder holding the toolkit's resource pictures (and, if wanted,
// an interface.def); by default toolkit_resources beside the program. The folder is entered in the
// registry as the library's, as an installer would; the demo's registry is a temporary file of
// its own run, removed at the end. At the end the program prints the values. SIGINT, SIGTERM, SIGHUP and SIGQUIT
// end it at once, also while a fatal message box waits for a click.
#include "brix/alert.h"
#include "brix/charset.h"
#include "brix/flipbox.h"
#include "brix/framework.h"
#include "brix/keyboard_mouse.h"
#include "brix/menu.h"
#include "brix/paths.h"
#include "brix/platform.h"
#include "brix/surface.h"

#include "brix/version.h"
#include "common/safe_files.h"

#include <cerrno>
#include <csignal>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace brix;

namespace {

int32_t DemoValue = 42;  // the edited value, 0 .. 100
int32_t DemoSound = 0;   // the check box, 0/1
int DemoQuit = 0;        // 1 once Quit was clicked
int DemoMenu = -1;

// The run's own registry file, removed at exit and on a stop signal.
char RegistryFile[4096];

void RemoveRegistry()
{
    if (RegistryFile[0])
        unlink(RegistryFile);
}

void OnStopSignal(int signal)
{
    RemoveRegistry();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void Usage(std::FILE* out)
{
    std::fprintf(out, "usage: toolkitdemo [LIBRARY_FOLDER]\n"
                      "A menu made with the interface toolkit in a 640 x 480 window: a value to edit (click\n"
                      "and type a number, the wheel steps it, the right button drags it), a check box, an\n"
                      "About box and Quit. Escape also quits. Standard output gets where each object landed\n"
                      "(\"object NAME LEFT TOP RIGHT BOTTOM\", window pixels) when the menu opens and the values\n"
                      "(\"value=N sound=0|1\") at the end, for whoever drives the demo from outside.\n"
                      "  LIBRARY_FOLDER  the folder of the toolkit's resource pictures and, if wanted, an\n"
                      "                  interface.def (default: toolkit_resources beside the program)\n"
                      "  --version       print the version and exit\n"
                      "  -h, --help      print this help and exit\n");
}

// 0 with the folder set when the arguments are good, -1 after help or the version, else the exit
// code of a usage error.
int ParseArguments(int argc, char** argv, std::string* folder)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            Usage(stdout);
            return -1;
        }
        if (a == "--version") {
            std::printf("toolkitdemo (Zephyrine) %s\n", brix::Version());
            return -1;
        }
        if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "toolkitdemo: unknown option \"%s\" (toolkitdemo --help)\n", a.c_str());
            return 2;
        }
        if (!folder->empty()) {
            std::fprintf(stderr, "toolkitdemo: one library folder, please (toolkitdemo --help)\n");
            return 2;
        }
        *folder = a;
        struct stat info;
        if (stat(a.c_str(), &info) != 0) {
            std::fprintf(stderr, "toolkitdemo: cannot open %s: %s\n", a.c_str(), std::strerror(errno));
            return 2;
        }
        if (!S_ISDIR(info.st_mode)) {
            std::fprintf(stderr, "toolkitdemo: %s is not a folder; the library folder holds the toolkit's pictures\n",
                         a.c_str());
            return 2;
        }
    }
    return 0;
}

// A new empty registry file in the temporary folder, never the current one.
bool MakeRegistryFile()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/toolkitdemo_registry.XXXXXX";
    if (pattern.size() >= sizeof RegistryFile)
        return false;
    std::memcpy(RegistryFile, pattern.c_str(), pattern.size() + 1);
    const int fd = mkstemp(RegistryFile);
    if (fd < 0) {
        std::fprintf(stderr, "toolkitdemo: cannot create a registry file in %s: %s\n", tmp && *tmp ? tmp : "/tmp",
                     std::strerror(errno));
        RegistryFile[0] = 0;
        return false;
    }
    close(fd);
    std::atexit(RemoveRegistry);
    return true;
}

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
    } objects[] = {
        {ID_TITLE, "title"}, {ID_VALUE, "value"}, {ID_SOUND, "sound"}, {ID_ABOUT, "about"}, {ID_QUIT, "quit"}};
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
    MenuAddOptionSwitch(h, ID_LABEL, ID_SOUND, MenuSetSize(LINK_DOWN_8, 8, 8), OS_NOFRAME | OS_NOFILL, 0, 0, "Sound",
                        &DemoSound, 4, -1, 1, nullptr, CLICK_LEFT);
    MenuAddString(h, ID_SOUND, ID_ABOUT, LINK_DOWN_8, 0, 0, " About ");
    MenuActionUserCall(h, ID_ABOUT, About, CLICK_LEFT);
    MenuAddString(h, ID_ABOUT, ID_QUIT, LINK_RIGHT_8, 0, 2, " Quit ");
    MenuActionUserCall(h, ID_QUIT, Quit, CLICK_LEFT);
    MenuSetPosition(h, -1, -1, 0x100);
    PrintLayout();
}

void AppFrameStart() {}

int AppFrame()
{
    CharSetMemorise();
    CharSetInk(GetRgb(255, 255, 255));
    CharSetPaper(GetRgb(0, 0, 0));
    CharSetTransparent(0);
    const TextSize s = TextPrint(16, 456, "Value %3d   Sound %-3s   Esc quits", DemoValue, DemoSound ? "on" : "off");
    AddFlipBox(16, 456, s.Width, 8);
    CharSetRestore();
    return !DemoQuit && LastKey != Key::Escape;
}

void AppExit()
{
    std::printf("value=%d sound=%d\n", DemoValue, DemoSound);
    std::fflush(stdout);
    RestoreWorkingDirectory();
}

int main(int argc, char** argv)
{
    std::string argument;
    HoldStandardStreams();
    if (int status = ParseArguments(argc, argv, &argument))
        return FinishStandardOutput("toolkitdemo", status < 0 ? 0 : status);
    // Installed before SDL starts, which then leaves them alone: a modal message box never sees
    // the quit event SDL's own handlers would post.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        std::signal(signal, OnStopSignal);
    PlatformSelect(PLATFORM_SDL);

    const std::string library =
        !argument.empty() ? argument + "/" : std::string(ProgramFolder()) + "toolkit_resources/";
    // The demo keeps a registry of its own run, so that running it leaves the user's alone, two
    // runs never share one, and nothing is written into the current folder.
    if (!MakeRegistryFile())
        return 1;
    SetSettingsFile(RegistryFile);
    if (!RecordLibraryFolder(library.c_str())) {
        std::fprintf(stderr, "toolkitdemo: cannot record the library folder %s\n", library.c_str());
        return 1;
    }
    StartUp(argc, argv);
    // The window's end posts the quit that ends the process inside a later pass.
    for (;;)
        MainLoopPass();
}
