// paths.cpp -- the argument vector, working directory, library folder and registry wrappers.
#include "core/paths.h"

#include "core/framework.h"
#include "brix/initial_values.h"
#include "platform/facade/kernel_misc.h"
#include "platform/facade/registry.h"
#include "platform/facade/window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace brix {

// Finds the program's files and settings: it splits the command line into an argument vector,
// remembers the starting directory, wraps registry access and builds paths in the library folder
// or beside the program. LibraryFile falls back on ProgramFile when no library folder is set.
// SaveWorkingDirectory has to run before RestoreWorkingDirectory. ProgramFile, LibraryFile and
// ProgramFolder each return a static buffer of their own, which the next call of the same function
// overwrites.
int __argc = 0;
char** __argv = nullptr;
char SavedWorkingDirectory[1024];
char LibraryFolder[LIBRARY_FOLDER_SIZE];

namespace {

// Owns the memory behind __argv, pointers and strings together. It stays out of PathsStart because
// a reset has to free it, not just overwrite it.
void* ArgBlock = nullptr;  // the block SetArgv allocated last

const InitialValues PathsStart(__argc, __argv, SavedWorkingDirectory, LibraryFolder);

// Windows command-line rules: blanks separate; quotes toggle a quoted section ("" inside it is a
// literal quote); 2n backslashes + quote give n backslashes and a delimiting quote, 2n + 1 give n
// and a literal quote; other backslashes are literal.
std::vector<std::string> SplitCommandLine(const char* line)
{
    std::vector<std::string> args;
    const char* p = line;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        std::string arg;
        // The quote state belongs to one argument, and an unclosed quote runs to the end of the
        // line.
        bool quoted = false;
        while (*p) {
            if ((*p == ' ' || *p == '\t') && !quoted)
                break;
            if (*p == '\\') {
                size_t n = 0;
                while (*p == '\\') {
                    ++n;
                    ++p;
                }
                // Three backslashes and a quote give one backslash and a literal quote, which is
                // consumed here. Two give one backslash and leave the quote in place, so the next
                // pass treats it as a delimiter.
                if (*p == '"') {
                    arg.append(n / 2, '\\');
                    if (n % 2) {
                        arg += '"';
                        ++p;
                    }
                } else {
                    arg.append(n, '\\');
                }
                continue;
            }
            if (*p == '"') {
                // The section stays open after a doubled quote, so "a""b" yields the single
                // argument a"b.
                if (quoted && p[1] == '"') {
                    arg += '"';
                    p += 2;
                    continue;
                }
                quoted = !quoted;
                ++p;
                continue;
            }
            arg += *p++;
        }
        // Reached once a non-blank character was seen, so a bare pair of quotes still produces an
        // empty argument.
        args.push_back(arg);
    }
    return args;
}

}  // namespace

void ResetPaths()
{
    // The block is freed before Restore replaces __argv, and clearing the pointer lets a repeated
    // reset free null, which does nothing.
    std::free(ArgBlock);
    ArgBlock = nullptr;
    PathsStart.Restore();
}

void SetArgv(const char* commandLine)
{
    char copy[260];
    // A null command line counts as empty. Anything beyond 259 characters is dropped, and strncpy
    // adds no terminator when it fills its limit, hence the explicit one.
    std::strncpy(copy, commandLine ? commandLine : "", 259);
    copy[259] = 0;
    char program[261];
    GetModuleFileNameA(nullptr, program, 261);

    std::vector<std::string> args = SplitCommandLine(copy);
    args.insert(args.begin(), program);
    // One block: the pointer array with its final null, then the strings.
    size_t bytes = (args.size() + 1) * sizeof(char*);
    // With an 8-character program path and the argument "x", the block holds three pointers plus 9
    // + 2 bytes.
    for (const std::string& a : args)
        bytes += a.size() + 1;
    auto* block = static_cast<char*>(std::malloc(bytes));
    if (!block)
        FatalError("SetArgv: Out of memory for arg allocation");
    // The pointers come first because the start of a malloc block is aligned for them; the strings
    // need no alignment.
    auto** vector = reinterpret_cast<char**>(block);
    char* strings = block + (args.size() + 1) * sizeof(char*);
    for (size_t i = 0; i < args.size(); ++i) {
        vector[i] = strings;
        std::memcpy(strings, args[i].c_str(), args[i].size() + 1);
        strings += args[i].size() + 1;
    }
    vector[args.size()] = nullptr;
    // The old block is released only once the new one is complete. Pointers taken earlier from
    // __argv are invalid from here on.
    std::free(ArgBlock);
    ArgBlock = block;
    __argc = static_cast<int>(args.size());
    __argv = vector;
}

