// main_loop.cpp -- FrameworkInit, the application window, the message pump and the window procedure.
#include "core/framework.h"

#include "config/interface_config.h"
#include "display/clip.h"
#include "display/flipbox.h"
#include "display/surface.h"
#include "toolkit/file_dialogs.h"
#include "core/hooks.h"
#include "core/paths.h"
#include "input/keyboard_mouse.h"
#include "platform/facade/clock.h"
#include "platform/facade/kernel_misc.h"
#include "platform/facade/window.h"
#include "toolkit/alert.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace brix {

namespace {

// Starts the library, creates the application window and feeds its messages to the input state.
// FrameworkInit works in a fixed order: screen size, window with its DirectDraw surfaces, pixel
// tables, input, then the settings that need colours. After that, PumpMessages dispatches what is
// queued to MainWindowProc, which largely records key, mouse and activation changes in shared
// variables, and then updates the clock and the input. WM_DESTROY only posts the quit message; the
// process ends when PumpMessages takes it from the queue.
void CopyName(char* destination, const char* source)
{
    // strncpy adds no terminator when the source fills all 255 characters, so the last byte is set
    // by hand. The destination must hold at least 256 bytes.
    std::strncpy(destination, source ? source : "", 255);
    destination[255] = 0;
}

// The window messages of the three buttons: pressed or released bit.
void ButtonMessage(int bit, bool down, LPARAM lParam)
{
    if (down)
        MousePressedBits |= bit;
    else
        MouseReleasedBits |= bit;
    // The position is signed: it can be negative while the mouse is captured, and without the cast
    // -1 would arrive as 65535.
    OnMouseMove(static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam))),
                static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam))));
}

}  // namespace

void InstallUpwardCalls()
{
    Upward = UpwardCalls{
        PumpMessages,           ShowFatalAlert,          AlerteOk,          ToolkitHoldsMouse, ToolkitEndMouseFrame,
        ToolkitCursorShape,     ToolkitResetCursorState, ToolkitCursorSize, ToolkitDrawCursor, ToolkitRestoreInfoBubble,
        ToolkitDrawInfoBubbles,
    };
}

void FrameworkInit(int width, int height, int flags, const char* className, const char* title, int primitiveBufferBytes)
{
    InstallUpwardCalls();
    InitFlags = flags;
    CopyName(ClassName, className);
    CopyName(WindowTitle, title);

    if (flags & INIT_SINGLE_INSTANCE) {
        InstanceMutex = CreateMutexA(nullptr, FALSE, ClassName);
        // The error has to be read straight after CreateMutexA, before another call can overwrite
        // it. The window of the running copy is then found by the same class name.
        if (GetLastError() == ERROR_ALREADY_EXISTS) {
            std::fprintf(stderr, "%s is already running\n", ClassName);
            if (HWND other = FindWindowA(ClassName, nullptr)) {
                ShowWindow(other, SW_RESTORE);
                SetForegroundWindow(other);
            }
            std::exit(1);
        }
    }

    BuildSinTable();
    if (!PrimitiveRendererInit(std::max(primitiveBufferBytes, 30000), 2500))
        std::exit(1);
    PrimitiveRendererSetDither(1);

    MouseAbsolute = (flags & INIT_MOUSE_ABSOLUTE) ? 1 : 0;
    Borderless = (flags & INIT_BORDERLESS) ? 1 : 0;
    FullScreen = 0;
    if (flags & INIT_FULLSCREEN) {
        FullScreen = 1;
        MouseAbsolute = 0;
        Borderless = 0;
    }

    SetScreenSize(width, height);
    if (!CreateMainWindow())
        FatalError("DirectX Init Error");
    // Needs the colour masks that DDrawAlloc read during CreateMainWindow; the GetRgb calls below
    // need these tables in turn.
    BuildPixelTables();
    InitDirectInput();

    ResetClip();
    BuildLineOffsets();
    ReadInterfaceConfig();
    ToolkitSetTextDefaults(GetRgb(255, 255, 255), GetRgb(0, 0, 0));
    PrimitiveRendererSetScreenType(0);

    SetCursorPos(width / 2, height / 2);
}

int CreateMainWindow()
{
    WNDCLASSA wc{};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = MainWindowProc;
    wc.hInstance = AppInstance;
    wc.hIcon = LoadIconA(AppInstance, MAKEINTRESOURCEA(101));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszMenuName = ClassName;
    wc.lpszClassName = ClassName;
    RegisterClassA(&wc);

    if (FullScreen) {
        MainWindow =
            CreateWindowExA(WS_EX_TOPMOST, ClassName, WindowTitle, WS_POPUP, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                            GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, AppInstance, nullptr);
    } else {
        const DWORD style = Borderless ? WS_POPUP | WS_SYSMENU : WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        MainWindow = CreateWindowExA(0, ClassName, Borderless ? "" : WindowTitle, style, 0, 0, 400, 300, nullptr,
                                     nullptr, AppInstance, nullptr);
        if (MainWindow) {
            RECT client;
            // The window is first made at 400 × 300 to measure its frame, then resized so that the
            // client area has the screen size and is centred. If the client is 394 × 271, border
            // is 3 and top is 26. For 800 × 600 the window becomes 806 × 629, and on a 1920 × 1080
            // desktop it goes to (557, 214), which puts the client area at (560, 240).
            GetClientRect(MainWindow, &client);
            const int cw = client.right - client.left;
            const int ch = client.bottom - client.top;
            const int border = (400 - cw) / 2;
            const int top = (300 - ch) - border;
            SetWindowPos(MainWindow, nullptr, (GetSystemMetrics(SM_CXSCREEN) - ScreenWidth) / 2 - border,
                         (GetSystemMetrics(SM_CYSCREEN) - ScreenHeight) / 2 - top, ScreenWidth + 400 - cw,
                         ScreenHeight + 300 - ch, SWP_NOZORDER);
        }
    }
    if (!MainWindow)
        return 0;
    ShowWindow(MainWindow, AppShowCommand);
    UpdateWindow(MainWindow);
    InitFileDialog();
    if (ControlPanelEnabled)
        GetLibraryPath();
    else
        LibraryFolder[0] = 0;
    // Comes last because DirectDraw needs the window for its cooperative level and its clipper. On
    // failure DDrawAlloc has already destroyed the window.
    return DDrawAlloc(ScreenWidth, ScreenHeight);
}

