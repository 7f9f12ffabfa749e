// flipbox.cpp -- the frame bracket: flip boxes, the software cursor and the copy to the screen.
#include "display/flipbox.h"

#include "config/interface_config.h"
#include "display/clip.h"
#include "display/primitives.h"
#include "display/surface.h"
#include "core/framework.h"
#include "core/hooks.h"
#include "input/keyboard_mouse.h"
#include "brix/initial_values.h"
#include "platform/facade/message_box.h"
#include "platform/facade/window.h"

#include <algorithm>

namespace brix {

// Brackets a frame. BeginFrame locks the back buffer and either clears it or removes the last
// cursor, drawing code reports changed areas through AddFlipBox, and EndFrame draws the cursor,
// unlocks the buffer and copies the boxes or the whole screen. The cursor boxes, saved pixels and
// hidden flags carry over from one frame to the next, so the two calls have to alternate. All
// copies to the screen end in CopyToScreen.
FlipBox FlipBoxes[MAX_FLIP_BOXES];
int FlipBoxCount = 0;
int BoxesPresented = 0;
int FullPresentThisFrame = 0;
int NoBoxPresent = 0;
int CursorHiddenThisFrame = 0;
int CursorHiddenLastFrame = 0;
CursorRect CursorBox;
CursorRect PreviousCursorBox;
uint16_t CursorSave[CURSOR_SAVE_SIZE][CURSOR_SAVE_SIZE];
int CursorSaveX, CursorSaveY, CursorSaveWidth, CursorSaveHeight;

namespace {

const InitialValues FlipBoxesStart(FlipBoxes, FlipBoxCount, BoxesPresented, FullPresentThisFrame, NoBoxPresent,
                                   CursorHiddenThisFrame, CursorHiddenLastFrame, CursorBox, PreviousCursorBox,
                                   CursorSave, CursorSaveX, CursorSaveY, CursorSaveWidth, CursorSaveHeight);

// The pixels under the cursor box, saved before the cursor is drawn and put back at the next frame.
void SaveUnderCursor()
{
    CursorSaveX = CursorBox.x;
    CursorSaveY = CursorBox.y;
    // Near the right or bottom edge the area shrinks: at x 630 on a 640-wide screen at most 10
    // columns are saved. A cursor beyond the edge gives a size of zero or less, and the loops do
    // nothing.
    CursorSaveWidth = std::min(ScreenWidth - CursorBox.x, CURSOR_SAVE_SIZE);
    CursorSaveHeight = std::min(ScreenHeight - CursorBox.y, CURSOR_SAVE_SIZE);
    for (int y = 0; y < CursorSaveHeight; ++y)
        for (int x = 0; x < CursorSaveWidth; ++x)
            CursorSave[y][x] = LogScreen[(CursorSaveY + y) * LogPitch + CursorSaveX + x];
}

void RestoreUnderCursor()
{
    for (int y = 0; y < CursorSaveHeight; ++y)
        for (int x = 0; x < CursorSaveWidth; ++x)
            LogScreen[(CursorSaveY + y) * LogPitch + CursorSaveX + x] = CursorSave[y][x];
}

// Blt of a back-buffer rectangle (client pixels) to the same place on the screen. A lost primary
// surface is restored and the copy dropped for this frame.
void CopyToScreen(RECT source)
{
    POINT topLeft{source.left, source.top};
    POINT bottomRight{source.right, source.bottom};
    ClientToScreen(MainWindow, &topLeft);
    ClientToScreen(MainWindow, &bottomRight);
    RECT dest{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    for (;;) {
        DDBLTFX effects{};
        effects.dwSize = sizeof effects;
        const HRESULT r = PrimarySurface->Blt(&dest, BackSurface, &source, DDBLT_WAIT, &effects);
        if (r == DDERR_SURFACELOST) {
            if (PrimarySurface->Restore() != DD_OK)
                MessageBoxA(MainWindow, "PrimarySurface LOST in FlipBox", "ERROR", MB_OK);
            return;
        }
        // Only a blit still in progress is tried again; any other result ends the copy.
        if (r != DDERR_WASSTILLDRAWING)
            return;
    }
}

}  // namespace

void ResetFlipBoxes()
{
    FlipBoxesStart.Restore();
}

void BeginFrame()
{
    FullPresentThisFrame = 0;
    LockLog();
    const int fullRefresh = FullRefreshRequested;
    if (fullRefresh) {
        // The fill has to reach the whole screen whatever clip is in force, and the caller's clip
        // returns afterwards. It also wipes the old cursor, so nothing needs putting back in this
        // branch.
        ClipMemorise();
        ResetClip();
        FillBoxOrdered(0, 0, ScreenWidth - 1, ScreenHeight - 1, BackgroundPixel);
        ClipRestore();
    } else if (!CursorHiddenLastFrame) {
        // The saved pixels are current only if the last frame drew a cursor; otherwise this would
        // paste an older picture.
        RestoreUnderCursor();
    }
    Upward.RestoreInfoBubble();
    if (fullRefresh)
        FullPresentThisFrame = 1;
    // Cleared here, so a request made while the frame is being drawn applies to the next one.
    FullRefreshRequested = 0;
    // The whole screen is the default; EndFrame withdraws it when boxes were added.
    NoBoxPresent = 1;
}

void ClipBoxToScreen(int* x, int* y, int* w, int* h)
{
    if (*x >= ScreenWidth || *y >= ScreenHeight) {
        *w = 0;
        *h = 0;
        return;
    }
    // On a 640-wide screen, x -5 with width 16 becomes x 0, width 11, and x 630 becomes width 10.
    // A box wholly to the left ends with a width of zero or less, so callers test for that.
    if (*x < 0) {
        *w += *x;
        *x = 0;
    }
    if (*y < 0) {
        *h += *y;
        *y = 0;
    }
    if (*x + *w - 1 > ScreenWidth - 1)
        *w = ScreenWidth - *x;
    if (*y + *h - 1 > ScreenHeight - 1)
        *h = ScreenHeight - *y;
}

void AddFlipBox(int x, int y, int width, int height)
{
    // The limit is tested before clipping and merging. EndFrame adds up to two cursor boxes
    // through here, so a frame's own boxes have to leave room for them.
    if (FlipBoxCount >= MAX_FLIP_BOXES)
        FatalError("AddFlipBox: Too many FlipBox defined");
    ClipBoxToScreen(&x, &y, &width, &height);
    if (width <= 0 || height <= 0)
        return;
    const FlipBox n{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(width),
                    static_cast<int16_t>(height)};
    for (int i = 0; i < FlipBoxCount; ++i) {
        FlipBox& p = FlipBoxes[i];
        const bool apart = p.x > n.x + n.width || n.x > p.x + p.width || p.y > n.y + n.height || n.y > p.y + p.height;
        if (apart)
            continue;
        // Only containment merges boxes. Against a listed 20 x 20 box at (10, 10), a 50 x 50 box
        // at (0, 0) replaces it, a 5 x 5 box at (12, 12) is dropped, and a 20 x 20 box at (25, 10)
        // is listed separately.
        if (p.x >= n.x && p.y >= n.y && p.x + p.width <= n.x + n.width && p.y + p.height <= n.y + n.height) {
            p = n;
            return;
        }
        if (n.x >= p.x && n.y >= p.y && n.x + n.width <= p.x + p.width && n.y + n.height <= p.y + p.height)
            return;
    }
    FlipBoxes[FlipBoxCount++] = n;
}

void EndFrame()
{
    int shape = 0;
    if (GuiResourcesEnabled) {
        // The old position is kept so that the screen can be refreshed there once the cursor has
        // moved.
        PreviousCursorBox = CursorBox;
        shape = Upward.HoldsMouse() ? Upward.CursorShapeOfFrame() : 0;
        int w, h;
        Upward.CursorSize(shape, &w, &h);
        // The hot spot lies under the mouse position: with the mouse at 100 and hotX 4, the box
        // starts at 96.
        CursorBox = {MouseX - CursorShapes[shape].hotX, MouseY - CursorShapes[shape].hotY, w, h};
        ClipBoxToScreen(&CursorBox.x, &CursorBox.y, &CursorBox.width, &CursorBox.height);
    }
    Upward.ResetCursorState();
    Upward.DrawInfoBubbles();
    // What lies under the cursor is put back only after a frame that drew it.
    if (!CursorHiddenThisFrame) {
        // Saved after the info bubbles and before the cursor, so the pixels include the bubbles
        // but not the cursor itself.
        SaveUnderCursor();
        Upward.DrawCursor(shape, CursorBox.x, CursorBox.y);
    }
    // The surface has to be unlocked before the blits below can read it.
    UnlockLog();
    // Decided before the cursor boxes are added; otherwise the cursor alone would suppress the
    // full copy in a frame that reported no boxes.
    if (FlipBoxCount > 0)
        NoBoxPresent = 0;
    if (NoBoxPresent || FullPresentThisFrame) {
        PresentScreen();
        BoxesPresented = 0;
    } else {
        // The old box erases the cursor from the screen and the new one shows it; a frame without
        // a cursor needs no box.
        if (!CursorHiddenLastFrame)
            AddFlipBox(PreviousCursorBox.x, PreviousCursorBox.y, PreviousCursorBox.width, PreviousCursorBox.height);
        if (!CursorHiddenThisFrame)
            AddFlipBox(CursorBox.x, CursorBox.y, CursorBox.width, CursorBox.height);
        for (int i = 0; i < FlipBoxCount; ++i)
            PresentBox(FlipBoxes[i].x, FlipBoxes[i].y, FlipBoxes[i].width, FlipBoxes[i].height);
        BoxesPresented = FlipBoxCount;
    }
    CursorHiddenLastFrame = CursorHiddenThisFrame;
    // Hiding lasts one frame, so it has to be requested again in each.
    CursorHiddenThisFrame = 0;
    FlipBoxCount = 0;
}

void PresentBox(int x, int y, int width, int height)
{
    if (AppActive != 1 || !PrimarySurface || !BackSurface)
        return;
    CopyToScreen({x, y, std::min(x + width, ScreenWidth), std::min(y + height, ScreenHeight)});
}

void PresentRect(int left, int top, int right, int bottom)
{
    if (!PrimarySurface || !BackSurface)
        return;
    // A window that is not active is still repainted here, unlike in PresentBox; only full screen
    // requires the application to be active.
    if (FullScreen && AppActive != 1)
        return;
    CopyToScreen({left, top, right, bottom});
}

void PresentScreen()
{
    PresentRect(0, 0, ScreenWidth, ScreenHeight);
}

void DimScreen()
{
    if (!LogScreen)
        return;
    const int count = ScreenWidth * ScreenHeight;
    for (int i = 0; i < count; ++i) {
        const uint8_t* rgb = PixelToRgb[LogScreen[i]];
        // Four bits go into each 5-bit field, which roughly halves the brightness: a component of
        // 200 becomes 12, where a shift by 3 would give 25.
        LogScreen[i] = Rgb15ToPixel[((rgb[2] >> 4) << 10) | ((rgb[1] >> 4) << 5) | (rgb[0] >> 4)];
    }
    // Every pixel changed, so the listed boxes are dropped and EndFrame copies the whole screen,
    // unless a box is added after this.
    FlipBoxCount = 0;
    NoBoxPresent = 1;
}

}  // namespace brix
