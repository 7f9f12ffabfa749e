// paths.h -- the argument vector, the saved working directory, the library folder and the registry.
#pragma once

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
void SaveWorkingDirectory();
void RestoreWorkingDirectory();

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
// out := the drive and directory of path; returns out (260 characters).
char* FolderOf(char* out, const char* path);
// LibraryFolder's drive and directory followed by name's file name and extension, in a buffer of
// 260 characters that the next call overwrites. With no library folder (the show): ProgramFile.
const char* LibraryFile(const char* name);
// A file the program reads by its plain name: name itself when it exists in the current directory,
// else the file of that name beside the program's executable when that exists, else name. In a
// buffer of 1024 characters that the next call overwrites.
const char* ProgramFile(const char* name);
// 1 when name exists in folder's directory with a length above 0.
int FileInFolderExists(const char* folder, const char* name);

}  // namespace brix
