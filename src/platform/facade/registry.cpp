// registry.cpp -- registry keys and string values kept in one text file, "key<TAB>value name<TAB>text" a line.
#include "platform/facade/kernel_misc.h"
#include "platform/facade/registry.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace brix {

// Keeps string values in a text file and serves them through the system's registry calls. A key
// handle is a heap object that holds only its full path, and no values stay in memory between
// calls: RegQueryValueExA reads the whole file through Load, while RegSetValueExA loads it,
// changes one entry and writes it all back through Save. Handles come from RegCreateKeyExA and are
// valid until RegCloseKey deletes them.
struct RegistryKey {
    std::string path;  // "HKLM\SOFTWARE\..." or "HKCU\SOFTWARE\..."
};

namespace {

std::string FileOverride;
using Values = std::map<std::string, std::string>;

std::string RegistryFile()
{
    if (!FileOverride.empty())
        return FileOverride;
    // A variable that is set but empty counts as unset, so the search goes on to HOME and then to
    // /tmp.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::string folder;
    if (config && *config)
        folder = config;
    else if (home && *home)
        folder = std::string(home) + "/.config";
    else
        folder = "/tmp";
    return folder + "/zephyrine/registry.txt";
}

std::map<std::string, Values> Load()
{
    std::map<std::string, Values> all;
    std::ifstream in(RegistryFile(), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // Only the first two tabs split a line. A line with fewer is skipped, and so is gone from
        // the file after the next Save; when a key and name occur twice, the later line wins.
        const size_t a = line.find('\t');
        const size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b == std::string::npos)
            continue;
        all[line.substr(0, a)][line.substr(a + 1, b - a - 1)] = line.substr(b + 1);
    }
    return all;
}

bool Save(const std::map<std::string, Values>& all)
{
    const std::filesystem::path file(RegistryFile());
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    for (const auto& [key, values] : all)
        for (const auto& [name, text] : values)
            out << key << '\t' << name << '\t' << text << '\n';
    // The flush pushes buffered text out, so that a failed write shows in the result.
    return static_cast<bool>(out.flush());
}

// Tabs and line ends would break the file's lines.
bool Storable(const std::string& s)
{
    return s.find_first_of("\t\r\n") == std::string::npos;
}

}  // namespace

void RegistrySetFile(const char* path)
{
    FileOverride = path ? path : "";
}

// Nothing is written here: a key enters the file with its first value, and until then disposition
// reports REG_CREATED_NEW_KEY.
LONG RegCreateKeyExA(HKEY root, const char* subKey, DWORD, char*, DWORD, DWORD, void*, HKEY* result, DWORD* disposition)
{
    if (!result)
        return static_cast<LONG>(ERROR_ACCESS_DENIED);
    *result = nullptr;
    const char* rootName = root == HKEY_CURRENT_USER ? "HKCU" : root == HKEY_LOCAL_MACHINE ? "HKLM" : nullptr;
    if (!rootName || !subKey || !Storable(subKey))
        return static_cast<LONG>(ERROR_ACCESS_DENIED);
    auto* key = new RegistryKey{std::string(rootName) + "\\" + subKey};
    if (disposition)
        *disposition = Load().count(key->path) ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = key;
    return static_cast<LONG>(ERROR_SUCCESS);
}

LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD*, DWORD* type, BYTE* data, DWORD* size)
{
    if (!key || !valueName)
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    const auto all = Load();
    const auto k = all.find(key->path);
    if (k == all.end())
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    const auto v = k->second.find(valueName);
    if (v == k->second.end())
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    // The count includes the terminating zero: the text "abc" needs 4 bytes, and a capacity of 3
    // fails with size set to 4 and nothing copied. With null data the call reports only type and
    // size.
    const DWORD needed = static_cast<DWORD>(v->second.size() + 1);
    if (type)
        *type = REG_SZ;
    if (data && size) {
        if (*size < needed) {
            *size = needed;
            return 234;  // ERROR_MORE_DATA
        }
        std::memcpy(data, v->second.c_str(), needed);
    }
    if (size)
        *size = needed;
    return static_cast<LONG>(ERROR_SUCCESS);
}

LONG RegSetValueExA(HKEY key, const char* valueName, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    if (!key || !valueName || type != REG_SZ || !data)
        return static_cast<LONG>(ERROR_ACCESS_DENIED);
    // The size may count a terminating zero or not: the text ends at the first zero, so "ab" given
    // with size 3 is stored as two characters.
    std::string text(reinterpret_cast<const char*>(data), size);
    if (const size_t zero = text.find('\0'); zero != std::string::npos)
        text.resize(zero);
    if (!Storable(valueName) || !Storable(text))
        return static_cast<LONG>(ERROR_ACCESS_DENIED);
    // A fresh load keeps the other entries, since Save rewrites the whole file.
    auto all = Load();
    all[key->path][valueName] = text;
    return Save(all) ? static_cast<LONG>(ERROR_SUCCESS) : static_cast<LONG>(ERROR_ACCESS_DENIED);
}

LONG RegCloseKey(HKEY key)
{
    if (!key)
        return static_cast<LONG>(ERROR_ACCESS_DENIED);
    delete key;
    return static_cast<LONG>(ERROR_SUCCESS);
}

}  // namespace brix
