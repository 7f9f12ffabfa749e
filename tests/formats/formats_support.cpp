// formats_support.cpp -- a recording voice driver and in-memory S3M, XM and IT builders for the format tests.
#include "formats_support.h"

#include "../support/memory_voices.h"

#include "framework/reset.h"
#include "player/player.h"
#include "player/tick.h"

#include <cstring>

using namespace brix;

// Lets format tests build a module in memory, load it and watch what the player does to its
// voices. The builders write S3M, XM and IT files byte by byte; where a format stores offsets,
// they reserve zeroed slots and patch them once the target's position is known. LoadBytes hands
// the result to the loader, and RunTicks steps playback by hand. The recording driver keeps its
// voices in memory and counts starts and stops in Traces. Driver, voices and traces are global, so
// OpenRecordingOutput must come before any voice is looked at, and one output is open at a time.
std::vector<VoiceTrace> Traces;

namespace {

bool RecOpen(int, int)
{
    return true;
}
void RecClose() {}
void RecEnum()
{
    DeviceCount = 1;
}

// Sizes Traces by the count AllocMemoryVoices returns, not the one asked for, so voice numbers
// index both alike. A new allocation also resets the counters to zero.
int RecAlloc(int count)
{
    VoiceCount = 0;
    count = AllocMemoryVoices(count);
    Traces.assign(static_cast<size_t>(count), VoiceTrace{});
    return count;
}

// Uses the software driver's upload, so sample records are prepared just as they are for that
// driver.
bool RecUpload(SampleRecord* sample, void* data, int flags)
{
    return SoftwareDriver.UploadSample(sample, data, flags);
}

void* RecData(SampleRecord* sample)
{
    return sample ? sample->data : nullptr;
}
bool RecValid(SampleRecord* sample)
{
    return sample != nullptr;
}

// A start on a voice that is already playing counts again. The voice number is not checked and
// must be below the allocated count.
bool RecStart(int voice, SampleRecord* sample)
{
    StartMemoryVoice(VoiceAt(voice), sample);
    ++Traces[static_cast<size_t>(voice)].starts;
    return true;
}

// Returns false, and counts nothing, while there is no voice array. Otherwise a stop is counted
// even if the voice was already silent.
bool RecStop(int voice)
{
    if (!VoiceArray.load())
        return false;
    StopMemoryVoice(VoiceAt(voice));
    ++Traces[static_cast<size_t>(voice)].stops;
    return true;
}

// This setter and the two after it store the raw value in the voice record, where a test reads it
// back through VoiceAt.
bool RecFrequency(int voice, int hz)
{
    VoiceAt(voice).mixFrequency = hz;
    return true;
}
bool RecVolume(int voice, int volume)
{
    VoiceAt(voice).mixVolume = volume;
    return true;
}
bool RecPan(int voice, int pan)
{
    VoiceAt(voice).mixPan = pan;
    return true;
}
int RecPosition(int voice)
{
    return static_cast<int>(VoiceAt(voice).position);
}
// A voice plays as long as its record holds a sample; the position is not consulted.
bool RecPlaying(int voice)
{
    return VoiceArray.load() && VoiceAt(voice).sample != nullptr;
}
bool RecSpare()
{
    return true;
}
int RecEchoOn()
{
    return 0;
}
void RecEchoOff() {}

// The entries are positional and must follow SoundDriver's field order. Open, frequency, volume
// and pan share one signature, so swapping two of them would still compile.
SoundDriver RecordingDriver = {
    "Recording Driver", RecEnum,  RecOpen,   RecClose,     RecAlloc,  RecUpload, RecData,
    RecValid,           RecStart, RecStop,   RecFrequency, RecVolume, RecPan,    RecPosition,
    RecPlaying,         RecSpare, RecEchoOn, RecEchoOff,
};

}  // namespace

// The order matters: the reset makes the software driver current again, so the recording driver
// has to be set after it and before OpenOutput uses CurrentDriver.
void OpenRecordingOutput(int voices)
{
    FrameworkReset(PLATFORM_HEADLESS);
    CurrentDriver = &RecordingDriver;
    OpenOutput(22050, voices);
}

