// it_loader.cpp -- reads Impulse Tracker (IT) files into the module model.
#include "player/it_loader.h"

#include "player/format_load.h"
#include "player/it_decompress.h"
#include "player/it_tick.h"
#include "player/module_file.h"
#include "player/player_state.h"
#include "player/voice.h"
#include "audio/sound_driver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace brix {

namespace {

// Patterns are unpacked into rows of this many cells, and the 63 that masks channel numbers in
// UnpackItPattern depends on it.
constexpr int IT_CHANNELS = 64;
// ModPlug Tracker's created-with and compatible-with versions.
constexpr uint16_t MODPLUG_IT_VERSION = 0x217;
constexpr uint16_t MODPLUG_IT_COMPATIBLE = 0x200;
// Larger header counts are cut to this, but the offset tables are still located with the uncut
// counts, since the file holds every entry.
constexpr int IT_MAX_ENTRIES = 256;  // instruments, samples and patterns kept of each kind
// A node takes three bytes, so a stored envelope carries 75 bytes of nodes however many are in
// use.
constexpr int IT_MAX_NODES = 25;
constexpr uint8_t IT_FILTER_ENVELOPE = 0x80;        // pitch envelope flag: it steers the filter
constexpr uint16_t IT_SPECIAL_EDIT_HISTORY = 0x02;  // header "special" bits
constexpr uint16_t IT_SPECIAL_MIDI_CONFIG = 0x08;
constexpr size_t IT_EDIT_HISTORY_ENTRY = 8;     // bytes of one entry, after their count (u16)
constexpr int IT_MIDI_GLOBAL_MACROS = 9;        // before the SFx and Zxx macros, unused here
constexpr uint16_t IT_NEW_INSTRUMENTS = 0x200;  // compatible version of Impulse Tracker 2.00's layout
constexpr uint8_t ORDER_SKIP = 254;
constexpr uint8_t ORDER_END = 255;

// Sample header flags.
constexpr uint8_t IT_SAMPLE_16BIT = 0x02;
constexpr uint8_t IT_SAMPLE_STEREO = 0x04;
constexpr uint8_t IT_SAMPLE_COMPRESSED = 0x08;  // IT 2.14 on
constexpr uint8_t IT_SAMPLE_LOOP = 0x10;
constexpr uint8_t IT_SAMPLE_SUSTAIN_LOOP = 0x20;
constexpr uint8_t IT_SAMPLE_PINGPONG_LOOP = 0x40;     // with IT_SAMPLE_LOOP
constexpr uint8_t IT_SAMPLE_PINGPONG_SUSTAIN = 0x80;  // with IT_SAMPLE_SUSTAIN_LOOP
// Sample conversion flags.
constexpr uint8_t IT_CONVERT_SIGNED = 0x01;
constexpr uint8_t IT_CONVERT_DELTA = 0x04;  // IT 2.15 compressed: double delta

// Records the status and returns false, so a reader can report and leave in one return statement.
bool Fail(uint8_t status)
{
    LoadStatus = status;
    return false;
}

// Moves the position four bytes on whether or not the tag matches. The record readers count on
// starting just after the tag.
bool HasTag(ModuleFile* file, const char* tag)
{
    uint8_t bytes[4];
    ModuleFileRead(file, bytes, 4);
    return std::memcmp(bytes, tag, 4) == 0;
}

// IT's envelope flags (bit 0 on, bit 1 loop, bit 2 sustain loop, bit 3 carry) in the model's bit order;
// loops naming nodes the envelope lacks are dropped.
void ReadEnvelope(ModuleFile* file, Envelope* envelope, bool pitch)
{
    uint8_t flags = ModuleFileU8(file);
    envelope->pointCount = ModuleFileU8(file);
    envelope->loopStart = ModuleFileU8(file);
    envelope->loopEnd = ModuleFileU8(file);
    envelope->sustainStart = ModuleFileU8(file);
    envelope->sustainEnd = ModuleFileU8(file);
    // All 25 nodes are read whatever the count says, because the record has a fixed size and the
    // next envelope follows it. A node is a value byte and a little-endian 16-bit tick, the layout
    // ItEnvelopeValue and ItEnvelopeTick expect.
    ModuleFileRead(file, envelope->points, 3 * IT_MAX_NODES);
    ModuleFileSkip(file, 1);
    envelope->flags = static_cast<uint8_t>((flags & 1 ? ENVELOPE_ON : 0) | (flags & 2 ? ENVELOPE_LOOP : 0) |
                                           (flags & 4 ? ENVELOPE_SUSTAIN : 0) | (flags & 8 ? ENVELOPE_CARRY : 0));
    // Bit 7 says these nodes steer the filter, so they must not bend the pitch as well.
    // ReadInstrument reads the same bytes again with pitch false to fill the filter envelope.
    if (pitch && (flags & IT_FILTER_ENVELOPE))
        envelope->flags = 0;
    // The count is clamped before the loop checks below, which compare node numbers against it.
    if (envelope->pointCount > IT_MAX_NODES)
        envelope->pointCount = IT_MAX_NODES;
    // One node gives no segment to move along, so the envelope is switched off altogether.
    if (envelope->pointCount < 2)
        envelope->flags = 0;
    // Loop ends are node numbers, so with 10 nodes the highest valid end is 9. A loop whose start
    // equals its end is kept.
    if (envelope->loopStart > envelope->loopEnd || envelope->loopEnd >= envelope->pointCount)
        envelope->flags &= static_cast<uint8_t>(~ENVELOPE_LOOP);
    if (envelope->sustainStart > envelope->sustainEnd || envelope->sustainEnd >= envelope->pointCount)
        envelope->flags &= static_cast<uint8_t>(~ENVELOPE_SUSTAIN);
}

// Reads an instrument record of the 2.00 layout, with the position just after its "IMPI" tag. The
// fields are taken strictly in file order, so each skip must keep its size or everything after it
// shifts.
void ReadInstrument(ModuleFile* file, Instrument* instrument)
{
    ModuleFileSkip(file, 13);
    instrument->newNoteAction = ModuleFileU8(file);
    instrument->duplicateCheckType = ModuleFileU8(file);
    instrument->duplicateCheckAction = ModuleFileU8(file);
    instrument->fadeout = ModuleFileU16LE(file);
    // The separation is signed: byte 0xE0 becomes -32.
    instrument->pitchPanSeparation = static_cast<int8_t>(ModuleFileU8(file));
    instrument->pitchPanCentre = ModuleFileU8(file);
    instrument->globalVolume = ModuleFileU8(file);
    instrument->defaultPan = ModuleFileU8(file);
    instrument->randomVolume = ModuleFileU8(file);
    instrument->randomPan = ModuleFileU8(file);
    ModuleFileSkip(file, 2);
    instrument->sampleCount = ModuleFileU8(file);
    ModuleFileSkip(file, 1);
    ModuleFileRead(file, instrument->name, 26);
    instrument->filterCutoff = ModuleFileU8(file);
    instrument->filterResonance = ModuleFileU8(file);
    ModuleFileSkip(file, 4);
    ModuleFileRead(file, instrument->keyboard, 240);
    ReadEnvelope(file, &instrument->volumeEnvelope, false);
    ReadEnvelope(file, &instrument->panningEnvelope, false);
    // The pitch envelope read again as the filter envelope it may be.
    const size_t pitchAt = file->pos;
    ReadEnvelope(file, &instrument->pitchEnvelope, true);
    const size_t after = file->pos;
    // Goes back to look at the flags byte alone. That consumes the byte, hence the second seek
    // before the whole envelope is read.
    ModuleFileSeek(file, pitchAt);
    if (ModuleFileU8(file) & IT_FILTER_ENVELOPE) {
        ModuleFileSeek(file, pitchAt);
        ReadEnvelope(file, &instrument->filterEnvelope, false);
    }
    // Without a filter envelope the position is only one byte into the pitch envelope, so both
    // paths are brought to the record's end here.
    ModuleFileSeek(file, after);
}

// The MIDI configuration after the offset tables and the edit history, when the file has one;
// else Impulse Tracker's own: SF0 sets the cutoff to Zxx's parameter, Z80..Z8F the resonance in
// steps of 8.
void ReadMidiMacros(ModuleFile* file, Module* module, size_t afterTables, uint16_t special)
{
    MidiMacros& macros = module->midiMacros;
    // Clearing everything first leaves the entries that the defaults below do not write as empty
    // strings.
    std::memset(&macros, 0, sizeof macros);
    if (!(special & IT_SPECIAL_MIDI_CONFIG)) {
        std::snprintf(macros.parametered[0], sizeof macros.parametered[0], "F0F000z");
        // The resonance is written as two hex digits: entry 1 becomes "F0F00108" and entry 15
        // becomes "F0F00178", since 15 * 8 is 120.
        for (int i = 0; i < 16; ++i)
            std::snprintf(macros.fixed[i], sizeof macros.fixed[i], "F0F001%02X", i * 8);
        return;
    }
    ModuleFileSeek(file, afterTables);
    // The count is read first, so the skip starts after it: a count of 3 passes over 2 + 24 bytes.
    // Leaving this out would read history entries as macros.
    if (special & IT_SPECIAL_EDIT_HISTORY)
        ModuleFileSkip(file, IT_EDIT_HISTORY_ENTRY * static_cast<size_t>(ModuleFileU16LE(file)));
    ModuleFileSkip(file, IT_MIDI_GLOBAL_MACROS * MIDI_MACRO_LENGTH);
    // The file stores the SFx macros before the Zxx macros, so the two loops must stay in this
    // order.
    for (auto& macro : macros.parametered)
        ModuleFileRead(file, macro, MIDI_MACRO_LENGTH);
    for (auto& macro : macros.fixed)
        ModuleFileRead(file, macro, MIDI_MACRO_LENGTH);
}

// Impulse Tracker 1.x's instrument (compatible version below 2.00): one volume envelope of up
// to 25 (tick, value) nodes ended by tick 0xFF, a fadeout in half the later units and a plain
// duplicate-note switch; no pan or pitch envelope, no random or pitch-pan settings.
constexpr int IT_OLD_NODES_AT = 504;  // from the start of the "IMPI" record
constexpr uint8_t IT_OLD_NODES_END = 0xFF;
constexpr uint8_t IT_DEFAULT_PAN_OFF = 0xA0;  // bit 7: the instrument sets no pan
constexpr uint8_t IT_MIDDLE_C = 60;

// Fills the same Instrument model as ReadInstrument from the older record. Settings the old format
// lacks either get a fixed value below or keep what the value-initialised array in ReadItWith gave
// them.
void ReadOldInstrument(ModuleFile* file, Instrument* instrument)
{
    // HasTag has already passed the four tag bytes, so the record begins four bytes back. The node
    // list is found from this point.
    const size_t start = file->pos - 4;
    ModuleFileSkip(file, 13);
    const uint8_t flags = ModuleFileU8(file);
    Envelope& env = instrument->volumeEnvelope;
    env.loopStart = ModuleFileU8(file);
    env.loopEnd = ModuleFileU8(file);
    env.sustainStart = ModuleFileU8(file);
    env.sustainEnd = ModuleFileU8(file);
    ModuleFileSkip(file, 2);
    // Doubling brings the old fadeout to the later scale: a stored 64 becomes 128.
    instrument->fadeout = static_cast<uint16_t>(ModuleFileU16LE(file) * 2);
    instrument->newNoteAction = ModuleFileU8(file);
    // Any non-zero switch becomes 1, so the rest of the player sees one value for the note check.
    instrument->duplicateCheckType = ModuleFileU8(file) ? 1 : 0;
    instrument->duplicateCheckAction = 0;
    ModuleFileSkip(file, 2);
    instrument->sampleCount = ModuleFileU8(file);
    ModuleFileSkip(file, 1);
    ModuleFileRead(file, instrument->name, 26);
    ModuleFileSkip(file, 6);
    ModuleFileRead(file, instrument->keyboard, 240);
    // The old record has no instrument volume; 128 is full scale, so the instrument does not
    // change the sample's loudness.
    instrument->globalVolume = 128;
    instrument->defaultPan = IT_DEFAULT_PAN_OFF;
    instrument->pitchPanCentre = IT_MIDDLE_C;
    // The nodes sit at a fixed distance from the record's start, so the seek does not depend on
    // how many bytes were read above.
    ModuleFileSeek(file, start + IT_OLD_NODES_AT);
    // Counts the nodes stored before the end marker, stopping at 25 if there is none. The value
    // byte paired with the marker is consumed but not kept.
    int count = 0;
    for (; count < IT_MAX_NODES; ++count) {
        const uint8_t tick = ModuleFileU8(file);
        const uint8_t value = ModuleFileU8(file);
        if (tick == IT_OLD_NODES_END)
            break;
        // The file gives tick then value, while the model keeps value first and a 16-bit tick
        // after it. The pair (10, 64) is stored as 64, 10, 0; the high byte is 0 because an old
        // tick fits in one byte.
        env.points[count * 3] = value;
        env.points[count * 3 + 1] = tick;
        env.points[count * 3 + 2] = 0;
    }
    env.pointCount = static_cast<uint8_t>(count);
    env.flags = static_cast<uint8_t>((flags & 1 ? ENVELOPE_ON : 0) | (flags & 2 ? ENVELOPE_LOOP : 0) |
                                     (flags & 4 ? ENVELOPE_SUSTAIN : 0));
    // The same limits as in ReadEnvelope, but without a clamp, since the loop above cannot count
    // past IT_MAX_NODES.
    if (env.pointCount < 2)
        env.flags = 0;
    if (env.loopStart > env.loopEnd || env.loopEnd >= env.pointCount)
        env.flags &= static_cast<uint8_t>(~ENVELOPE_LOOP);
    if (env.sustainStart > env.sustainEnd || env.sustainEnd >= env.pointCount)
        env.flags &= static_cast<uint8_t>(~ENVELOPE_SUSTAIN);
}

// The last values a channel stored, which later cells reuse through the upper four mask bits. The
// flag for byte 253 has to be kept apart from the note because bytes 253 and 254 are both stored
// as 254 and can no longer be told apart by the note.
struct PackMemory {
    uint8_t mask, note, instrument, volume, effect, param;
    bool noteByte253;  // the remembered note was byte 253 (stored as the cut)
};

// Unpacks a pattern from the file position. The per-channel memories run on from pattern to
// pattern; the end of the file ends the pattern. Cells whose note byte is 253 go into byte253.
void UnpackItPattern(ModuleFile* file, Pattern* pattern, PackMemory memory[IT_CHANNELS], std::vector<Cell*>& byte253)
{
    int row = 0;
    // Rows end by a zero byte, not by a cell count, so a row may hold no entries at all. If the
    // file ends early, the cells not reached are left as they were allocated.
    while (row < pattern->rows && ModuleFileRemaining(file) > 0) {
        uint8_t what = ModuleFileU8(file);
        if (what == 0) {
            ++row;
            continue;
        }
        // The low bits count channels from 1: byte 0x81 is channel 0 and byte 0xC0 is channel 63.
        // The mask keeps the result within the 64 memories and within the row.
        int channel = (what - 1) & 63;
        PackMemory& m = memory[channel];
        // Bit 7 announces a new mask byte. Without it the channel's previous mask applies again,
        // which may itself come from an earlier pattern.
        if (what & 0x80)
            m.mask = ModuleFileU8(file);
        Cell* cell = &pattern->cells[row * IT_CHANNELS + channel];
        if (m.mask & 1) {
            uint8_t note = ModuleFileU8(file);
            // Notes move up by one so that note byte 0 differs from an empty cell: byte 60 becomes
            // 61. Bytes 254 and 255 keep their values.
            m.note = note < 254 ? static_cast<uint8_t>(note + 1) : note;
            m.noteByte253 = note == 253;
            cell->note = m.note;
            if (m.noteByte253)
                byte253.push_back(cell);
        }
        if (m.mask & 2) {
            m.instrument = ModuleFileU8(file);
            cell->instrument = m.instrument;
        }
        if (m.mask & 4) {
            // Shifted by one like the note, so volume 0 is stored as 1 and volume 64 as 65.
            m.volume = static_cast<uint8_t>(ModuleFileU8(file) + 1);
            cell->volume = m.volume;
        }
        if (m.mask & 8) {
            m.effect = ModuleFileU8(file);
            m.param = ModuleFileU8(file);
            cell->effect = m.effect;
            cell->param = m.param;
        }
        // The upper four bits repeat remembered values and read nothing from the file. They come
        // after the lower four, so if both bits of a pair are set, the value just read is the one
        // repeated.
        if (m.mask & 16) {
            cell->note = m.note;
            // With mask bits 1 and 16 both set, this cell was pushed a moment ago and is still the
            // last entry, so comparing with the back is enough to avoid adding it twice.
            if (m.noteByte253 && (byte253.empty() || byte253.back() != cell))
                byte253.push_back(cell);
        }
        if (m.mask & 32)
            cell->instrument = m.instrument;
        if (m.mask & 64)
            cell->volume = m.volume;
        if (m.mask & 128) {
            cell->effect = m.effect;
            cell->param = m.param;
        }
    }
}

// Adapts the module file to ItBlockSource. It is all or nothing: when fewer than count bytes
// remain it reads none and returns 0, which makes the decoder stop and report failure.
int ReadBlockBytes(void* context, uint8_t* bytes, size_t count)
{
    ModuleFile* file = static_cast<ModuleFile*>(context);
    if (ModuleFileRemaining(file) < count)
        return 0;
    ModuleFileRead(file, bytes, count);
    return 1;
}

// Frames a compressed sample may claim: a value takes at least one bit of the file.
size_t CompressedFramesAvailable(const ModuleFile* file, size_t offset)
{
    // For example, an offset of 1000 in a file of 1500 bytes allows 4000 frames. An offset at or
    // past the end allows none, which also keeps the subtraction from wrapping.
    return offset < file->size ? (file->size - offset) * 8 : 0;
}

// Reads one channel's frames (raw or compressed) into destination, length values of bits bits.
void ReadChannelFrames(ModuleFile* file, uint8_t* destination, uint32_t length, int bits, bool compressed,
                       bool doubleDelta)
{
    // Raw frames are copied as stored; doubleDelta matters only to the compressed branches.
    if (!compressed) {
        ModuleFileRead(file, destination, static_cast<size_t>(length) * (bits / 8));
    } else if (bits == 16) {
        // The destination is a plain byte buffer, so 16-bit values are decoded into a properly
        // typed vector and copied over. If a block is corrupt, the values not produced stay 0 and
        // loading goes on with that silence.
        std::vector<int16_t> values(length);
        Decompress16(file, values.data(), length, doubleDelta);
        std::memcpy(destination, values.data(), static_cast<size_t>(length) * 2);
    } else {
        Decompress8(file, reinterpret_cast<int8_t*>(destination), length, doubleDelta);
    }
}

}  // namespace

