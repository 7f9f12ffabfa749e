// player_context.cpp -- the player's parts of the default context, and the control interface's
// public settings, which name the default context's fields.
#include "player/player_context.h"

namespace brix {

PlayerState DefaultPlayerState;
TickState DefaultTickState;

// The public names are the default context's fields; inside the library the same names follow the
// active context (audio/sound_driver.h), so the real variables are named here without them.
#undef OutputType
#undef OutputDevice
#undef MixerChoice
#undef BufferMs
#undef LatencyMs
#undef DeviceCount
#undef DeviceNames
#undef DriverDescription
#undef MixRate
#undef LoadStatus
#undef PlayerError

int& OutputType = DefaultSoundContext.sound.outputType;
int& OutputDevice = DefaultSoundContext.sound.outputDevice;
int& MixerChoice = DefaultSoundContext.sound.mixerChoice;
int& BufferMs = DefaultSoundContext.sound.bufferMs;
int& LatencyMs = DefaultSoundContext.sound.latencyMs;
int& DeviceCount = DefaultSoundContext.sound.deviceCount;
char (&DeviceNames)[MAX_OUTPUT_DEVICES][256] = DefaultSoundContext.sound.deviceNames;
char (&DriverDescription)[256] = DefaultSoundContext.sound.driverDescription;
int& MixRate = DefaultSoundContext.sound.mixRate;
uint8_t& LoadStatus = DefaultPlayerState.loadStatus;
uint8_t& PlayerError = DefaultPlayerState.playerError;

}  // namespace brix
