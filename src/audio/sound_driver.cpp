// sound_driver.cpp -- the sound settings, the voice array and lists, MixBusy, and the silent driver.
#include "audio/sound_driver.h"

#include "platform/initial_values.h"
#include "player/module.h"

#include <cstring>
#include <thread>

int OutputType = 2;
int OutputDevice = 0;
int MixerChoice = 0;
int BufferMs = 40;
int LatencyMs = 10;

std::atomic<int> VoiceCount{0};
std::atomic<Voice*> VoiceArray{nullptr};
VoiceRing IdleVoices;
std::atomic<uint8_t> MixBusy{0};

int DeviceCount = 0;
char DeviceNames[MAX_OUTPUT_DEVICES][256];
char DriverDescription[256];
int MixRate = 0;

SoundDriver* CurrentDriver = &SoftwareDriver;

namespace {
const InitialValues SoundDriverStart(OutputType, OutputDevice, MixerChoice, BufferMs, LatencyMs, DeviceCount,
                                     DeviceNames, DriverDescription, MixRate, CurrentDriver);
}  // namespace

void ResetSoundDriver()
{
    SoundDriverStart.Restore();
    FreeVoiceArray();
    MixBusy.store(0);
}

void VoiceListInit(VoiceRing* head)
{
    head->nextVoice = head;
    head->prevVoice = head;
}

void VoiceListAppend(VoiceRing* head, Voice* voice)
{
    VoiceRing* last = head->prevVoice;
    voice->nextVoice = head;
    voice->prevVoice = last;
    last->nextVoice = voice;
    head->prevVoice = voice;
}

void VoiceListRemove(Voice* voice)
{
    VoiceRing* next = voice->nextVoice;
    VoiceRing* prev = voice->prevVoice;
    prev->nextVoice = next;
    next->prevVoice = prev;
    voice->nextVoice = voice;
    voice->prevVoice = voice;
}

void FreeVoiceArray()
{
    VoiceCount = 0;
    delete[] VoiceArray.exchange(nullptr);
    VoiceListInit(&IdleVoices);
}

void WaitMixIdle()
{
    while (MixBusy.load())
        std::this_thread::yield();
}

namespace {

void SilentEnumOutputs()
{
    DeviceCount = 1;
    std::strcpy(DeviceNames[0], "No Sound Driver");
}

bool SilentOpenDriver(int, int)
{
    std::strcpy(DriverDescription, "NoSound Driver");
    return true;
}

void SilentCloseDriver() {}
int SilentAllocVoices(int count) { return count; }
bool SilentUploadSample(SampleRecord*, void*, int) { return true; }
void* SilentGetSampleData(SampleRecord*) { return nullptr; }
bool SilentIsSampleValid(SampleRecord*) { return true; }
bool SilentStartVoice(int, SampleRecord*) { return true; }
bool SilentVoiceCall(int) { return true; }
bool SilentVoiceSet(int, int) { return true; }
int SilentGetVoicePosition(int) { return 0; }
bool SilentIsVoicePlaying(int) { return false; }
bool SilentSpare() { return true; }
int SilentEchoOn() { return 0; }
void SilentEchoOff() {}

}  // namespace

SoundDriver SilentDriver = {
    "NoSound Driver",  SilentEnumOutputs,  SilentOpenDriver,    SilentCloseDriver,      SilentAllocVoices,
    SilentUploadSample, SilentGetSampleData, SilentIsSampleValid, SilentStartVoice,     SilentVoiceCall,
    SilentVoiceSet,    SilentVoiceSet,     SilentVoiceSet,      SilentGetVoicePosition, SilentIsVoicePlaying,
    SilentSpare,       SilentEchoOn,       SilentEchoOff,
};
