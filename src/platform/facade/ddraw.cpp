// ddraw.cpp -- DirectDraw objects over plain memory: a primary surface that is the window layer's screen, off-screen
// surfaces, clippers.
#include "platform/facade/ddraw.h"
#include "platform/platform.h"
#include "platform/facade/window.h"
#include "platform/facade/window_backend.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace brix {

namespace {

// Starts with one reference, the creator's. A surface it is attached to counts another, so the
// program may release its own while the surface goes on using the clipper.
struct ClipperObject : IDirectDrawClipper {
    int refs = 1;
    HWND window = nullptr;
};

// For the primary surface, width and height stay 0 and memory stays empty: its pixels and size
// come from PrimaryPixels at each use.
struct SurfaceObject : IDirectDrawSurface {
    int refs = 1;
    bool primary = false;
    int width = 0, height = 0;  // off-screen surfaces
    std::vector<WORD> memory;   // off-screen surfaces
    bool locked = false;
    // Holds a counted reference, taken in SetClipper and given back when replaced or when the
    // surface is freed.
    ClipperObject* clipper = nullptr;
};

struct DirectDrawObject : IDirectDraw {
    int refs = 1;
    HWND window = nullptr;
    bool exclusive = false;
    // Set once SetDisplayMode succeeds, so that the last Release restores the desktop's mode only
    // if this object changed it.
    bool modeSet = false;
};

// One flag for the whole layer rather than one per object, so losing or restoring the primary
// affects every primary SurfaceObject at once.
bool PrimaryLost = false;  // only the primary surface lives in display memory and can be lost

// The downcast holds because CreateSurface makes each surface as a SurfaceObject. Null stays null,
// which Blt relies on when it tests its source.
SurfaceObject* AsSurface(IDirectDrawSurface* s)
{
    return static_cast<SurfaceObject*>(s);
}

void Formats(int* bits, bool* format555)
{
    int w, h;
    CurrentWindowBackend().Desktop(&w, &h, bits, format555);
}

struct Mode {
    int width, height, bits;
};

}  // namespace

// From here Lock and Blt on the primary answer DDERR_SURFACELOST until Restore is called on a
// primary surface, a new primary is created or the layer is reset.
void HeadlessLoseSurfaces()
{
    PrimaryLost = true;
}

void ResetDirectDrawLayer()
{
    PrimaryLost = false;
}

HRESULT DirectDrawCreate(void*, IDirectDraw** object, void*)
{
    if (!object)
        return DDERR_INVALIDPARAMS;
    *object = nullptr;
    // DD_OK is 0, so a fault of 0 falls through to the normal path. The out pointer is already
    // null by now, so a failed call leaves no stale object behind.
    if (HRESULT fault = FaultOf(FAULT_DIRECTDRAW_CREATE))
        return fault;
    *object = new DirectDrawObject;
    return DD_OK;
}

HRESULT IDirectDraw::SetCooperativeLevel(HWND window, DWORD flags)
{
    if (HRESULT fault = FaultOf(FAULT_COOPERATIVE_LEVEL))
        return fault;
    if (!window || window != TheWindow())
        return DDERR_INVALIDPARAMS;
    auto* dd = static_cast<DirectDrawObject*>(this);
    dd->window = window;
    // Both flags are needed: 0x11 gives true, while 0x10 alone or DDSCL_NORMAL gives false and
    // SetDisplayMode is then refused.
    dd->exclusive = (flags & DDSCL_EXCLUSIVE) && (flags & DDSCL_FULLSCREEN);
    return DD_OK;
}

