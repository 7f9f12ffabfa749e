// win_types.h -- the basic Windows-shaped integer and handle types the library's layers speak (inside
// the library only: the public headers use brix/types.h, whose Rectangle and Point RECT and POINT are).
#pragma once

#include "brix/types.h"

#include <cstddef>
#include <cstdint>

namespace brix {

/// Integer types of the Windows-shaped calls, by their Windows names.
///@{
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
///@}

/// Kernel objects (threads, events, mutexes) are opaque pointers owned by the platform layer.
using HANDLE = void*;

/// The BOOL values.
///@{
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
///@}

/// A 64-bit count (QueryPerformanceCounter).
union LARGE_INTEGER {
    int64_t QuadPart;  ///< the count
};

/// The one application window, opaque to everything above the platform layer.
struct WindowRecord;
/// The application window's handle.
using HWND = WindowRecord*;
/// The program instance; the platform layer hands out one value and nothing reads through it.
using HINSTANCE = void*;
/// An open registry key (a section of the registry text file).
struct RegistryKey;
/// An open registry key's handle.
using HKEY = RegistryKey*;

/// A rectangle in pixels.
using RECT = Rectangle;

/// A point in pixels.
using POINT = Point;

/// The low 16 bits of a message parameter.
constexpr WORD LOWORD(uintptr_t v)
{
    return static_cast<WORD>(v & 0xFFFF);
}
/// The high 16 bits (bits 16-31) of a message parameter.
constexpr WORD HIWORD(uintptr_t v)
{
    return static_cast<WORD>((v >> 16) & 0xFFFF);
}

}  // namespace brix
