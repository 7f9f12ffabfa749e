// voice.cpp -- the voice layer: the voices of the opened driver, started, changed and found.
#include "player/voice.h"

#include "brix/player.h"
#include "audio/software_driver.h"

namespace brix {

namespace {

// Checks voice numbers and values, keeps the settings in the voice records and passes starts,
// stops and changes to the sound driver. The opened driver is used when there is one, else the
// current one, so samples can be uploaded with no output open. Frequency, volume and pan are
// stored in the record and then sent to the driver, while surround, centre, filter, mute, ramp and
// reservation are only stored. FindVoice chooses voices by rotation and priority and passes over
// reserved ones.
SoundDriver* VoiceDriver()
{
    return OpenedDriver ? OpenedDriver : CurrentDriver;
}

}  // namespace

Voice* CheckedVoice(int voice)
{
    Voice* voices = VoiceArray.load();
    if (!voices || voice < 0 || voice >= VoiceCount.load())
        return nullptr;
    return &voices[voice];
}

bool OutputIsOpen()
{
    return OpenedDriver != nullptr;
}

bool UploadSampleData(SampleRecord* sample, void* bytes, int flags)
{
    // Cleared first, so that a failure reports this upload's error and not an earlier one;
    // PlayerError stays as it was on success.
    DriverError = 0;
    if (VoiceDriver()->UploadSample(sample, bytes, flags))
        return true;
    PlayerError = DriverError;
    return false;
}

int VoicePlay(int voice, SampleRecord* sample)
{
    if (!sample)
        return -1;
    if (voice == -1)
        voice = FindVoice(sample->priority);
    // Also catches the -1 that FindVoice returns when it has no voice to give.
    if (!CheckedVoice(voice))
        return -1;
    if (!VoiceDriver()->StartVoice(voice, sample))
        return -1;
    return voice;
}

bool VoiceStop(int voice)
{
    if (!CheckedVoice(voice))
        return false;
    return VoiceDriver()->StopVoice(voice);
}

bool VoiceSwitchSample(int voice, SampleRecord* sample)
{
    Voice* v = CheckedVoice(voice);
    if (!v || !v->sample || !sample)
        return false;
    SwitchVoiceSample(*v, sample);
    return true;
}

void StopAllVoices()
{
    if (!VoiceArray.load())
        return;
    int count = VoiceCount.load();
    // Reserved voices are stopped too, but they stay reserved.
    for (int v = 0; v < count; ++v)
        VoiceDriver()->StopVoice(v);
}

bool VoiceSetFrequency(int voice, int hz)
{
    Voice* v = CheckedVoice(voice);
    if (!v)
        return false;
    v->frequency = hz;
    return VoiceDriver()->SetVoiceFrequency(voice, hz);
}

bool VoiceSetVolume(int voice, int volume)
{
    Voice* v = CheckedVoice(voice);
    if (!v)
        return false;
    volume = volume < 0 ? 0 : volume > 255 ? 255 : volume;
    v->volume = volume;
    return VoiceDriver()->SetVoiceVolume(voice, volume);
}

bool VoiceSetPan(int voice, int pan)
{
    Voice* v = CheckedVoice(voice);
    if (!v)
        return false;
    // Only -1 passes through as the no-panning mark; other values are clamped, so -2 becomes 0 and
    // 300 becomes 255.
    if (pan != -1)
        pan = pan < 0 ? 0 : pan > 255 ? 255 : pan;
    v->pan = pan;
    return VoiceDriver()->SetVoicePan(voice, pan);
}

bool VoiceSetSurround(int voice, int flag)
{
    Voice* v = CheckedVoice(voice);
    if (!v)
        return false;
    v->surround = static_cast<uint8_t>(flag);
    return true;
}

bool VoiceSetEvenCentre(int voice, int flag)
{
    Voice* v = CheckedVoice(voice);
    if (!v)
        return false;
    v->evenCentre = static_cast<uint8_t>(flag != 0);
    return true;
}

bool VoiceSetFilter(int voice, bool on, int cutoff, int resonance, bool reset, bool wide)
{
    Voice* v = CheckedVoice(voice);
    if (!v)
        return false;
    v->filterCutoff = cutoff;
    v->filterResonance = resonance;
    v->filterWide = wide ? 1 : 0;
    if (reset)
        v->filterResets = v->filterResets + 1;
    v->filtered = on ? 1 : 0;
    return true;
}

bool VoiceSetMuted(int voice, int flag)
{
    Voice* v = CheckedVoice(voice);
    if (!v)
        return false;
    v->muted = static_cast<uint8_t>(flag);
    return true;
}

bool VoiceSetRamp(int voice, uint32_t change, uint32_t edge)
{
    Voice* v = CheckedVoice(voice);
    if (!v)
        return false;
    v->changeRamp = change;
    v->edgeRamp = edge;
    return true;
}

bool VoiceSetReserved(int voice, int flag)
{
    Voice* v = CheckedVoice(voice);
    if (!v)
        return false;
    v->reserved = static_cast<uint8_t>(flag);
    return true;
}

bool VoiceIsPlaying(int voice)
{
    if (!CheckedVoice(voice))
        return false;
    return VoiceDriver()->IsVoicePlaying(voice);
}

int FindVoice(int limit)
{
    Voice* voices = VoiceArray.load();
    int count = VoiceCount.load();
    if (!voices || count <= 0)
        return -1;
    limit = limit < 0 ? 0 : limit > 255 ? 255 : limit;
    // The voice count may be smaller than when NextVoice was last set.
    if (NextVoice < 0 || NextVoice >= count)
        NextVoice = 0;
    int best = -1;
    // One above the highest limit, so a search that meets only reserved voices fails the final
    // test.
    int bestPriority = 256;
    for (int examined = 0; examined < count; ++examined) {
        int v = NextVoice;
        NextVoice = v + 1 >= count ? 0 : v + 1;
        if (voices[v].reserved)
            continue;
        if (!VoiceDriver()->IsVoicePlaying(v)) {
            best = v;
            // Priority 0 lets an idle voice pass even a limit of 0.
            bestPriority = 0;
            break;
        }
        // The strict comparison gives equal priorities to the voice met first. With 4 playing
        // voices, NextVoice 2 and priorities 3, 9, 5, 3 for voices 0..3, the order is 2, 3, 0, 1
        // and voice 3 wins; a limit of 2 would refuse it.
        if (voices[v].priority < bestPriority) {
            best = v;
            bestPriority = voices[v].priority;
        }
    }
    if (best < 0 || bestPriority > limit)
        return -1;
    // After a full round NextVoice is back where it began, so it is moved past the chosen voice
    // for the next search to start beyond it.
    NextVoice = best + 1 >= count ? 0 : best + 1;
    return best;
}

}  // namespace brix
