// sound_driver.cpp -- the sound settings, the voice array and lists, MixBusy, and the silent driver.
#include "audio/sound_driver.h"

#include "audio/sample_record.h"

#include <cmath>
#include <cstring>
#include <thread>

namespace brix {

const MixerChoiceName MIXER_CHOICE_NAMES[] = {
    {"auto", MIXER_CHOICE_AUTO},     {"standard", MIXER_CHOICE_STANDARD}, {"mmx-p5", MIXER_CHOICE_MMX_P5},
    {"mmx-p6", MIXER_CHOICE_MMX_P6}, {"nearest", MIXER_CHOICE_NEAREST},   {"linear", MIXER_CHOICE_LINEAR},
    {"cubic", MIXER_CHOICE_CUBIC},   {"sinc", MIXER_CHOICE_SINC},         {nullptr, -1},
};

void ResetSoundDriver()
{
    FreeVoiceArray();
    RestartState(ActiveSound->sound);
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
    // A pass that began before the new epoch may still hold a tail of the old one: the second
    // wait outlasts it.
    MixEpoch.fetch_add(1);
    while (MixBusy.load())
        std::this_thread::yield();
}

namespace {

// Automatic pre-amplification for a module of this many channels: half level for four, 1.5 dB
// less for each doubling, since the more channels a song has, the less often their peaks meet.
// Measured over a corpus of real modules against a tracker player's levels; a 4-channel MOD at
// full volume then stays below full scale.
double PreAmpFor(int channels)
{
    return 0.5 * std::pow(static_cast<double>(channels < 1 ? 1 : channels) / 4.0, -0.25);
}

}  // namespace

int MixerChoiceByName(const char* name)
{
    for (const MixerChoiceName* n = MIXER_CHOICE_NAMES; n->name; ++n)
        if (!std::strcmp(n->name, name))
            return n->choice;
    return -1;
}

int32_t MixGainFor(int channels, double gainDb)
{
    double gain = std::pow(10.0, gainDb / 20.0);
    if (channels > 0)
        gain *= PreAmpFor(channels);
    const double q = gain * 65536.0 + 0.5;
    return q >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(q);
}

void SetMixLevels(int channels, double gainDb)
{
    MixGain = MixGainFor(channels, gainDb);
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
int SilentAllocVoices(int count)
{
    return count;
}
bool SilentUploadSample(SampleRecord*, void*, int)
{
    return true;
}
void* SilentGetSampleData(SampleRecord*)
{
    return nullptr;
}
bool SilentIsSampleValid(SampleRecord*)
{
    return true;
}
bool SilentStartVoice(int, SampleRecord*)
{
    return true;
}
bool SilentVoiceCall(int)
{
    return true;
}
bool SilentVoiceSet(int, int)
{
    return true;
}
int SilentGetVoicePosition(int)
{
    return 0;
}
bool SilentIsVoicePlaying(int)
{
    return false;
}
bool SilentSpare()
{
    return true;
}
int SilentEchoOn()
{
    return 0;
}
void SilentEchoOff() {}

}  // namespace

SoundDriver SilentDriver = {
    "NoSound Driver",   SilentEnumOutputs,   SilentOpenDriver,    SilentCloseDriver,      SilentAllocVoices,
    SilentUploadSample, SilentGetSampleData, SilentIsSampleValid, SilentStartVoice,       SilentVoiceCall,
    SilentVoiceSet,     SilentVoiceSet,      SilentVoiceSet,      SilentGetVoicePosition, SilentIsVoicePlaying,
    SilentSpare,        SilentEchoOn,        SilentEchoOff,
};

}  // namespace brix
