// paths.h -- the argument vector, the saved working directory, the library folder and the registry.
// The file lookups and the working directory are public, in brix/paths.h.
#pragma once

#include "brix/paths.h"
#include "platform/facade/win_types.h"

namespace brix {

// The argument vector built by SetArgv: __argv[0] is the program path, __argv[__argc] is null.
extern int __argc;
extern char** __argv;

extern char SavedWorkingDirectory[1024];  // the current directory at start
// The folder of the library's files, ending with the folder separator, or empty (current directory).
constexpr int LIBRARY_FOLDER_SIZE = 771;
extern char LibraryFolder[LIBRARY_FOLDER_SIZE];
// Frees the argument vector and puts the state above back to its program-start values.
void ResetPaths();

// Splits the command line (Windows rules for blanks, quotes and backslashes) into __argc/__argv,
// after the program path. Fatal "SetArgv: Out of memory for arg allocation".
void SetArgv(const char* commandLine);

// "SOFTWARE\vendor\library\version[\subkey]" under HKEY_CURRENT_USER (rootSelector 1) or
// HKEY_LOCAL_MACHINE (otherwise), created when missing; null when vendor, library or version is
// missing or empty.
HKEY OpenLibraryKey(int rootSelector, const char* vendor, const char* library, const char* version, const char* subkey);
// Bytes read (including the terminator) for a string value; 0 with an empty buffer otherwise.
int ReadRegistryString(HKEY key, const char* valueName, char* buffer, int capacity);
// 1 on success.
int WriteRegistryString(HKEY key, const char* valueName, const char* text);
// 1 on success.
int CloseLibraryKey(HKEY key);
// 1 when name exists in folder's directory with a length above 0.
int FileInFolderExists(const char* folder, const char* name);

}  // namespace brix