// Walks a fixed table and ignores the flags and the filter. A callback that cancels still yields
// DD_OK.
HRESULT IDirectDraw::EnumDisplayModes(DWORD, DDSURFACEDESC*, void* context, LPDDENUMMODESCALLBACK callback)
{
    if (HRESULT fault = FaultOf(FAULT_ENUM_MODES))
        return fault;
    if (!callback)
        return DDERR_INVALIDPARAMS;
    static const Mode Modes[] = {
        {320, 200, 8},  {320, 240, 16}, {640, 400, 16}, {640, 480, 8},   {640, 480, 16},
        {640, 480, 32}, {800, 600, 16}, {800, 600, 32}, {1024, 768, 16}, {1024, 768, 32},
    };
    for (const Mode& m : Modes) {
        // Built afresh for each mode and gone after the callback returns, so a callback must copy
        // what it wants to keep.
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
        d.dwWidth = static_cast<DWORD>(m.width);
        d.dwHeight = static_cast<DWORD>(m.height);
        // Bytes per line: 640 pixels at 16 bits give 1280, 320 pixels at 8 bits give 320.
        d.lPitch = m.width * m.bits / 8;
        d.ddpfPixelFormat.dwSize = sizeof d.ddpfPixelFormat;
        d.ddpfPixelFormat.dwFlags = DDPF_RGB;
        d.ddpfPixelFormat.dwRGBBitCount = static_cast<DWORD>(m.bits);
        if (callback(&d, context) == DDENUMRET_CANCEL)
            break;
    }
    return DD_OK;
}

HRESULT IDirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel)
{
    if (HRESULT fault = FaultOf(FAULT_DISPLAY_MODE))
        return fault;
    auto* dd = static_cast<DirectDrawObject*>(this);
    if (!dd->exclusive)
        return DDERR_NOEXCLUSIVEMODE;
    // Surfaces here store one WORD per pixel, so 16 bits is the only depth accepted, although the
    // enumeration also lists 8 and 32.
    if (bitsPerPixel != 16 || width == 0 || height == 0 || width > 4096 || height > 4096)
        return DDERR_UNSUPPORTEDMODE;
    dd->modeSet = true;
    SetExclusiveMode(true, static_cast<int>(width), static_cast<int>(height));
    return DD_OK;
}

HRESULT IDirectDraw::CreateSurface(DDSURFACEDESC* description, IDirectDrawSurface** surface, void*)
{
    if (!description || !surface)
        return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    // The caps count only when DDSD_CAPS marks them as filled in; otherwise the surface is taken
    // as off-screen and needs a width and height.
    const bool primary = (description->dwFlags & DDSD_CAPS) && (description->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE);
    if (HRESULT fault = FaultOf(primary ? FAULT_CREATE_PRIMARY : FAULT_CREATE_BACK))
        return fault;
    auto* s = new SurfaceObject;
    s->primary = primary;
    if (!primary) {
        if (!(description->dwFlags & DDSD_WIDTH) || !(description->dwFlags & DDSD_HEIGHT) ||
            description->dwWidth == 0 || description->dwHeight == 0 || description->dwWidth > 8192 ||
            description->dwHeight > 8192) {
            delete s;
            return DDERR_INVALIDPARAMS;
        }
        s->width = static_cast<int>(description->dwWidth);
        s->height = static_cast<int>(description->dwHeight);
        // Zeroed, one WORD per pixel with no padding between rows: 640 x 480 takes 307200 words.
        // Lock's pitch and Blt's row steps depend on this layout.
        s->memory.assign(static_cast<size_t>(s->width) * s->height, 0);
    } else {
        int w, h;
        PrimaryPixels(&w, &h);
        PrimaryLost = false;
    }
    *surface = s;
    return DD_OK;
}

HRESULT IDirectDraw::CreateClipper(DWORD, IDirectDrawClipper** clipper, void*)
{
    if (!clipper)
        return DDERR_INVALIDPARAMS;
    *clipper = nullptr;
    if (HRESULT fault = FaultOf(FAULT_CREATE_CLIPPER))
        return fault;
    *clipper = new ClipperObject;
    return DD_OK;
}

ULONG IDirectDraw::Release()
{
    auto* dd = static_cast<DirectDrawObject*>(this);
    // Kept in a local because the object may be deleted before the count is returned. Surfaces and
    // clippers hold no pointer to this object, so they can outlive it.
    const int left = --dd->refs;
    if (left == 0) {
        // The display mode the object set goes back to the desktop's.
        if (dd->modeSet)
            SetExclusiveMode(false, 0, 0);
        delete dd;
    }
    return static_cast<ULONG>(left);
}

