// s3m_loader.cpp -- reads Scream Tracker 3 (S3M) files into the module model.
#include "player/s3m_loader.h"

#include "player/format_load.h"
#include "player/module_file.h"
#include "player/player_state.h"
#include "player/s3m_tick.h"

#include <cstring>
#include <new>

namespace brix {

namespace {

constexpr int S3M_ROWS = 64;
constexpr uint8_t CHANNEL_OFF = 255;  // channel map entry of a disabled file channel
// Instrument types 2..7 are the AdLib chip's (a melodic voice, then the drums); channel settings
// 16..29 its nine melodic and five drum channels.
constexpr uint8_t ADLIB_MELODY = 2;
constexpr uint8_t ADLIB_LAST_DRUM = 7;
constexpr uint8_t ADLIB_CHANNELS_END = 30;
constexpr int S3M_MAX_SAMPLES = 255;
constexpr int S3M_MAX_PATTERNS = 256;

// Sets LoadStatus and returns false together, so ReadS3m can leave with one return statement.
bool Fail(uint8_t status)
{
    LoadStatus = status;
    return false;
}

// Unpacks one pattern from the file position: rows end with a 0 byte; cells of disabled channels
// are read and dropped. The end of the file ends the pattern.
void UnpackS3mPattern(ModuleFile* file, Pattern* pattern, int channels, const uint8_t map[32])
{
    // The row advances just on a 0 byte, so any number of cells can share a row. A pattern that
    // stops short leaves its remaining cells as they were allocated.
    int row = 0;
    while (row < S3M_ROWS && ModuleFileRemaining(file) > 0) {
        // Bits 0..4 are the file channel. 0x20 announces note and instrument bytes, 0x40 a volume
        // byte and 0x80 effect and parameter bytes, in that order.
        uint8_t what = ModuleFileU8(file);
        if (what == 0) {
            ++row;
            continue;
        }
        // Takes the bytes of a disabled channel: they must still be read, or the next cell would
        // start in the middle of this one.
        Cell scratch{};
        uint8_t channel = map[what & 31];
        Cell* cell = channel == CHANNEL_OFF ? &scratch : &pattern->cells[row * channels + channel];
        if (what & 0x20) {
            cell->note = S3mCellNote(ModuleFileU8(file));
            cell->instrument = ModuleFileU8(file);
        }
        // Stored as volume + 1 so that 0 can mean "no volume": a file volume of 0 becomes 1, 64
        // becomes 65. ColumnVolume in the engine undoes it.
        if (what & 0x40)
            cell->volume = static_cast<uint8_t>(ModuleFileU8(file) + 1);
        if (what & 0x80) {
            cell->effect = ModuleFileU8(file);
            cell->param = ModuleFileU8(file);
        }
    }
}

}  // namespace

uint8_t S3mCellNote(uint8_t fileNote)
{
    if (fileNote == 254)
        return NOTE_OFF;
    if (fileNote == 255)
        return 0;
    int semitone = fileNote & 15;
    // The high nibble is the octave: 0x45 gives 4 x 12 + 5 + 1 = 54. The highest note kept is
    // 0xAB, 10 x 12 + 11 + 1 = 132; 0xB0 would be 133 and reads as no note.
    int note = (fileNote >> 4) * 12 + semitone + 1;
    // PeriodTable holds 132 notes; the engine plays cell note n at entry n - 1.
    if (semitone > 11 || note > 132)
        return 0;
    return static_cast<uint8_t>(note);
}

bool ReadS3m(Module* module, ModuleFile* file)
{
    ModuleFileSeek(file, 44);
    uint8_t tag[4];
    ModuleFileRead(file, tag, 4);
    if (std::memcmp(tag, "SCRM", 4) != 0)
        return Fail(LOAD_NOT_THIS_FORMAT);

    module->format = FORMAT_S3M;
    module->tickHandler = S3mTick;
    module->volumeScale = 256;
    module->initialSpeed = 6;
    module->initialTempo = 125;
    module->initialGlobalVolume = 64;
    module->restartPosition = 0;

    ModuleFileSeek(file, 0);
    ModuleFileRead(file, module->title, 28);
    ModuleFileSeek(file, 32);
    int orderCount = ModuleFileU16LE(file);
    int sampleCount = ModuleFileU16LE(file);
    int patternCount = ModuleFileU16LE(file);
    uint16_t headerFlags = ModuleFileU16LE(file);
    uint16_t version = ModuleFileU16LE(file);
    module->createdWith = version;
    module->flags = ((headerFlags & 0x40) || (version & 0x0FFF) == 0x300 ? S3M_FAST_SLIDES : 0) |
                    (headerFlags & 0x10 ? S3M_AMIGA_LIMITS : 0);
    ModuleFileSeek(file, 48);
    module->initialGlobalVolume = ModuleFileU8(file);
    module->initialSpeed = ModuleFileU8(file);
    module->initialTempo = ModuleFileU8(file);
    uint8_t masterVolume = ModuleFileU8(file);
    module->mixVolume = masterVolume & 0x7F;  // bit 7: stereo
    ModuleFileSkip(file, 1);
    uint8_t defaultPanFlag = ModuleFileU8(file);

    // Enabled channels are packed in file order; settings 0..7 are left, 8..15 right.
    uint8_t map[32];
    std::memset(map, CHANNEL_OFF, sizeof map);
    ModuleFileSeek(file, 64);
    for (int i = 0; i < 32; ++i) {
        uint8_t setting = ModuleFileU8(file);
        if (setting < 16) {
            map[i] = static_cast<uint8_t>(module->channelCount);
            module->channelPan[module->channelCount] = setting < 8 ? 64 : 191;
            ++module->channelCount;
        } else if (setting < ADLIB_CHANNELS_END) {
            ++module->adlibChannels;
        }
    }

    // Orders: the markers 254 (skip) and 255 (end) are dropped; the table holds 256 entries.
    int referenced = 0;
    for (int i = 0; i < orderCount; ++i) {
        uint8_t order = ModuleFileU8(file);
        if (order == 255 && module->ordersBeforeEnd == 0)
            module->ordersBeforeEnd = module->songLength;
        if (order >= 254 || module->songLength >= 256)
            continue;
        module->orders[module->songLength++] = order;
        if (order + 1 > referenced)
            referenced = order + 1;
    }
    // A song without a single pattern entry still plays one (empty) order, so that the engine
    // always finds a pattern.
    if (module->songLength == 0) {
        module->songLength = 1;
        referenced = 1;
    }
    module->loadedSongLength = module->songLength;

    size_t pointers = file->pos;
    size_t panTable = pointers + 2 * static_cast<size_t>(sampleCount) + 2 * static_cast<size_t>(patternCount);
    if (defaultPanFlag == 252) {
        ModuleFileSeek(file, panTable);
        for (int i = 0; i < 32; ++i) {
            uint8_t pan = ModuleFileU8(file);
            if ((pan & 0x20) && map[i] != CHANNEL_OFF)
                module->channelPan[map[i]] = static_cast<uint8_t>((pan & 15) * 16);
        }
    }
    if (!(masterVolume & 0x80)) {
        for (int c = 0; c < 32; ++c)
            module->channelPan[c] = 128;
    }

    // Samples. The data offset is a 24-bit paragraph number (high byte, then low word). Cells
    // name samples 1..255: headers beyond those can never play and are not read.
    int keptSamples = sampleCount < S3M_MAX_SAMPLES ? sampleCount : S3M_MAX_SAMPLES;
    module->samples = new (std::nothrow) SampleRecord*[keptSamples > 0 ? keptSamples : 1]();
    if (!module->samples)
        return Fail(LOAD_NO_MEMORY);
    module->sampleCount = keptSamples;
    size_t* dataOffsets = new (std::nothrow) size_t[keptSamples > 0 ? keptSamples : 1]();
    if (!dataOffsets)
        return Fail(LOAD_NO_MEMORY);
    size_t budget = SampleFrameBudget(file);
    bool ok = true;
    for (int i = 0; i < keptSamples && ok; ++i) {
        SampleRecord* sample = NewSample(-1);
        if (!sample) {
            ok = false;
            LoadStatus = LOAD_NO_MEMORY;
            break;
        }
        module->samples[i] = sample;
        ModuleFileSeek(file, pointers + 2 * static_cast<size_t>(i));
        size_t header = static_cast<size_t>(ModuleFileU16LE(file)) * 16;
        ModuleFileSeek(file, header);
        const uint8_t type = ModuleFileU8(file);
        ModuleFileSeek(file, header + 13);
        size_t high = ModuleFileU8(file);
        size_t low = ModuleFileU16LE(file);
        dataOffsets[i] = (high << 16 | low) * 16;
        uint32_t length = ModuleFileU32LE(file);
        uint32_t loopBegin = ModuleFileU32LE(file);
        uint32_t loopEnd = ModuleFileU32LE(file);
        sample->volume = ModuleFileU8(file);
        ModuleFileSkip(file, 2);
        uint8_t sampleFlags = ModuleFileU8(file);
        sample->middleCRate = ModuleFileU32LE(file) & 0xFFFF;
        ModuleFileSkip(file, 12);
        ModuleFileRead(file, sample->name, 28);
        sample->bits = (sampleFlags & 4) ? 16 : 8;
        size_t bytesPerFrame = sample->bits / 8;
        size_t available = dataOffsets[i] < file->size ? (file->size - dataOffsets[i]) / bytesPerFrame : 0;
        sample->length = LimitSampleFrames(length, available, budget);
        // An AdLib instrument keeps the chip's registers where a sample keeps its length and
        // loop: there is no sample to read (or the file's own bytes would play as one).
        if (type >= ADLIB_MELODY && type <= ADLIB_LAST_DRUM) {
            ++module->adlibInstruments;
            sample->length = 0;
            loopBegin = loopEnd = 0;
        }
        sample->loopStart = loopBegin;
        sample->loopLength = loopEnd > loopBegin ? loopEnd - loopBegin : 0;
        sample->loopMode = (sampleFlags & 1) && sample->loopLength > 2 ? LOOP_FORWARD : LOOP_NONE;
        FitSampleLoop(sample);
        if (sample->length != 0 && !AllocSampleData(sample, sample->length * bytesPerFrame)) {
            PlayerError = PLAYER_NO_SAMPLE_MEMORY;
            LoadStatus = LOAD_NO_MEMORY;
            ok = false;
        }
    }

    // Patterns: every referenced number exists; paragraph 0 means an empty pattern. Orders are
    // bytes below 254, so patterns past 255 can never play and are not read.
    int keptPatterns = patternCount < S3M_MAX_PATTERNS ? patternCount : S3M_MAX_PATTERNS;
    int tableSize = keptPatterns > referenced ? keptPatterns : referenced;
    if (ok && !AllocPatternTable(module, tableSize, module->channelCount)) {
        LoadStatus = LOAD_NO_MEMORY;
        ok = false;
    }
    for (int p = keptPatterns; p < tableSize && ok; ++p)
        module->patterns[p].missing = true;
    for (int p = 0; p < keptPatterns && ok; ++p) {
        ModuleFileSeek(file, pointers + 2 * static_cast<size_t>(sampleCount) + 2 * static_cast<size_t>(p));
        size_t offset = static_cast<size_t>(ModuleFileU16LE(file)) * 16;
        if (offset == 0)
            continue;
        ModuleFileSeek(file, offset + 2);
        UnpackS3mPattern(file, &module->patterns[p], module->channelCount, map);
    }

    // Sample data: unsigned, 8 or 16 bits.
    ScratchBuffer scratch;
    for (int i = 0; i < keptSamples && ok; ++i) {
        SampleRecord* sample = module->samples[i];
        if (sample->length == 0)
            continue;
        ModuleFileSeek(file, dataOffsets[i]);
        int flags = UPLOAD_UNSIGNED | (sample->bits == 16 ? UPLOAD_16BIT : UPLOAD_8BIT);
        if (!ReadSampleBytes(file, sample, static_cast<size_t>(sample->length) * (sample->bits / 8), flags, scratch)) {
            LoadStatus = LOAD_NO_MEMORY;
            ok = false;
        }
    }
    delete[] dataOffsets;
    return ok;
}

bool LoadS3m(Module* module, const char* fileName)
{
    ModuleFile file;
    if (!ModuleFileOpen(&file, fileName))
        return false;
    // The result is held so that the file is closed whether or not reading succeeded.
    bool loaded = ReadS3m(module, &file);
    ModuleFileClose(&file);
    return loaded;
}

}  // namespace brix
