// sdl_window.cpp -- the SDL2 window backend: window, streaming 16-bit texture, events turned into window messages.
#include "platform/facade/clock.h"
#include "platform/facade/window_backend.h"

#include "platform/sdl/sdl_api.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace brix {

namespace {

// Shows the program's 16-bit pictures in an SDL window and turns SDL events into queued window
// messages. Opening a window starts SDL video, then creates the window, its renderer and a texture
// of the client size; the window stays hidden until an update finds it visible. Presenting uploads
// a picture to the texture and paces the caller, while gathering events feeds the message queue.
// All of it shares the globals below, which hold one window at a time and have no lock, so the
// calls belong on one thread.
SDL_Window* Sdl = nullptr;
SDL_Renderer* Renderer = nullptr;
SDL_Texture* Texture = nullptr;
int TextureWidth = 0, TextureHeight = 0;
bool VideoStarted = false;
bool VideoFailed = false;       // the video start was tried and failed: not tried again
bool RedrawNeeded = true;       // the window lost its picture (exposed, resized)
std::vector<WORD> LastPicture;  // the picture last drawn
uint64_t LastPresentTicks = 0;  // SDL performance counter at the latest present
LPARAM LastKeyLParam = 0;       // scan code of the latest key-down, carried by WM_CHAR

// The display refresh when the renderer offers no vsync: 60 Hz.
constexpr double REFRESH_SECONDS = 1.0 / 60.0;

// Starts SDL's video part on first need and remembers the outcome either way, so a failure is
// printed once and later calls return false at once.
bool StartVideo()
{
    if (VideoStarted)
        return true;
    if (VideoFailed)
        return false;
    // SdlLoad has to come first: the entry points are null until it succeeds. SdlError covers both
    // failures, a library that did not load and a subsystem that did not start.
    if (!SdlLoad() || SdlLib.SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL video: %s\n", SdlError());
        VideoFailed = true;
        return false;
    }
    // With no display SDL falls back to an invisible window; nobody could see or end the program.
    const char* driver = SdlLib.SDL_GetCurrentVideoDriver();
    const bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    // An invisible driver is accepted when SDL_VIDEODRIVER is set, since it was then asked for by
    // name.
    if (invisible && !std::getenv("SDL_VIDEODRIVER")) {
        std::fprintf(stderr, "SDL video: no display to open a window on\n");
        // Undoes the successful SDL_InitSubSystem above, so that a refused start leaves no video
        // subsystem running.
        SdlLib.SDL_QuitSubSystem(SDL_INIT_VIDEO);
        VideoFailed = true;
        return false;
    }
    VideoStarted = true;
    return true;
}

void SdlDesktop(int* width, int* height, int* bits, bool* format555)
{
    *width = 640;
    *height = 480;
    *bits = 16;  // the texture is 5-6-5 whatever the desktop's depth
    *format555 = false;
    SDL_DisplayMode mode;
    // The 640x480 defaults stay when video cannot start or the mode of display 0 cannot be read.
    if (StartVideo() && SdlLib.SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        *width = mode.w;
        *height = mode.h;
    }
}

// Makes the texture match the picture size, doing nothing when it already does. The renderer's
// logical size follows it, which lets SDL scale the picture to the window and report mouse
// positions in picture pixels.
void EnsureTexture(int width, int height)
{
    if (Texture && width == TextureWidth && height == TextureHeight)
        return;
    if (Texture)
        SdlLib.SDL_DestroyTexture(Texture);
    Texture = SdlLib.SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, width, height);
    TextureWidth = width;
    TextureHeight = height;
    SdlLib.SDL_RenderSetLogicalSize(Renderer, width, height);
    // A new texture holds no picture yet, so the next present must draw even if the pixels equal
    // the last ones.
    RedrawNeeded = true;
}

