// ddraw.h -- the DirectDraw calls the display uses: the primary surface, a system-memory back buffer, a clipper and
// Blt.
//
// The back buffer is plain memory on both backends. The primary surface is the visible picture:
// on the SDL backend a streaming texture in the reported 16-bit format, on the headless backend
// an array that tests read. Blt from the back buffer to the primary surface copies the rectangle
// and marks the picture for presentation, which happens once at the next look at the message
// queue (with the display's refresh pacing on SDL).
#pragma once

#include "platform/facade/win_types.h"

namespace brix {

constexpr HRESULT DD_OK = 0;
constexpr HRESULT DDERR_GENERIC = static_cast<HRESULT>(0x80004005);
constexpr HRESULT DDERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT DDERR_INVALIDPARAMS = static_cast<HRESULT>(0x80070057);
constexpr HRESULT DDERR_INVALIDOBJECT = static_cast<HRESULT>(0x88760082);
constexpr HRESULT DDERR_SURFACEBUSY = static_cast<HRESULT>(0x887601AE);
constexpr HRESULT DDERR_SURFACELOST = static_cast<HRESULT>(0x887601C2);
constexpr HRESULT DDERR_NOEXCLUSIVEMODE = static_cast<HRESULT>(0x887601E1);
constexpr HRESULT DDERR_WASSTILLDRAWING = static_cast<HRESULT>(0x8876021C);
constexpr HRESULT DDERR_NODIRECTDRAWHW = static_cast<HRESULT>(0x88760233);
constexpr HRESULT DDERR_UNSUPPORTEDMODE = static_cast<HRESULT>(0x8876024E);

constexpr DWORD DDSD_CAPS = 0x00000001;
constexpr DWORD DDSD_HEIGHT = 0x00000002;
constexpr DWORD DDSD_WIDTH = 0x00000004;
constexpr DWORD DDSD_PITCH = 0x00000008;
constexpr DWORD DDSD_PIXELFORMAT = 0x00001000;

constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x00000800;

constexpr DWORD DDSCL_FULLSCREEN = 0x00000001;
constexpr DWORD DDSCL_ALLOWREBOOT = 0x00000002;
constexpr DWORD DDSCL_NORMAL = 0x00000008;
constexpr DWORD DDSCL_EXCLUSIVE = 0x00000010;

constexpr DWORD DDBLT_WAIT = 0x01000000;
constexpr DWORD DDPF_RGB = 0x00000040;

constexpr HRESULT DDENUMRET_CANCEL = 0;
constexpr HRESULT DDENUMRET_OK = 1;

struct DDPIXELFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    DWORD dwRGBBitCount;
    DWORD dwRBitMask;
    DWORD dwGBitMask;
    DWORD dwBBitMask;
    DWORD dwRGBAlphaBitMask;
};

struct DDSCAPS {
    DWORD dwCaps;
};

struct DDSURFACEDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    LONG lPitch;  // bytes per line of the locked memory
    DWORD dwBackBufferCount;
    DWORD dwRefreshRate;
    DWORD dwAlphaBitDepth;
    void* lpSurface;  // the locked memory
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
};

struct DDBLTFX {
    DWORD dwSize;
    DWORD dwReserved[24];
};

struct IDirectDrawClipper;
struct IDirectDrawSurface;

using LPDDENUMMODESCALLBACK = HRESULT (*)(DDSURFACEDESC* mode, void* context);

struct IDirectDraw {
    // Accepts DDSCL_NORMAL for a window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE for full-screen.
    HRESULT SetCooperativeLevel(HWND window, DWORD flags);
    // Offers every display mode to callback until it returns DDENUMRET_CANCEL.
    HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC* filter, void* context, LPDDENUMMODESCALLBACK callback);
    // Full-screen only: switches the display to width × height at bits per pixel.
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel);
    HRESULT CreateSurface(DDSURFACEDESC* description, IDirectDrawSurface** surface, void* outer);
    HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, void* outer);
    // Returns the remaining reference count; the object is freed at 0.
    ULONG Release();
};

struct IDirectDrawSurface {
    // Locks the whole surface (rect must be null): description->lpSurface and lPitch are set.
    HRESULT Lock(RECT* rect, DDSURFACEDESC* description, DWORD flags, HANDLE event);
    HRESULT Unlock(void* pointer);
    // Copies sourceRect of source to destRect of this surface (same size; rectangles are clipped
    // to both surfaces). On the primary surface, destRect is in screen pixels.
    HRESULT Blt(RECT* destRect, IDirectDrawSurface* source, RECT* sourceRect, DWORD flags, DDBLTFX* effects);
    // A lost surface answers DDERR_SURFACELOST until restored; its contents are then undefined.
    HRESULT Restore();
    HRESULT IsLost();
    HRESULT GetPixelFormat(DDPIXELFORMAT* format);
    HRESULT SetClipper(IDirectDrawClipper* clipper);
    ULONG Release();
};

struct IDirectDrawClipper {
    HRESULT SetHWnd(DWORD flags, HWND window);
    ULONG Release();
};

// Creates the DirectDraw object of the default driver (guid null).
HRESULT DirectDrawCreate(void* guid, IDirectDraw** object, void* outer);

}  // namespace brix
