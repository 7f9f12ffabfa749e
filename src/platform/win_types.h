// win_types.h -- the basic Windows-shaped integer and handle types the layers above the platform speak.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = unsigned int;
using LONG = int32_t;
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
