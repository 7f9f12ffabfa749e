// headless_show.cpp -- the show on the headless backend, paced as a machine that keeps up with it.
#include "show/headless_show.h"

#include "brix/framework.h"
#include "brix/keyboard_mouse.h"
#include "brix/testing/headless.h"
#include "brix/initial_values.h"
#include "show/show.h"

#include <sstream>
#include <string>
#include <vector>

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

void HeadlessShowStartUp(int argc, char** argv)
{
    StartUp(argc, argv);
    // The passes before the window is active only pump messages.
    while (!AppActive)
        MainLoopPass();
    RunFrame();
    HeadlessMark = 0;
}

void HeadlessShowStartUp(char* commandLine)
{
    // The words of the line, after a program name.
    std::vector<std::string> words{"zephyrine"};
    std::istringstream line(commandLine ? commandLine : "");
    for (std::string word; line >> word;)
        words.push_back(word);
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    HeadlessShowStartUp(static_cast<int>(words.size()), argv.data());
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
            HeadlessKeyAt(HeadlessNow(), Key::Space, true);
            HeadlessKeyAt(HeadlessNow() + 5, Key::Space, false);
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
