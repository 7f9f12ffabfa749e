// registry.h -- the registry calls, kept in a small text file under the user's configuration folder.
#pragma once

#include "platform/facade/win_types.h"

namespace brix {

// Root keys, as the registry numbers them.
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002));

constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD KEY_ALL_ACCESS = 0xF003F;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// The calls return ERROR_SUCCESS (0) or an error code (ERROR_FILE_NOT_FOUND for a missing value).
LONG RegCreateKeyExA(HKEY root, const char* subKey, DWORD reserved, char* keyClass, DWORD options, DWORD access,
                     void* security, HKEY* result, DWORD* disposition);
// Reads a value: type and data (size in: capacity, out: bytes, including the terminating zero).
LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
// Writes a value and saves the registry file.
LONG RegSetValueExA(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegCloseKey(HKEY key);

// The registry file: "registry.txt" under $XDG_CONFIG_HOME/zephyrine (else ~/.config/zephyrine).
// A test may point it elsewhere (an empty path restores the default).
void RegistrySetFile(const char* path);

}  // namespace brix
