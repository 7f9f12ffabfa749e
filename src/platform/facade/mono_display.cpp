// mono_display.cpp -- the monochrome text screen's memory, and its second window on the SDL desktop.
#include "platform/facade/mono_display.h"

#include "platform/facade/backend_choice.h"

#include "platform/sdl/sdl_api.h"

#include <cstring>
#include <vector>

namespace brix {

namespace {

uint8_t TextMemory[MONO_TEXT_BYTES];
int PresentCount = 0;

// The window shows each cell as 8 x 16 pixels: every glyph row twice, as a tall text screen does.
constexpr int CELL_WIDTH = 8, CELL_HEIGHT = 16;
constexpr int WINDOW_WIDTH = MONO_TEXT_COLUMNS * CELL_WIDTH;
constexpr int WINDOW_HEIGHT = MONO_TEXT_ROWS * CELL_HEIGHT;
constexpr uint32_t PHOSPHOR_NORMAL = 0xFF33CC66;  // ARGB of normal text
constexpr uint32_t PHOSPHOR_BRIGHT = 0xFF99FFAA;  // ARGB of bright text (attribute bit 3)
constexpr uint32_t SCREEN_DARK = 0xFF000000;

SDL_Window* Window = nullptr;
SDL_Renderer* Renderer = nullptr;
SDL_Texture* Texture = nullptr;
bool VideoClaimed = false;
Uint32 WindowId = 0;
SDL_EventFilter PreviousFilter = nullptr;
void* PreviousFilterData = nullptr;

// The debug window is a passive screen of the program's: the keyboard focus on it counts as the
// program's (its focus changes and keys are passed on as the program window's), its mouse events
// are dropped, and closing it only hides it.
Uint32 ProgramWindowId = 0;

int SDLCALL FilterDebugWindow(void* data, SDL_Event* e)
{
    (void)data;
    Uint32* id = nullptr;
    switch (e->type) {
    case SDL_WINDOWEVENT: id = &e->window.windowID; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: id = &e->key.windowID; break;
    case SDL_TEXTINPUT: id = &e->text.windowID; break;
    case SDL_MOUSEMOTION: id = &e->motion.windowID; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: id = &e->button.windowID; break;
    case SDL_MOUSEWHEEL: id = &e->wheel.windowID; break;
    default: break;
    }
    if (id && *id && *id != WindowId && !ProgramWindowId)
        ProgramWindowId = *id;
    if (id && WindowId && *id == WindowId) {
        bool passOn = false;
        if (e->type == SDL_WINDOWEVENT) {
            if (e->window.event == SDL_WINDOWEVENT_CLOSE && Window)
                SdlLib.SDL_HideWindow(Window);
            passOn = e->window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e->window.event == SDL_WINDOWEVENT_FOCUS_LOST;
        } else {
            passOn = e->type == SDL_KEYDOWN || e->type == SDL_KEYUP || e->type == SDL_TEXTINPUT;
        }
        if (!passOn || !ProgramWindowId)
            return 0;
        *id = ProgramWindowId;
    }
    return PreviousFilter ? PreviousFilter(PreviousFilterData, e) : 1;
}

bool OpenWindow()
{
    if (Window)
        return true;
    if (!SdlLoad() || SdlLib.SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    VideoClaimed = true;
    // The debug screen is a second monitor in the desktop's corner; showing it should leave the
    // keyboard with the program (where the window system moves it anyway, the filter above
    // keeps the program active).
    SdlLib.SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "1");
    if (SDL_Window* focused = SdlLib.SDL_GetKeyboardFocus())
        ProgramWindowId = SdlLib.SDL_GetWindowID(focused);
    Window = SdlLib.SDL_CreateWindow("Brix debug", 0, 0, WINDOW_WIDTH, WINDOW_HEIGHT, SDL_WINDOW_SKIP_TASKBAR);
    if (Window) {
        WindowId = SdlLib.SDL_GetWindowID(Window);
        SdlLib.SDL_GetEventFilter(&PreviousFilter, &PreviousFilterData);
        SdlLib.SDL_SetEventFilter(FilterDebugWindow, nullptr);
    }
    if (Window)
        Renderer = SdlLib.SDL_CreateRenderer(Window, -1, SDL_RENDERER_SOFTWARE);
    if (Renderer)
        Texture = SdlLib.SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                           WINDOW_WIDTH, WINDOW_HEIGHT);
    if (!Texture) {
        MonoDisplayClose();
        return false;
    }
    return true;
}

// The picture of the text memory, ARGB pixels.
void Render(std::vector<uint32_t>& pixels)
{
    pixels.assign(size_t(WINDOW_WIDTH) * WINDOW_HEIGHT, SCREEN_DARK);
    for (int row = 0; row < MONO_TEXT_ROWS; ++row)
        for (int column = 0; column < MONO_TEXT_COLUMNS; ++column) {
            const uint8_t* cell = TextMemory + (row * MONO_TEXT_COLUMNS + column) * 2;
            const uint8_t attribute = cell[1];
            if (attribute == 0)
                continue;
            const uint32_t lit = (attribute & 0x08) ? PHOSPHOR_BRIGHT : PHOSPHOR_NORMAL;
            const bool reverse = (attribute & 0x70) == 0x70;
            const uint32_t ink = reverse ? SCREEN_DARK : lit;
            const uint32_t paper = reverse ? lit : SCREEN_DARK;
            const uint8_t* glyph = MonoFontGlyph(cell[0]);
            for (int y = 0; y < CELL_HEIGHT; ++y) {
                const uint8_t bits = glyph[y / 2];
                uint32_t* out = pixels.data() + size_t(row * CELL_HEIGHT + y) * WINDOW_WIDTH + column * CELL_WIDTH;
                for (int x = 0; x < CELL_WIDTH; ++x)
                    out[x] = (bits & (0x80 >> x)) ? ink : paper;
            }
        }
}

}  // namespace