// Hands out a pointer straight into the pixels, without a copy. The locked flag is set only on
// success, so a failed Lock must not be paired with an Unlock.
HRESULT IDirectDrawSurface::Lock(RECT* rect, DDSURFACEDESC* description, DWORD, HANDLE)
{
    SurfaceObject* s = AsSurface(this);
    if (HRESULT fault = FaultOf(FAULT_LOCK))
        return fault;
    if (!description || rect)
        return DDERR_INVALIDPARAMS;
    if (s->primary && PrimaryLost)
        return DDERR_SURFACELOST;
    if (s->locked)
        return DDERR_SURFACEBUSY;
    if (s->primary) {
        int w, h;
        std::vector<WORD>& pixels = PrimaryPixels(&w, &h);
        description->lpSurface = pixels.data();
        description->dwWidth = static_cast<DWORD>(w);
        description->dwHeight = static_cast<DWORD>(h);
        // Two bytes per pixel, so a screen 640 wide has a pitch of 1280.
        description->lPitch = w * 2;
    } else {
        description->lpSurface = s->memory.data();
        description->dwWidth = static_cast<DWORD>(s->width);
        description->dwHeight = static_cast<DWORD>(s->height);
        description->lPitch = s->width * 2;
    }
    description->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH;
    s->locked = true;
    return DD_OK;
}

HRESULT IDirectDrawSurface::Unlock(void*)
{
    SurfaceObject* s = AsSurface(this);
    if (!s->locked)
        return DDERR_INVALIDPARAMS;
    s->locked = false;
    // The program wrote directly into the screen's pixels, so this is the point at which the
    // window layer learns that they changed.
    if (s->primary)
        PrimaryChanged();
    return DD_OK;
}

// Copies only from an off-screen surface to the primary. Clipping is worked out in source
// coordinates, then the visible rows are copied one by one; flags and effects are ignored.
HRESULT IDirectDrawSurface::Blt(RECT* destRect, IDirectDrawSurface* source, RECT* sourceRect, DWORD, DDBLTFX*)
{
    SurfaceObject* d = AsSurface(this);
    SurfaceObject* s = AsSurface(source);
    if (!s || s->primary || !d->primary)
        return DDERR_INVALIDPARAMS;
    if (PrimaryLost)
        return DDERR_SURFACELOST;
    if (s->locked)
        return DDERR_SURFACEBUSY;
    RECT src = sourceRect ? *sourceRect : RECT{0, 0, s->width, s->height};
    int pw, ph;
    std::vector<WORD>& primary = PrimaryPixels(&pw, &ph);
    RECT dst = destRect ? *destRect : RECT{0, 0, pw, ph};
    // Sizes are compared before clipping, so a single offset maps source to screen for the whole
    // rectangle.
    if (dst.right - dst.left != src.right - src.left || dst.bottom - dst.top != src.bottom - src.top)
        return DDERR_INVALIDPARAMS;  // no stretching
    // Clip to the source surface, then to the screen and the clipper's window.
    RECT limit{0, 0, pw, ph};
    // A clipper whose window is not the current one is ignored, and the whole screen is then the
    // limit.
    if (d->clipper && d->clipper->window && d->clipper->window == TheWindow()) {
        int cx, cy, cw, ch;
        ClientGeometry(d->clipper->window, &cx, &cy, &cw, &ch);
        // The client area cut to the screen: a client at (-10, 20) of 100 x 50 on a larger screen
        // gives {0, 20, 90, 70}.
        limit = {std::max(0, cx), std::max(0, cy), std::min(pw, cx + cw), std::min(ph, cy + ch)};
    }
    // Adding ox, oy turns a source position into a screen position; subtracting them brings the
    // limit into source coordinates. With ox = 100 and limit.left = 120, copying starts at source
    // column 20, which lands on screen column 120.
    const int ox = dst.left - src.left, oy = dst.top - src.top;
    LONG left = std::max({src.left, 0, limit.left - ox});
    LONG top = std::max({src.top, 0, limit.top - oy});
    LONG right = std::min({src.right, s->width, limit.right - ox});
    LONG bottom = std::min({src.bottom, s->height, limit.bottom - oy});
    // Nothing visible counts as success, with no change marked and no blit recorded.
    if (left >= right || top >= bottom)
        return DD_OK;
    WORD* to = primary.data() + static_cast<size_t>(top + oy) * pw + (left + ox);
    const WORD* from = s->memory.data() + static_cast<size_t>(top) * s->width + left;
    const size_t rowBytes = static_cast<size_t>(right - left) * sizeof(WORD);
    // Each pointer advances by its own surface's full width in pixels, not by the clipped width,
    // to reach the same column in the next row.
    for (LONG y = top; y < bottom; ++y, to += pw, from += s->width)
        std::memcpy(to, from, rowBytes);
    const RECT changed{left + ox, top + oy, right + ox, bottom + oy};
    PrimaryChanged();
    if (HWND w = TheWindow()) {
        int cx, cy, cw, ch;
        ClientGeometry(w, &cx, &cy, &cw, &ch);
        // Records the clipped rectangle relative to the current window's client area, whether or
        // not a clipper is set.
        RecordBlit({changed.left - cx, changed.top - cy, changed.right - cx, changed.bottom - cy});
    }
    return DD_OK;
}

