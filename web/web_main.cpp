// web_main.cpp -- the pages' entry, run by the page's script (on a Web Worker, or on the page's own
// thread without shared memory):
//
//   (no arguments)    the show on the web backend (index.html)
//   --until STEP      the show on the headless clock to STEP: that frame and its sound are handed to
//                     the page (index.html?until=STEP), the same as showrender --at STEP gives
//   --player          the module player: loads "/module" when the page says so (player.html)
#include "brix/framework.h"
#include "brix/platform.h"
#include "brix/testing/headless.h"
#include "brix/web_page.h"
#include "show/headless_show.h"
#include "show/show.h"

#include "web_player.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace brix;

namespace {

std::vector<uint8_t> RenderedSound;  // --until: the show's sound from its start, 16-bit stereo

int RunShow(char* program)
{
    char* arguments[] = {program, nullptr};
    Run(1, arguments, PLATFORM_WEB);
}

int RunUntil(int until)
{
    PlatformSelect(PLATFORM_HEADLESS);
    headless::RecordSound(true);
    char noArguments[] = "";
    HeadlessShowStartUp(noArguments);
    while (ShowStep < until && HeadlessShowMark()) {
        std::vector<uint8_t> played = headless::TakeSound();
        RenderedSound.insert(RenderedSound.end(), played.begin(), played.end());
    }
    std::vector<uint8_t> played = headless::TakeSound();
    RenderedSound.insert(RenderedSound.end(), played.begin(), played.end());
    int width, height;
    const std::vector<uint16_t>& frame = headless::Screen(&width, &height);
    WebShowPicture(frame.data(), width, height);
    WebHandOverRendered(ShowStep, RenderedSound.data(), RenderedSound.size());
    return 0;
}

}  // namespace

// For the page's script (exported by the link).
extern "C" {

int WebShowStep()
{
    return ShowStep;
}

}  // extern "C"

int main(int argc, char** argv)
{
    if (argc >= 3 && !std::strcmp(argv[1], "--until"))
        return RunUntil(std::atoi(argv[2]));
    if (argc >= 2 && !std::strcmp(argv[1], "--player"))
        return RunPlayer();
    return RunShow(argv[0]);
}
