// file_dialogs.cpp -- the wrapped folder and file dialogs, and the library folder asked for with them.
//
// A dialog runs with the back buffer unlocked and the system cursor shown, as a system dialog
// needs the screen.
#include "toolkit/file_dialogs.h"

#include "display/surface.h"
#include "core/framework.h"
#include "core/paths.h"
#include "input/keyboard_mouse.h"
#include "platform/facade/dialogs.h"
#include "brix/initial_values.h"
#include "platform/facade/kernel_misc.h"
#include "platform/facade/window.h"

#include <cstdio>
#include <cstring>

namespace brix {

// Runs the system's folder and file dialogs over the program's own screen and finds the library
// folder with their help. GetLibraryPath tries the registry first and falls back on BrowseFolder.
// InitFileDialog should run before FileSelector, which fills in the per-call fields of the same
// FileDialog structure and leaves the others as they were set.
char BrowseFolderResult[260];

namespace {
OPENFILENAMEA FileDialog;
char FileDialogTitle[512];
const InitialValues FileDialogsStart(BrowseFolderResult, FileDialog, FileDialogTitle);
}  // namespace

void ResetFileDialogs()
{
    FileDialogsStart.Restore();
}

void GetLibraryPath()
{
    HKEY key = OpenLibraryKey(2, "Altamira", "BrixLibrary", "1.xx", "SystemFiles");
    const bool found = ReadRegistryString(key, "SystemPath", LibraryFolder, LIBRARY_FOLDER_SIZE) &&
                       FileInFolderExists(LibraryFolder, "8x8_fnt.pcx");
    // found does not change inside the loop. It ends by the break after a successful registry
    // write, while a failed write asks for the folder again; cancelling or a folder without the
    // font file is fatal.
    while (!found) {
        if (!BrowseFolder("Browse for \xABKestrel\\Brix\xBB folder"))
            FatalError("Unable to locate file (2): 8x8_fnt.pcx");
        std::snprintf(LibraryFolder, LIBRARY_FOLDER_SIZE, "%s%c", BrowseFolderResult, PATH_SEPARATOR);
        if (!FileInFolderExists(LibraryFolder, "8x8_fnt.pcx"))
            FatalError("Unable to locate file (1): 8x8_fnt.pcx");
        if (WriteRegistryString(key, "SystemPath", LibraryFolder))
            break;
    }
    if (!CloseLibraryKey(key))
        FatalError("GetLibraryPath: CloseRegistry Error");
}

int BrowseFolder(const char* title)
{
    // Remembered so that a buffer the caller had not locked is not locked afterwards.
    const bool locked = LogScreen != nullptr;
    if (locked)
        UnlockLog();
    ShowCursor(TRUE);
    BROWSEINFOA info{};
    info.hwndOwner = MainWindow;
    info.pszDisplayName = BrowseFolderResult;
    info.lpszTitle = title;
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    // ShowCursor keeps a count, so each TRUE needs its FALSE.
    ShowCursor(FALSE);
    if (locked)
        LockLog();
    return chosen && SHGetPathFromIDListA(chosen, BrowseFolderResult);
}

int BrowseFolderWithSlash(char* out, const char* title)
{
    if (!BrowseFolder(title)) {
        out[0] = 0;
        return 0;
    }
    // out needs room for the folder, the separator and the terminator.
    std::sprintf(out, "%s%c", BrowseFolderResult, PATH_SEPARATOR);
    return 1;
}

void InitFileDialog()
{
    std::memset(&FileDialog, 0, sizeof FileDialog);
    FileDialog.lStructSize = 76;
    FileDialog.hwndOwner = MainWindow;
    // Pairs of label and pattern, each ended by a zero; the literal's own terminator adds the
    // second zero that ends the list.
    FileDialog.lpstrFilter = "Fichiers 3D (*.3DX)\0*.3dx\0Tous les fichiers (*.*)\0*.*\0";
    FileDialog.nMaxFile = 260;
    FileDialog.lpstrFileTitle = FileDialogTitle;
    FileDialog.nMaxFileTitle = sizeof FileDialogTitle;
    FileDialog.lpstrDefExt = "txt";
}

int FileSelector(char* buffer, const char* title, const char* filter, int flags, int open, int capacity)
{
    char directory[MAX_PATH];
    if (!GetCurrentDirectoryA(sizeof directory, directory))
        directory[0] = 0;
    // buffer must hold a terminated string on entry, as the dialog takes it for the initial file
    // name.
    FileDialog.lpstrFile = buffer;
    FileDialog.lpstrFilter = filter;
    FileDialog.hwndOwner = MainWindow;
    FileDialog.lpstrTitle = title;
    FileDialog.Flags = static_cast<DWORD>(flags);
    FileDialog.nMaxFile = static_cast<DWORD>(capacity);
    FileDialog.lpstrInitialDir = directory;
    if (FrameworkStarted)
        ShowCursor(TRUE);
    const bool locked = LogScreen != nullptr;
    if (locked)
        UnlockLog();
    const BOOL result = open ? GetOpenFileNameA(&FileDialog) : GetSaveFileNameA(&FileDialog);
    if (locked)
        LockLog();
    // directory is local to this call, so the pointer must not stay in the template.
    FileDialog.lpstrInitialDir = nullptr;
    if (FrameworkStarted) {
        ShowCursor(FALSE);
        // Clicks made in the dialog must not reach the interface, and the area it covered has to
        // be drawn again.
        MousePressedBits = 0;
        MouseReleasedBits = 0;
        FullRefreshRequested = 1;
    }
    return result;
}

}  // namespace brix
