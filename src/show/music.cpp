// music.cpp -- the show's music: "zephyrine.mod" through the software driver, started once and stopped at the end.
#include "player/module.h"
#include "player/player.h"
#include "show/show.h"

int StartMusic()
{
    SetOutputType(2);
    SelectOutputDevice(0);
    SetMixerChoice(0);
    SetBufferMs(30);
    SetLatencyMs(35);
    if (!OpenOutput(22050, 8))
        return 0;
    ShowModule = LoadModule("zephyrine.mod");
    if (!ShowModule) {
        CloseOutput();
        return 0;
    }
    if (!PlayModule(ShowModule)) {
        FreeModule(ShowModule);
        ShowModule = nullptr;
        CloseOutput();
        return 0;
    }
    return 1;
}

void StopMusic()
{
    if (!MusicOn)
        return;
    FreeModule(ShowModule);
    ShowModule = nullptr;
    CloseOutput();
    MusicOn = 0;
}
