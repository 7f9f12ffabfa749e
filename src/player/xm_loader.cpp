// xm_loader.cpp -- reads FastTracker 2 Extended Module (XM) files into the module model.
#include "player/xm_loader.h"

#include "player/format_load.h"
#include "player/module_file.h"
#include "player/player_state.h"
#include "player/xm_tick.h"
#include "audio/sound_driver.h"

#include <cstring>
#include <new>
#include <vector>

namespace brix {

namespace {

constexpr int XM_MAX_CHANNELS = 64;      // the model's per-channel tables
constexpr int XM_MAX_PATTERNS = 256;     // orders are bytes: higher patterns can never play
constexpr int XM_MAX_INSTRUMENTS = 255;  // cells name instruments 1..255
constexpr int XM_MAX_POINTS = 12;
constexpr int XM_KEY_OFF = 97;
constexpr size_t XM_SAMPLE_HEADER = 40;
constexpr size_t XM_EMPTY_INSTRUMENT = 29;  // size, name, type, sample count
constexpr size_t XM_FULL_INSTRUMENT = 263;  // the header of an instrument with samples
// From XM 1.04 on the patterns come before the instruments, each with its sample data; before,
// the instruments come first and all sample data follow the patterns.
constexpr uint16_t XM_PATTERNS_FIRST = 0x104;
constexpr uint16_t XM_BYTE_ROWS = 0x102;  // its pattern headers hold the row count less one in a byte
// The tracker name FastTracker 2 writes, and ModPlug Tracker with it.
constexpr char FT2_TRACKER_NAME[] = "FastTracker v2.00   ";
// OpenMPT writes its own name and version ("OpenMPT 1.20.00.39"; a few files say "XpenMPT").
constexpr char OPENMPT_NAME[] = "penMPT ";

bool Fail(uint8_t status)
{
    LoadStatus = status;
    return false;
}

// Past the end it returns 0 but still moves pos on, so a cell cut off in the middle gets zero
// fields and the callers' pos < size tests then end both loops.
uint8_t PackedByte(const uint8_t* data, size_t size, size_t& pos)
{
    return pos < size ? data[pos++] : (pos++, 0);
}

// Unpacks rows x fileChannels cells from the packed bytes; channels beyond the model's are read
// and dropped; a note past key-off is no note.
void UnpackXmPattern(const uint8_t* data, size_t size, Pattern* pattern, int fileChannels, int channels)
{
    size_t pos = 0;
    // Every cell takes at least one byte: past the packed data the rest of the pattern is empty.
    for (int row = 0; row < pattern->rows && pos < size; ++row) {
        for (int c = 0; c < fileChannels && pos < size; ++c) {
            Cell scratch{};
            Cell* cell = c < channels ? &pattern->cells[row * channels + c] : &scratch;
            uint8_t b = PackedByte(data, size, pos);
            // With the top bit set, bits 0 to 4 say which fields follow: 0x83 means note and
            // instrument, and 0x80 alone is an empty cell. Without it the byte is the note itself,
            // and 0x1F makes the other four fields follow: 0x31 is note 49, then instrument,
            // volume, effect and parameter.
            uint8_t what = b & 0x80 ? b : 0x1F;
            uint8_t note = 0;
            if (b & 0x80) {
                if (what & 1)
                    note = PackedByte(data, size, pos);
            } else {
                note = b;
            }
            if (what & 2)
                cell->instrument = PackedByte(data, size, pos);
            if (what & 4)
                cell->volume = PackedByte(data, size, pos);
            if (what & 8)
                cell->effect = PackedByte(data, size, pos);
            if (what & 16)
                cell->param = PackedByte(data, size, pos);
            cell->note = note == XM_KEY_OFF ? NOTE_OFF : note > XM_KEY_OFF ? 0 : note;
        }
    }
}

void ReadEnvelopePoints(ModuleFile* file, Envelope* envelope)
{
    // The file stores all 12 points whatever the point count says, so all are read to keep the
    // position right. Each takes 4 bytes in the model, tick then value: point 3 has its tick at
    // byte 12 and its value at byte 14. XmEnvelopeTick and XmEnvelopeValue read them back the same
    // way.
    for (int p = 0; p < XM_MAX_POINTS; ++p) {
        uint16_t tick = ModuleFileU16LE(file);
        uint16_t value = ModuleFileU16LE(file);
        std::memcpy(&envelope->points[p * 4], &tick, 2);
        std::memcpy(&envelope->points[p * 4 + 2], &value, 2);
    }
}

// Drops what an envelope's points cannot carry: fewer than 2 points turns it off; a sustain
// point or loop outside the points is ignored.
void CheckEnvelope(Envelope* envelope)
{
    // The count is cut first, because the sustain and loop tests below compare against it.
    if (envelope->pointCount > XM_MAX_POINTS)
        envelope->pointCount = XM_MAX_POINTS;
    if (envelope->pointCount < 2)
        envelope->flags = 0;
    if (envelope->sustainPoint >= envelope->pointCount)
        envelope->flags &= static_cast<uint8_t>(~ENVELOPE_SUSTAIN);
    if (envelope->loopStart >= envelope->pointCount || envelope->loopEnd >= envelope->pointCount ||
        envelope->loopStart > envelope->loopEnd)
        envelope->flags &= static_cast<uint8_t>(~ENVELOPE_LOOP);
    // Clears flag bits the engine does not know. A loop whose start equals its end passes the
    // tests above and stays on.
    envelope->flags &= ENVELOPE_ON | ENVELOPE_SUSTAIN | ENVELOPE_LOOP;
}

// The sample data's byte lengths of one instrument, as its headers give them (all of them, also
// those of samples past the 16 kept).
using ByteLengths = std::vector<size_t>;

// One instrument's header and sample headers, from the file position, which is left at the end
// of the sample headers. False when out of memory.
bool ReadInstrumentHeaders(ModuleFile* file, Instrument* instrument, ByteLengths& lengths, size_t& budget)
{
    size_t start = file->pos;
    size_t headerSize = ModuleFileU32LE(file);
    ModuleFileRead(file, instrument->name, 22);
    ModuleFileSkip(file, 1);
    int fileSamples = ModuleFileU16LE(file);
    ModuleFileSkip(file, 4);
    for (int s = 0; s < 16; ++s)
        instrument->samples[s] = &InvalidSample;
    if (fileSamples != 0) {
        ModuleFileRead(file, instrument->noteSample, 96);
        ReadEnvelopePoints(file, &instrument->volumeEnvelope);
        ReadEnvelopePoints(file, &instrument->panningEnvelope);
        Envelope& vol = instrument->volumeEnvelope;
        Envelope& pan = instrument->panningEnvelope;
        vol.pointCount = ModuleFileU8(file);
        pan.pointCount = ModuleFileU8(file);
        vol.sustainPoint = ModuleFileU8(file);
        vol.loopStart = ModuleFileU8(file);
        vol.loopEnd = ModuleFileU8(file);
        pan.sustainPoint = ModuleFileU8(file);
        pan.loopStart = ModuleFileU8(file);
        pan.loopEnd = ModuleFileU8(file);
        vol.flags = ModuleFileU8(file);
        pan.flags = ModuleFileU8(file);
        CheckEnvelope(&vol);
        CheckEnvelope(&pan);
        instrument->vibratoType = ModuleFileU8(file);
        instrument->vibratoSweep = ModuleFileU8(file);
        instrument->vibratoDepth = ModuleFileU8(file);
        instrument->vibratoRate = ModuleFileU8(file);
        instrument->fadeout = static_cast<uint16_t>(ModuleFileU16LE(file) * 2);
    }
    // The header's own size says where the sample headers begin (empty instruments are usually
    // 29 bytes long, without the sample header size field).
    ModuleFileSeek(file, start + (headerSize < XM_EMPTY_INSTRUMENT ? XM_EMPTY_INSTRUMENT : headerSize));
    lengths.clear();
    if (fileSamples == 0)
        return true;

    // An instrument holds at most 16 samples; the headers and data of any more are skipped.
    int kept = fileSamples < 16 ? fileSamples : 16;
    instrument->sampleCount = kept;
    size_t headers = file->pos;
    size_t data = headers + XM_SAMPLE_HEADER * static_cast<size_t>(fileSamples);
    size_t byteLengths[16];
    for (int s = 0; s < kept; ++s) {
        SampleRecord* sample = NewSample(-1);
        if (!sample)
            return Fail(LOAD_NO_MEMORY);
        instrument->samples[s] = sample;
        ModuleFileSeek(file, headers + XM_SAMPLE_HEADER * static_cast<size_t>(s));
        uint32_t length = ModuleFileU32LE(file);
        uint32_t loopStart = ModuleFileU32LE(file);
        uint32_t loopLength = ModuleFileU32LE(file);
        sample->volume = ModuleFileU8(file);
        sample->finetune = static_cast<int8_t>(ModuleFileU8(file));
        uint8_t type = ModuleFileU8(file);
        sample->panning = ModuleFileU8(file);
        sample->relativeNote = static_cast<int8_t>(ModuleFileU8(file));
        ModuleFileSkip(file, 1);
        ModuleFileRead(file, sample->name, 22);
        byteLengths[s] = length;
        sample->loopMode = (type & 2) ? LOOP_PINGPONG : (type & 1) ? LOOP_FORWARD : LOOP_NONE;
        sample->bits = (type & 16) ? 16 : 8;
        size_t bytesPerFrame = sample->bits / 8;
        uint32_t frames = static_cast<uint32_t>(length / bytesPerFrame);
        size_t offset = data;
        for (int before = 0; before < s; ++before)
            offset += byteLengths[before];
        size_t available = offset < file->size ? (file->size - offset) / bytesPerFrame : 0;
        sample->length = LimitSampleFrames(frames, available, budget);
        sample->loopStart = static_cast<uint32_t>(loopStart / bytesPerFrame);
        sample->loopLength = static_cast<uint32_t>(loopLength / bytesPerFrame);
        FitSampleLoop(sample);
        if (sample->length != 0 && !AllocSampleData(sample, sample->length * bytesPerFrame)) {
            PlayerError = PLAYER_NO_SAMPLE_MEMORY;
            return Fail(LOAD_NO_MEMORY);
        }
    }
    for (int s = 0; s < fileSamples; ++s) {
        size_t length = s < kept ? byteLengths[s] : 0;
        if (s >= kept) {
            ModuleFileSeek(file, headers + XM_SAMPLE_HEADER * static_cast<size_t>(s));
            length = ModuleFileU32LE(file);
        }
        lengths.push_back(length);
    }
    ModuleFileSeek(file, headers + XM_SAMPLE_HEADER * static_cast<size_t>(fileSamples));
    return true;
}

// One instrument's sample data, from the file position, which is left after them. False when
// out of memory.
bool ReadInstrumentData(ModuleFile* file, Instrument* instrument, const ByteLengths& lengths, ScratchBuffer& scratch)
{
    const int kept = instrument->sampleCount;
    size_t end = file->pos;
    for (int s = 0; s < static_cast<int>(lengths.size()); ++s) {
        const size_t length = lengths[static_cast<size_t>(s)];
        if (s < kept) {
            SampleRecord* sample = instrument->samples[s];
            if (sample->length != 0) {
                ModuleFileSeek(file, end);
                int flags = UPLOAD_DELTA | UPLOAD_SIGNED | (sample->bits == 16 ? UPLOAD_16BIT : UPLOAD_8BIT);
                if (!ReadSampleBytes(file, sample, static_cast<size_t>(sample->length) * (sample->bits / 8), flags,
                                     scratch))
                    return Fail(LOAD_NO_MEMORY);
            } else {
                FreeSampleData(sample);
            }
        }
        end += length;
    }
    ModuleFileSeek(file, end);
    return true;
}

}  // namespace

// Returned as stored, unsigned; the same holds for XmEnvelopeValue, so callers clamp the value to
// 0..64 themselves.
int XmEnvelopeTick(const Envelope& envelope, int point)
{
    uint16_t tick;
    std::memcpy(&tick, &envelope.points[point * 4], 2);
    return tick;
}

int XmEnvelopeValue(const Envelope& envelope, int point)
{
    uint16_t value;
    std::memcpy(&value, &envelope.points[point * 4 + 2], 2);
    return value;
}

bool ReadXm(Module* module, ModuleFile* file)
{
    uint8_t signature[17];
    ModuleFileSeek(file, 0);
    ModuleFileRead(file, signature, 17);
    if (std::memcmp(signature, "Extended Module: ", 17) != 0)
        return Fail(LOAD_NOT_THIS_FORMAT);
    module->format = FORMAT_XM;
    module->tickHandler = XmTick;
    module->volumeScale = 256;
    module->initialGlobalVolume = 64;
    ModuleFileRead(file, module->title, 20);
    if (ModuleFileU8(file) != 26)
        return Fail(LOAD_NOT_THIS_FORMAT);
    char trackerName[20];
    ModuleFileRead(file, trackerName, 20);
    // Under FastTracker 2's name, ModPlug Tracker pads the title with zeros (FastTracker 2 with
    // spaces) and writes an empty instrument at a full header's size (FastTracker 2: 33 bytes).
    const bool ft2Name = std::memcmp(trackerName, FT2_TRACKER_NAME, 20) == 0;
    bool modplugSigns = std::memchr(module->title, 0, 20) != nullptr;

    const uint16_t version = ModuleFileU16LE(file);
    ModuleFileSeek(file, 60);
    size_t headerSize = ModuleFileU32LE(file);
    int songLength = ModuleFileU16LE(file);
    int restart = ModuleFileU16LE(file);
    int fileChannels = ModuleFileU16LE(file);
    int filePatterns = ModuleFileU16LE(file);
    int instruments = ModuleFileU16LE(file);
    module->flags = ModuleFileU16LE(file);
    module->initialSpeed = ModuleFileU16LE(file);
    module->initialTempo = ModuleFileU16LE(file);
    ModuleFileRead(file, module->orders, 256);
    // The order table holds 256 entries and the song plays at least one of them.
    module->songLength = songLength > 256 ? 256 : songLength < 1 ? 1 : songLength;
    module->restartPosition = static_cast<uint8_t>(restart < module->songLength ? restart : 0);
    module->channelCount = fileChannels > XM_MAX_CHANNELS ? XM_MAX_CHANNELS : fileChannels;
    for (int c = 0; c < module->channelCount; ++c)
        module->channelPan[c] = 128;

    int referenced = 0;
    for (int i = 0; i < module->songLength; ++i) {
        if (module->orders[i] + 1 > referenced)
            referenced = module->orders[i] + 1;
    }
    int kept = filePatterns > XM_MAX_PATTERNS ? XM_MAX_PATTERNS : filePatterns;
    if (!AllocPatternTable(module, kept > referenced ? kept : referenced, module->channelCount))
        return Fail(LOAD_NO_MEMORY);
    for (int p = kept; p < referenced; ++p)
        module->patterns[p].missing = true;

    int keptInstruments = instruments > XM_MAX_INSTRUMENTS ? XM_MAX_INSTRUMENTS : instruments;
    module->instruments = new (std::nothrow) Instrument[keptInstruments > 0 ? keptInstruments : 1]();
    if (!module->instruments)
        return Fail(LOAD_NO_MEMORY);
    module->instrumentCount = keptInstruments;
    std::vector<ByteLengths> lengths(static_cast<size_t>(keptInstruments));
    ScratchBuffer scratch;
    size_t budget = SampleFrameBudget(file);
    // One instrument's headers (with its data when they follow at once), noting ModPlug's signs.
    auto readInstrument = [&](int i, bool withData) {
        const size_t start = file->pos;
        const size_t size = ModuleFileU32LE(file);
        ModuleFileSeek(file, start + 27);
        if (ModuleFileU16LE(file) == 0 && size == XM_FULL_INSTRUMENT)
            modplugSigns = true;
        ModuleFileSeek(file, start);
        Instrument* instrument = &module->instruments[i];
        ByteLengths& own = lengths[static_cast<size_t>(i)];
        return ReadInstrumentHeaders(file, instrument, own, budget) &&
               (!withData || ReadInstrumentData(file, instrument, own, scratch));
    };

    ModuleFileSeek(file, 60 + headerSize);
    const bool instrumentsFirst = version < XM_PATTERNS_FIRST;
    if (instrumentsFirst) {
        for (int i = 0; i < keptInstruments; ++i)
            if (!readInstrument(i, false))
                return false;
    }
    ScratchBuffer packed;
    for (int p = 0; p < filePatterns; ++p) {
        const size_t patternStart = file->pos;
        const size_t patternHeader = ModuleFileU32LE(file);
        ModuleFileSkip(file, 1);  // packing type
        // XM 1.02 keeps the row count less one in a byte.
        int rows = version == XM_BYTE_ROWS ? ModuleFileU8(file) + 1 : ModuleFileU16LE(file);
        size_t packedSize = ModuleFileU16LE(file);
        if (instrumentsFirst)
            ModuleFileSeek(file, patternStart + (patternHeader < 8 ? 8 : patternHeader));
        rows = rows < 1 ? 1 : rows > 256 ? 256 : rows;
        uint8_t* data = packed.Reserve(packedSize);
        if (!data)
            return Fail(LOAD_NO_MEMORY);
        ModuleFileRead(file, data, packedSize);
        if (p >= kept)
            continue;
        Pattern* pattern = &module->patterns[p];
        if (!AllocPatternCells(pattern, rows, module->channelCount))
            return Fail(LOAD_NO_MEMORY);
        if (packedSize != 0)
            UnpackXmPattern(data, packedSize, pattern, fileChannels, module->channelCount);
    }

    for (int i = 0; i < keptInstruments; ++i) {
        // XM 1.02 and 1.03 keep every instrument's sample data after the patterns.
        if (instrumentsFirst
                ? !ReadInstrumentData(file, &module->instruments[i], lengths[static_cast<size_t>(i)], scratch)
                : !readInstrument(i, true))
            return instrumentsFirst ? Fail(LOAD_NO_MEMORY) : false;
    }
    module->writtenByModplug = ft2Name && modplugSigns;
    module->writtenByOpenMpt = std::memcmp(trackerName + 1, OPENMPT_NAME, sizeof OPENMPT_NAME - 1) == 0;
    return true;
}

bool LoadXm(Module* module, const char* fileName)
{
    ModuleFile file;
    if (!ModuleFileOpen(&file, fileName))
        return false;
    // The result is held so that the file is closed after a failed read too.
    bool loaded = ReadXm(module, &file);
    ModuleFileClose(&file);
    return loaded;
}

}  // namespace brix