// Decodes from the file's current position and leaves it after the last block read, so a second
// call continues with the next channel's blocks.
bool Decompress8(ModuleFile* file, int8_t* destination, uint32_t count, bool doubleDelta)
{
    ItBlockSource source{file, ReadBlockBytes};
    return ItDecompress8(source, destination, count, doubleDelta);
}

// The 16-bit counterpart, with the same use of the file position.
bool Decompress16(ModuleFile* file, int16_t* destination, uint32_t count, bool doubleDelta)
{
    ItBlockSource source{file, ReadBlockBytes};
    return ItDecompress16(source, destination, count, doubleDelta);
}

// Returns the first position from order onward that names a pattern, going on from the restart
// position when the song ends, or -1 if there is none. With orders 254, 3, 255, a song length of 2
// and restart 0, positions 0 and 2 both give 1. The result is a position in the order list, not a
// pattern number, and order must not be negative.
int ItPlayableOrder(const Module* module, int order)
{
    // Each entry is visited at most twice: once from the position given, once after a restart.
    for (int steps = 0; steps < 2 * 257; ++steps) {
        // The second test keeps the index inside the 256 entries. The restart position goes
        // through the same check on the next step, so a bad one uses up the steps instead of being
        // used as an index.
        if (order >= module->songLength || order > 255) {
            order = module->restartPosition;
            continue;
        }
        uint8_t entry = module->orders[order];
        if (entry == ORDER_SKIP)
            ++order;
        else if (entry == ORDER_END)
            order = module->restartPosition;
        else
            return order;
    }
    return -1;
}

