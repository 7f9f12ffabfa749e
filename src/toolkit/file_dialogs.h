// file_dialogs.h -- the folder and file dialogs, and the library folder asked for with them.
#pragma once

namespace brix {

// The folder chosen by the last BrowseFolder.
extern char BrowseFolderResult[260];
// Puts the folder above and the file dialog's template back to their program-start values.
void ResetFileDialogs();

// Sets LibraryFolder from the registry, asking for the folder when needed; fatal when it cannot be found.
void GetLibraryPath();
// 1 with the chosen folder in BrowseFolderResult, 0 when cancelled.
int BrowseFolder(const char* title);
// 1 with out := the chosen folder and the separator, or 0 with out empty.
int BrowseFolderWithSlash(char* out, const char* title);
// Fills the file-dialog template (called once by CreateMainWindow).
void InitFileDialog();
// The open (open non-zero) or save dialog for buffer (capacity characters); non-zero when a name was chosen.
int FileSelector(char* buffer, const char* title, const char* filter, int flags, int open, int capacity);

}  // namespace brix
