// playback.cpp -- a module started, stopped and moved to an order, against the mixing pass.
#include "brix/player.h"
#include "player/module.h"
#include "player/player_state.h"
#include "player/tick.h"
#include "player/voice.h"

#include "audio/software_driver.h"

#include <new>

namespace brix {

// Mixes the modules on the circular PlayingModules list and lets the control thread start, stop
// and reposition them. The mixing pass runs a module's tick handler whenever its countdown reaches
// zero and mixes voices in between. Control calls share that state with the pass, so they clear
// playing and call WaitMixIdle before changing it, and set playing again only when the module is
// complete.
void MixPlayingModules(uint8_t* dst, uint32_t bytes)
{
    const uint32_t frameBytes = 4u << AccumShift;
    for (Module* m = PlayingModules.next; m != &PlayingModules; m = m->next) {
        // A skipped module keeps its tickCountdown, so a paused one resumes in the middle of its
        // tick.
        if (!m->playing.load() || m->paused)
            continue;
        uint32_t countdown = static_cast<uint32_t>(static_cast<int>(m->tickCountdown));
        uint32_t covered = 0;
        while (covered < bytes) {
            if (countdown == 0) {
                SetTickOwner(m);
                if (m->tickHandler)
                    m->tickHandler(m);
                SetTickOwner(nullptr);
                // The length is read after the handler, so a tempo change made there already
                // applies to this tick.
                const int length = m->tickLength;
                // A tick shorter than a frame would never let the pass move on.
                countdown = length >= 4 ? static_cast<uint32_t>(length) << AccumShift : frameBytes;
            }
            // A chunk ends at the tick or at the buffer, whichever comes first. With 4096 bytes, a
            // countdown of 1000 and ticks of 3000, the chunks are 1000, 3000 and 96, and 2904 is
            // carried to the next pass.
            const uint32_t chunk = countdown < bytes - covered ? countdown : bytes - covered;
            MixChunk(dst + covered, &m->voices, m, chunk);
            covered += chunk;
            countdown -= chunk;
        }
        m->tickCountdown = static_cast<int>(countdown);
    }
}

bool PlayModule(Module* module)
{
    if (!module)
        return false;
    // Stopping first unlinks the module and frees its old channel states, so a restart neither
    // links it twice nor leaks them. If the allocation below fails, the module stays stopped.
    StopModule(module);
    module->paused = 0;
    module->globalVolume = module->initialGlobalVolume;
    module->nextOrder = -1;
    module->nextRow = -1;
    module->loopBackRow = 0;
    module->speed = module->initialSpeed;
    module->row = 0;
    module->orderPos = 0;
    module->tick = 0;
    module->patternDelay = 0;
    module->extraTicks = 0;
    // A zero countdown makes the first pass run a tick before it mixes anything.
    module->tickCountdown = 0;
    SetTempo(module, module->initialTempo);

    int count = module->channelCount > 0 ? module->channelCount : 0;
    ChannelState* channels = new (std::nothrow) ChannelState[count > 0 ? count : 1]();
    if (!channels)
        return false;
    for (int c = 0; c < count; ++c) {
        // An empty ring points to itself, which is what ends the link loop in StopModule.
        channels[c].links.next = &channels[c].links;
        channels[c].links.prev = &channels[c].links;
        // The mask keeps the index within 64 entries, so channel 70 takes the setting of channel
        // 6.
        channels[c].pan = module->channelPan[c & 63];
        channels[c].channelVolume = module->channelVolume[c & 63];
    }
    module->channels = channels;

    // Linked completely before it becomes reachable; playing is set last and publishes it.
    Module* tail = PlayingModules.prev;
    module->next = &PlayingModules;
    module->prev = tail;
    tail->next = module;
    PlayingModules.prev = module;
    module->playing.store(1);
    return true;
}

void StopModule(Module* module)
{
    if (!module)
        return;
    module->playing.store(0);
    WaitMixIdle();
    // A module linked to itself is not on the list, so stopping it again skips the unlinking.
    if (module->next != module) {
        Module* next = module->next;
        Module* prev = module->prev;
        prev->next = next;
        next->prev = prev;
        // A pass that began before the unlinking may still stand on this module and read its next
        // link: only once it has ended may the module link to itself.
        WaitMixIdle();
        module->next = module;
        module->prev = module;
    }
    if (module->channels) {
        for (int c = 0; c < module->channelCount; ++c) {
            VoiceLink* head = &module->channels[c].links;
            for (VoiceLink* link = head->next; link != head;) {
                // The successor is saved first because the link is pointed at itself before the
                // loop moves on.
                VoiceLink* next = link->next;
                int v = LinkVoiceNumber(link);
                VoiceStop(v);
                VoiceSetReserved(v, 0);
                if (Voice* voice = CheckedVoice(v)) {
                    VoiceListRemove(voice);
                    VoiceListAppend(&IdleVoices, voice);
                }
                link->next = link;
                link->prev = link;
                link = next;
            }
        }
        // The ring heads live inside this array, so it can go only after their links have been
        // detached.
        delete[] module->channels;
        module->channels = nullptr;
    }
    VoiceListInit(&module->voices);
}

void JumpToOrder(Module* module, int order)
{
    if (!module || !module->playing.load() || module->songLength < 1)
        return;
    if (order < 0)
        order = 0;
    if (order >= module->songLength)
        order = module->songLength - 1;
    // Unlike StopModule, this leaves the module on the list with its channel states and voices;
    // clearing the flag is enough to keep the pass away during the change.
    module->playing.store(0);
    WaitMixIdle();
    module->nextOrder = order;
    module->nextRow = 0;
    module->loopBackRow = 0;
    module->tick = 0;
    module->patternDelay = 0;
    module->extraTicks = 0;
    module->tickCountdown = 0;
    module->playing.store(1);
}

}  // namespace brix