void CloseRecordingOutput()
{
    FrameworkReset(PLATFORM_SDL);
}

// Needs an open output and a voice number within its count, as neither is checked.
Voice& VoiceAt(int v)
{
    return VoiceArray.load()[v];
}

int ChannelVoice(Module* module, int c)
{
    VoiceLink* link = FirstLink(&module->channels[c]);
    return link ? LinkVoiceNumber(link) : -1;
}

// Without a link this falls back to voice 0, whose record may belong to another channel; test
// ChannelVoice for -1 first when that matters.
Voice& ChannelVoiceRecord(Module* module, int c)
{
    int v = ChannelVoice(module, c);
    return VoiceAt(v < 0 ? 0 : v);
}

Module* LoadBytes(const std::vector<uint8_t>& bytes)
{
    return LoadModuleFromMemory(bytes.data(), bytes.size());
}

// Runs on the calling thread, so a test controls the exact tick: at speed 6, a count of 12 plays
// two rows. The handler is read again for each tick, so a change made during one applies to the
// next.
void RunTicks(Module* module, int count)
{
    for (int i = 0; i < count; ++i)
        module->tickHandler(module);
}

// Writes exactly width bytes: shorter text is padded with zeros, longer text is cut. Text that
// fills the width gets no terminator, which is what tags such as "SCRM" need.
void ByteWriter::Text(const char* text, size_t width)
{
    size_t n = std::strlen(text);
    for (size_t i = 0; i < width; ++i)
        U8(i < n ? text[i] : 0);
}

// ---- S3M ----

S3mBuilder::S3mBuilder()
{
    // 255 turns a channel off. Channels 0 and 1 are then opened, with 0 the first left and 8 the
    // first right channel.
    std::memset(channelSettings, 255, sizeof channelSettings);
    channelSettings[0] = 0;
    channelSettings[1] = 8;
}

std::vector<uint8_t> S3mBuilder::Bytes() const
{
    // declaredPatterns lets the header disagree with the patterns given. Declaring 3 with one
    // pattern leaves two zero pointers; declaring fewer than given leaves the surplus out of the
    // file.
    int patternCount = declaredPatterns >= 0 ? declaredPatterns : static_cast<int>(patterns.size());
    ByteWriter w;
    w.Text("s3m test", 28);
    w.U8(0x1A);
    w.U8(16);
    w.U16(0);
    w.U16(static_cast<int>(orders.size()));
    w.U16(static_cast<int>(samples.size()));
    w.U16(patternCount);
    w.U16(headerFlags);
    w.U16(version);
    // Format 2 marks the sample data as unsigned, which is how S3mSampleDef holds it.
    w.U16(2);
    w.Text("SCRM", 4);
    w.U8(globalVolume);
    w.U8(speed);
    w.U8(tempo);
    w.U8(masterVolume);
    w.U8(0);
    // 252 announces the 32 pan bytes that follow the pattern pointers, so both tests of panTable
    // must agree.
    w.U8(panTable ? 252 : 0);
    w.Zeros(10);
    for (uint8_t s : channelSettings)
        w.U8(s);
    for (uint8_t o : orders)
        w.U8(o);
    size_t samplePointers = w.Size();
    w.Zeros(2 * samples.size());
    size_t patternPointers = w.Size();
    w.Zeros(2 * static_cast<size_t>(patternCount));
    if (panTable) {
        for (uint8_t p : pans)
            w.U8(p);
    }
    // Headers go out blank first, because the sample data comes after the patterns and its
    // position is not yet known.
    std::vector<size_t> headers;
    for (size_t i = 0; i < samples.size(); ++i) {
        w.AlignTo(16);
        headers.push_back(w.Size());
        w.Put16At(samplePointers + 2 * i, static_cast<int>(w.Size() / 16));
        w.Zeros(80);
    }
    for (size_t p = 0; p < patterns.size() && static_cast<int>(p) < patternCount; ++p) {
        // Pointers count 16-byte paragraphs, so the target must be aligned. With one order, one
        // pattern and no samples or pan table, the tables end at 99, the pattern starts at 112 and
        // its pointer is 7.
        w.AlignTo(16);
        w.Put16At(patternPointers + 2 * p, static_cast<int>(w.Size() / 16));
        // The stored length includes its own two bytes: 4 packed bytes are written as 6.
        w.U16(static_cast<int>(patterns[p].size() + 2));
        w.Raw(patterns[p]);
    }
    for (size_t i = 0; i < samples.size(); ++i) {
        const S3mSampleDef& s = samples[i];
        w.AlignTo(16);
        size_t paragraph = w.Size() / 16;
        size_t h = headers[i];
        w.bytes[h] = static_cast<uint8_t>(s.type);
        // The data's paragraph number is split into a high byte at 13 and a low word at 14:
        // 0x12345 gives 0x01 and 0x2345.
        w.bytes[h + 13] = static_cast<uint8_t>(paragraph >> 16);
        w.Put16At(h + 14, static_cast<int>(paragraph & 0xFFFF));
        // The length is the declared one and is not checked against data.size(), so a test can
        // make the two differ.
        w.Put32At(h + 16, s.length);
        w.Put32At(h + 20, s.loopBegin);
        w.Put32At(h + 24, s.loopEnd);
        w.bytes[h + 28] = static_cast<uint8_t>(s.volume);
        w.bytes[h + 31] = static_cast<uint8_t>(s.flags);
        w.Put32At(h + 32, s.c2spd);
        std::memcpy(&w.bytes[h + 48], "sample", 6);
        std::memcpy(&w.bytes[h + 76], "SCRS", 4);
        w.Raw(s.data);
    }
    return w.bytes;
}

