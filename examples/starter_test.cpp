// starter_test.cpp -- the starter program run headlessly: no window and no sound card, a virtual
// clock, and checks of what it showed and played. The same callbacks (starter.cpp) as the real
// program; only the entry differs. Exit code 0 when every check holds, 1 otherwise.
#include "starter.h"

#include <brix/framework.h>
#include <brix/platform.h>
#include <brix/surface.h>
#include <brix/testing/headless.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace brix;

constexpr uint32_t FRAME_MS = 20;  // virtual milliseconds between two frames
constexpr uint32_t RUN_MS = 3000;  // how long the demo runs before Escape
constexpr int MIN_PEAK = 1000;     // a sample at least this loud means the music is heard

static int Failures;

static void Check(bool ok, const char* what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok)
        ++Failures;
}

// Runs frames until the virtual clock reaches ms.
static void RunUntil(uint32_t ms)
{
    while (HeadlessNow() < ms) {
        headless::AdvanceClock(FRAME_MS);
        MainLoopPass();
    }
}

// The picture as presented, for comparing two moments.
static std::vector<uint16_t> Screen()
{
    std::vector<uint16_t> pixels;
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            pixels.push_back(HeadlessPresentedPixel(x, y));
    return pixels;
}

int main()
{
    // The test listens for the music, so it needs the module the program plays, as the program
    // finds it: in the current folder.
    if (std::FILE* music = std::fopen(STARTER_MODULE_FILE, "rb")) {
        std::fclose(music);
    } else {
        std::fprintf(stderr,
                     "starter_test: no \"%s\" in the current folder; copy a module there under that name\n"
                     "(cp /path/to/song.mod %s), as for ./starter: the test checks that its music is heard\n",
                     STARTER_MODULE_FILE, STARTER_MODULE_FILE);
        return 1;
    }
    PlatformSelect(PLATFORM_HEADLESS);
    headless::RecordSound(true);
    static char program[] = "starter_test";
    char* arguments[] = {program, nullptr};
    StartUp(1, arguments);

    RunUntil(1000);
    const std::vector<uint16_t> early = Screen();
    RunUntil(2000);
    const std::vector<uint16_t> later = Screen();
    Check(early != later, "the picture moves");

    // The picture's middle line is drawn where the program says its picture is.
    int left, top;
    PicturePosition(StarterStep, &left, &top);
    int background = 0;
    for (int x = left; x < left + PICTURE_WIDTH; ++x)
        if (HeadlessPresentedPixel(x, top + PICTURE_HEIGHT / 2) == HeadlessPresentedPixel(0, top + PICTURE_HEIGHT / 2))
            ++background;
    Check(background < PICTURE_WIDTH / 4, "the moving picture is on screen");

    int inked = 0;
    for (int y = SCROLLER_TOP; y <= SCROLLER_BOTTOM; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            inked += HeadlessPresentedPixel(x, y) == ScrollerInk(y);
    Check(inked > 1000, "the scroller's letters are on screen");

    RunUntil(RUN_MS);
    // 16-bit stereo: 4 bytes a frame at 44100 Hz; allow for the output's start-up delay.
    const std::vector<uint8_t> sound = headless::TakeSound();
    Check(sound.size() >= 44100u * 4 * (RUN_MS - 500) / 1000, "the sound output ran for the whole time");
    int peak = 0;
    for (size_t i = 0; i + 1 < sound.size(); i += 2) {
        int sample = static_cast<int16_t>(sound[i] | sound[i + 1] << 8);
        peak = sample < 0 ? (-sample > peak ? -sample : peak) : (sample > peak ? sample : peak);
    }
    Check(peak >= MIN_PEAK, "the music is heard");

    if (Failures)
        return 1;
    // Escape ends the program the orderly way: AppFrame returns 0 and the framework exits with 0.
    headless::PostKey(Key::Escape, true, headless::Now() + 1);
    for (int pass = 0; pass < 100; ++pass) {
        headless::AdvanceClock(FRAME_MS);
        MainLoopPass();
    }
    std::printf("FAILED: Escape did not end the program\n");
    return 1;
}