void PumpMessages()
{
    if (!FullScreen)
        ToolkitApplyWindowMove();
    StartInputFrame();
    PreviousPadBits1 = PadBits1;
    PreviousPadBits2 = PadBits2;

    MSG message;
    // Peeking first keeps GetMessageA from blocking when the queue is empty. GetMessageA returns 0
    // for WM_QUIT, whose wParam is the exit code given to PostQuitMessage.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
        if (!GetMessageA(&message, nullptr, 0, 0)) {
            ReleaseDirectDraw();
            if ((InitFlags & INIT_SINGLE_INSTANCE) && InstanceMutex)
                ReleaseMutex(InstanceMutex);
            std::exit(static_cast<int>(message.wParam));
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }

    UpdateFrameClock();
    UpdateInput();
    // Rebuilt on each call from the keys held at this moment, which the top bit of
    // GetAsyncKeyState tells; Shift with Control gives 3.
    KeyModifiers = 0;
    if (GetAsyncKeyState(VK_SHIFT) & 0x8000)
        KeyModifiers |= 1;
    if (GetAsyncKeyState(VK_CONTROL) & 0x8000)
        KeyModifiers |= 2;
    if (GetAsyncKeyState(VK_MENU) & 0x8000)
        KeyModifiers |= 4;
    if (ControlPanelEnabled)
        ToolkitControlPanelKeys();
    SetMouseBounds(0, 0, ScreenWidth - 1, ScreenHeight - 1);
    if (BrixConfigHerculesDebug & 1)
        DrawDebugOverlay();
}

LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        ReleaseDirectInput();
        SoundShutdown();
        PostQuitMessage(0);
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: LastKey = 0; break;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // BeginPaint marks the area as drawn; without it Windows would keep sending WM_PAINT.
        BeginPaint(window, &paint);
        PresentRect(paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right, paint.rcPaint.bottom);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ACTIVATEAPP:
        // While this is 0, MainLoopPass waits for messages and runs no frames.
        AppActive = static_cast<int>(wParam);
        LastKey = 0;
        if (wParam == 1) {
            PrimitiveRendererRebase(GetTickCount());
            // Restore gives lost surfaces their memory back but not their picture, hence the full
            // refresh. The pointers are tested because the message can also come while the window
            // is being created, before the surfaces exist.
            if (PrimarySurface)
                PrimarySurface->Restore();
            if (BackSurface)
                BackSurface->Restore();
            FullRefreshRequested = 1;
        }
        return 0;
    case WM_KEYDOWN:
        KeyEventTime = static_cast<uint32_t>(GetMessageTime());
        OnKeyDown(static_cast<int>(wParam), lParam);
        break;
    case WM_SYSKEYDOWN:
        KeyEventTime = static_cast<uint32_t>(GetMessageTime());
        OnKeyDown(static_cast<int>(wParam), lParam);
        // F10 would open the system menu and stop the frames: it stays the application's key.
        if (LastKey == VK_F10)
            return 0;
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        KeyEventTime = static_cast<uint32_t>(GetMessageTime());
        OnKeyUp(static_cast<int>(wParam), lParam);
        break;
    case WM_CHAR:
        KeyEventTime = static_cast<uint32_t>(GetMessageTime());
        OnChar(static_cast<int>(wParam), lParam);
        break;
    case WM_MOUSEMOVE:
        OnMouseMove(static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam))),
                    static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam))));
        break;
    // The window class has CS_DBLCLKS, so the second press of a quick pair arrives as a double
    // click. It must count as a press too, or it would be lost.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: ButtonMessage(MOUSE_LEFT, true, lParam); break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: ButtonMessage(MOUSE_RIGHT, true, lParam); break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: ButtonMessage(MOUSE_MIDDLE, true, lParam); break;
    case WM_LBUTTONUP: ButtonMessage(MOUSE_LEFT, false, lParam); break;
    case WM_RBUTTONUP: ButtonMessage(MOUSE_RIGHT, false, lParam); break;
    case WM_MBUTTONUP: ButtonMessage(MOUSE_MIDDLE, false, lParam); break;
    // The high word is signed, 120 per notch. Adding lets several messages count together, so two
    // notches back give -240.
    case WM_MOUSEWHEEL: WheelAccumulator += static_cast<int16_t>(HIWORD(wParam)); break;
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace brix
