// pulled_output.cpp -- the output device of a player object: none. The caller mixes each stretch
// itself (MixPass, ConvertMix) on its own thread, when it wants sound.
#include "audio/software_driver.h"

#include <cstring>

namespace brix {

namespace {

int PulledScanDevices()
{
    DeviceCount = 1;
    std::strcpy(DeviceNames[0], "Pulled by the caller");
    return DeviceCount;
}

bool PulledOpenDevice(int)
{
    return true;
}

void PulledCloseDevice() {}

void PulledFillDevice() {}

}  // namespace

const OutputRoutines PulledOutput = {PulledScanDevices, PulledOpenDevice, PulledCloseDevice, PulledFillDevice};

}  // namespace brix