// The value byte is signed, so 0xE0 gives -32; panning and pitch nodes can lie on either side of
// zero.
int ItEnvelopeValue(const Envelope& envelope, int point)
{
    return static_cast<int8_t>(envelope.points[point * 3]);
}

// The tick is little-endian: bytes 0x2C and 0x01 give 300.
int ItEnvelopeTick(const Envelope& envelope, int point)
{
    return envelope.points[point * 3 + 1] | envelope.points[point * 3 + 2] << 8;
}

bool ReadIt(Module* module, ModuleFile* file)
{
    return ReadItWith(module, file, LoadOptions{});
}

// Reads the header, orders, macros, instruments, sample headers and patterns, and the sample data
// last. Each failure here goes through Fail, so LoadStatus tells why, and whatever was attached to
// the module by then stays attached. The restart position is not set here although ItPlayableOrder
// uses it, so the module must arrive with its starting values in place.
bool ReadItWith(Module* module, ModuleFile* file, const LoadOptions& options)
{
    ModuleFileSeek(file, 0);
    if (!HasTag(file, "IMPM"))
        return Fail(LOAD_NOT_THIS_FORMAT);
    module->format = FORMAT_IT;
    module->tickHandler = ItTick;
    module->channelCount = IT_CHANNELS;
    module->volumeScale = 256;
    ModuleFileRead(file, module->title, 26);
    ModuleFileSkip(file, 2);
    int orderCount = ModuleFileU16LE(file);
    int instrumentCount = ModuleFileU16LE(file);
    int sampleCount = ModuleFileU16LE(file);
    int patternCount = ModuleFileU16LE(file);
    module->createdWith = ModuleFileU16LE(file);
    module->compatibleVersion = ModuleFileU16LE(file);
    // The compatible version, not the creating one, decides which instrument layout the file uses.
    const bool oldInstruments = module->compatibleVersion < IT_NEW_INSTRUMENTS;
    if (oldInstruments && !options.oldImpulseTracker)
        return Fail(LOAD_OLD_IT);
    module->writtenByModplug =
        module->createdWith == MODPLUG_IT_VERSION && module->compatibleVersion == MODPLUG_IT_COMPATIBLE;
    module->flags = ModuleFileU16LE(file);
    const uint16_t special = ModuleFileU16LE(file);
    module->initialGlobalVolume = ModuleFileU8(file);
    module->mixVolume = ModuleFileU8(file);
    module->initialSpeed = ModuleFileU8(file);
    module->initialTempo = ModuleFileU8(file);
    // The channel tables start at byte 64 and take 64 bytes each, which brings the position to
    // 192, where the orders begin.
    ModuleFileSeek(file, 64);
    ModuleFileRead(file, module->channelPan, 64);
    ModuleFileRead(file, module->channelVolume, 64);

    // Orders: the song runs to the last entry that is not an end marker.
    std::memset(module->orders, ORDER_END, sizeof module->orders);
    ModuleFileRead(file, module->orders, orderCount < 256 ? orderCount : 256);
    // The length starts at 1 even for an empty list. Such a list holds only the end markers filled
    // in above, so the check below refuses it.
    module->songLength = 1;
    // End markers inside the song do not cut it short: orders 0, 1, 255, 2, 255 give a length of
    // 4.
    for (int i = 0; i < 256 && i < orderCount; ++i) {
        if (module->orders[i] != ORDER_END)
            module->songLength = i + 1;
    }
    // A song whose every reachable entry is a skip or end marker would loop for ever looking
    // for a pattern: it is refused.
    if (ItPlayableOrder(module, 0) < 0)
        return Fail(LOAD_NOT_THIS_FORMAT);

    // Three tables of 32-bit offsets follow the orders: instruments, samples, patterns. The full
    // order count is used here even if only 256 orders were kept.
    size_t tables = 192 + static_cast<size_t>(orderCount);
    // The table argument is the number of entries before the wanted table. With 10 orders and 2
    // instruments, sample 1 has its offset at 192 + 10 + 4 * (2 + 1) = 214. The call moves the
    // file position, so callers seek again before reading.
    auto offsetAt = [&](size_t table, int index) {
        ModuleFileSeek(file, tables + 4 * (table + static_cast<size_t>(index)));
        return static_cast<size_t>(ModuleFileU32LE(file));
    };
    ReadMidiMacros(file, module,
                   tables + 4 * (static_cast<size_t>(instrumentCount) + static_cast<size_t>(sampleCount) +
                                 static_cast<size_t>(patternCount)),
                   special);
    size_t sampleTable = static_cast<size_t>(instrumentCount);
    size_t patternTable = sampleTable + static_cast<size_t>(sampleCount);
    int keptInstruments = instrumentCount < IT_MAX_ENTRIES ? instrumentCount : IT_MAX_ENTRIES;
    int keptSamples = sampleCount < IT_MAX_ENTRIES ? sampleCount : IT_MAX_ENTRIES;
    int keptPatterns = patternCount < IT_MAX_ENTRIES ? patternCount : IT_MAX_ENTRIES;

    // At least one element is allocated, so a null pointer can only mean that memory ran out.
    module->instruments = new (std::nothrow) Instrument[keptInstruments > 0 ? keptInstruments : 1]();
    if (!module->instruments)
        return Fail(LOAD_NO_MEMORY);
    module->instrumentCount = keptInstruments;
    for (int i = 0; i < keptInstruments; ++i) {
        ModuleFileSeek(file, offsetAt(0, i));
        if (!HasTag(file, "IMPI"))
            return Fail(LOAD_DAMAGED);
        if (oldInstruments)
            ReadOldInstrument(file, &module->instruments[i]);
        else
            ReadInstrument(file, &module->instruments[i]);
    }

    // The pointers start as null, so if loading stops partway, the entries not yet reached can be
    // recognised.
    module->samples = new (std::nothrow) SampleRecord*[keptSamples > 0 ? keptSamples : 1]();
    if (!module->samples)
        return Fail(LOAD_NO_MEMORY);
    module->sampleCount = keptSamples;
    std::vector<size_t> dataOffsets(static_cast<size_t>(keptSamples));
    // Declared outside the loop, so one frame budget serves all samples of the file.
    size_t budget = SampleFrameBudget(file);
    std::vector<uint8_t> convert(static_cast<size_t>(keptSamples));
    std::vector<uint8_t> compressed(static_cast<size_t>(keptSamples));
    for (int i = 0; i < keptSamples; ++i) {
        SampleRecord* sample = NewSample(-1);
        if (!sample)
            return Fail(LOAD_NO_MEMORY);
        // Attached before its record is checked, so a sample is still reachable through the module
        // when a failure below ends the load.
        module->samples[i] = sample;
        ModuleFileSeek(file, offsetAt(sampleTable, i));
        if (!HasTag(file, "IMPS"))
            return Fail(LOAD_DAMAGED);
        ModuleFileSkip(file, 13);
        sample->globalVolume = ModuleFileU8(file);
        uint8_t flags = ModuleFileU8(file);
        sample->volume = ModuleFileU8(file);
        ModuleFileRead(file, sample->name, 26);
        convert[i] = ModuleFileU8(file);
        sample->panning = ModuleFileU8(file);
        uint32_t length = ModuleFileU32LE(file);
        uint32_t loopBegin = ModuleFileU32LE(file);
        uint32_t loopEnd = ModuleFileU32LE(file);
        sample->middleCRate = ModuleFileU32LE(file);
        sample->sustainLoopStart = ModuleFileU32LE(file);
        sample->sustainLoopEnd = ModuleFileU32LE(file);
        // Kept with the conversion and compression flags for the data pass at the end; until then
        // only headers are read.
        dataOffsets[i] = ModuleFileU32LE(file);
        sample->vibratoSpeed = ModuleFileU8(file);
        sample->vibratoDepth = ModuleFileU8(file);
        sample->vibratoRate = ModuleFileU8(file);
        sample->vibratoType = ModuleFileU8(file);
        sample->bits = (flags & IT_SAMPLE_16BIT) ? 16 : 8;
        sample->channelMode = (flags & IT_SAMPLE_STEREO) ? SAMPLE_STEREO : SAMPLE_MONO;
        sample->loopMode = !(flags & IT_SAMPLE_LOOP)           ? LOOP_NONE
                           : (flags & IT_SAMPLE_PINGPONG_LOOP) ? LOOP_PINGPONG
                                                               : LOOP_FORWARD;
        sample->sustainLoopMode = !(flags & IT_SAMPLE_SUSTAIN_LOOP)      ? LOOP_NONE
                                  : (flags & IT_SAMPLE_PINGPONG_SUSTAIN) ? LOOP_PINGPONG
                                                                         : LOOP_FORWARD;
        sample->loopStart = loopBegin;
        // The loop end is exclusive: 100 to 300 gives 200 frames. An end at or before the start
        // gives 0 instead of wrapping round.
        sample->loopLength = loopEnd > loopBegin ? loopEnd - loopBegin : 0;
        // Compressed data exist from IT 2.14 on, for the samples that say so.
        compressed[i] = module->compatibleVersion >= 0x214 && (flags & IT_SAMPLE_COMPRESSED);
        size_t bytesPerFrame = static_cast<size_t>(sample->bits / 8) * (sample->channelMode == SAMPLE_STEREO ? 2 : 1);
        // How many frames the rest of the file could hold, so that a huge length in the header
        // cannot force a huge allocation. With 1000 bytes left, a raw 16-bit stereo sample gets at
        // most 250 frames.
        size_t available = compressed[i]                 ? CompressedFramesAvailable(file, dataOffsets[i])
                           : dataOffsets[i] < file->size ? (file->size - dataOffsets[i]) / bytesPerFrame
                                                         : 0;
        sample->length = LimitSampleFrames(length, available, budget);
        // Runs after the length is final, because the limit above may have made the sample shorter
        // than its loop.
        FitSampleLoop(sample);
        if (sample->length != 0 && !AllocSampleData(sample, sample->length * bytesPerFrame)) {
            PlayerError = PLAYER_NO_SAMPLE_MEMORY;
            return Fail(LOAD_NO_MEMORY);
        }
    }

    // One more than the highest pattern number the song names; the skip and end markers are not
    // pattern numbers and are left out.
    int referenced = 0;
    for (int i = 0; i < module->songLength; ++i) {
        if (module->orders[i] < ORDER_SKIP && module->orders[i] + 1 > referenced)
            referenced = module->orders[i] + 1;
    }
    // The table must cover every pattern the orders name, or playing them would index past it. If
    // the file has 10 patterns and the orders name pattern 12, it gets 13 entries, and 10 to 12
    // are marked missing below.
    if (!AllocPatternTable(module, keptPatterns > referenced ? keptPatterns : referenced, IT_CHANNELS))
        return Fail(LOAD_NO_MEMORY);
    for (int p = keptPatterns; p < referenced; ++p)
        module->patterns[p].missing = true;
    // Declared outside the loop because the channel memories run on from one pattern to the next;
    // clearing them for each pattern would change what repeated values mean.
    PackMemory memory[IT_CHANNELS] = {};
    std::vector<Cell*> byte253;
    for (int p = 0; p < keptPatterns; ++p) {
        size_t offset = offsetAt(patternTable, p);
        // An offset of 0 means nothing is stored for this pattern, so it keeps what
        // AllocPatternTable gave it.
        if (offset == 0)
            continue;
        // Passes over the packed size, which is not needed: unpacking stops at the last row or at
        // the end of the file.
        ModuleFileSeek(file, offset + 2);
        int rows = ModuleFileU16LE(file);
        // Holds the row count to 1..256, which bounds the cell allocation.
        rows = rows < 1 ? 1 : rows > 256 ? 256 : rows;
        ModuleFileSkip(file, 4);
        Pattern* pattern = &module->patterns[p];
        if (!AllocPatternCells(pattern, rows, IT_CHANNELS))
            return Fail(LOAD_NO_MEMORY);
        UnpackItPattern(file, pattern, memory, byte253);
    }
    if (!byte253.empty()) {
        // The list points into the cells of the module's patterns, so it is only valid as long as
        // those cells stay where they are.
        module->noteByte253Cells = new (std::nothrow) Cell*[byte253.size()];
        if (!module->noteByte253Cells)
            return Fail(LOAD_NO_MEMORY);
        std::copy(byte253.begin(), byte253.end(), module->noteByte253Cells);
        module->noteByte253Count = static_cast<int>(byte253.size());
    }

    // Sample data: stereo samples hold all left frames, then all right frames; the model keeps
    // them interleaved.
    ScratchBuffer scratch;
    for (int i = 0; i < keptSamples; ++i) {
        SampleRecord* sample = module->samples[i];
        if (sample->length == 0) {
            FreeSampleData(sample);
            continue;
        }
        bool stereo = sample->channelMode == SAMPLE_STEREO;
        int bits = sample->bits;
        size_t channelBytes = static_cast<size_t>(sample->length) * (bits / 8);
        uint8_t* buffer = scratch.Reserve(channelBytes * (stereo ? 2 : 1));
        if (!buffer)
            return Fail(LOAD_NO_MEMORY);
        // Both conditions are needed: a file marked 0x214 uses the single running sum even if the
        // conversion bit is set.
        bool doubleDelta = module->compatibleVersion >= 0x215 && (convert[i] & IT_CONVERT_DELTA);
        ModuleFileSeek(file, dataOffsets[i]);
        if (!stereo) {
            ReadChannelFrames(file, buffer, sample->length, bits, compressed[i], doubleDelta);
        } else {
            std::vector<uint8_t> planes(2 * channelBytes);
            ReadChannelFrames(file, planes.data(), sample->length, bits, compressed[i], doubleDelta);
            // No seek comes between the two reads, because the right channel starts where the left
            // one stopped, and for compressed data only the decoder knows where that is.
            ReadChannelFrames(file, planes.data() + channelBytes, sample->length, bits, compressed[i], doubleDelta);
            size_t frameBytes = static_cast<size_t>(bits / 8);
            for (uint32_t f = 0; f < sample->length; ++f) {
                // For 16-bit frame 3 the left value goes from byte 6 of its plane to byte 12 of
                // the buffer, and the right value to byte 14.
                std::memcpy(buffer + (2 * f) * frameBytes, planes.data() + f * frameBytes, frameBytes);
                std::memcpy(buffer + (2 * f + 1) * frameBytes, planes.data() + channelBytes + f * frameBytes,
                            frameBytes);
            }
        }
        int flags = ((convert[i] & IT_CONVERT_SIGNED) ? UPLOAD_SIGNED : UPLOAD_UNSIGNED) |
                    (bits == 16 ? UPLOAD_16BIT : UPLOAD_8BIT) | (stereo ? UPLOAD_STEREO : 0);
        UploadSampleData(sample, buffer, flags);
        // Comes after the upload, when the sample's data are in place.
        if (!MakeSustainView(sample))
            return Fail(LOAD_NO_MEMORY);
    }
    return true;
}

// Opens the file, reads it with the default options and closes it whether or not the reading
// worked. If the file cannot be opened, the module is not touched.
bool LoadIt(Module* module, const char* fileName)
{
    ModuleFile file;
    if (!ModuleFileOpen(&file, fileName))
        return false;
    bool loaded = ReadIt(module, &file);
    ModuleFileClose(&file);
    return loaded;
}

}  // namespace brix