// ---- XM ----

XmPatternDef XmBuilder::Pattern(int rows, int channels, const std::vector<CellDef>& cells)
{
    XmPatternDef def;
    def.rows = rows;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < channels; ++c) {
            // The last match wins if two cells share a position. Cells outside rows × channels are
            // never reached and so are dropped.
            const CellDef* found = nullptr;
            for (const CellDef& cell : cells) {
                if (cell.row == r && cell.channel == c)
                    found = &cell;
            }
            if (!found) {
                // A lone 0x80 is a packed cell with no fields. 0x9F below sets all five field
                // bits, so a given cell takes 6 bytes: a 4 × 2 pattern with one cell packs into 7
                // + 6 = 13.
                def.packed.push_back(0x80);
                continue;
            }
            def.packed.push_back(0x9F);
            def.packed.push_back(static_cast<uint8_t>(found->note));
            def.packed.push_back(static_cast<uint8_t>(found->instrument));
            def.packed.push_back(static_cast<uint8_t>(found->volume));
            def.packed.push_back(static_cast<uint8_t>(found->effect));
            def.packed.push_back(static_cast<uint8_t>(found->param));
        }
    }
    return def;
}

std::vector<uint8_t> XmBuilder::Bytes() const
{
    ByteWriter w;
    w.Text("Extended Module: ", 17);
    w.Text(title.c_str(), 20);
    w.U8(byte37);
    w.Text(tracker.c_str(), 20);
    w.U16(version);
    // The header size counts itself: 4 + eight 16-bit fields + 256 orders = 276.
    w.U32(276);
    w.U16(songLength);
    w.U16(restart);
    w.U16(channels);
    w.U16(static_cast<int>(patterns.size()));
    w.U16(static_cast<int>(instruments.size()));
    w.U16(flags);
    w.U16(speed);
    w.U16(tempo);
    // The table always fills 256 bytes. songLength is a separate field, so adding orders does not
    // lengthen the song.
    for (int i = 0; i < 256; ++i)
        w.U8(i < static_cast<int>(orders.size()) ? orders[static_cast<size_t>(i)] : 0);
    // XM 1.04: patterns, then each instrument with its sample data. 1.02 and 1.03: the instruments
    // first, then the patterns (1.02: the rows less one in a byte), then all sample data.
    const bool old = version < 0x104;
    auto writePatterns = [&] {
        for (const XmPatternDef& p : patterns) {
            // Header length: 4 + 1 + 2 + 2 = 9, or 8 when the row count takes one byte.
            w.U32(version == 0x102 ? 8 : 9);
            w.U8(0);
            if (version == 0x102)
                w.U8(p.rows - 1);
            else
                w.U16(p.rows);
            w.U16(static_cast<int>(p.packed.size()));
            w.Raw(p.packed);
        }
    };
    if (!old)
        writePatterns();
    for (const XmInstrumentDef& ins : instruments) {
        bool empty = ins.samples.empty();
        // An instrument without samples stops after the sample count: 4 + 22 + 1 + 2 = 29 bytes.
        // The full header adds 4 + 96 note entries + 2 × 48 envelope bytes + 14 settings + 2 + 22,
        // which makes 263.
        w.U32(empty ? 29 : 263);
        w.Text("instrument", 22);
        w.U8(0);
        w.U16(static_cast<int>(ins.samples.size()));
        if (empty)
            continue;
        // Size of one sample header: three 32-bit fields, six bytes and a 22-byte name.
        w.U32(40);
        for (uint8_t n : ins.noteSample)
            w.U8(n);
        // Both envelopes take twelve slots of (tick, value), unused ones zero. Keep them to twelve
        // points, since the count bytes below come from points.size().
        for (const XmEnvelopeDef* e : {&ins.volume, &ins.panning}) {
            for (int p = 0; p < 12; ++p) {
                bool has = p < static_cast<int>(e->points.size());
                w.U16(has ? e->points[static_cast<size_t>(p)].first : 0);
                w.U16(has ? e->points[static_cast<size_t>(p)].second : 0);
            }
        }
        w.U8(static_cast<int>(ins.volume.points.size()));
        w.U8(static_cast<int>(ins.panning.points.size()));
        w.U8(ins.volume.sustain);
        w.U8(ins.volume.loopStart);
        w.U8(ins.volume.loopEnd);
        w.U8(ins.panning.sustain);
        w.U8(ins.panning.loopStart);
        w.U8(ins.panning.loopEnd);
        w.U8(ins.volume.flags);
        w.U8(ins.panning.flags);
        w.U8(ins.vibratoType);
        w.U8(ins.vibratoSweep);
        w.U8(ins.vibratoDepth);
        w.U8(ins.vibratoRate);
        w.U16(ins.fadeout);
        w.Zeros(22);
        for (const XmSampleDef& s : ins.samples) {
            w.U32(s.length);
            w.U32(s.loopStart);
            w.U32(s.loopLength);
            w.U8(s.volume);
            w.U8(s.finetune);
            w.U8(s.type);
            w.U8(s.panning);
            w.U8(s.relativeNote);
            w.U8(0);
            w.Text("sample", 22);
        }
        // The data follows the instrument's whole run of sample headers, never between them.
        if (!old) {
            for (const XmSampleDef& s : ins.samples)
                w.Raw(s.data);
        }
    }
    if (old) {
        writePatterns();
        for (const XmInstrumentDef& ins : instruments)
            for (const XmSampleDef& s : ins.samples)
                w.Raw(s.data);
    }
    return w.bytes;
}

