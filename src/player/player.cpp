// player.cpp -- the player's control interface: settings, output, loading and starting modules, the voice layer.
#include "player/player.h"

#include "platform/initial_values.h"
#include "player/module_file.h"
#include "player/profile.h"
#include "player/tick.h"

#include <new>

Module PlayingModules;
int NextVoice = 0;
int OutputRate = 0;
uint8_t LoadStatus = LOAD_OK;
uint8_t PlayerError = 0;

namespace {

// The driver OpenOutput opened (null while closed): closing and the voices always go to it, even
// if a setting call changed CurrentDriver in the meantime.
SoundDriver* OpenedDriver = nullptr;
const InitialValues PlayerStart(NextVoice, OutputRate, LoadStatus, PlayerError, OpenedDriver);

struct EmptyModuleList {
    EmptyModuleList()
    {
        PlayingModules.next = &PlayingModules;
        PlayingModules.prev = &PlayingModules;
    }
} MakeModuleListEmpty;

SoundDriver* VoiceDriver()
{
    return OpenedDriver ? OpenedDriver : CurrentDriver;
}

// The voice record of a valid voice number, or null.
Voice* CheckedVoice(int voice)
{
    Voice* voices = VoiceArray.load();
    if (!voices || voice < 0 || voice >= VoiceCount.load())
        return nullptr;
    return &voices[voice];
}

// Before the voice array goes away, the modules still linked to play lose their hold on the old
// voices; their channels take new voices with their next notes after a new OpenOutput.
void DetachModuleVoices()
{
    for (Module* m = PlayingModules.next; m != &PlayingModules; m = m->next) {
        VoiceListInit(&m->voices);
        if (!m->channels)
            continue;
        for (int c = 0; c < m->channelCount; ++c) {
            VoiceLink* head = &m->channels[c].links;
            for (VoiceLink* link = head->next; link != head;) {
                VoiceLink* next = link->next;
                link->next = link;
                link->prev = link;
                link->voice = nullptr;
                link = next;
            }
            head->next = head;
            head->prev = head;
        }
    }
}

}  // namespace

void ResetPlayer()
{
    while (PlayingModules.next != &PlayingModules)
        StopModule(PlayingModules.next);
    PlayerStart.Restore();
}

const char* LoadStatusText(uint8_t status)
{
    switch (status) {
    case LOAD_OK: return "ok";
    case LOAD_CANNOT_OPEN: return "cannot open";
    case LOAD_NO_MEMORY: return "out of memory";
    case LOAD_NOT_THIS_FORMAT: return "not a module";
    case LOAD_OLD_IT: return "IT file too old";
    default: return "unknown error";
    }
}

void SetOutputType(int kind)
{
    OutputType = kind;
    CurrentDriver = (kind == 1 || kind == 2) ? &SoftwareDriver : &SilentDriver;
}

void SelectOutputDevice(int index)
{
    CurrentDriver->EnumOutputs();
    if (index < 0 || index >= DeviceCount) {
        OutputType = 0;
        CurrentDriver = &SilentDriver;
        return;
    }
    OutputDevice = index;
}

void SetMixerChoice(int n)
{
    MixerChoice = n < 0 ? 0 : n;
}

void SetBufferMs(int ms)
{
    BufferMs = ms < 1 ? 1 : ms;
}

void SetLatencyMs(int ms)
{
    LatencyMs = ms < 1 ? 1 : ms;
}

void SetPlaybackProfile(Module* module, int profile)
{
    if (!module)
        return;
    module->profile = profile == PROFILE_TRACKER ? PROFILE_TRACKER : PROFILE_ORIGINAL;
    module->rules = ProfileRules(module->profile, module->format, module->createdWith);
    if (module->format == FORMAT_S3M && module->loadedSongLength) {
        bool toMarker = module->rules->songEndsAtEndMarker && module->ordersBeforeEnd;
        module->songLength = toMarker ? module->ordersBeforeEnd : module->loadedSongLength;
    }
}

bool OutputIsOpen()
{
    return OpenedDriver != nullptr;
}

bool OpenOutput(int rate, int voices)
{
    CloseOutput();
    // Voice numbers index VoiceLinks, which has one link per possible voice.
    if (voices > 256)
        voices = 256;
    VoiceCount = voices;
    PlayerError = 0;
    NextVoice = 0;
    VoiceListInit(&IdleVoices);

    FreeSampleRegistry();
    SampleRegistry.slots = new (std::nothrow) SampleRecord*[256]();
    if (!SampleRegistry.slots)
        return false;
    SampleRegistry.capacity = 256;

    OutputRate = rate;
    SoundDriver* driver = CurrentDriver;
    if (!driver->OpenDriver(rate, 1)) {
        FreeSampleRegistry();
        return false;
    }
    OpenedDriver = driver;
    if (driver->AllocVoices(voices) == 0) {
        // The device is not left running without voices: close it as CloseOutput would.
        driver->CloseDriver();
        OpenedDriver = nullptr;
        FreeVoiceArray();
        FreeSampleRegistry();
        PlayerError = PLAYER_NO_VOICES;
        return false;
    }
    for (Module* m = PlayingModules.next; m != &PlayingModules; m = m->next) {
        SetTempo(m, m->tempo);
        m->paused = 0;
    }
    return true;
}

