// module_player.cpp -- brix::ModulePlayer: a module with a player context of its own, mixed on the
// caller's thread into the caller's buffer.
//
// The player opens the software driver with the pulled output (no device) in its own context and
// renders pass by pass: MixPass and ConvertMix of one block of passMs into a buffer of 16-bit
// stereo, handed out as asked. The sequence of calls is modplay's render, so that the sound is the
// same byte for byte.
#include "brix/module_player.h"

#include "audio/software_driver.h"
#include "player/it_loader.h"
#include "player/player.h"
#include "player/xm_loader.h"
#include "player/module_formats.h"
#include "player/player_context.h"
#include "player/profile.h"
#include "player/song_length.h"
#include "player/tick.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace brix {

namespace {

constexpr int MIN_RATE = 8000;
constexpr int MAX_RATE = 192000;
constexpr int MAX_RAMP_MS = 10;
constexpr double MAX_GAIN_DB = 48;
constexpr int MAX_PASS_MS = 1000;
constexpr int MAX_CHANNELS = 64;
// Frames of a sample around its play position that a channel's level looks at.
constexpr uint32_t LEVEL_WINDOW = 256;

// The IT header's message: the "special" word's bit 0, then its length and offset.
constexpr size_t IT_SPECIAL = 0x2E;
constexpr size_t IT_MESSAGE_LENGTH = 0x36;
constexpr size_t IT_MESSAGE_OFFSET = 0x38;
// The XM header's tracker name.
constexpr size_t XM_TRACKER_NAME = 38;
constexpr size_t XM_TRACKER_NAME_LENGTH = 20;

bool Interpolating(int mixer)
{
    return mixer >= MIXER_CHOICE_NEAREST && mixer <= MIXER_CHOICE_SINC;
}

// What a player keeps: its context, the module and the file's bytes (for the copies that measure
// it), the rendered block being handed out and the song's clock.
struct PlayerCore {
    PlayerContext context;
    ModulePlayerSettings settings;
    std::vector<uint8_t> bytes;
    Module* module = nullptr;
    TickHandler engineTick = nullptr;  // the format's tick handler, which PlayerTick wraps
    std::vector<int16_t> block;        // the last pass converted, 16-bit stereo
    size_t blockFrames = 0;
    size_t blockPos = 0;
    uint64_t songFrame = 0;  // frames of song time handed out since the sub-song's start
    uint64_t endFrame = 0;   // where the song with its repeats ends (unless endless)
    bool endless = false;
    int repeat = 0;
    bool paused = false;
    double gainDb = 0;
    float postGain = 1;  // the gain of the variants that take no MixGain, applied after them
    bool muted[MAX_CHANNELS] = {};
    std::vector<SubSong> subSongs;
    std::vector<uint64_t> subSongFrames;  // each sub-song's length in frames, played once
    bool subSongsFound = false;           // the sub-songs are looked for when first asked about
    uint64_t songFrames = 0;              // the song from order 0 played once (SongFrames)
    // Opened to play on for ever, the song is walked for its length only when first asked about:
    // a render of a set length never needs it. The walk then starts from the random generator and
    // the scratch link as they were at open, and hands them on as the walk at open would have,
    // unless the song has ticked since.
    bool songMeasured = false;
    bool ticked = false;  // the song has ticked since open
    uint32_t openRandom = 0;
    VoiceLink openScratch = {};
    int subSong = 0;
};

// The player whose pass runs on this thread: its tick handler applies the channels' mutes.
thread_local PlayerCore* TickingPlayer = nullptr;

void ApplyMutes(PlayerCore* core, Module* module)
{
    if (!module->channels)
        return;
    const int count = std::min(module->channelCount, MAX_CHANNELS);
    for (int c = 0; c < count; ++c) {
        VoiceLink* head = &module->channels[c].links;
        for (VoiceLink* link = head->next; link != head; link = link->next)
            if (link->voice)
                link->voice->muted = core->muted[c] ? 1 : 0;
    }
}

void PlayerTick(Module* module)
{
    PlayerCore* core = TickingPlayer;
    core->engineTick(module);
    ApplyMutes(core, module);
}

std::string Printable(const char* text, size_t size)
{
    std::string out;
    for (size_t i = 0; i < size && text[i]; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out += (c >= 32 && c < 127) ? static_cast<char>(c) : ' ';
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

int ResultCode(uint8_t status)
{
    switch (status) {
    case LOAD_CANNOT_OPEN: return MODULE_PLAYER_CANNOT_OPEN;
    case LOAD_NO_MEMORY: return MODULE_PLAYER_NO_MEMORY;
    case LOAD_OLD_IT: return MODULE_PLAYER_OLD_IT;
    case LOAD_DAMAGED: return MODULE_PLAYER_DAMAGED;
    default: return MODULE_PLAYER_NOT_A_MODULE;
    }
}

ModulePlayerResult Failure(int code, const std::string& name, const std::string& detail = "")
{
    ModulePlayerResult result;
    result.code = code;
    result.text = (name.empty() ? "" : name + ": ") + ModulePlayerErrorText(code) + detail;
    return result;
}

const char* CheckSettings(const ModulePlayerSettings& s)
{
    if (s.rate < MIN_RATE || s.rate > MAX_RATE)
        return "the rate is not within 8000..192000 Hz";
    if (s.mixer < MIXER_CHOICE_AUTO || s.mixer > MIXER_CHOICE_SINC)
        return "unknown mixer";
    if (s.profile != PROFILE_ORIGINAL && s.profile != PROFILE_TRACKER)
        return "unknown profile";
    if (s.rampMs < 0 || s.rampMs > MAX_RAMP_MS)
        return "the ramp is not within 0..10 ms";
    if (!(s.gainDb >= -MAX_GAIN_DB && s.gainDb <= MAX_GAIN_DB))
        return "the gain is not within -48..48 dB";
    if (s.voices < 0 || s.voices > 256)
        return "the voices are not within 1..256";
    if (s.passMs < 1 || s.passMs > MAX_PASS_MS)
        return "the pass is not within 1..1000 ms";
    return nullptr;
}

// Loads the kept bytes with the load options of the settings.
Module* LoadWithSettings(PlayerCore* core)
{
    LoadOptions options;
    options.oldImpulseTracker = core->settings.oldImpulseTracker;
    return LoadModuleFromMemoryWith(core->bytes.data(), core->bytes.size(), options);
}

// A fresh copy of the module from the kept bytes, with the player's profile: the module the
// player renders stays as the loader left it while the copy is measured.
Module* LoadCopy(PlayerCore* core)
{
    Module* copy = LoadWithSettings(core);
    if (copy)
        SetPlaybackProfile(copy, core->settings.profile);
    return copy;
}

// An order that starts a song: within the song and naming a stored pattern.
bool PlayableOrder(const Module* module, int order)
{
    return order >= 0 && order < module->songLength && module->orders[order] < module->patternCount;
}

// The song from order 0, once through, by modplay's own measure.
void MeasureSong(PlayerCore* core)
{
    Module* copy = LoadCopy(core);
    core->songFrames = copy ? SongFrames(copy, core->settings.rate, 1) : 0;
    FreeModule(copy);
    core->songMeasured = true;
}

// The sound settings of open, as modplay makes them, in the active context.
void ApplySoundSettings(const ModulePlayerSettings& settings)
{
    OutputType = OUTPUT_PULLED;
    CurrentDriver = &SoftwareDriver;
    SetMixerChoice(settings.mixer);
    SetBufferMs(settings.passMs);
    VolumeRampMs = settings.rampMs;
}

// MeasureSong, deferred from open: walked in a context of its own (the player's has its output
// open, whose voices the walk must not take), from the tick state the walk at open would have met.
void EnsureSongMeasured(PlayerCore* core)
{
    if (core->songMeasured || !core->module)
        return;
    auto scratch = std::make_unique<PlayerContext>();
    {
        PlayerContextScope scope(scratch.get());
        ApplySoundSettings(core->settings);
        scratch->tick.randomState = core->openRandom;
        scratch->tick.scratchLink = core->openScratch;
        MeasureSong(core);
        FreeSampleRegistry();
    }
    if (!core->ticked) {
        core->context.tick.randomState = scratch->tick.randomState;
        core->context.tick.scratchLink = scratch->tick.scratchLink;
    }
}

// The sub-songs: the song from order 0, then one from each order no earlier song reaches. Found
// once, when first asked about (it walks every song).
void FindSubSongs(PlayerCore* core)
{
    if (core->subSongsFound || !core->module)
        return;
    core->subSongsFound = true;
    EnsureSongMeasured(core);
    const int rate = core->settings.rate;
    core->subSongs.assign(1, {0, static_cast<double>(core->songFrames) / rate});
    core->subSongFrames.assign(1, core->songFrames);
    std::vector<bool> reached(256, false);
    Module* copy = LoadCopy(core);
    if (!copy)
        return;
    SongFramesFrom(copy, rate, 0, &reached);
    for (int order = 0; order < copy->songLength; ++order) {
        if (reached[static_cast<size_t>(order)] || !PlayableOrder(copy, order))
            continue;
        FreeModule(copy);
        copy = LoadCopy(core);
        if (!copy)
            return;
        const uint64_t frames = SongFramesFrom(copy, rate, order, &reached);
        core->subSongs.push_back({order, static_cast<double>(frames) / rate});
        core->subSongFrames.push_back(frames);
    }
    FreeModule(copy);
}

// The order the selected sub-song starts at.
int FirstOrder(const PlayerCore* core)
{
    return core->subSong > 0 ? core->subSongs[static_cast<size_t>(core->subSong)].firstOrder : 0;
}

// Where the selected sub-song ends with the repeats: the song walk's end, as for its duration.
void MeasureEnd(PlayerCore* core)
{
    core->endless = core->repeat == REPEAT_FOREVER;
    if (core->endless)
        return;
    const int passes = core->repeat + 1;
    EnsureSongMeasured(core);
    const uint64_t once =
        core->subSong > 0 ? core->subSongFrames[static_cast<size_t>(core->subSong)] : core->songFrames;
    if (passes == 1) {
        core->endFrame = once;
        return;
    }
    // The later passes go on where the song goes on after the first, by the same walk.
    Module* copy = LoadCopy(core);
    core->endFrame = copy ? SongFramesFrom(copy, core->settings.rate, FirstOrder(core), nullptr, passes) : 0;
    FreeModule(copy);
}

void ApplyGain(PlayerCore* core)
{
    const Module* module = core->module;
    const double levelDb = ModuleLevelDb(module) + core->gainDb;
    const bool interp = Interpolating(core->settings.mixer);
    SetMixLevels(interp ? module->channelCount : 0, levelDb);
    // The show's variants have no gain of their own: any gain asked for is applied to their sound.
    core->postGain = interp || core->gainDb == 0 ? 1.0f : static_cast<float>(std::pow(10.0, core->gainDb / 20.0));
}

// Starts the selected sub-song from its beginning, nothing rendered yet.
bool Restart(PlayerCore* core)
{
    Module* module = core->module;
    if (!PlayModule(module))
        return false;
    const int first = FirstOrder(core);
    if (first > 0) {
        module->nextOrder = first;
        module->nextRow = 0;
    }
    core->songFrame = 0;
    core->blockFrames = 0;
    core->blockPos = 0;
    return true;
}

// Runs the ticks of the restarted song without mixing until song time target (frames), then
// leaves the tick in progress to the mixing. Notes started on the way sound from the new position.
void TickTo(PlayerCore* core, uint64_t target)
{
    Module* module = core->module;
    const int rate = core->settings.rate;
    module->playing.store(0);
    TickingPlayer = core;
    core->ticked = true;
    uint64_t covered = 0;
    const uint64_t limit = static_cast<uint64_t>(SONG_LENGTH_LIMIT_SECONDS) * static_cast<uint64_t>(rate);
    while (covered < limit && module->tickHandler) {
        module->tickHandler(module);
        const int tickFrames = std::max(TickFrames(rate, module->tempo), 1);
        if (covered + static_cast<uint64_t>(tickFrames) > target) {
            const uint64_t left = covered + static_cast<uint64_t>(tickFrames) - target;
            module->tickCountdown = static_cast<int>(left * 4) << AccumShift;
            break;
        }
        covered += static_cast<uint64_t>(tickFrames);
    }
    TickingPlayer = nullptr;
    core->songFrame = std::min(target, covered + static_cast<uint64_t>(TickFrames(rate, module->tempo)));
    if (covered >= limit)
        core->songFrame = covered;
    module->playing.store(1);
}

// Mixes the next block into core->block.
void MixBlock(PlayerCore* core)
{
    const uint32_t bytes = static_cast<uint32_t>(BytesPerBlock) << AccumShift;
    TickingPlayer = core;
    core->ticked = true;
    MixPass(MixRing, bytes);
    TickingPlayer = nullptr;
    core->block.resize(static_cast<size_t>(FramesPerBlock) * 2);
    ConvertMix(MixRing, reinterpret_cast<uint8_t*>(core->block.data()), bytes);
    if (core->postGain != 1.0f) {
        for (int16_t& v : core->block) {
            const float scaled = std::nearbyint(static_cast<float>(v) * core->postGain);
            v = static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
        }
    }
    core->blockFrames = static_cast<size_t>(FramesPerBlock);
    core->blockPos = 0;
}

// Hands out up to frames frames of the rendered song, converted by put(frame's left, right, index).
template <typename Put>
size_t RenderWith(PlayerCore* core, size_t frames, Put put)
{
    if (!core->module)
        return 0;
    if (core->paused) {
        for (size_t i = 0; i < frames; ++i)
            put(0, 0, i);
        return frames;
    }
    PlayerContextScope scope(&core->context);
    size_t done = 0;
    while (done < frames) {
        if (!core->endless && core->songFrame >= core->endFrame)
            break;
        if (core->blockPos == core->blockFrames) {
            MixBlock(core);
            if (core->blockFrames == 0)
                break;
        }
        size_t take = std::min(frames - done, core->blockFrames - core->blockPos);
        if (!core->endless)
            take = static_cast<size_t>(std::min<uint64_t>(take, core->endFrame - core->songFrame));
        const int16_t* in = core->block.data() + core->blockPos * 2;
        for (size_t i = 0; i < take; ++i)
            put(in[2 * i], in[2 * i + 1], done + i);
        core->blockPos += take;
        core->songFrame += take;
        done += take;
    }
    return done;
}

std::string NoteText(int note, uint8_t format)
{
    static const char* const names[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    if (note == 0)
        return "...";
    if (note == NOTE_OFF)
        return format == FORMAT_S3M ? "^^^" : "===";
    if (note == NOTE_CUT)
        return "^^^";
    if (note > 120)
        return "~~~";
    return names[(note - 1) % 12] + std::to_string((note - 1) / 12);
}

std::string Dec2(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// A volume column entry: its letter and a value of two digits.
std::string Entry(char letter, int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%c%02d", letter, value);
    return text;
}

// The volume column as the format's tracker shows it: "v64", "p32", "a05", ...; "..." for none.
std::string VolumeText(int volume, uint8_t format)
{
    if (volume < 0)
        return "...";
    if (format == FORMAT_S3M)
        return Entry('v', volume);
    if (format == FORMAT_XM) {
        static const char xmLetters[] = "------dcbavsplrg";
        if (volume >= 0x10 && volume <= 0x50)
            return Entry('v', volume - 0x10);
        if ((volume >> 4) >= 6)
            return Entry(xmLetters[volume >> 4], volume & 15);
        return "...";
    }
    // IT: ranges of the byte, each a command of its own
    struct Range {
        int first;
        int last;
        char letter;
    };
    static const Range ranges[] = {{0, 64, 'v'},    {65, 74, 'a'},   {75, 84, 'b'},   {85, 94, 'c'},   {95, 104, 'd'},
                                   {105, 114, 'e'}, {115, 124, 'f'}, {128, 192, 'p'}, {193, 202, 'g'}, {203, 212, 'h'}};
    for (const Range& r : ranges)
        if (volume >= r.first && volume <= r.last)
            return Entry(r.letter, volume - r.first);
    return "...";
}

// The tracker that saved the file: the MOD variant's (its tag names it), the version S3M and IT
// headers give, the name an XM header carries.
std::string TrackerOf(const Module* module, const std::vector<uint8_t>& bytes)
{
    const unsigned cwt = module->createdWith;
    char text[64];
    switch (module->format) {
    case FORMAT_MOD: return module->variant ? module->variant->name : "ProTracker";
    case FORMAT_S3M:
        switch (cwt >> 12) {
        case 1: std::snprintf(text, sizeof text, "Scream Tracker %x.%02x", (cwt >> 8) & 15, cwt & 0xFF); return text;
        case 2: return "Imago Orpheus";
        case 3: std::snprintf(text, sizeof text, "Impulse Tracker %x.%02x", (cwt >> 8) & 15, cwt & 0xFF); return text;
        case 4: return "Schism Tracker";
        case 5: return "OpenMPT";
        default: return "Scream Tracker 3";
        }
    case FORMAT_XM:
        if (bytes.size() >= XM_TRACKER_NAME + XM_TRACKER_NAME_LENGTH)
            return Printable(reinterpret_cast<const char*>(bytes.data() + XM_TRACKER_NAME), XM_TRACKER_NAME_LENGTH);
        return "FastTracker 2";
    case FORMAT_IT:
        if (module->writtenByModplug)
            return "ModPlug Tracker";
        if ((cwt >> 12) == 1)
            return "Schism Tracker";
        if ((cwt >> 12) == 5)
            return "OpenMPT";
        std::snprintf(text, sizeof text, "Impulse Tracker %x.%02x", (cwt >> 8) & 15, cwt & 0xFF);
        return text;
    default: return "";
    }
}

uint32_t ReadLe(const std::vector<uint8_t>& bytes, size_t at, int size)
{
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[at + static_cast<size_t>(i)];
    return value;
}

// The IT song message, its line breaks (CR) made newlines; "" when it has none.
std::string ItMessage(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < IT_MESSAGE_OFFSET + 4 || !(ReadLe(bytes, IT_SPECIAL, 2) & 1))
        return "";
    const size_t length = ReadLe(bytes, IT_MESSAGE_LENGTH, 2);
    const size_t offset = ReadLe(bytes, IT_MESSAGE_OFFSET, 4);
    if (offset >= bytes.size())
        return "";
    std::string text;
    for (size_t i = offset; i < bytes.size() && i < offset + length && bytes[i]; ++i) {
        const unsigned char c = bytes[i];
        text += c == '\r' ? '\n' : (c >= 32 && c < 127) || c == '\n' ? static_cast<char>(c) : ' ';
    }
    return text;
}

float SampleLevel(const Voice& v, bool right)
{
    const SampleRecord* s = v.sample;
    if (!s || !s->data || s->length == 0)
        return 0;
    const uint32_t position = std::min<uint32_t>(v.position, s->length - 1);
    const uint32_t end = std::min<uint32_t>(position + LEVEL_WINDOW, s->length);
    const int stride = s->channelMode == SAMPLE_STEREO ? 2 : 1;
    const int channel = stride == 2 && right ? 1 : 0;
    int peak = 0;
    for (uint32_t f = position; f < end; ++f) {
        const size_t i = static_cast<size_t>(f) * static_cast<size_t>(stride) + static_cast<size_t>(channel);
        const int value =
            s->bits == 16 ? static_cast<const int16_t*>(s->data)[i] : static_cast<const int8_t*>(s->data)[i] * 256;
        peak = std::max(peak, value < 0 ? -value : value);
    }
    const int volume = right ? v.rightVolume : v.leftVolume;
    return static_cast<float>(peak) / 32768.0f * static_cast<float>(volume) / 255.0f;
}

}  // namespace

struct ModulePlayer::State : PlayerCore {};

const char* ModulePlayerErrorText(int code)
{
    switch (code) {
    case MODULE_PLAYER_OK: return "ok";
    case MODULE_PLAYER_CANNOT_OPEN: return "cannot open the file";
    case MODULE_PLAYER_NO_MEMORY: return "out of memory";
    case MODULE_PLAYER_NOT_A_MODULE: return "not a module (MOD, S3M, XM or IT)";
    case MODULE_PLAYER_OLD_IT: return "IT file older than Impulse Tracker 2.00";
    case MODULE_PLAYER_DAMAGED: return "damaged module";
    case MODULE_PLAYER_BAD_SETTING: return "bad setting";
    case MODULE_PLAYER_NO_OUTPUT: return "cannot make the mixing output";
    case MODULE_PLAYER_NOT_OPEN: return "no module open";
    default: return "unknown error";
    }
}

ModulePlayer::ModulePlayer() : state(new State) {}

ModulePlayer::~ModulePlayer()
{
    Close();
}

ModulePlayerResult ModulePlayer::Open(const char* fileName, const ModulePlayerSettings& settings)
{
    Close();
    const std::string name = fileName ? fileName : "";
    std::FILE* file = fileName ? std::fopen(fileName, "rb") : nullptr;
    if (!file)
        return Failure(MODULE_PLAYER_CANNOT_OPEN, name, errno ? std::string(" (") + std::strerror(errno) + ")" : "");
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    const bool failed = std::ferror(file);
    std::fclose(file);
    if (failed)
        return Failure(MODULE_PLAYER_CANNOT_OPEN, name, " (read error)");
    ModulePlayerResult result = OpenMemory(bytes.data(), bytes.size(), settings);
    if (!result)
        result.text = name + ": " + result.text;
    return result;
}

ModulePlayerResult ModulePlayer::OpenMemory(const void* bytes, size_t size, const ModulePlayerSettings& settings)
{
    Close();
    if (const char* problem = CheckSettings(settings))
        return Failure(MODULE_PLAYER_BAD_SETTING, "", std::string(": ") + problem);
    if (!bytes && size > 0)
        return Failure(MODULE_PLAYER_NOT_A_MODULE, "");
    State* s = state.get();
    PlayerContextScope scope(&s->context);
    s->settings = settings;
    s->gainDb = settings.gainDb;
    s->bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);

    // The settings as modplay makes them, in the player's own context.
    ApplySoundSettings(settings);

    Module* module = LoadWithSettings(s);
    if (!module) {
        const int code = ResultCode(LoadStatus);
        s->bytes.clear();
        return Failure(code, "");
    }
    SetPlaybackProfile(module, settings.profile);
    s->module = module;
    s->songMeasured = false;
    s->ticked = false;
    if (s->repeat == REPEAT_FOREVER) {
        s->openRandom = s->context.tick.randomState;
        s->openScratch = s->context.tick.scratchLink;
    } else {
        MeasureSong(s);
    }
    MeasureEnd(s);
    const int voices = settings.voices ? settings.voices : VoicesFor(module);
    ApplyGain(s);
    if (!OpenOutput(settings.rate, voices)) {
        FreeModule(module);
        s->module = nullptr;
        s->bytes.clear();
        return Failure(MODULE_PLAYER_NO_OUTPUT, "", " (error " + std::to_string(PlayerError) + ")");
    }
    s->engineTick = module->tickHandler;
    module->tickHandler = PlayerTick;
    if (!Restart(s)) {
        Close();
        return Failure(MODULE_PLAYER_NO_MEMORY, "");
    }
    return {};
}

void ModulePlayer::Close()
{
    State* s = state.get();
    if (!s->module)
        return;
    PlayerContextScope scope(&s->context);
    FreeModule(s->module);
    CloseOutput();
    s->module = nullptr;
    s->bytes.clear();
    s->subSongs.clear();
    s->subSongFrames.clear();
    s->subSongsFound = false;
    s->subSong = 0;
    s->paused = false;
    std::fill(std::begin(s->muted), std::end(s->muted), false);
}

bool ModulePlayer::IsOpen() const
{
    return state->module != nullptr;
}

const ModulePlayerSettings& ModulePlayer::Settings() const
{
    return state->settings;
}

std::string ModulePlayer::Format() const
{
    if (!state->module)
        return "";
    switch (state->module->format) {
    case FORMAT_MOD: return "MOD";
    case FORMAT_S3M: return "S3M";
    case FORMAT_XM: return "XM";
    case FORMAT_IT: return "IT";
    default: return "";
    }
}

std::string ModulePlayer::Tracker() const
{
    return state->module ? TrackerOf(state->module, state->bytes) : "";
}

std::string ModulePlayer::Title() const
{
    return state->module ? Printable(state->module->title, sizeof state->module->title) : "";
}

std::string ModulePlayer::Message() const
{
    const Module* m = state->module;
    if (!m)
        return "";
    if (m->format == FORMAT_IT) {
        const std::string message = ItMessage(state->bytes);
        if (!message.empty())
            return message;
    }
    std::string text;
    const bool byInstrument = m->format == FORMAT_XM || (m->format == FORMAT_IT && m->instrumentCount > 0);
    const int count = byInstrument ? Instruments() : Samples();
    for (int i = 0; i < count; ++i)
        text += (byInstrument ? InstrumentName(i) : SampleName(i)) + "\n";
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

int ModulePlayer::Channels() const
{
    return state->module ? state->module->channelCount : 0;
}

int ModulePlayer::Orders() const
{
    return state->module ? state->module->songLength : 0;
}

int ModulePlayer::Patterns() const
{
    return state->module ? state->module->patternCount : 0;
}

int ModulePlayer::Instruments() const
{
    return state->module ? state->module->instrumentCount : 0;
}

namespace {

// Sample index of a module counted across XM's instruments, which own their samples.
const SampleRecord* SampleOf(const Module* m, int index)
{
    if (index < 0)
        return nullptr;
    if (m->format != FORMAT_XM)
        return index < m->sampleCount ? m->samples[index] : nullptr;
    for (int i = 0; i < m->instrumentCount; ++i) {
        const int owned = std::min(m->instruments[i].sampleCount, 16);
        if (index < owned)
            return m->instruments[i].samples[index];
        index -= owned;
    }
    return nullptr;
}

}  // namespace

int ModulePlayer::Samples() const
{
    const Module* m = state->module;
    if (!m)
        return 0;
    if (m->format != FORMAT_XM)
        return m->sampleCount;
    int total = 0;
    for (int i = 0; i < m->instrumentCount; ++i)
        total += std::min(m->instruments[i].sampleCount, 16);
    return total;
}

std::string ModulePlayer::InstrumentName(int index) const
{
    const Module* m = state->module;
    if (!m || index < 0 || index >= m->instrumentCount)
        return "";
    return Printable(m->instruments[index].name, sizeof m->instruments[index].name);
}

std::string ModulePlayer::SampleName(int index) const
{
    const Module* m = state->module;
    const SampleRecord* s = m ? SampleOf(m, index) : nullptr;
    return s ? Printable(s->name, sizeof s->name) : "";
}

int ModulePlayer::OrderPattern(int order) const
{
    const Module* m = state->module;
    if (!m || order < 0 || order >= m->songLength || m->orders[order] >= m->patternCount)
        return -1;
    return m->orders[order];
}

int ModulePlayer::PatternRows(int pattern) const
{
    const Module* m = state->module;
    if (!m || pattern < 0 || pattern >= m->patternCount)
        return 0;
    return m->patterns[pattern].rows;
}

PatternCell ModulePlayer::Cell(int pattern, int row, int channel) const
{
    PatternCell cell;
    const Module* m = state->module;
    const uint8_t format = m ? m->format : FORMAT_MOD;
    brix::Cell raw{};
    if (m && pattern >= 0 && pattern < m->patternCount && row >= 0 && row < m->patterns[pattern].rows && channel >= 0 &&
        channel < m->channelCount && m->patterns[pattern].cells)
        raw = m->patterns[pattern].cells[row * m->channelCount + channel];
    cell.note = raw.note;
    cell.instrument = raw.instrument;
    // S3M and IT keep the file's volume + 1 (0 = none); XM keeps its byte as it is.
    if (format == FORMAT_S3M || format == FORMAT_IT)
        cell.volume = raw.volume ? raw.volume - 1 : -1;
    else if (format == FORMAT_XM)
        cell.volume = raw.volume ? raw.volume : -1;
    std::string effect = "...";
    if (format == FORMAT_S3M || format == FORMAT_IT) {
        if (raw.effect >= 1 && raw.effect <= 26) {
            cell.effect = 'A' + raw.effect - 1;
            cell.param = raw.param;
        }
    } else if (raw.effect != 0 || raw.param != 0) {
        cell.effect = raw.effect < 10 ? '0' + raw.effect : 'A' + raw.effect - 10;
        cell.param = raw.param;
    }
    if (cell.effect) {
        char text[8];
        std::snprintf(text, sizeof text, "%c%02X", cell.effect, cell.param & 0xFF);
        effect = text;
    }
    cell.text = NoteText(raw.note, format) + " " + (raw.instrument ? Dec2(raw.instrument) : "..").substr(0, 2) + " " +
                VolumeText(cell.volume, format) + " " + effect;
    return cell;
}

double ModulePlayer::Duration() const
{
    State* s = state.get();
    if (!s->module)
        return 0;
    PlayerContextScope scope(&s->context);
    EnsureSongMeasured(s);
    const uint64_t frames = s->subSong > 0 ? s->subSongFrames[static_cast<size_t>(s->subSong)] : s->songFrames;
    return static_cast<double>(frames) / s->settings.rate;
}

double ModulePlayer::Position() const
{
    return state->module ? static_cast<double>(state->songFrame) / state->settings.rate : 0;
}

int ModulePlayer::Order() const
{
    return state->module ? static_cast<int>(state->module->orderPos) : 0;
}

int ModulePlayer::Pattern() const
{
    const Module* m = state->module;
    if (!m)
        return -1;
    const int order = m->orderPos;
    return order >= 0 && order < 256 ? m->orders[order] : -1;
}

int ModulePlayer::Row() const
{
    return state->module ? static_cast<int>(state->module->row) : 0;
}

bool ModulePlayer::Seek(double seconds)
{
    State* s = state.get();
    if (!s->module)
        return false;
    PlayerContextScope scope(&s->context);
    // NaN and negative times are the start; past the longest song measured, its end.
    const double clamped = seconds > 0 ? std::min<double>(seconds, SONG_LENGTH_LIMIT_SECONDS) : 0;
    const uint64_t target = static_cast<uint64_t>(clamped * s->settings.rate + 0.5);
    if (!Restart(s))
        return false;
    if (target > 0)
        TickTo(s, target);
    return true;
}

bool ModulePlayer::SeekOrder(int order, int row)
{
    State* s = state.get();
    if (!s->module || order < 0 || order >= s->module->songLength || row < 0)
        return false;
    const int pattern = OrderPattern(order);
    if (pattern < 0 || row >= PatternRows(pattern))
        return false;
    PlayerContextScope scope(&s->context);
    // The song time of the place: the ticks walked from the start until it plays (a copy's walk).
    uint64_t frames = 0;
    bool found = false;
    if (Module* copy = LoadCopy(s)) {
        found = SongFramesTo(copy, s->settings.rate, FirstOrder(s), order, row, &frames);
        FreeModule(copy);
    }
    if (found)
        return Seek(static_cast<double>(frames) / s->settings.rate);
    // A place the song never plays by itself: jump there, the clock going on from 0.
    if (!Restart(s))
        return false;
    s->module->nextOrder = order;
    s->module->nextRow = row;
    return true;
}

void ModulePlayer::SetRepeatCount(int count)
{
    State* s = state.get();
    s->repeat = count < 0 ? REPEAT_FOREVER : count;
    if (!s->module)
        return;
    PlayerContextScope scope(&s->context);
    MeasureEnd(s);
}

int ModulePlayer::RepeatCount() const
{
    return state->repeat;
}

bool ModulePlayer::Ended() const
{
    const State* s = state.get();
    return !s->module || (!s->endless && s->songFrame >= s->endFrame);
}

int64_t ModulePlayer::LengthFrames() const
{
    const State* s = state.get();
    if (!s->module)
        return 0;
    return s->endless ? -1 : static_cast<int64_t>(s->endFrame);
}

void ModulePlayer::SetPaused(bool paused)
{
    state->paused = paused;
}

bool ModulePlayer::Paused() const
{
    return state->paused;
}

void ModulePlayer::SetGain(double gainDb)
{
    State* s = state.get();
    s->gainDb = gainDb == gainDb ? std::clamp(gainDb, -MAX_GAIN_DB, MAX_GAIN_DB) : 0;
    if (!s->module)
        return;
    PlayerContextScope scope(&s->context);
    ApplyGain(s);
}

void ModulePlayer::SetChannelMuted(int channel, bool muted)
{
    State* s = state.get();
    if (channel < 0 || channel >= MAX_CHANNELS)
        return;
    s->muted[channel] = muted;
    if (!s->module)
        return;
    PlayerContextScope scope(&s->context);
    ApplyMutes(s, s->module);
}

bool ModulePlayer::ChannelMuted(int channel) const
{
    return channel >= 0 && channel < MAX_CHANNELS && state->muted[channel];
}

ChannelLevel ModulePlayer::Level(int channel) const
{
    ChannelLevel level;
    const Module* m = state->module;
    if (!m || !m->channels || channel < 0 || channel >= m->channelCount || state->muted[channel & 63])
        return level;
    const VoiceLink* head = &m->channels[channel].links;
    for (const VoiceLink* link = head->next; link != head; link = link->next) {
        if (!link->voice || link->voice->muted)
            continue;
        level.left += SampleLevel(*link->voice, false);
        level.right += SampleLevel(*link->voice, true);
    }
    level.left = std::min(level.left, 1.0f);
    level.right = std::min(level.right, 1.0f);
    return level;
}

int ModulePlayer::SubSongs() const
{
    State* s = state.get();
    if (!s->module)
        return 0;
    PlayerContextScope scope(&s->context);
    FindSubSongs(s);
    return static_cast<int>(s->subSongs.size());
}

SubSong ModulePlayer::SubSongAt(int index) const
{
    if (index < 0 || index >= SubSongs())
        return {};
    return state->subSongs[static_cast<size_t>(index)];
}

bool ModulePlayer::SelectSubSong(int index)
{
    State* s = state.get();
    if (!s->module || index < 0 || index >= SubSongs())
        return false;
    PlayerContextScope scope(&s->context);
    s->subSong = index;
    MeasureEnd(s);
    return Restart(s);
}

int ModulePlayer::SelectedSubSong() const
{
    return state->subSong;
}

size_t ModulePlayer::Render(int16_t* out, size_t frames, int channels)
{
    if (!out || (channels != 1 && channels != 2))
        return 0;
    if (channels == 2)
        return RenderWith(state.get(), frames, [out](int16_t l, int16_t r, size_t i) {
            out[2 * i] = l;
            out[2 * i + 1] = r;
        });
    return RenderWith(state.get(), frames, [out](int16_t l, int16_t r, size_t i) {
        out[i] = static_cast<int16_t>((static_cast<int>(l) + static_cast<int>(r)) >> 1);
    });
}

size_t ModulePlayer::Render(float* out, size_t frames, int channels)
{
    constexpr float SCALE = 1.0f / 32768.0f;
    if (!out || (channels != 1 && channels != 2))
        return 0;
    if (channels == 2)
        return RenderWith(state.get(), frames, [out](int16_t l, int16_t r, size_t i) {
            out[2 * i] = static_cast<float>(l) * SCALE;
            out[2 * i + 1] = static_cast<float>(r) * SCALE;
        });
    return RenderWith(state.get(), frames, [out](int16_t l, int16_t r, size_t i) {
        out[i] = (static_cast<float>(l) + static_cast<float>(r)) * 0.5f * SCALE;
    });
}

}  // namespace brix

namespace brix {

namespace {

SampleInfo DescribeSample(int number, const SampleRecord* s)
{
    SampleInfo info;
    if (!s)
        return info;
    info.number = number;
    info.name = Printable(s->name, sizeof s->name);
    info.length = s->length;
    info.loopStart = s->loopStart;
    info.loopLength = s->loopLength;
    info.loop = s->loopMode & LOOP_FORWARD    ? SAMPLE_LOOP_FORWARD
                : s->loopMode & LOOP_PINGPONG ? SAMPLE_LOOP_PING_PONG
                                              : SAMPLE_LOOP_NONE;
    info.volume = s->volume;
    info.rate = s->middleCRate;
    info.bits = s->bits;
    info.stereo = s->channelMode != SAMPLE_MONO;
    return info;
}

EnvelopeInfo DescribeEnvelope(const Envelope& envelope, bool it)
{
    EnvelopeInfo info;
    info.on = envelope.flags & ENVELOPE_ON;
    info.sustain = envelope.flags & ENVELOPE_SUSTAIN;
    info.loop = envelope.flags & ENVELOPE_LOOP;
    info.sustainStart = it ? envelope.sustainStart : envelope.sustainPoint;
    info.sustainEnd = it ? envelope.sustainEnd : envelope.sustainPoint;
    info.loopStart = envelope.loopStart;
    info.loopEnd = envelope.loopEnd;
    for (int p = 0; p < envelope.pointCount; ++p)
        info.points.emplace_back(it ? ItEnvelopeTick(envelope, p) : XmEnvelopeTick(envelope, p),
                                 it ? ItEnvelopeValue(envelope, p) : XmEnvelopeValue(envelope, p));
    return info;
}

}  // namespace

int ModulePlayer::AdlibInstruments() const
{
    return state->module ? state->module->adlibInstruments : 0;
}

int ModulePlayer::AdlibChannels() const
{
    return state->module ? state->module->adlibChannels : 0;
}

std::string ModulePlayer::Variant() const
{
    const Module* m = state->module;
    return m && m->variant ? m->variant->name : "";
}

int ModulePlayer::RestartOrder() const
{
    return state->module ? state->module->restartPosition : 0;
}

int ModulePlayer::InitialSpeed() const
{
    return state->module ? state->module->initialSpeed : 0;
}

int ModulePlayer::InitialTempo() const
{
    return state->module ? state->module->initialTempo : 0;
}

bool ModulePlayer::UsesInstruments() const
{
    // IT header flag 4: notes go through the instruments.
    constexpr uint16_t IT_FLAG_INSTRUMENTS = 4;
    const Module* m = state->module;
    if (!m || m->instrumentCount == 0)
        return false;
    return m->format != FORMAT_IT || (m->flags & IT_FLAG_INSTRUMENTS);
}

double ModulePlayer::LevelDb() const
{
    return state->module ? ModuleLevelDb(state->module) : 0;
}

int ModulePlayer::Voices() const
{
    const Module* m = state->module;
    if (!m)
        return 0;
    return state->settings.voices ? state->settings.voices : VoicesFor(m);
}

int ModulePlayer::Speed() const
{
    return state->module ? static_cast<int>(state->module->speed) : 0;
}

int ModulePlayer::Tempo() const
{
    return state->module ? static_cast<int>(state->module->tempo) : 0;
}

InstrumentInfo ModulePlayer::InstrumentAt(int index) const
{
    InstrumentInfo info;
    const Module* m = state->module;
    if (!m || index < 0 || index >= m->instrumentCount)
        return info;
    const Instrument& in = m->instruments[index];
    const bool xm = m->format == FORMAT_XM;
    info.name = Printable(in.name, sizeof in.name);
    // The model keeps XM fadeouts doubled; the file holds half.
    info.fadeout = xm ? in.fadeout / 2 : in.fadeout;
    info.vibratoType = in.vibratoType;
    info.vibratoSweep = in.vibratoSweep;
    info.vibratoDepth = in.vibratoDepth;
    info.vibratoRate = in.vibratoRate;
    info.globalVolume = in.globalVolume;
    // Bit 7 of IT's default pan leaves the pan to the sample and the channel.
    info.defaultPan = in.defaultPan & 0x80 ? -1 : in.defaultPan;
    info.newNoteAction = in.newNoteAction;
    info.duplicateCheckType = in.duplicateCheckType;
    info.duplicateCheckAction = in.duplicateCheckAction;
    info.pitchPanSeparation = in.pitchPanSeparation;
    info.pitchPanCentre = in.pitchPanCentre;
    info.randomVolume = in.randomVolume;
    info.randomPan = in.randomPan;
    info.volumeEnvelope = DescribeEnvelope(in.volumeEnvelope, !xm);
    info.panningEnvelope = DescribeEnvelope(in.panningEnvelope, !xm);
    if (!xm)
        info.pitchEnvelope = DescribeEnvelope(in.pitchEnvelope, true);
    if (xm) {
        info.ownSamples = std::min(in.sampleCount, 16);
        for (int n = 0; n < 96; ++n) {
            const int sample = in.noteSample[n];
            info.keyboard.push_back({sample < info.ownSamples ? sample + 1 : 0, n});
        }
        for (int s = 0; s < info.ownSamples; ++s)
            if (in.samples[s])
                info.samples.push_back(DescribeSample(s + 1, in.samples[s]));
    } else {
        for (int n = 0; n < 120; ++n)
            info.keyboard.push_back({in.keyboard[n * 2 + 1], in.keyboard[n * 2]});
    }
    return info;
}

int ModulePlayer::SampleTableSize() const
{
    const Module* m = state->module;
    return m ? m->sampleCount : 0;
}

SampleInfo ModulePlayer::SampleAt(int index) const
{
    const Module* m = state->module;
    if (!m || index < 0 || index >= SampleTableSize())
        return {};
    return DescribeSample(index + 1, m->samples[index]);
}

}  // namespace brix