// ---- IT ----

ItInstrumentDef::ItInstrumentDef()
{
    // The table holds (note, sample) pairs with samples numbered from 1: note 60 sits in bytes 120
    // and 121 as 60 and 1.
    for (int n = 0; n < 120; ++n) {
        keyboard[2 * n] = static_cast<uint8_t>(n);
        keyboard[2 * n + 1] = 1;
    }
}

ItBuilder::ItBuilder()
{
    // Pan 32 is the centre and volume 64 is full.
    std::memset(channelPan, 32, sizeof channelPan);
    std::memset(channelVolume, 64, sizeof channelVolume);
}

std::vector<uint8_t> ItBuilder::Pack(int rows, const std::vector<CellDef>& cells)
{
    std::vector<uint8_t> out;
    for (int r = 0; r < rows; ++r) {
        for (const CellDef& c : cells) {
            if (c.row != r)
                continue;
            // Absent fields are negative because 0 is a real value. Effect and parameter share bit
            // 8, so they are written together or not at all.
            uint8_t mask = static_cast<uint8_t>((c.note >= 0 ? 1 : 0) | (c.instrument >= 0 ? 2 : 0) |
                                                (c.volume >= 0 ? 4 : 0) | (c.effect >= 0 ? 8 : 0));
            // Channels are stored from 1, and bit 7 says a mask byte follows: channel 0 becomes
            // 0x81.
            out.push_back(static_cast<uint8_t>((c.channel + 1) | 0x80));
            out.push_back(mask);
            if (c.note >= 0)
                out.push_back(static_cast<uint8_t>(c.note));
            if (c.instrument >= 0)
                out.push_back(static_cast<uint8_t>(c.instrument));
            if (c.volume >= 0)
                out.push_back(static_cast<uint8_t>(c.volume));
            if (c.effect >= 0) {
                out.push_back(static_cast<uint8_t>(c.effect));
                out.push_back(static_cast<uint8_t>(c.param));
            }
        }
        // A zero ends the row, also when the row has no cells. Four rows with one effect-only cell
        // in the first give 4 + 4 = 8 bytes.
        out.push_back(0);
    }
    return out;
}

