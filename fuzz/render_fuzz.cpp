// render_fuzz.cpp -- libFuzzer target: any module through the loader chain, then a short render by the real mixer.
//
// The software driver's DirectSound output runs on the headless backend, in lockstep with the
// virtual clock, so each input plays a quarter of a second through the mixing thread: sample
// positions, loops and offsets the engines produce from arbitrary bytes reach the mixer.
#include "sample_leaks.h"

#include "platform/headless/headless_audio.h"
#include "platform/facade/headless_clock.h"
#include "platform/platform.h"
#include "player/player.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace brix;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PlatformSelect(PLATFORM_HEADLESS);
    HeadlessAudioReset();
    SetOutputType(2);
    SelectOutputDevice(0);
    SetMixerChoice(0);
    SetBufferMs(50);
    SetLatencyMs(20);
    OpenOutput(22050, 32);
    // The mixing thread ends before the process's own teardown begins.
    std::atexit(CloseOutput);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int registeredBefore = RegisteredSamples();
    Module* module = LoadModuleFromMemory(data, size);
    if (module && PlayModule(module))
        HeadlessAdvance(250);
    FreeModule(module);
    if (RegisteredSamples() != registeredBefore)
        std::abort();
    return 0;
}
