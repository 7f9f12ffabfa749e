// music.cpp -- the show's music: "zephyrine.mod" through the software driver, started once and stopped at the end.
#include "brix/paths.h"
#include "brix/player.h"
#include "brix/player.h"
#include "show/show.h"

#include <cstdio>
#include <filesystem>
#include <string>

using namespace brix;

namespace {

constexpr const char* MusicFile = "zephyrine.mod";

// The show goes on silently; the viewer is told why in one line.
// why follows the quoted file name, or stands alone without one.
void SayWhyNoMusic(const std::string& why, const char* file = nullptr)
{
    if (file)
        std::fprintf(stderr, "No music: \"%s%s\n", file, why.c_str());
    else
        std::fprintf(stderr, "No music: %s\n", why.c_str());
}

}  // namespace

int StartMusic()
{
    SetOutputType(2);
    SelectOutputDevice(0);
    SetMixerChoice(0);
    SetBufferMs(30);
    SetLatencyMs(35);
    if (!OpenOutput(22050, 8)) {
        SayWhyNoMusic("no sound device could be opened");
        return 0;
    }
    const char* file = ProgramFile(MusicFile);
    ShowModule = LoadModule(file);
    if (!ShowModule) {
        std::error_code error;
        if (LoadStatus == LOAD_CANNOT_OPEN && !std::filesystem::exists(file, error))
            SayWhyNoMusic("\" not found in the current folder nor beside the program", MusicFile);
        else if (LoadStatus == LOAD_NOT_THIS_FORMAT)
            SayWhyNoMusic("\" is not a module (MOD, S3M, XM or IT)", file);
        else
            SayWhyNoMusic(std::string("\": ") + LoadStatusText(LoadStatus), file);
        CloseOutput();
        return 0;
    }
    if (!PlayModule(ShowModule)) {
        SayWhyNoMusic("\" could not be started", file);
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
