// kernel_misc.cpp -- the program's module, command line and current directory, and path splitting.
#include "platform/facade/kernel_misc.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <unistd.h>

#if !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

namespace brix {

namespace {
// Answers process-level questions (own path, command line, current directory) through POSIX calls,
// and splits and joins paths. The command line is the one piece of state that changes between
// calls: PlatformSetArguments rebuilds it and GetCommandLineA hands it out, so the first must run
// before the second has arguments to return. The path functions write to buffers the caller owns;
// most cut a result that is too long, while GetCurrentDirectoryA reports the size needed.
std::string CommandLine;
int InstanceToken;  // its address is the instance handle
}  // namespace

HINSTANCE GetModuleHandleA(const char*)
{
    return &InstanceToken;
}

DWORD GetModuleFileNameA(HINSTANCE, char* buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        buffer[0] = 0;
        return 0;
    }
    // readlink writes no terminator, so the length comes from n. A long path is cut without an
    // error: with size 5, "/usr/bin/x" gives "/usr" and returns 4.
    const size_t length = std::min(static_cast<size_t>(n), static_cast<size_t>(size - 1));
    std::memcpy(buffer, path, length);
    buffer[length] = 0;
    return static_cast<DWORD>(length);
}

DWORD ModuleFileOfAddress(const void* address, char* buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    // Emptied first, so a failed lookup leaves a valid empty string beside the 0.
    buffer[0] = 0;
#if !defined(__EMSCRIPTEN__)
    Dl_info info{};
    // The program itself may come back under the name it was started by: only a full path serves.
    if (dladdr(address, &info) && info.dli_fname && info.dli_fname[0] == '/') {
        const size_t length = std::min(std::strlen(info.dli_fname), static_cast<size_t>(size - 1));
        std::memcpy(buffer, info.dli_fname, length);
        buffer[length] = 0;
        return static_cast<DWORD>(length);
    }
#else
    (void)address;
#endif
    return 0;
}

// Quotes an argument so that the Windows splitting rules give it back unchanged.
void PlatformSetArguments(int argc, char** argv)
{
    CommandLine.clear();
    // Starts at 1: the program name is left out.
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            CommandLine += ' ';
        const std::string a = argv[i];
        // An empty argument must be quoted too, or it would vanish between two spaces.
        if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) {
            CommandLine += a;
            continue;
        }
        CommandLine += '"';
        size_t backslashes = 0;
        for (char c : a) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            // Backslashes are special only before a quote, so a run is held back until the next
            // character shows whether to double it: a\"b becomes "a\\\"b".
            if (c == '"')
                CommandLine.append(backslashes * 2 + 1, '\\');
            else
                CommandLine.append(backslashes, '\\');
            backslashes = 0;
            CommandLine += c;
        }
        CommandLine.append(backslashes * 2, '\\');
        CommandLine += '"';
    }
}

char* GetCommandLineA()
{
    // Points into CommandLine itself, so a later PlatformSetArguments can invalidate it.
    return CommandLine.data();
}

DWORD GetCurrentDirectoryA(DWORD size, char* buffer)
{
    char path[4096];
    if (!getcwd(path, sizeof path))
        return 0;
    const DWORD length = static_cast<DWORD>(std::strlen(path));
    // The size needed counts the terminator; the length returned on success does not.
    if (!buffer || length + 1 > size)
        return length + 1;
    std::memcpy(buffer, path, length + 1);
    return length;
}

BOOL SetCurrentDirectoryA(const char* path)
{
    return path && chdir(path) == 0;
}

namespace {

void CopyPart(char* out, const char* begin, const char* end)
{
    if (!out)
        return;
    size_t n = static_cast<size_t>(end - begin);
    if (n > MAX_PATH - 1)
        n = MAX_PATH - 1;
    std::memcpy(out, begin, n);
    out[n] = 0;
}

}  // namespace

void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext)
{
    const char* p = path ? path : "";
    const char* end = p + std::strlen(p);
    CopyPart(drive, p, p);
    const char* lastSlash = nullptr;
    for (const char* q = p; q < end; ++q)
        if (*q == '/' || *q == '\\')
            lastSlash = q;
    const char* nameStart = lastSlash ? lastSlash + 1 : p;
    CopyPart(dir, p, nameStart);
    // Searching after the last slash keeps dots in folder names out: "a.b/c.tar.gz" gives "a.b/",
    // "c.tar" and ".gz".
    const char* dot = nullptr;
    for (const char* q = nameStart; q < end; ++q)
        if (*q == '.')
            dot = q;
    const char* nameEnd = dot ? dot : end;
    CopyPart(fname, nameStart, nameEnd);
    CopyPart(ext, nameEnd, end);
}

void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext)
{
    if (!path)
        return;
    std::string out;
    if (drive)
        out += drive;
    if (dir && *dir) {
        out += dir;
        const char last = out.back();
        if (last != '/' && last != '\\')
            out += PATH_SEPARATOR;
    }
    if (fname)
        out += fname;
    if (ext && *ext) {
        if (*ext != '.')
            out += '.';
        out += ext;
    }
    if (out.size() > MAX_PATH - 1)
        out.resize(MAX_PATH - 1);
    std::memcpy(path, out.c_str(), out.size() + 1);
}

BOOL CommitFile(std::FILE* file)
{
    if (!file || std::fflush(file) != 0)
        return FALSE;
    // fflush only hands the data to the system; fsync then pushes it to the disk.
    return fsync(fileno(file)) == 0;
}

}  // namespace brix
