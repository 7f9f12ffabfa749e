// surface.cpp -- creation of the display surfaces, the screen geometry and the pixel-format tables.
#include "display/surface.h"

#include "core/framework.h"
#include "input/keyboard_mouse.h"
#include "platform/facade/message_box.h"
#include "brix/initial_values.h"
#include "platform/facade/window.h"

#include <cstdio>
#include <cstring>

namespace brix {

// Sets up DirectDraw, keeps the screen geometry and builds the tables that turn colours into
// native 16-bit pixels and back. DDrawAlloc needs an existing MainWindow; it creates the primary
// surface, reads the colour masks from it, then adds the back buffer and the clipper.
// BuildPixelTables works from those masks, so it comes after DDrawAlloc and before the first
// GetRgb. Drawing code reaches the back buffer through LogScreen, which LockLog sets and UnlockLog
// clears.
IDirectDraw* DirectDrawObject = nullptr;
IDirectDrawSurface* PrimarySurface = nullptr;
IDirectDrawSurface* BackSurface = nullptr;
IDirectDrawClipper* Clipper = nullptr;

uint16_t* LogScreen = nullptr;

int ScreenWidth = 800;
int ScreenHeight = 600;
int LogPitch = 800;
int BytesPerLine = 1600;
int ScreenRight = 799;
int ScreenBottom = 599;

uint32_t RedMask, GreenMask, BlueMask;
int RedShift, GreenShift, BlueShift;
int RedLowBit, GreenLowBit, BlueLowBit;
int RedBitCount, GreenBitCount, BlueBitCount;
int PixelFormatCode;

uint16_t RedLut[256];
uint16_t GreenLut[256];
uint16_t BlueLut[256];
uint8_t PixelToRgb[65536][3];
uint16_t Rgb15ToPixel[65536];
uint16_t ModulationTables[5][1024];
uint16_t BlendTables[4][1024];
uint8_t DitherTables[32][256];

DisplayMode DisplayModes[MAX_DISPLAY_MODES];
int DisplayModeCount;

// The width is kept in pixels and in bytes: 800 gives a LogPitch of 800, a BytesPerLine of 1600
// and a ScreenRight of 799. The mouse is also put in the middle of the new screen, at (400, 300)
// for 800 × 600.
void SetScreenSize(int width, int height)
{
    ScreenWidth = width;
    LogPitch = width;
    BytesPerLine = width * 2;
    ScreenRight = width - 1;
    ScreenBottom = height - 1;
    ScreenHeight = height;
    MouseCentreX = width / 2;
    MouseCentreY = height / 2;
    VirtualMouseX = MouseX = width / 2;
    VirtualMouseY = MouseY = height / 2;
}

namespace {

void* LockedPointer = nullptr;  // what Lock gave, for the Unlock
// ResetSurfaces restores what is listed here, so a new global in this file has to join the list.
const InitialValues SurfacesStart(DirectDrawObject, PrimarySurface, BackSurface, Clipper, LogScreen, ScreenWidth,
                                  ScreenHeight, LogPitch, BytesPerLine, ScreenRight, ScreenBottom, RedMask, GreenMask,
                                  BlueMask, RedShift, GreenShift, BlueShift, RedLowBit, GreenLowBit, BlueLowBit,
                                  RedBitCount, GreenBitCount, BlueBitCount, PixelFormatCode, RedLut, GreenLut, BlueLut,
                                  PixelToRgb, Rgb15ToPixel, ModulationTables, BlendTables, DitherTables, DisplayModes,
                                  DisplayModeCount, LockedPointer);

HRESULT CollectMode(DDSURFACEDESC* mode, void*)
{
    // A full table stops the enumeration. The returns below give DDENUMRET_OK even for a skipped
    // mode, so that DirectDraw goes on to the next one.
    if (DisplayModeCount >= MAX_DISPLAY_MODES)
        return DDENUMRET_CANCEL;
    const DisplayMode m{static_cast<int>(mode->dwWidth), static_cast<int>(mode->dwHeight),
                        static_cast<int>(mode->ddpfPixelFormat.dwRGBBitCount), mode->ddsCaps.dwCaps};
    for (int i = 0; i < DisplayModeCount; ++i) {
        const DisplayMode& d = DisplayModes[i];
        if (d.width == m.width && d.height == m.height && d.bitsPerPixel == m.bitsPerPixel && d.caps == m.caps)
            return DDENUMRET_OK;
    }
    if (m.bitsPerPixel == 16 || m.bitsPerPixel == 15)
        DisplayModes[DisplayModeCount++] = m;
    return DDENUMRET_OK;
}

// A failed step: its own box, then the summary box with the same code, then everything goes.
int DDrawFail(const char* text, HRESULT code, bool summary)
{
    MessageBoxA(MainWindow, text, "ERROR", MB_OK);
    if (summary) {
        char line[128];
        std::snprintf(line, sizeof line, "Direct Draw Init Failed (%08lx)\n",
                      static_cast<unsigned long>(static_cast<uint32_t>(code)));
        MessageBoxA(MainWindow, line, "ERROR", MB_OK);
    }
    // ReleaseDirectDraw tests each pointer, so a half-built set can be released from any step of
    // DDrawAlloc. The 0 returned here goes up through DDrawAlloc and CreateMainWindow as their own
    // failure result.
    ReleaseDirectDraw();
    DestroyWindow(MainWindow);
    MainWindow = nullptr;
    return 0;
}

int DDrawStepFail(const char* format, HRESULT code, bool summary)
{
    char text[256];
    std::snprintf(text, sizeof text, format, static_cast<unsigned long>(static_cast<uint32_t>(code)));
    return DDrawFail(text, code, summary);
}

int LeadingZeros16(uint32_t mask)
{
    // Counts down from bit 15: 0xF800 gives 0, 0x07E0 gives 5, 0x001F gives 11, and an empty mask
    // gives 16.
    int n = 0;
    for (uint32_t bit = 0x8000; bit && !(mask & bit); bit >>= 1)
        ++n;
    return n;
}

int LowestBit(uint32_t mask)
{
    for (int i = 0; i < 16; ++i)
        if (mask & (1u << i))
            return i;
    return 0;
}

int BitCount(uint32_t mask)
{
    int n = 0;
    for (int i = 0; i < 16; ++i)
        n += (mask >> i) & 1;
    return n;
}

int Widen(int c5, int count)
{
    // Fits a 5-bit value to a channel of count bits: 31 becomes 62 for six bits and 15 for four.
    return count > 5 ? c5 << (count - 5) : c5 >> (5 - count);
}

}  // namespace

void ResetSurfaces()
{
    SurfacesStart.Restore();
}

int DDrawAlloc(int width, int height)
{
    HRESULT r = DirectDrawCreate(nullptr, &DirectDrawObject, nullptr);
    if (r != DD_OK)
        return DDrawStepFail("DDrawAlloc: DirectDrawCreate error (%08lx)\n", r, true);

    DisplayModeCount = 0;
    if (DirectDrawObject->EnumDisplayModes(0, nullptr, nullptr, CollectMode) != DD_OK)
        FatalError("Enumeration failed");

    // SetDisplayMode needs the exclusive level to be in force, so the mode change has to follow
    // this step.
    const DWORD level = FullScreen ? DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE : DDSCL_NORMAL;
    r = DirectDrawObject->SetCooperativeLevel(MainWindow, level);
    if (r != DD_OK)
        return DDrawStepFail("DDrawAlloc: SetCooperativeLevel error (%08lx)\n", r, true);

    if (FullScreen) {
        r = DirectDrawObject->SetDisplayMode(static_cast<DWORD>(width), static_cast<DWORD>(height), 16);
        if (r != DD_OK)
            return DDrawStepFail("DDrawAlloc: SetDisplayMode error (%08lx)\n", r, true);
    }

    DDSURFACEDESC primary{};
    primary.dwSize = sizeof primary;
    primary.dwFlags = DDSD_CAPS;
    primary.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    r = DirectDrawObject->CreateSurface(&primary, &PrimarySurface, nullptr);
    if (r != DD_OK)
        return DDrawStepFail("DDrawAlloc: CreateSurface(Primary) error (%08lx)\n", r, true);

    DDPIXELFORMAT format{};
    format.dwSize = sizeof format;
    r = PrimarySurface->GetPixelFormat(&format);
    if (r != DD_OK)
        return DDrawStepFail("DDrawAlloc: GetPixelFormat error (%08lx)\n", r, true);
    RedMask = format.dwRBitMask & 0xFFFF;
    GreenMask = format.dwGBitMask & 0xFFFF;
    BlueMask = format.dwBBitMask & 0xFFFF;
    if (format.dwRGBBitCount != 16)
        return DDrawFail("Display must be set to 16bits/pixel", 0, true);

    DDSURFACEDESC back{};
    back.dwSize = sizeof back;
    back.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    back.dwWidth = static_cast<DWORD>(width);
    back.dwHeight = static_cast<DWORD>(height);
    back.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    r = DirectDrawObject->CreateSurface(&back, &BackSurface, nullptr);
    if (r != DD_OK)
        return DDrawStepFail("DDrawAlloc: CreateSurface(Back) error (%08lx)\n", r, true);

    r = DirectDrawObject->CreateClipper(0, &Clipper, nullptr);
    if (r != DD_OK)
        return DDrawStepFail("DirectDrawClipper failed (%08lx)\n", r, false);
    r = Clipper->SetHWnd(0, MainWindow);
    if (r != DD_OK)
        return DDrawStepFail("DirectDrawClipperSetHWnd failed (%08lx)\n", r, false);
    // With the clipper attached, blits to the primary surface stay inside the visible part of
    // MainWindow.
    r = PrimarySurface->SetClipper(Clipper);
    if (r != DD_OK)
        return DDrawStepFail("DirectDrawSurfaceSetClipper failed (%08lx)\n", r, false);
    return 1;
}

void ReleaseDirectDraw()
{
    // The clipper goes with the others: the primary surface holds its own reference to it.
    if (Clipper) {
        Clipper->Release();
        Clipper = nullptr;
    }
    // Pointers are cleared as they are released, so a second call finds nothing left to do.
    if (!DirectDrawObject)
        return;
    if (PrimarySurface) {
        PrimarySurface->Release();
        PrimarySurface = nullptr;
    }
    if (BackSurface) {
        BackSurface->Release();
        BackSurface = nullptr;
    }
    DirectDrawObject->Release();
    DirectDrawObject = nullptr;
}

void BuildPixelTables()
{
    RedShift = LeadingZeros16(RedMask);
    GreenShift = LeadingZeros16(GreenMask);
    BlueShift = LeadingZeros16(BlueMask);
    for (int i = 0; i < 256; ++i) {
        // Moves the 8-bit value to the top of 16 bits, then down to the channel's place; the mask
        // drops the low bits that do not fit. In 5-6-5, green 255 is 65280 >> 5 = 2040, masked to
        // 0x07E0.
        RedLut[i] = static_cast<uint16_t>(((i * 256) >> RedShift) & RedMask);
        GreenLut[i] = static_cast<uint16_t>(((i * 256) >> GreenShift) & GreenMask);
        BlueLut[i] = static_cast<uint16_t>(((i * 256) >> BlueShift) & BlueMask);
    }
    for (uint32_t p = 0; p < 65536; ++p) {
        // The way back leaves the dropped low bits at zero, so full red 0xF800 returns as 248, not
        // 255.
        PixelToRgb[p][0] = static_cast<uint8_t>(((p & RedMask) << RedShift) >> 8);
        PixelToRgb[p][1] = static_cast<uint8_t>(((p & GreenMask) << GreenShift) >> 8);
        PixelToRgb[p][2] = static_cast<uint8_t>(((p & BlueMask) << BlueShift) >> 8);
    }
    RedLowBit = LowestBit(RedMask);
    GreenLowBit = LowestBit(GreenMask);
    BlueLowBit = LowestBit(BlueMask);
    RedBitCount = BitCount(RedMask);
    GreenBitCount = BitCount(GreenMask);
    BlueBitCount = BitCount(BlueMask);
    for (int v = 0; v < 32768; ++v) {
        // The index holds red in its low five bits, then green, then blue. Bit 15 is ignored, so
        // both halves of the table are the same. In 5-6-5, index 31 (full red) gives 31 << 11 =
        // 0xF800.
        const int r = Widen(v & 31, RedBitCount);
        const int g = Widen((v >> 5) & 31, GreenBitCount);
        const int b = Widen((v >> 10) & 31, BlueBitCount);
        const uint16_t pixel = static_cast<uint16_t>((r << RedLowBit) | (g << GreenLowBit) | (b << BlueLowBit));
        Rgb15ToPixel[v] = pixel;
        Rgb15ToPixel[v + 32768] = pixel;
    }
    // 1 stands for 5-6-5, 2 for 5-5-5 and 0 for any other layout, such as one with red and blue
    // exchanged.
    if (RedMask == 0xF800 && GreenMask == 0x07E0 && BlueMask == 0x001F)
        PixelFormatCode = 1;
    else if (RedMask == 0x7C00 && GreenMask == 0x03E0 && BlueMask == 0x001F)
        PixelFormatCode = 2;
    else
        PixelFormatCode = 0;
    for (int i = 0; i < 32; ++i) {
        for (int j = 0; j < 32; ++j) {
            // Multiplies two 5-bit levels with 16 as the neutral factor: 20 by 16 stays 20, 20 by
            // 8 gives 10, and 31 by 31 gives 60, capped at 31. The five tables hold the same
            // result shifted to the bit where a channel of a 5-5-5 or 5-6-5 pixel can sit.
            int m = (i * j) >> 4;
            if (m > 31)
                m = 31;
            const int at = i * 32 + j;
            ModulationTables[0][at] = static_cast<uint16_t>(m);
            ModulationTables[1][at] = static_cast<uint16_t>(m << 5);
            ModulationTables[2][at] = static_cast<uint16_t>(m << 6);
            ModulationTables[3][at] = static_cast<uint16_t>(m << 10);
            ModulationTables[4][at] = static_cast<uint16_t>(m << 11);
        }
    }
    for (int b = 0; b < 32; ++b) {
        for (int f = 0; f < 32; ++f) {
            const int at = b * 32 + f;
            // Row b, column f: the average, the capped sum, the difference held at 0, and b plus a
            // quarter of f. For b 20 and f 16 these are 18, 31, 4 and 24.
            BlendTables[0][at] = static_cast<uint16_t>((b + f) >> 1);
            BlendTables[1][at] = static_cast<uint16_t>(b + f > 31 ? 31 : b + f);
            BlendTables[2][at] = static_cast<uint16_t>(b - f < 0 ? 0 : b - f);
            BlendTables[3][at] = static_cast<uint16_t>(b + (f >> 2) > 31 ? 31 : b + (f >> 2));
        }
    }
    static const char* const Patterns[8] = {
        "                ", "X         X     ", "X X     X X     ", "X X  X  X X    X",
        "X X  X XX X  X X", "X XX X XXXX  X X", "XXXX X XXXXX X X", "XXXX XXXXXXXXX X",
    };
    int masks[8];
    for (int p = 0; p < 8; ++p) {
        masks[p] = 0;
        for (int k = 0; k < 16; ++k)
            if (Patterns[p][k] == 'X')
                masks[p] |= 1 << k;
    }
    for (int k = 0; k < 16; ++k) {
        for (int v = 0; v < 256; ++v) {
            // The low three bits of v, which a 5-bit channel would drop, choose the pattern, and k
            // the cell in it. For v 100 that is pattern 4, with eight X in sixteen cells, so half
            // the cells give 108 and half 100. Cut to five bits these are 13 and 12, and their
            // average, 12.5, keeps the level of 100. Tables 16 to 31 leave v unchanged.
            const bool set = (masks[v & 7] >> k) & 1;
            DitherTables[k][v] = static_cast<uint8_t>(set ? (v + 8 > 255 ? 255 : v + 8) : v);
            DitherTables[16 + k][v] = static_cast<uint8_t>(v);
        }
    }
}

uint16_t GetRgb(int red, int green, int blue)
{
    // Adding works like OR because the channels occupy separate bits. Arguments wrap at 256 and
    // are not clamped, so 256 counts as 0.
    return static_cast<uint16_t>(RedLut[red & 255] + GreenLut[green & 255] + BlueLut[blue & 255]);
}

void LockLog()
{
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    if (!BackSurface || BackSurface->Lock(nullptr, &d, 0, nullptr) != DD_OK)
        FatalError("LockLog: BackBuffer Lock failed !!!");
    LockedPointer = d.lpSurface;
    LogScreen = static_cast<uint16_t*>(d.lpSurface);
}

void UnlockLog()
{
    // Without a lock LogScreen is null, and Unlock is not called.
    if (BackSurface && LogScreen)
        BackSurface->Unlock(LockedPointer);
    LockedPointer = nullptr;
    LogScreen = nullptr;
}

}  // namespace brix