bool SdlOpenWindow(WindowRecord* w)
{
    if (!StartVideo())
        return false;
    int cx, cy, cw, ch;
    ClientGeometry(w, &cx, &cy, &cw, &ch);
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (!(w->style & WS_CAPTION))
        flags |= SDL_WINDOW_BORDERLESS;
    // An empty client area becomes 1 pixel wide or high, because a texture cannot have a zero
    // side.
    Sdl = SdlLib.SDL_CreateWindow(w->title.c_str(), cx, cy, cw > 0 ? cw : 1, ch > 0 ? ch : 1, flags);
    if (!Sdl) {
        std::fprintf(stderr, "SDL window: %s\n", SdlLib.SDL_GetError());
        return false;
    }
    // A renderer synchronised to the display is tried first, then the software one; SdlPresent
    // does its own waiting where vsync is lacking.
    Renderer = SdlLib.SDL_CreateRenderer(Sdl, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!Renderer)
        Renderer = SdlLib.SDL_CreateRenderer(Sdl, -1, SDL_RENDERER_SOFTWARE);
    if (!Renderer) {
        std::fprintf(stderr, "SDL renderer: %s\n", SdlLib.SDL_GetError());
        SdlLib.SDL_DestroyWindow(Sdl);
        Sdl = nullptr;
        return false;
    }
    // SDL reads this hint when a texture is created, so it must be set before EnsureTexture makes
    // the first one.
    SdlLib.SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    EnsureTexture(cw > 0 ? cw : 1, ch > 0 ? ch : 1);
    // Without text input on, SDL sends no SDL_TEXTINPUT events, and typed characters would not
    // reach QueueText.
    SdlLib.SDL_StartTextInput();
    return true;
}

void SdlUpdateWindow(WindowRecord* w)
{
    if (!Sdl)
        return;
    int cx, cy, cw, ch;
    ClientGeometry(w, &cx, &cy, &cw, &ch);
    if (w->fullScreen) {
        // A full-screen picture fills the desktop, scaled with its aspect kept (letterboxed).
        SdlLib.SDL_SetWindowFullscreen(Sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        // Full screen is left before the size and position are set, so that both apply to the
        // ordinary window.
        SdlLib.SDL_SetWindowFullscreen(Sdl, 0);
        SdlLib.SDL_SetWindowSize(Sdl, cw > 0 ? cw : 1, ch > 0 ? ch : 1);
        SdlLib.SDL_SetWindowPosition(Sdl, cx, cy);
    }
    EnsureTexture(cw > 0 ? cw : 1, ch > 0 ? ch : 1);
    if (w->visible)
        SdlLib.SDL_ShowWindow(Sdl);
    else
        SdlLib.SDL_HideWindow(Sdl);
}

void SdlCloseWindow(WindowRecord*)
{
    // Freed from the inside out: the texture belongs to the renderer and the renderer to the
    // window. The null pointers then turn later updates, presents and cursor warps into no-ops
    // until a window is opened again; video itself stays started.
    if (Texture)
        SdlLib.SDL_DestroyTexture(Texture);
    if (Renderer)
        SdlLib.SDL_DestroyRenderer(Renderer);
    if (Sdl)
        SdlLib.SDL_DestroyWindow(Sdl);
    Texture = nullptr;
    Renderer = nullptr;
    Sdl = nullptr;
    TextureWidth = TextureHeight = 0;
}

// Maps SDL's layout-dependent key code to a virtual key, merging left and right Shift, Ctrl and
// Alt. A result of 0 means the key has no counterpart, and Translate then drops the event.
int VirtualKeyOf(const SDL_Keysym& key)
{
    const SDL_Keycode k = key.sym;
    // SDL's letter codes are lower case and virtual keys use the capitals: SDLK_c lies 2 past
    // SDLK_a and gives 'A' + 2, which is 'C'.
    if (k >= SDLK_a && k <= SDLK_z)
        return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9)
        return '0' + (k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return VK_F1 + (k - SDLK_F1);
    // SDL numbers the keypad from 1 to 9 with 0 after 9, so keypad 0 has its own case below.
    // Keypad 5 gives VK_NUMPAD0 + 1 + 4.
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9)
        return VK_NUMPAD0 + 1 + (k - SDLK_KP_1);
    switch (k) {
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_RETURN: return VK_RETURN;
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_LGUI: return VK_LWIN;
    case SDLK_RGUI: return VK_RWIN;
    case SDLK_APPLICATION: return VK_APPS;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_PRINTSCREEN: return VK_SNAPSHOT;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    default: break;
    }
    // This extra key's character depends on the layout, so it is recognised by position once no
    // key code above has matched.
    if (key.scancode == SDL_SCANCODE_NONUSBACKSLASH)
        return VK_OEM_102;
    return 0;
}