uint8_t* MonoDisplayMemory()
{
    return TextMemory;
}

namespace {

void SdlPresent()
{
    if (!OpenWindow())
        return;
    std::vector<uint32_t> pixels;
    Render(pixels);
    SdlLib.SDL_UpdateTexture(Texture, nullptr, pixels.data(), WINDOW_WIDTH * int(sizeof(uint32_t)));
    SdlLib.SDL_RenderClear(Renderer);
    SdlLib.SDL_RenderCopy(Renderer, Texture, nullptr, nullptr);
    SdlLib.SDL_RenderPresent(Renderer);
}

int SdlShown()
{
    return Window != nullptr;
}

// Headless, the screen's memory is the picture: a present only counts.
void HeadlessPresent() {}

int HeadlessShown()
{
    return PresentCount > 0;
}

}  // namespace

// Where a backend shows the text screen.
struct MonoScreenBackend {
    void (*Present)();
    int (*Shown)();
};

const MonoScreenBackend SdlMonoScreen = {SdlPresent, SdlShown};
const MonoScreenBackend HeadlessMonoScreen = {HeadlessPresent, HeadlessShown};
#ifdef __EMSCRIPTEN__
// A page has no second screen: the text screen is never shown.
const MonoScreenBackend WebMonoScreen = {[] {}, [] { return 0; }};
#endif

namespace {
const MonoScreenBackend* Screen = &SdlMonoScreen;
}  // namespace

void SelectMonoScreen(const MonoScreenBackend& backend)
{
    Screen = &backend;
}

void MonoDisplayPresent()
{
    ++PresentCount;
    Screen->Present();
}

void MonoDisplayClose()
{
    if (Texture)
        SdlLib.SDL_DestroyTexture(Texture);
    if (Renderer)
        SdlLib.SDL_DestroyRenderer(Renderer);
    if (Window) {
        SdlLib.SDL_SetEventFilter(PreviousFilter, PreviousFilterData);
        SdlLib.SDL_DestroyWindow(Window);
    }
    WindowId = 0;
    Texture = nullptr;
    Renderer = nullptr;
    Window = nullptr;
    if (VideoClaimed) {
        SdlLib.SDL_QuitSubSystem(SDL_INIT_VIDEO);
        VideoClaimed = false;
    }
}

int MonoDisplayShown()
{
    return Screen->Shown();
}

int MonoDisplayPresentCount()
{
    return PresentCount;
}

}  // namespace brix