std::vector<uint8_t> ItBuilder::Bytes() const
{
    ByteWriter w;
    w.Text("IMPM", 4);
    w.Text("it test", 26);
    w.U16(0);
    w.U16(static_cast<int>(orders.size()));
    w.U16(static_cast<int>(instruments.size()));
    w.U16(static_cast<int>(samples.size()));
    w.U16(static_cast<int>(patterns.size()));
    w.U16(createdWith);
    w.U16(compatibleVersion);
    w.U16(flags | (midiMacros.empty() ? 0 : 0x80));
    w.U16(midiMacros.empty() ? 0 : 0x08);  // special: the MIDI configuration follows the tables
    w.U8(globalVolume);
    w.U8(mixVolume);
    w.U8(speed);
    w.U8(tempo);
    w.U8(128);
    w.U8(0);
    w.Zeros(10);
    for (uint8_t p : channelPan)
        w.U8(p);
    for (uint8_t v : channelVolume)
        w.U8(v);
    for (uint8_t o : orders)
        w.U8(o);
    // One table of 32-bit file offsets serves instruments, samples and patterns in that order. The
    // slot counter runs on through the three loops below, so they must keep this order too.
    size_t tables = w.Size();
    w.Zeros(4 * (instruments.size() + samples.size() + patterns.size()));
    if (!midiMacros.empty()) {
        constexpr size_t MACROS = 9 + 16 + 128, MACRO_BYTES = 32;
        const size_t config = w.Size();
        w.Zeros(MACROS * MACRO_BYTES);
        // A slot takes 32 bytes, so slot 9 starts 288 bytes in. Longer text is cut, and slots must
        // stay below 153.
        for (const auto& [slot, text] : midiMacros)
            for (size_t i = 0; i < text.size() && i < MACRO_BYTES; ++i)
                w.bytes[config + static_cast<size_t>(slot) * MACRO_BYTES + i] = static_cast<uint8_t>(text[i]);
    }
    size_t slot = 0;
    for (const ItInstrumentDef& ins : instruments) {
        w.Put32At(tables + 4 * slot++, static_cast<uint32_t>(w.Size()));
        if (compatibleVersion < 0x200) {
            // Impulse Tracker 1.x: 554 bytes, one volume envelope of (tick, value) nodes.
            const size_t start = w.Size();
            w.Text("IMPI", 4);
            w.Zeros(13);
            w.U8(ins.volume.flags);
            w.U8(ins.volume.loopStart);
            w.U8(ins.volume.loopEnd);
            w.U8(ins.volume.sustainStart);
            w.U8(ins.volume.sustainEnd);
            w.Zeros(2);
            w.U16(ins.fadeout);
            w.U8(ins.newNoteAction);
            w.U8(ins.duplicateCheckType);
            w.U16(0x100);
            w.U8(1);
            w.U8(0);
            w.Text("old instrument", 26);
            w.Zeros(6);
            for (uint8_t k : ins.keyboard)
                w.U8(k);
            w.Zeros(200);  // the envelope drawn tick by tick: unused
            // Tick comes first here, the reverse of the pairs in nodes. A tick of 0xFF marks the
            // end, so unused places carry it.
            for (size_t n = 0; n < 25; ++n) {
                const bool has = n < ins.volume.nodes.size();
                w.U8(has ? ins.volume.nodes[n].second : 0xFF);
                w.U8(has ? ins.volume.nodes[n].first : 0);
            }
            // The fields already add up: 504 bytes before the nodes plus 25 × 2 is 554, so nothing
            // is added. The subtraction is unsigned, so the record must not grow past 554.
            w.Zeros(554 - (w.Size() - start));
            continue;
        }
        w.Text("IMPI", 4);
        w.Zeros(13);
        w.U8(ins.newNoteAction);
        w.U8(ins.duplicateCheckType);
        w.U8(ins.duplicateCheckAction);
        w.U16(ins.fadeout);
        w.U8(ins.pitchPanSeparation);
        w.U8(ins.pitchPanCentre);
        w.U8(ins.globalVolume);
        w.U8(ins.defaultPan);
        w.U8(0);
        w.U8(0);
        w.U16(0x214);
        w.U8(1);
        w.U8(0);
        w.Text("instrument", 26);
        w.U8(ins.filterCutoff);
        w.U8(ins.filterResonance);
        w.Zeros(4);
        for (uint8_t k : ins.keyboard)
            w.U8(k);
        // Each envelope takes 6 + 25 × 3 + 1 = 82 bytes, in the fixed order volume, panning,
        // pitch. With these the 2.x instrument also comes to 554 bytes. The node count comes from
        // nodes.size(), so keep it to 25.
        for (const ItEnvelopeDef* e : {&ins.volume, &ins.panning, &ins.pitch}) {
            w.U8(e->flags);
            w.U8(static_cast<int>(e->nodes.size()));
            w.U8(e->loopStart);
            w.U8(e->loopEnd);
            w.U8(e->sustainStart);
            w.U8(e->sustainEnd);
            for (int n = 0; n < 25; ++n) {
                bool has = n < static_cast<int>(e->nodes.size());
                w.U8(has ? e->nodes[static_cast<size_t>(n)].first : 0);
                w.U16(has ? e->nodes[static_cast<size_t>(n)].second : 0);
            }
            w.U8(0);
        }
        w.Zeros(4);
    }
    std::vector<size_t> headers;
    for (size_t i = 0; i < samples.size(); ++i) {
        const ItSampleDef& s = samples[i];
        w.Put32At(tables + 4 * slot++, static_cast<uint32_t>(w.Size()));
        headers.push_back(w.Size());
        w.Text("IMPS", 4);
        w.Zeros(13);
        w.U8(s.globalVolume);
        w.U8(s.flags);
        w.U8(s.volume);
        w.Text("sample", 26);
        w.U8(s.convert);
        w.U8(s.panning);
        w.U32(s.length);
        w.U32(s.loopBegin);
        w.U32(s.loopEnd);
        w.U32(s.c5);
        w.U32(s.sustainBegin);
        w.U32(s.sustainEnd);
        // Holds the place of the data offset, 72 bytes into the header; the last loop fills it in.
        w.U32(0);
        w.U8(s.vibratoSpeed);
        w.U8(s.vibratoDepth);
        w.U8(s.vibratoRate);
        w.U8(s.vibratoType);
    }
    for (const auto& [rows, packed] : patterns) {
        w.Put32At(tables + 4 * slot++, static_cast<uint32_t>(w.Size()));
        // Unlike S3M's, this length leaves out the header and counts only the packed bytes.
        w.U16(static_cast<int>(packed.size()));
        w.U16(rows);
        w.Zeros(4);
        w.Raw(packed);
    }
    // Data goes last, so its offsets are known only now. A sample with no data still gets the
    // current end of the file as its offset.
    for (size_t i = 0; i < samples.size(); ++i) {
        w.Put32At(headers[i] + 72, static_cast<uint32_t>(w.Size()));
        w.Raw(samples[i].data);
    }
    return w.bytes;
}
