// kernel_misc.h -- the process-level kernel calls: named mutex, last error, module and directories.
#pragma once

#include "brix/platform.h"
#include "platform/facade/win_types.h"

#include <cstdio>

namespace brix {

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;

// The error of the latest failing call on this thread (and of CreateMutexA, also on success).
DWORD GetLastError();
void SetLastError(DWORD error);

// A named mutex that this user's other processes see: a lock file named after name under
// $XDG_RUNTIME_DIR (else under "zephyrine-<uid>", a folder private to the user in the temporary
// directory). On the headless backend the name is held in this process only, so headless runs
// never meet the real program's lock nor each other's. When another holder exists, returns a
// handle and sets ERROR_ALREADY_EXISTS; otherwise sets ERROR_SUCCESS. No usable folder: null and
// ERROR_ACCESS_DENIED. owner is accepted for shape.
HANDLE CreateMutexA(void* security, BOOL owner, const char* name);
// Gives the mutex up (the lock on the file is released); the handle stays to be closed.
BOOL ReleaseMutex(HANDLE mutex);

// The program's full path (at most size − 1 characters; returns the length). GetModuleHandleA,
// GetCommandLineA and PlatformSetArguments are in brix/platform.h.
DWORD GetModuleFileNameA(HINSTANCE module, char* buffer, DWORD size);
// The full path of the file whose code holds address: a shared library's, or the program's when
// the code is linked into it (at most size − 1 characters; returns the length, 0 when unknown).
DWORD ModuleFileOfAddress(const void* address, char* buffer, DWORD size);

// The current directory into buffer (returns its length, 0 on failure, or the size needed when
// the buffer is too small); changes it (TRUE on success).
DWORD GetCurrentDirectoryA(DWORD size, char* buffer);
BOOL SetCurrentDirectoryA(const char* path);

// Splits a path into drive, directory, file name and extension (either slash separates folders;
// the drive is always empty here) and joins them again. Each part buffer holds 260 characters.
constexpr int MAX_PATH = 260;
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);
void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext);
// The folder separator the file system expects.
constexpr char PATH_SEPARATOR = '/';

// Flushes a written file's data to the disk; TRUE on success.
BOOL CommitFile(std::FILE* file);

}  // namespace brix
