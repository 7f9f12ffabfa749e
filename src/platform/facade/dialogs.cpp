// dialogs.cpp -- the folder browser and file dialogs: there is no system dialog to call, so each is cancelled.
#include "platform/facade/dialogs.h"

namespace brix {

namespace {
int Shown = 0;
}  // namespace

LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* info)
{
    ++Shown;
    if (info && info->pszDisplayName)
        info->pszDisplayName[0] = 0;
    return nullptr;
}

BOOL SHGetPathFromIDListA(LPITEMIDLIST folder, char* path)
{
    if (path)
        path[0] = 0;
    return folder != nullptr;
}

BOOL GetOpenFileNameA(OPENFILENAMEA*)
{
    ++Shown;
    return FALSE;
}

BOOL GetSaveFileNameA(OPENFILENAMEA*)
{
    ++Shown;
    return FALSE;
}

int DialogsShown()
{
    return Shown;
}

}  // namespace brix
