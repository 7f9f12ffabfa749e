// win_types.h -- the basic Windows-shaped integer and handle types the layers above the platform speak.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using SHORT = int16_t;
using DWORD = uint32_t;
using UINT = unsigned int;
using LONG = int32_t;
using ULONG = uint32_t;
using BOOL = int;
using HRESULT = int32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// Kernel objects (threads, events, mutexes) are opaque pointers owned by the platform layer.
using HANDLE = void*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

union LARGE_INTEGER {
    int64_t QuadPart;
};

// The one application window, opaque to everything above the platform layer.
struct WindowRecord;
using HWND = WindowRecord*;
// The program instance; the platform layer hands out one value and nothing reads through it.
using HINSTANCE = void*;
// An open registry key (a section of the registry text file).
struct RegistryKey;
using HKEY = RegistryKey*;

struct RECT {
    LONG left;
    LONG top;
    LONG right;   // exclusive
    LONG bottom;  // exclusive
};

struct POINT {
    LONG x;
    LONG y;
};

constexpr WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
