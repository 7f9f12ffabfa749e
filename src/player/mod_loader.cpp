// mod_loader.cpp -- reads ProTracker MOD files into the module model.
#include "player/mod_loader.h"

#include "player/mod_tick.h"
#include "player/module_file.h"
#include "player/period_tables.h"
#include "player/player_state.h"
#include "player/voice.h"

#include <cstring>
#include <new>

namespace brix {

int ModChannelsFromTag(const uint8_t tag[4])
{
    if (std::memcmp(tag, "M.K.", 4) == 0)
        return 4;
    if (std::memcmp(tag, "6CHN", 4) == 0)
        return 6;
    if (std::memcmp(tag, "8CHN", 4) == 0)
        return 8;
    if (tag[2] == 'C' && tag[3] == 'H') {
        int count = 0;
        for (int i = 0; i < 2 && tag[i] >= '0' && tag[i] <= '9'; ++i)
            count = count * 10 + (tag[i] - '0');
        // A "CH" tag names the count in two digits; the per-channel tables hold 64 channels, so
        // a larger (or zero) count is not a module this player can hold.
        count &= 255;
        return count >= 1 && count <= 64 ? count : 0;
    }
    return 0;
}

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

bool ReadMod(Module* module, ModuleFile* file)
{
    uint8_t tag[4];
    ModuleFileSeek(file, 1080);
    ModuleFileRead(file, tag, 4);
    int channels = ModChannelsFromTag(tag);
    if (channels == 0)
        return Fail(LOAD_NOT_THIS_FORMAT);

    ModuleFileSeek(file, 0);
    module->format = FORMAT_MOD;
    module->tickHandler = ModTick;
    module->volumeScale = 256;
    module->initialSpeed = 6;
    module->initialTempo = 125;
    module->restartPosition = 0;
    ModuleFileRead(file, module->title, 20);

    module->samples = new (std::nothrow) SampleRecord*[31]();
    if (!module->samples)
        return Fail(LOAD_NO_MEMORY);
    module->sampleCount = 31;
    for (int i = 0; i < 31; ++i) {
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

    module->songLength = ModuleFileU8(file);
    ModuleFileSkip(file, 1);
    ModuleFileRead(file, module->orders, 128);
    int patterns = 0;
    for (int i = 0; i < 128; ++i) {
        if (module->orders[i] + 1 > patterns)
            patterns = module->orders[i] + 1;
    }
    ModuleFileSkip(file, 4);
    module->channelCount = channels;
    for (int c = 0; c < channels; ++c)
        module->channelPan[c] = ((c + 1) & 2) ? 191 : 64;

    module->patterns = new (std::nothrow) Pattern[patterns]();
    if (!module->patterns)
        return Fail(LOAD_NO_MEMORY);
    module->patternCount = patterns;
    for (int p = 0; p < patterns; ++p) {
        Pattern* pattern = &module->patterns[p];
        pattern->rows = 64;
        pattern->cells = new (std::nothrow) Cell[64 * channels]();
        if (!pattern->cells)
            return Fail(LOAD_NO_MEMORY);
        for (int i = 0; i < 64 * channels; ++i) {
            uint8_t b[4];
            ModuleFileRead(file, b, 4);
            Cell* cell = &pattern->cells[i];
            cell->instrument = static_cast<uint8_t>((b[0] & 0xF0) + (b[2] >> 4));
            cell->note = PeriodNotes.note[(b[0] & 0x0F) * 256 + b[1]];
            cell->volume = 0;
            cell->effect = b[2] & 0x0F;
            cell->param = b[3];
        }
    }

    // Sample data follow the patterns in sample order; whatever the file lacks stays zero.
    uint8_t* scratch = nullptr;
    uint32_t scratchSize = 0;
    for (int i = 0; i < 31; ++i) {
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