// Clears the lost flag without redrawing anything. Off-screen surfaces live in ordinary memory, so
// for them this just succeeds.
HRESULT IDirectDrawSurface::Restore()
{
    SurfaceObject* s = AsSurface(this);
    if (HRESULT fault = FaultOf(FAULT_RESTORE))
        return fault;
    if (s->primary)
        PrimaryLost = false;
    return DD_OK;
}

HRESULT IDirectDrawSurface::IsLost()
{
    return AsSurface(this)->primary && PrimaryLost ? DDERR_SURFACELOST : DD_OK;
}

// The answer depends on the desktop and the window's full-screen state, not on which surface is
// asked.
HRESULT IDirectDrawSurface::GetPixelFormat(DDPIXELFORMAT* format)
{
    if (HRESULT fault = FaultOf(FAULT_PIXEL_FORMAT))
        return fault;
    if (!format)
        return DDERR_INVALIDPARAMS;
    int bits;
    bool format555;
    Formats(&bits, &format555);
    // An exclusive mode is always 16 bits; a window shares the desktop's format.
    if (TheWindow() && TheWindow()->fullScreen)
        bits = 16;
    std::memset(format, 0, sizeof *format);
    format->dwSize = sizeof *format;
    format->dwFlags = DDPF_RGB;
    format->dwRGBBitCount = static_cast<DWORD>(bits);
    // 5-5-5 leaves the top bit unused; the 5-6-5 case below gives green the sixth bit, hence
    // 0x07E0 instead of 0x03E0.
    if (bits == 16 && format555) {
        format->dwRBitMask = 0x7C00;
        format->dwGBitMask = 0x03E0;
        format->dwBBitMask = 0x001F;
    } else if (bits == 16) {
        format->dwRBitMask = 0xF800;
        format->dwGBitMask = 0x07E0;
        format->dwBBitMask = 0x001F;
    } else {
        format->dwRBitMask = 0x00FF0000;
        format->dwGBitMask = 0x0000FF00;
        format->dwBBitMask = 0x000000FF;
    }
    return DD_OK;
}

HRESULT IDirectDrawSurface::SetClipper(IDirectDrawClipper* clipper)
{
    if (HRESULT fault = FaultOf(FAULT_SET_CLIPPER))
        return fault;
    SurfaceObject* s = AsSurface(this);
    auto* c = static_cast<ClipperObject*>(clipper);
    // The new reference is taken before the old one is dropped. If the same clipper is set again
    // while the surface holds its last reference, the count goes 1, 2, 1; the other order would
    // reach 0 and free it.
    if (c)
        ++c->refs;
    if (s->clipper)
        s->clipper->Release();
    s->clipper = c;
    return DD_OK;
}

ULONG IDirectDrawSurface::Release()
{
    SurfaceObject* s = AsSurface(this);
    const int left = --s->refs;
    if (left == 0) {
        // Gives back the reference SetClipper took; without this the clipper would never reach 0.
        if (s->clipper)
            s->clipper->Release();
        delete s;
    }
    return static_cast<ULONG>(left);
}

// The window is stored unchecked, since Blt compares it with the current window on each copy. Null
// removes the window limit.
HRESULT IDirectDrawClipper::SetHWnd(DWORD, HWND window)
{
    if (HRESULT fault = FaultOf(FAULT_CLIPPER_WINDOW))
        return fault;
    static_cast<ClipperObject*>(this)->window = window;
    return DD_OK;
}

// The program and each surface using the clipper hold separate references, so it is freed by
// whichever lets go last.
ULONG IDirectDrawClipper::Release()
{
    auto* c = static_cast<ClipperObject*>(this);
    const int left = --c->refs;
    if (left == 0)
        delete c;
    return static_cast<ULONG>(left);
}

}  // namespace brix
