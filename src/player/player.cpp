// player.cpp -- the player's control interface: settings, opening and closing the output, loading modules.
#include "player/player.h"

#include "player/module_file.h"
#include "player/module_formats.h"
#include "player/profile.h"
#include "player/tick.h"

#include <new>

namespace brix {

namespace {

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
                // Read before the link is pointed at itself, or the walk would never reach the
                // head.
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
    NextVoice = 0;
    OutputRate = 0;
    LoadStatus = LOAD_OK;
    PlayerError = 0;
    OpenedDriver = nullptr;
}

void SetOutputType(int kind)
{
    OutputType = kind;
    CurrentDriver = (kind == 1 || kind == 2) ? &SoftwareDriver : &SilentDriver;
}

void SelectOutputDevice(int index)
{
    CurrentDriver->EnumOutputs();
    // Valid indices are 0 to DeviceCount - 1. Any other selects the silent driver and leaves
    // OutputDevice as it was.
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
    // The variant's rules where the file's tracker is known, the format's otherwise.
    module->rules = module->profile == PROFILE_TRACKER && module->variant
                        ? module->variant->trackerRules
                        : ProfileRules(module->profile, module->format, module->createdWith);
    // IT note byte 253: the loader reads it as the cut (notes are stored one up); Impulse Tracker
    // fades the note there.
    for (int i = 0; i < module->noteByte253Count; ++i)
        module->noteByte253Cells[i]->note = module->rules->itNoteFade ? NOTE_FADE : NOTE_CUT;
    if (module->format == FORMAT_S3M && module->loadedSongLength) {
        bool toMarker = module->rules->songEndsAtEndMarker && module->ordersBeforeEnd;
        module->songLength = toMarker ? module->ordersBeforeEnd : module->loadedSongLength;
    }
    // The mixers see samples, not rules.
    const uint8_t startOnce = module->rules->pingPongStartOnce ? 1 : 0;
    auto mark = [startOnce](SampleRecord* sample) {
        if (!sample || sample == &InvalidSample)
            return;
        sample->pingPongStartOnce = startOnce;
        if (sample->sustainView)
            sample->sustainView->pingPongStartOnce = startOnce;
    };
    for (int i = 0; module->samples && i < module->sampleCount; ++i)
        mark(module->samples[i]);
    for (int i = 0; module->instruments && i < module->instrumentCount; ++i) {
        Instrument& instrument = module->instruments[i];
        for (int s = 0; s < (instrument.sampleCount < 16 ? instrument.sampleCount : 16); ++s)
            mark(instrument.samples[s]);
    }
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
    SoundSource = MixPlayingModules;
    DriverError = 0;
    SoundDriver* driver = CurrentDriver;
    if (!driver->OpenDriver(rate, 1)) {
        PlayerError = DriverError;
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
    // The driver closes before the voice array is freed, as its mixing pass uses those voices.
    if (OpenedDriver) {
        OpenedDriver->CloseDriver();
        OpenedDriver = nullptr;
    }
    DetachModuleVoices();
    FreeVoiceArray();
    FreeSampleRegistry();
}

namespace {

// The first variant that recognises the file reads it; one that finds the file is not its own
// after all (LOAD_NOT_THIS_FORMAT) hands it to the next, each time to a fresh module.
Module* LoadFromFile(ModuleFile* file, const LoadOptions& options)
{
    LoadStatus = LOAD_NOT_THIS_FORMAT;
    for (const ModuleVariant* v = RecogniseModule(file); v; v = RecogniseModule(file, v + 1)) {
        Module* module = NewModule();
        if (!module)
            return nullptr;
        LoadStatus = LOAD_OK;
        ModuleFileSeek(file, 0);
        if (v->read(module, file, *v, options)) {
            module->variant = v;
            LoadStatus = LOAD_OK;
            return module;
        }
        if (LoadStatus == LOAD_OK)
            LoadStatus = LOAD_NOT_THIS_FORMAT;
        const uint8_t status = LoadStatus;
        FreeModule(module);
        LoadStatus = status;
        if (status != LOAD_NOT_THIS_FORMAT)
            return nullptr;
    }
    return nullptr;
}

}  // namespace

Module* LoadModuleWith(const char* fileName, const LoadOptions& options)
{
    LoadStatus = LOAD_OK;
    ModuleFile file;
    if (!ModuleFileOpen(&file, fileName))
        return nullptr;
    Module* module = LoadFromFile(&file, options);
    ModuleFileClose(&file);
    return module;
}

Module* LoadModuleFromMemoryWith(const uint8_t* bytes, size_t size, const LoadOptions& options)
{
    LoadStatus = LOAD_OK;
    ModuleFile file;
    if (!ModuleFileFromMemory(&file, bytes, size))
        return nullptr;
    Module* module = LoadFromFile(&file, options);
    ModuleFileClose(&file);
    return module;
}

Module* LoadModule(const char* fileName)
{
    return LoadModuleWith(fileName, LoadOptions{});
}

Module* LoadModuleFromMemory(const uint8_t* bytes, size_t size)
{
    return LoadModuleFromMemoryWith(bytes, size, LoadOptions{});
}

int VoicesFor(const Module* module)
{
    int voices = module->channelCount;
    if (module->format == FORMAT_XM)
        voices *= 2;
    else if (module->format == FORMAT_IT)
        voices *= 4;
    if (voices < 1)
        voices = 1;
    return voices > 256 ? 256 : voices;
}

}  // namespace brix
