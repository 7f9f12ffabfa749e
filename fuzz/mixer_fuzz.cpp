// mixer_fuzz.cpp -- libFuzzer target: any module rendered through every mixer routine, the
// interpolating ones (nearest, linear, cubic, sinc) with the tracker profile as modplay plays them.
//
// The input's last byte chooses the mixer and the output rate, so that a module from the corpus
// is still a module: the loaders read nothing past their own data. The output is reopened when
// the choice changes; each input then plays a quarter of a second on the headless clock.
#include "sample_leaks.h"

#include "platform/headless/headless_audio.h"
#include "platform/facade/headless_clock.h"
#include "platform/platform.h"
#include "player/player.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace brix;

namespace {

constexpr int MIXERS[] = {MIXER_CHOICE_STANDARD, MIXER_CHOICE_MMX_P5, MIXER_CHOICE_MMX_P6, MIXER_CHOICE_NEAREST,
                          MIXER_CHOICE_LINEAR,   MIXER_CHOICE_CUBIC,  MIXER_CHOICE_SINC};
constexpr int MIXER_COUNT = sizeof MIXERS / sizeof MIXERS[0];
// Low rates make the sinc's band limit and the steps' integer parts large, high ones small.
constexpr int RATES[] = {8000, 22050, 48000, 96000};
constexpr int RATE_COUNT = sizeof RATES / sizeof RATES[0];

int OpenMixer = -1, OpenRate = -1;

void Open(int mixer, int rate)
{
    if (mixer == OpenMixer && rate == OpenRate)
        return;
    if (OpenMixer >= 0)
        CloseOutput();
    HeadlessAudioReset();
    SetOutputType(OUTPUT_DIRECTSOUND);
    SelectOutputDevice(0);
    SetMixerChoice(mixer);
    SetBufferMs(50);
    SetLatencyMs(20);
    OpenOutput(rate, 32);
    OpenMixer = mixer;
    OpenRate = rate;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PlatformSelect(PLATFORM_HEADLESS);
    // The mixing thread ends before the process's own teardown begins.
    std::atexit(CloseOutput);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t choice = data[size - 1];
    const int mixer = MIXERS[choice % MIXER_COUNT];
    Open(mixer, RATES[(choice / MIXER_COUNT) % RATE_COUNT]);

    const int registeredBefore = RegisteredSamples();
    Module* module = LoadModuleFromMemory(data, size);
    if (module) {
        SetPlaybackProfile(module, mixer >= MIXER_CHOICE_NEAREST ? PROFILE_TRACKER : PROFILE_ORIGINAL);
        if (PlayModule(module))
            HeadlessAdvance(250);
    }
    FreeModule(module);
    if (RegisteredSamples() != registeredBefore)
        std::abort();
    return 0;
}