// The scan code by the key's position (SDL's scancodes are positions), so that the key left of
// the digit 1 is 41 whatever the layout.
int ScanOf(const SDL_Keysym& key, int vk, bool* extended)
{
    if (key.scancode == SDL_SCANCODE_GRAVE) {
        *extended = false;
        return 0x29;
    }
    if (key.scancode == SDL_SCANCODE_KP_ENTER) {
        *extended = true;
        return 0x1C;
    }
    // The right-hand keys share a virtual key with the left ones, so vk alone cannot tell them
    // apart; the extended flag marks the side.
    if (key.scancode == SDL_SCANCODE_RCTRL || key.scancode == SDL_SCANCODE_RALT) {
        *extended = true;
        return key.scancode == SDL_SCANCODE_RCTRL ? 0x1D : 0x38;
    }
    // Right Shift differs from the left by its own scan code, not by the extended flag.
    if (key.scancode == SDL_SCANCODE_RSHIFT) {
        *extended = false;
        return 0x36;
    }
    return ScanCodeOfKey(vk, extended);
}

// UTF-8 text to the 8-bit characters WM_CHAR carries (Latin-1); others are dropped.
void QueueText(const char* text, DWORD time)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned code;
        int extra;
        // The lead byte tells how many bytes follow and holds the top bits. For C3 A9 it gives
        // code 3 and one extra byte; the loop then makes (3 << 6) | 0x29 = 0xE9, which fits and is
        // queued.
        if (*p < 0x80) {
            code = *p;
            extra = 0;
        } else if ((*p & 0xE0) == 0xC0) {
            code = *p & 0x1F;
            extra = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            code = *p & 0x0F;
            extra = 2;
        } else {
            code = *p & 0x07;
            extra = 3;
        }
        ++p;
        // Stops at the first byte that is not a continuation byte. The terminating zero is one of
        // those, so a sequence cut short cannot run past the end of the text.
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p)
            code = (code << 6) | (*p & 0x3F);
        if (code < 256)
            QueueMessage(WM_CHAR, code, LastKeyLParam, time);
    }
}

// Returns 0 for buttons without a message here, which Translate takes as nothing to queue.
UINT ButtonMessage(Uint8 button, bool down, bool doubleClick)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return down ? (doubleClick ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
    case SDL_BUTTON_RIGHT: return down ? (doubleClick ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP;
    case SDL_BUTTON_MIDDLE: return down ? (doubleClick ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN) : WM_MBUTTONUP;
    default: return 0;
    }
}

void Translate(const SDL_Event& e)
{
    // One time is read per event, so that all messages made from it carry the same stamp.
    const DWORD now = GetTickCount();
    switch (e.type) {
    case SDL_QUIT: QueueMessage(WM_CLOSE, 0, 0, now); break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: QueueActivation(true, now); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: QueueActivation(false, now); break;
        case SDL_WINDOWEVENT_EXPOSED:
            RedrawNeeded = true;
            QueueMessage(WM_PAINT, 0, 0, now);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: RedrawNeeded = true; break;
        case SDL_WINDOWEVENT_CLOSE: QueueMessage(WM_CLOSE, 0, 0, now); break;
        default: break;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const int vk = VirtualKeyOf(e.key.keysym);
        if (!vk)
            break;
        bool extended;
        const int scan = ScanOf(e.key.keysym, vk, &extended);
        const bool down = e.type == SDL_KEYDOWN;
        // The key message is queued before its characters, the order in which Windows programs
        // receive them.
        QueueKey(vk, scan, extended, down, now);
        if (down) {
            // Repeat count 1 in the low word and the scan code from bit 16 up: keypad Enter, scan
            // code 0x1C, gives 0x1C0001. It is kept because the text event arrives separately,
            // after the key-down.
            LastKeyLParam = 1 | (static_cast<LPARAM>(scan) << 16);
            // Keys whose characters text input does not report; each one's character code is
            // its key code (Backspace 8, Tab 9, Return 13, Escape 27).
            if (vk == VK_RETURN || vk == VK_BACK || vk == VK_ESCAPE || vk == VK_TAB)
                QueueMessage(WM_CHAR, static_cast<WPARAM>(vk), LastKeyLParam, now);
            const Uint16 mod = e.key.keysym.mod;
            if (int c = ControlCharacterOf(vk, mod & KMOD_CTRL, mod & KMOD_ALT))
                QueueMessage(WM_CHAR, static_cast<WPARAM>(c), LastKeyLParam, now);
        }
        break;
    }
    case SDL_TEXTINPUT: QueueText(e.text.text, now); break;
    case SDL_MOUSEMOTION: QueueMouse(WM_MOUSEMOVE, e.motion.x, e.motion.y, now); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Only a click count of exactly 2 is a double click; a third quick click is an ordinary
        // press again.
        if (UINT m = ButtonMessage(e.button.button, e.type == SDL_MOUSEBUTTONDOWN, e.button.clicks == 2))
            QueueMouse(m, e.button.x, e.button.y, now);
        break;
    case SDL_MOUSEWHEEL: {
        // A flipped wheel reports the opposite sign, so it is negated to keep one meaning for up
        // and down.
        const int steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        // The signed distance goes in the high word. One step down is -120, or 0xFF88, giving
        // 0xFF880000; passing through uint16_t keeps the sign from spreading into the upper half
        // of a 64-bit WPARAM.
        const WPARAM w = static_cast<WPARAM>(static_cast<uint16_t>(static_cast<int16_t>(steps * WHEEL_DELTA))) << 16;
        QueueMessage(WM_MOUSEWHEEL, w, 0, now);
        break;
    }
    default: break;
    }
}