void SaveWorkingDirectory()
{
    // When the buffer is too small the call returns the size it needs, not a length, so a result
    // this large means no directory was stored.
    if (GetCurrentDirectoryA(sizeof SavedWorkingDirectory, SavedWorkingDirectory) >= sizeof SavedWorkingDirectory)
        SavedWorkingDirectory[0] = 0;
}

void RestoreWorkingDirectory()
{
    SetCurrentDirectoryA(SavedWorkingDirectory);
}

HKEY OpenLibraryKey(int rootSelector, const char* vendor, const char* library, const char* version, const char* subkey)
{
    // An empty part would make the path name a different key from the one meant.
    if (!vendor || !*vendor || !library || !*library || !version || !*version)
        return nullptr;
    std::string path = std::string("SOFTWARE\\") + vendor + "\\" + library + "\\" + version;
    if (subkey && *subkey)
        path += std::string("\\") + subkey;
    HKEY key = nullptr;
    DWORD disposition;
    // This opens an existing key or creates it, so even a lookup can leave a new key behind. The
    // caller closes the result with CloseLibraryKey.
    if (RegCreateKeyExA(rootSelector == 1 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition) != 0)
        return nullptr;
    return key;
}

int ReadRegistryString(HKEY key, const char* valueName, char* buffer, int capacity)
{
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(capacity);
    // Checked before the query because the failure branch writes buffer[0]. On input size is the
    // capacity, on output the number of bytes stored.
    if (capacity <= 0)
        return 0;
    if (RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != 0) {
        buffer[0] = 0;
        return 0;
    }
    return type == REG_SZ ? static_cast<int>(size) : 0;
}

int WriteRegistryString(HKEY key, const char* valueName, const char* text)
{
    // The terminator is stored too, so "ab" is written as 3 bytes.
    return RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          static_cast<DWORD>(std::strlen(text) + 1)) == 0;
}

int CloseLibraryKey(HKEY key)
{
    return RegCloseKey(key) == 0;
}

// Whatever follows the last separator is taken as a file name: "lib/a.dat" gives "lib/", but "lib"
// gives an empty folder. Folders passed in therefore need their trailing separator.
char* FolderOf(char* out, const char* path)
{
    char drive[MAX_PATH], dir[MAX_PATH], name[MAX_PATH], ext[MAX_PATH];
    _splitpath(path, drive, dir, name, ext);
    _makepath(out, drive, dir, "", "");
    return out;
}

const char* ProgramFile(const char* name)
{
    static char result[1024];
    std::error_code error;
    // The plain name is the answer unless a file is found beside the program, so the result is
    // never null and the caller's own open reports a missing file. A file reachable under the name
    // as given wins over one beside the program.
    std::snprintf(result, sizeof result, "%s", name);
    if (std::filesystem::exists(name, error))
        return result;
    char program[1024];
    if (!GetModuleFileNameA(nullptr, program, sizeof program))
        return result;
    const std::filesystem::path beside = std::filesystem::path(program).parent_path() / name;
    if (std::filesystem::exists(beside, error))
        std::snprintf(result, sizeof result, "%s", beside.c_str());
    return result;
}

const char* LibraryFile(const char* name)
{
    static char result[MAX_PATH];
    char drive[MAX_PATH], dir[MAX_PATH], fname[MAX_PATH], ext[MAX_PATH], unused[MAX_PATH];
    // Any folder in name is discarded: "data/font.bin" with the library folder "lib/" gives
    // "lib/font.bin". With a library folder set, the path is returned without checking that the
    // file exists.
    _splitpath(name, unused, unused, fname, ext);
    _splitpath(LibraryFolder, drive, dir, unused, unused);
    _makepath(result, drive, dir, fname, ext);
    return LibraryFolder[0] ? result : ProgramFile(result);
}

int FileInFolderExists(const char* folder, const char* name)
{
    char path[MAX_PATH * 2];
    FolderOf(path, folder);
    std::strncat(path, name, sizeof path - std::strlen(path) - 1);
    // Opening at the end makes tellg the file's length, so an empty file counts as absent.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in && in.tellg() > 0;
}

const char* ProgramFolder()
{
    static char folder[MAX_PATH];
    // Starts empty so that a failed query yields an empty folder.
    char program[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, program, sizeof program);
    return FolderOf(folder, program);
}

void SetSettingsFile(const char* path)
{
    RegistrySetFile(path ? path : "");
}

bool RecordLibraryFolder(const char* folder)
{
    // The key the toolkit reads the folder from (file_dialogs.cpp).
    HKEY key = OpenLibraryKey(2, "Altamira", "BrixLibrary", "1.xx", "SystemFiles");
    if (!key)
        return false;
    // The result is kept so that the key is closed whether or not the write succeeded.
    const bool written = WriteRegistryString(key, "SystemPath", folder) != 0;
    CloseLibraryKey(key);
    return written;
}

}  // namespace brix
