// dialogs.h -- the folder browser and the file dialogs; with no system dialog to call, each answers "cancelled".
#pragma once

#include "platform/facade/win_types.h"
#include "platform/facade/window.h"

namespace brix {

struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;

struct BROWSEINFOA {
    HWND hwndOwner;
    LPITEMIDLIST pidlRoot;
    char* pszDisplayName;  // receives the folder's name, 260 characters
    const char* lpszTitle;
    UINT ulFlags;
    void* lpfn;
    LPARAM lParam;
    int iImage;
};

struct OPENFILENAMEA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    const char* lpstrFilter;
    char* lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    char* lpstrFile;
    DWORD nMaxFile;
    char* lpstrFileTitle;
    DWORD nMaxFileTitle;
    const char* lpstrInitialDir;
    const char* lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    const char* lpstrDefExt;
    LPARAM lCustData;
    void* lpfnHook;
    const char* lpTemplateName;
};

constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;

// Returns the chosen folder, or nullptr when the user cancels (always, here).
LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* info);
// TRUE with the folder's path in path (260 characters).
BOOL SHGetPathFromIDListA(LPITEMIDLIST folder, char* path);
// Non-zero when a file name was chosen (never, here).
BOOL GetOpenFileNameA(OPENFILENAMEA* dialog);
BOOL GetSaveFileNameA(OPENFILENAMEA* dialog);
// How many dialogs were opened (and cancelled) since the start, for tests.
int DialogsShown();

}  // namespace brix
