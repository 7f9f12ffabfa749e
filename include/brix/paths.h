/// \file paths.h
/// Where a program's files are found: beside the program or in the current folder, in the
/// library folder, and the working directory the program started in.
#pragma once

#include "brix/export.h"

namespace brix {

/// A file the program reads by its plain name: name itself when it exists in the current directory,
/// else the file of that name beside the program's executable when that exists, else name. In a
/// buffer of 1024 characters that the next call overwrites.
BRIX_API const char* ProgramFile(const char* name);
/// The library folder's drive and directory followed by name's file name and extension, in a
/// buffer of 260 characters that the next call overwrites; with no library folder, ProgramFile.
BRIX_API const char* LibraryFile(const char* name);
/// out := the drive and directory of path (260 characters); returns out.
BRIX_API char* FolderOf(char* out, const char* path);
/// The folder of the program's executable, ending with the folder separator, in a buffer of 260
/// characters that the next call overwrites.
BRIX_API const char* ProgramFolder();
/// Where the library keeps its settings (the library folder among them): the file at path, or, for
/// an empty path, "registry.txt" under $XDG_CONFIG_HOME/zephyrine (else ~/.config/zephyrine).
BRIX_API void SetSettingsFile(const char* path);
/// Records folder (ending with the folder separator) in the settings as the library folder, as an
/// installer does: LibraryFile then finds the toolkit's pictures and interface.def there. False
/// when the settings cannot be written.
BRIX_API bool RecordLibraryFolder(const char* folder);
/// Remembers the current directory (the start-up does it once).
BRIX_API void SaveWorkingDirectory();
/// Goes back to the directory remembered at start-up.
BRIX_API void RestoreWorkingDirectory();

}  // namespace brix