void SdlGatherEvents(bool wait)
{
    // Before video has started the SDL entry points may still be null, and there are no window
    // events to collect.
    if (!VideoStarted)
        return;
    SDL_Event e;
    // Blocks for the first event only; the loop below then takes whatever else is already queued
    // without waiting.
    if (wait && SdlLib.SDL_WaitEvent(&e))
        Translate(e);
    while (SdlLib.SDL_PollEvent(&e))
        Translate(e);
}

void SdlPresent(WindowRecord*, const WORD* pixels, int width, int height)
{
    if (!Renderer)
        return;
    // An unchanged picture is not drawn again (the window keeps it), unless the window lost it.
    const size_t count = static_cast<size_t>(width) * height;
    // The sizes are compared before the pixels, so memcmp does not read past the end of a smaller
    // last picture.
    const bool same = !RedrawNeeded && LastPicture.size() == count &&
                      std::memcmp(LastPicture.data(), pixels, count * sizeof(WORD)) == 0;
    if (!same) {
        EnsureTexture(width, height);
        // The pitch is in bytes, two for each 16-bit pixel.
        SdlLib.SDL_UpdateTexture(Texture, nullptr, pixels, width * 2);
        SdlLib.SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
        // Clearing to black also paints the bars beside a picture whose shape differs from the
        // window's.
        SdlLib.SDL_RenderClear(Renderer);
        SdlLib.SDL_RenderCopy(Renderer, Texture, nullptr, nullptr);
        SdlLib.SDL_RenderPresent(Renderer);
        LastPicture.assign(pixels, pixels + count);
        // Cleared only after drawing, because EnsureTexture above may have set it for this very
        // picture.
        RedrawNeeded = false;
    }
    // One picture per refresh period at most: vsync usually waits already; a renderer without it,
    // one that ignores it, or a picture not drawn again waits out the rest of the period here.
    const uint64_t frequency = SdlLib.SDL_GetPerformanceFrequency();
    const uint64_t period = static_cast<uint64_t>(static_cast<double>(frequency) * REFRESH_SECONDS);
    const uint64_t now = SdlLib.SDL_GetPerformanceCounter();
    // With a counter of 1,000,000,000 ticks a second the period is 16,666,666; after 10,000,000
    // ticks the remaining 6,666,666 become a delay of 6 ms, rounded down. The first present has no
    // earlier time and does not wait.
    if (LastPresentTicks && now - LastPresentTicks < period)
        SdlLib.SDL_Delay(static_cast<Uint32>((period - (now - LastPresentTicks)) * 1000 / frequency));
    // Read again after the delay, so that the next period counts from the end of this wait.
    LastPresentTicks = SdlLib.SDL_GetPerformanceCounter();
}

bool SdlWarpCursor(WindowRecord*, int x, int y)
{
    if (!Sdl || !Renderer)
        return false;
    int wx, wy;
    // The position is in picture pixels and SDL warps in window pixels, so scale and bars are
    // added here. With a 640x480 picture in a 1920x1080 window the scale is 2.25 and each side bar
    // 240 wide, so (0, 0) becomes (240, 0).
    SdlLib.SDL_RenderLogicalToWindow(Renderer, static_cast<float>(x), static_cast<float>(y), &wx, &wy);
    SdlLib.SDL_WarpMouseInWindow(Sdl, wx, wy);
    return true;
}

void SdlShowSystemCursor(bool show)
{
    // Skipped before video starts, when the entry point may still be null.
    if (VideoStarted)
        SdlLib.SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace

// The functions are matched to the backend's fields by position, so their order here must follow
// WindowBackend.
const WindowBackend SdlWindowBackend = {
    SdlDesktop,      SdlOpenWindow, SdlUpdateWindow, SdlCloseWindow,
    SdlGatherEvents, SdlPresent,    SdlWarpCursor,   SdlShowSystemCursor,
};

}  // namespace brix
