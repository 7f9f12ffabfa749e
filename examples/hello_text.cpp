// hello_text.cpp -- text in the toolkit's own font, with no window: the framework started on the
// headless backend, the interface resources loaded from wherever brix is installed (the library
// finds its pictures relative to itself), a line printed in one frame and read back from the back
// buffer. Exit code 0 when the letters are there, 1 otherwise.
#include <brix/bitmap.h>
#include <brix/charset.h>
#include <brix/flipbox.h>
#include <brix/framework.h>
#include <brix/platform.h>
#include <brix/surface.h>

#include <cstdint>
#include <cstdio>

using namespace brix;

int main()
{
    PlatformSelect(PLATFORM_HEADLESS);
    ControlPanelEnabled = 0;  // no library folder of its own: the installed pictures serve
    FrameworkInit(640, 480, 0, "BrixHelloText", "brix hello text", 0);
    // The fonts, cursors and icons; ends the program with "NOT FOUND: Font 6x6" if brix's pictures
    // cannot be found.
    LoadInterfaceResources();

    const uint16_t ink = GetRgb(255, 255, 255);
    const uint16_t paper = GetRgb(0, 0, 96);
    BeginFrame();
    CharSetReset(ink, paper);
    TextPrint(16, 16, "Hello, %s", "brix");
    const TextSize size = TextExtent("Hello, brix");
    int inked = 0, papered = 0;
    for (int y = 16; y < 16 + size.Height; ++y)
        for (int x = 16; x < 16 + size.Width; ++x) {
            const uint16_t pixel = LogScreen[y * LogPitch + x];
            inked += pixel == ink;
            papered += pixel == paper;
        }
    EndFrame();

    // Eleven letters of 8 x 8 pixels: ink where the font has its strokes, paper around them.
    const bool drawn = size.Width == 11 * 8 && size.Height == 8 && inked > 100 && papered > 100;
    std::printf("%s: \"Hello, brix\" drawn in the toolkit's font (%d x %d, %d ink and %d paper pixels)\n",
                drawn ? "ok" : "FAILED", size.Width, size.Height, inked, papered);
    return drawn ? 0 : 1;
}
