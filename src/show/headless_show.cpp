// headless_show.cpp -- the show on the headless backend, paced as a machine that keeps up with it.
#include "show/headless_show.h"

#include "audio/dsound_output.h"
#include "core/framework.h"
#include "core/hooks.h"
#include "core/paths.h"
#include "brix/keyboard_mouse.h"
#include "platform/facade/clock.h"
#include "brix/testing/headless_clock.h"
#include "platform/platform.h"
#include "brix/testing/headless_window.h"
#include "platform/facade/initial_values.h"
#include "platform/facade/kernel_misc.h"
#include "platform/facade/window.h"
#include "show/show.h"

using namespace brix;

int HeadlessSpaceAfter = 500;
int HeadlessMark;

static int MainPhaseStart;  // ShowStep when the current main phase began

namespace {
const InitialValues HeadlessShowStart(HeadlessSpaceAfter, HeadlessMark, MainPhaseStart);
}  // namespace

void ResetHeadlessShow()
{
    HeadlessShowStart.Restore();
}

void HeadlessShowStartUp(char* commandLine)
{
    UseApplicationCallbacks();
    FrameworkStartUp(GetModuleHandleA(nullptr), commandLine, SW_SHOWNORMAL);
    while (!AppActive) {
        WaitMessage();
        PumpMessages();
    }
    RunFrame();
    HeadlessMark = 0;
}

// Moves the virtual clock to ms after the show's start.
static void AdvanceTo(uint32_t ms)
{
    uint32_t target = ShowStartMs + ms;
    uint32_t now = HeadlessNow();
    if (target > now)
        MixingAdvance(target - now);
}

static bool StepDue()
{
    return static_cast<int32_t>(HeadlessNow() - ShowStartMs) / 20 > ShowStep;
}

// One main-loop pass; false once the program has ended.
static bool Pass()
{
    return MainLoopPass() != 0;
}

int HeadlessShowMark()
{
    HeadlessMark++;
    uint32_t mark = 20u * static_cast<uint32_t>(HeadlessMark);
    AdvanceTo(mark);
    while (StepDue()) {
        bool waitsForSpace = ShowState == SHOW_MAIN && (CurrentPart == 0 || CurrentPart == 2);
        if (waitsForSpace && HeadlessSpaceAfter > 0 && ShowStep + 1 - MainPhaseStart == HeadlessSpaceAfter) {
            HeadlessKeyAt(HeadlessNow(), VK_SPACE, true);
            HeadlessKeyAt(HeadlessNow() + 5, VK_SPACE, false);
        }
        int stateBefore = ShowState;
        if (!Pass())
            return 0;
        if (stateBefore == SHOW_FADE_IN && ShowState == SHOW_MAIN)
            MainPhaseStart = ShowStep;
    }
    AdvanceTo(mark + 10);
    return Pass() ? 1 : 0;
}
