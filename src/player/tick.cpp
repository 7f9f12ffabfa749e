// tick.cpp -- the tick frame's voice links, voice acquisition and the voice update pass, and the waveforms.
#include "player/tick.h"

#include "player/profile.h"
#include "player/voice.h"

namespace brix {

// Ties channels to the voices they drive, sends each row's or tick's changes to those voices, and
// computes the vibrato and tremolo waveforms. AcquireVoice reserves a voice and puts its link in
// the channel's circular list, UpdateVoices walks that list and turns link flags into voice calls,
// and ReleaseIdleVoice undoes the tie once the voice is silent. Reservation and list membership
// must change together, or FindVoice could hand out a voice that a channel still lists.
const uint8_t SineTable[32] = {
    0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212, 224, 235, 244, 250, 253,
    255, 253, 250, 244, 235, 224, 212, 197, 180, 161, 141, 120, 97,  74,  49,  24,
};

#define RandomState (ActiveSound->tick->randomState)

void ResetTick()
{
    RestartState(*ActiveSound->tick);
}

// The link must be an element of VoiceLinks; ScratchLink lies outside that array and has no
// number.
int LinkVoiceNumber(const VoiceLink* link)
{
    return static_cast<int>(link - VoiceLinks);
}

VoiceLink* FirstLink(ChannelState* channel)
{
    VoiceLink* first = channel->links.next;
    return first == &channel->links ? nullptr : first;
}

void RememberVolume(ChannelState* channel)
{
    const VoiceLink* first = FirstLink(channel);
    if (first) {
        // The base volume without volumeDelta, so a tremolo's swing is not passed on to the next
        // voice.
        channel->lastVolume = first->volume;
        channel->volumeKnown = 1;
    }
}

VoiceLink* AcquireVoice(Module* module, ChannelState* channel)
{
    int v = FindVoice(255);
    Voice* voices = VoiceArray.load();
    if (v < 0 || !voices)
        return &ScratchLink;
    VoiceLink* link = &VoiceLinks[v];
    link->voice = &voices[v];
    VoiceLink* head = &channel->links;
    link->prev = head;
    link->next = head->next;
    head->next->prev = link;
    head->next = link;
    // The channel's volume, not what the link's last user left.
    if (Rules(module).newVoiceTakesChannelVolume && channel->volumeKnown)
        link->volume = channel->lastVolume;
    VoiceSetReserved(v, 1);
    // A voice comes unfiltered, whatever filter its last note had.
    VoiceSetFilter(v, false, 0, 0, true);
    VoiceSetRamp(v, 0, 0);  // the mixer's ramps until the engine gives its own
    VoiceListRemove(link->voice);
    VoiceListAppend(&module->voices, link->voice);
    return link;
}

VoiceLink* ReleaseIdleVoice(VoiceLink* link)
{
    int v = LinkVoiceNumber(link);
    if (VoiceIsPlaying(v))
        return link;
    VoiceSetReserved(v, 0);
    if (link->voice) {
        VoiceListRemove(link->voice);
        VoiceListAppend(&IdleVoices, link->voice);
    }
    VoiceLink* prev = link->prev;
    prev->next = link->next;
    link->next->prev = prev;
    link->next = link;
    link->prev = link;
    // The predecessor may be the list head; a walk stepping on from it reaches the link after the
    // removed one.
    return prev;
}

void SendVoicePan(const Module* module, int voice, int pan)
{
    // The centre rule only acts from the next pan or volume set, so it has to go first.
    VoiceSetEvenCentre(voice, Rules(module).exactCentrePan);
    VoiceSetPan(voice, pan);
}

void UpdateVoices(Module* module, ChannelState* channel, SampleRecord* sample, int globalVolume)
{
    const int clock = Rules(module).periodClock;
    const int highestPitch = Rules(module).highestPitchPeriod * Rules(module).periodUnit;
    RememberVolume(channel);
    VoiceLink* head = &channel->links;
    for (VoiceLink* link = head->next; link != head; link = link->next) {
        int v = LinkVoiceNumber(link);
        uint8_t flags = link->updateFlags;
        int period = link->period + link->periodDelta;
        // A zero period has no frequency; dropping the flag keeps the division below from dividing
        // by zero.
        if (period == 0) {
            flags &= static_cast<uint8_t>(~LINK_FREQ);
            link->updateFlags = flags;
        }
        if (flags & LINK_VOLUME) {
            int volume = link->volume + link->volumeDelta;
            // With volumeScale 256 and globalVolume 64, volume 32 sends 32 x 64 x 256 >> 12 = 128;
            // volume 64 gives 256, which VoiceSetVolume clamps to 255.
            VoiceSetVolume(v, (volume * globalVolume * module->volumeScale) >> 12);
        }
        if (flags & LINK_PAN)
            SendVoicePan(module, v, link->pan);
        if (flags & LINK_FREQ)
            VoiceSetFrequency(v, clock / (highestPitch && period < highestPitch ? highestPitch : period));
        if (flags & LINK_START)
            VoicePlay(v, sample);
        if (flags & LINK_STOP)
            VoiceStop(v);
    }
}

int WaveformValue(int waveform, int position, bool tremolo)
{
    int i = position & 31;
    switch (waveform & 3) {
    case 0: return SineTable[i];
    // Rises from 0 to 248 over positions 0..31; below zero it falls from 255 at -32 to 7 at -1.
    case 1: return position >= 0 ? (i * 8) & 255 : 255 - i * 8;
    case 2: return 255;
    default: return tremolo ? SineTable[i] : RandomByte();
    }
}

uint8_t RandomByte()
{
    RandomState = RandomState * 1103515245u + 12345u;
    // Takes bits 16..23, because the low bits of a generator modulo 2^32 repeat in short cycles.
    return static_cast<uint8_t>(RandomState >> 16);
}

}  // namespace brix