void CloseOutput()
{
    for (Module* m = PlayingModules.next; m != &PlayingModules; m = m->next)
        m->paused = 1;
    StopAllVoices();
    if (OpenedDriver) {
        OpenedDriver->CloseDriver();
        OpenedDriver = nullptr;
    }
    DetachModuleVoices();
    FreeVoiceArray();
    FreeSampleRegistry();
}

namespace {

Module* LoadFromFile(ModuleFile* file)
{
    Module* module = NewModule();
    if (!module)
        return nullptr;
    bool loaded = false;
    for (const ModuleLoader* loader = ModuleLoaders; loader->read && !loaded; ++loader) {
        LoadStatus = LOAD_OK;
        ModuleFileSeek(file, 0);
        loaded = loader->read(module, file);
        if (!loaded && LoadStatus != LOAD_NOT_THIS_FORMAT)
            break;
    }
    if (!loaded) {
        if (LoadStatus == LOAD_OK)
            LoadStatus = LOAD_NOT_THIS_FORMAT;
        uint8_t status = LoadStatus;
        FreeModule(module);
        LoadStatus = status;
        return nullptr;
    }
    LoadStatus = LOAD_OK;
    return module;
}

}  // namespace

Module* LoadModule(const char* fileName)
{
    LoadStatus = LOAD_OK;
    ModuleFile file;
    if (!ModuleFileOpen(&file, fileName))
        return nullptr;
    Module* module = LoadFromFile(&file);
    ModuleFileClose(&file);
    return module;
}

Module* LoadModuleFromMemory(const uint8_t* bytes, size_t size)
{
    LoadStatus = LOAD_OK;
    ModuleFile file;
    if (!ModuleFileFromMemory(&file, bytes, size))
        return nullptr;
    Module* module = LoadFromFile(&file);
    ModuleFileClose(&file);
    return module;
}

int TickFrames(int rate, int bpm)
{
    if (bpm < 1)
        bpm = 1;
    return static_cast<int>(static_cast<int64_t>(rate) * 5 / (2 * bpm));
}

void SetTempo(Module* module, int bpm)
{
    module->tempo = bpm;
    module->tickLength = TickFrames(OutputRate, bpm) * 4;
}

bool PlayModule(Module* module)
{
    if (!module)
        return false;
    StopModule(module);
    module->paused = 0;
    module->globalVolume = module->initialGlobalVolume;
    module->nextOrder = -1;
    module->nextRow = -1;
    module->speed = module->initialSpeed;
    module->row = 0;
    module->orderPos = 0;
    module->tick = 0;
    module->patternDelay = 0;
    module->extraTicks = 0;
    module->tickCountdown = 0;
    SetTempo(module, module->initialTempo);

    int count = module->channelCount > 0 ? module->channelCount : 0;
    ChannelState* channels = new (std::nothrow) ChannelState[count > 0 ? count : 1]();
    if (!channels)
        return false;
    for (int c = 0; c < count; ++c) {
        channels[c].links.next = &channels[c].links;
        channels[c].links.prev = &channels[c].links;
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
    module->playing.store(0);
    WaitMixIdle();
    module->nextOrder = order;
    module->nextRow = 0;
    module->tick = 0;
    module->patternDelay = 0;
    module->extraTicks = 0;
    module->tickCountdown = 0;
    module->playing.store(1);
}

bool UploadSampleData(SampleRecord* sample, void* bytes, int flags)
{
    return VoiceDriver()->UploadSample(sample, bytes, flags);
}

int VoicePlay(int voice, SampleRecord* sample)
{
    if (!sample)
        return -1;
    if (voice == -1)
        voice = FindVoice(sample->priority);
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

void StopAllVoices()
{
    if (!VoiceArray.load())
        return;
    int count = VoiceCount.load();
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

bool VoiceSetMuted(int voice, int flag)
{
    Voice* v = CheckedVoice(voice);
    if (!v)
        return false;
    v->muted = static_cast<uint8_t>(flag);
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
    if (NextVoice < 0 || NextVoice >= count)
        NextVoice = 0;
    int best = -1;
    int bestPriority = 256;
    for (int examined = 0; examined < count; ++examined) {
        int v = NextVoice;
        NextVoice = v + 1 >= count ? 0 : v + 1;
        if (voices[v].reserved)
            continue;
        if (!VoiceDriver()->IsVoicePlaying(v)) {
            best = v;
            bestPriority = 0;
            break;
        }
        if (voices[v].priority < bestPriority) {
            best = v;
            bestPriority = voices[v].priority;
        }
    }
    if (best < 0 || bestPriority > limit)
        return -1;
    NextVoice = best + 1 >= count ? 0 : best + 1;
    return best;
}
