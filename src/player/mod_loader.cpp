// mod_loader.cpp -- reads ProTracker MOD files into the module model.
#include "player/mod_loader.h"

#include "player/mod_tick.h"
#include "player/module_formats.h"
#include "player/module_file.h"
#include "player/period_tables.h"
#include "player/player_state.h"
#include "player/voice.h"

#include <cstring>
#include <new>

namespace brix {

namespace {

// The note (1-based, 0 = none) each 12-bit cell period snaps to: the first entry from 24 on that
// the period reaches, i.e. the higher-pitched neighbour of a period between two entries. Built
// at compile time, so decoding a cell is one look-up.
struct PeriodNoteTable {
    uint8_t note[4096];
};

constexpr PeriodNoteTable MakePeriodNotes()
{
    PeriodNoteTable table{};
    for (int period = 0; period < 4096; ++period) {
        for (int i = 0; i < 108; ++i) {
            if (period >= PeriodTable[24 + i]) {
                table.note[period] = static_cast<uint8_t>(i + 1);
                break;
            }
        }
    }
    return table;
}

constexpr PeriodNoteTable PeriodNotes = MakePeriodNotes();

bool Fail(uint8_t status)
{
    LoadStatus = status;
    return false;
}

}  // namespace

namespace {

constexpr int MOD_MAX_CHANNELS = 64;  // the model's per-channel tables
constexpr int MOD_ROWS = 64;
constexpr size_t CELL_BYTES = 4;
constexpr size_t SAMPLE_HEADER_BYTES = 30;

// Where a layout keeps its header fields.
struct HeaderLayout {
    int samples;
    size_t songLengthAt;  // the song length byte; the orders follow the byte after it
    size_t ordersAt;
    size_t patternsAt;
};

HeaderLayout LayoutOf(ModLayout layout)
{
    switch (layout) {
    case ModLayout::Soundtracker15: return {15, 470, 472, 600};
    case ModLayout::Tracks: return {31, 950, 952, 1468};
    default: return {31, 950, 952, 1084};
    }
}

// The tag's position: Soundtracker 2.6 and Ice Tracker keep theirs after a 512-byte track table.
size_t TagOffset(ModLayout layout)
{
    return layout == ModLayout::Tracks ? 1464 : 1080;
}

// The channels a tag gives for the record's pattern: its fixed count, or the decimal digits that
// stand where the pattern has '#'. 0 when the tag does not match or names no usable count.
int TagChannels(const uint8_t tag[4], const ModuleVariant& variant)
{
    int digits = 0;
    for (int i = 0; i < 4; ++i) {
        if (variant.tag[i] == '#') {
            if (tag[i] < '0' || tag[i] > '9')
                return 0;
            digits = digits * 10 + (tag[i] - '0');
        } else if (tag[i] != static_cast<uint8_t>(variant.tag[i])) {
            return 0;
        }
    }
    const int channels = variant.channels ? variant.channels : digits;
    return channels >= 1 && channels <= MOD_MAX_CHANNELS ? channels : 0;
}

void Decode(const uint8_t b[4], Cell* cell)
{
    cell->instrument = static_cast<uint8_t>((b[0] & 0xF0) + (b[2] >> 4));
    cell->note = PeriodNotes.note[(b[0] & 0x0F) * 256 + b[1]];
    cell->volume = 0;
    cell->effect = b[2] & 0x0F;
    cell->param = b[3];
}

bool ReadSampleHeaders(Module* module, ModuleFile* file, int count)
{
    module->samples = new (std::nothrow) SampleRecord*[static_cast<size_t>(count)]();
    if (!module->samples)
        return Fail(LOAD_NO_MEMORY);
    module->sampleCount = count;
    for (int i = 0; i < count; ++i) {
        SampleRecord* sample = NewSample(-1);
        if (!sample)
            return Fail(LOAD_NO_MEMORY);
        module->samples[i] = sample;
        ModuleFileRead(file, sample->name, 22);
        for (int c = 0; c < 28; ++c) {
            unsigned char ch = static_cast<unsigned char>(sample->name[c]);
            if (ch < 32 || ch > 127)
                sample->name[c] = 0;
        }
        sample->priority = 255;
        sample->bits = 8;
        sample->length = ModuleFileU16BE(file) * 2u;
        sample->middleCRate = FinetuneToRate(ModuleFileU8(file));
        sample->volume = ModuleFileU8(file);
        sample->loopStart = ModuleFileU16BE(file) * 2u;
        sample->loopLength = ModuleFileU16BE(file) * 2u;
        // The first Soundtrackers counted the loop start in bytes: a start in words that would
        // put the loop past the end is read so.
        if (count == 15 && sample->loopStart + sample->loopLength > sample->length &&
            sample->loopStart / 2 + sample->loopLength <= sample->length)
            sample->loopStart /= 2;
        // A loop starting at or past the end is no loop; one running past the end is cut there.
        if (sample->loopStart >= sample->length)
            sample->loopLength = 0;
        else if (sample->loopStart + sample->loopLength > sample->length)
            sample->loopLength = sample->length - sample->loopStart;
        if (sample->loopLength > 2) {
            sample->loopMode = LOOP_FORWARD;
        } else {
            // The mixer plays a sample without a loop up to loopStart + loopLength; starting that
            // span at 0 keeps it inside the sample's frames.
            sample->loopMode = LOOP_NONE;
            sample->loopStart = 0;
            sample->loopLength = sample->length;
        }
        if (!AllocSampleData(sample, sample->length)) {
            PlayerError = PLAYER_NO_SAMPLE_MEMORY;
            return Fail(LOAD_NO_MEMORY);
        }
    }
    return true;
}

bool AllocPatterns(Module* module, int count, int channels)
{
    module->patterns = new (std::nothrow) Pattern[static_cast<size_t>(count > 0 ? count : 1)]();
    if (!module->patterns)
        return Fail(LOAD_NO_MEMORY);
    module->patternCount = count;
    for (int p = 0; p < count; ++p) {
        module->patterns[p].rows = MOD_ROWS;
        module->patterns[p].cells = new (std::nothrow) Cell[static_cast<size_t>(MOD_ROWS * channels)]();
        if (!module->patterns[p].cells)
            return Fail(LOAD_NO_MEMORY);
    }
    return true;
}

// count patterns of `stored` channels each, from the file position, into channels first..first +
// stored - 1 of patterns of `channels` channels.
void ReadCells(ModuleFile* file, Pattern* pattern, int channels, int first, int stored)
{
    for (int row = 0; row < MOD_ROWS; ++row) {
        for (int c = 0; c < stored; ++c) {
            uint8_t b[4];
            ModuleFileRead(file, b, 4);
            Decode(b, &pattern->cells[row * channels + first + c]);
        }
    }
}

// Soundtracker 2.6 / Ice Tracker: each order position names four tracks of 64 rows; every
// position becomes a pattern of its own.
bool ReadTracks(Module* module, ModuleFile* file, int trackCount)
{
    uint8_t tracks[128][4];
    ModuleFileSeek(file, 952);
    ModuleFileRead(file, tracks, sizeof tracks);
    const int positions = module->songLength;
    if (!AllocPatterns(module, positions, 4))
        return false;
    const size_t base = LayoutOf(ModLayout::Tracks).patternsAt;
    for (int p = 0; p < positions; ++p) {
        module->orders[p] = static_cast<uint8_t>(p);
        for (int c = 0; c < 4; ++c) {
            const int track = tracks[p][c];
            if (track >= trackCount)
                continue;
            ModuleFileSeek(file, base + static_cast<size_t>(track) * MOD_ROWS * CELL_BYTES);
            for (int row = 0; row < MOD_ROWS; ++row) {
                uint8_t b[4];
                ModuleFileRead(file, b, 4);
                Decode(b, &module->patterns[p].cells[row * 4 + c]);
            }
        }
    }
    for (int p = positions; p < 128; ++p)
        module->orders[p] = 0;
    ModuleFileSeek(file, base + static_cast<size_t>(trackCount) * MOD_ROWS * CELL_BYTES);
    return true;
}

}  // namespace

bool RecogniseModTag(const ModuleFile* file, const ModuleVariant& variant)
{
    const size_t at = TagOffset(variant.layout);
    uint8_t tag[4];
    for (size_t i = 0; i < 4; ++i)
        tag[i] = ModuleFileByteAt(file, at + i);
    // Past the end every byte reads 0: a file too short for its tag is none of these.
    return file->size >= at + 4 && TagChannels(tag, variant) != 0;
}

bool RecogniseSoundtracker15(const ModuleFile* file, const ModuleVariant&)
{
    // No tag says what these are, so every field must be what a Soundtracker writes: text in the
    // names, volumes to 64, no finetune, a song of 1..128 orders of at most 64 patterns stored
    // whole, and pattern cells holding Amiga periods and samples 1..15 only.
    const HeaderLayout layout = LayoutOf(ModLayout::Soundtracker15);
    auto at = [file](size_t offset) { return ModuleFileByteAt(file, offset); };
    if (file->size < layout.patternsAt + MOD_ROWS * 4 * CELL_BYTES)
        return false;
    int badText = 0;
    for (size_t i = 0; i < 20; ++i)
        badText += (at(i) != 0 && (at(i) < 32 || at(i) > 126));
    for (int s = 0; s < 15; ++s) {
        const size_t h = 20 + static_cast<size_t>(s) * SAMPLE_HEADER_BYTES;
        for (size_t i = 0; i < 22; ++i)
            badText += (at(h + i) != 0 && (at(h + i) < 32 || at(h + i) > 126));
        const unsigned words = at(h + 22) << 8 | at(h + 23);
        const unsigned loopStart = at(h + 26) << 8 | at(h + 27);
        const unsigned loopWords = at(h + 28) << 8 | at(h + 29);
        if (at(h + 24) != 0 || at(h + 25) > 64 || words > 32768 || loopWords > 32768)
            return false;
        if (words != 0 && loopWords > 1 && loopStart / 2 > words)
            return false;
    }
    if (badText > 8)
        return false;
    const int songLength = at(layout.songLengthAt);
    if (songLength < 1 || songLength > 128)
        return false;
    int patterns = 0;
    for (size_t i = 0; i < 128; ++i) {
        const int entry = at(layout.ordersAt + i);
        if (entry >= 64)
            return false;
        patterns = entry + 1 > patterns ? entry + 1 : patterns;
    }
    const size_t patternBytes = static_cast<size_t>(patterns) * MOD_ROWS * 4 * CELL_BYTES;
    if (file->size < layout.patternsAt + patternBytes)
        return false;
    for (size_t i = 0; i < patternBytes; i += CELL_BYTES) {
        const size_t c = layout.patternsAt + i;
        const int period = (at(c) & 0x0F) << 8 | at(c + 1);
        const int sample = (at(c) & 0xF0) | at(c + 2) >> 4;
        if (sample > 15 || (period != 0 && (period < 108 || period > 907)))
            return false;
    }
    return true;
}

bool ReadModVariant(Module* module, ModuleFile* file, const ModuleVariant& variant, const LoadOptions&)
{
    const HeaderLayout layout = LayoutOf(variant.layout);
    int channels = 4;
    if (variant.layout != ModLayout::Soundtracker15) {
        uint8_t tag[4];
        ModuleFileSeek(file, TagOffset(variant.layout));
        ModuleFileRead(file, tag, 4);
        channels = TagChannels(tag, variant);
        if (channels == 0)
            return Fail(LOAD_NOT_THIS_FORMAT);
    }

    ModuleFileSeek(file, 0);
    module->format = FORMAT_MOD;
    module->tickHandler = ModTick;
    module->volumeScale = 256;
    module->initialSpeed = 6;
    module->initialTempo = 125;
    module->restartPosition = 0;
    ModuleFileRead(file, module->title, 20);
    if (!ReadSampleHeaders(module, file, layout.samples))
        return false;

    ModuleFileSeek(file, layout.songLengthAt);
    module->songLength = ModuleFileU8(file);
    const int secondByte = ModuleFileU8(file);  // restart, tempo or track count, by tracker
    ModuleFileSeek(file, layout.ordersAt);
    ModuleFileRead(file, module->orders, 128);
    module->channelCount = channels;
    for (int c = 0; c < channels; ++c)
        module->channelPan[c] = ((c + 1) & 2) ? 191 : 64;

    if (variant.layout == ModLayout::Tracks) {
        if (module->songLength < 1 || module->songLength > 128)
            return Fail(LOAD_DAMAGED);
        if (!ReadTracks(module, file, secondByte))
            return false;
    } else {
        // As ProTracker reads it: every entry of the 128 counts, not only the song's.
        int highest = 0;
        for (int i = 0; i < 128; ++i)
            highest = module->orders[i] > highest ? module->orders[i] : highest;
        if (variant.layout == ModLayout::Halves) {
            // Startrekker names the pattern pairs by their first half: even numbers.
            for (int i = 0; i < 128; ++i)
                module->orders[i] = static_cast<uint8_t>(module->orders[i] / 2);
            if (!AllocPatterns(module, highest / 2 + 1, channels))
                return false;
            ModuleFileSeek(file, layout.patternsAt);
            for (int p = 0; p < module->patternCount; ++p) {
                ReadCells(file, &module->patterns[p], channels, 0, 4);
                ReadCells(file, &module->patterns[p], channels, 4, 4);
            }
        } else {
            if (!AllocPatterns(module, highest + 1, channels))
                return false;
            ModuleFileSeek(file, layout.patternsAt);
            for (int p = 0; p < module->patternCount; ++p)
                ReadCells(file, &module->patterns[p], channels, 0, channels);
        }
    }
    if (module->songLength < 1)
        module->songLength = 1;
    if (module->songLength > 128)
        module->songLength = 128;

    // Sample data follow the patterns in sample order; whatever the file lacks stays zero.
    uint8_t* scratch = nullptr;
    uint32_t scratchSize = 0;
    for (int i = 0; i < module->sampleCount; ++i) {
        SampleRecord* sample = module->samples[i];
        if (sample->length == 0) {
            FreeSampleData(sample);
            continue;
        }
        if (sample->length > scratchSize) {
            delete[] scratch;
            scratch = new (std::nothrow) uint8_t[sample->length];
            scratchSize = scratch ? sample->length : 0;
            if (!scratch)
                return Fail(LOAD_NO_MEMORY);
        }
        ModuleFileRead(file, scratch, sample->length);
        UploadSampleData(sample, scratch, UPLOAD_SIGNED | UPLOAD_8BIT);
    }
    delete[] scratch;
    return true;
}

bool ReadMod(Module* module, ModuleFile* file)
{
    for (const ModuleVariant* v = RecogniseModule(file); v; v = RecogniseModule(file, v + 1)) {
        if (v->format == FORMAT_MOD) {
            module->variant = v;
            return ReadModVariant(module, file, *v, LoadOptions{});
        }
    }
    return Fail(LOAD_NOT_THIS_FORMAT);
}

int ModChannelsFromTag(const uint8_t tag[4])
{
    for (const ModuleVariant* v = ModuleVariants; v->name; ++v) {
        if (v->layout == ModLayout::Tagged || v->layout == ModLayout::Halves) {
            const int channels = TagChannels(tag, *v);
            if (channels)
                return channels;
        }
    }
    return 0;
}

bool LoadMod(Module* module, const char* fileName)
{
    ModuleFile file;
    if (!ModuleFileOpen(&file, fileName))
        return false;
    bool loaded = ReadMod(module, &file);
    ModuleFileClose(&file);
    return loaded;
}

}  // namespace brix
