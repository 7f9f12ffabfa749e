// formats_support.h -- a recording voice driver and in-memory S3M, XM and IT builders for the format tests.
#pragma once

#include "audio/sound_driver.h"
#include "player/module.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace brix;

// ---- The recording driver: voices live in memory, starts and stops are counted ----

struct VoiceTrace {
    int starts = 0;
    int stops = 0;
};
extern std::vector<VoiceTrace> Traces;  // one per voice of the open output

// Puts the library back to program start, makes the recording driver current and opens the
// output with the given voice count.
void OpenRecordingOutput(int voices);
// Closes the output and puts the library back to program start (the software driver current).
void CloseRecordingOutput();
// The voice record of voice v.
Voice& VoiceAt(int v);

// The voice of channel c's first link, -1 when the channel has none.
int ChannelVoice(Module* module, int c);
// The voice record of channel c's first link (the channel must have one).
Voice& ChannelVoiceRecord(Module* module, int c);

// Loads a module from bytes with the whole loader chain (null on failure, LoadStatus says why).
Module* LoadBytes(const std::vector<uint8_t>& bytes);
// Runs count ticks of the module's tick handler.
void RunTicks(Module* module, int count);

// ---- Little-endian writers ----

struct ByteWriter {
    std::vector<uint8_t> bytes;
    size_t Size() const { return bytes.size(); }
    void U8(int v) { bytes.push_back(static_cast<uint8_t>(v)); }
    void U16(int v)
    {
        U8(v);
        U8(v >> 8);
    }
    void U32(uint32_t v)
    {
        U16(static_cast<int>(v & 0xFFFF));
        U16(static_cast<int>(v >> 16));
    }
    void Text(const char* text, size_t width);
    void Zeros(size_t count) { bytes.insert(bytes.end(), count, 0); }
    void Raw(const std::vector<uint8_t>& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
    void AlignTo(size_t unit)
    {
        while (bytes.size() % unit)
            U8(0);
    }
    void Put16At(size_t at, int v)
    {
        bytes[at] = static_cast<uint8_t>(v);
        bytes[at + 1] = static_cast<uint8_t>(v >> 8);
    }
    void Put32At(size_t at, uint32_t v)
    {
        Put16At(at, static_cast<int>(v & 0xFFFF));
        Put16At(at + 2, static_cast<int>(v >> 16));
    }
};

// ---- S3M ----

struct S3mSampleDef {
    int type = 1;  // 1 a sample, 2..7 the AdLib chip's
    uint32_t length = 0, loopBegin = 0, loopEnd = 0;
    int volume = 64, flags = 0;
    uint32_t c2spd = 8363;
    std::vector<uint8_t> data;  // as stored in the file (unsigned)
};

struct S3mBuilder {
    std::vector<uint8_t> orders{0};
    uint8_t channelSettings[32];
    int masterVolume = 0xB0;  // bit 7 set: stereo
    int globalVolume = 64, speed = 6, tempo = 125;
    int version = 0x1320, headerFlags = 0;
    bool panTable = false;
    uint8_t pans[32] = {};
    std::vector<S3mSampleDef> samples;
    std::vector<std::vector<uint8_t>> patterns;  // packed bytes of each pattern (64 rows)
    int declaredPatterns = -1;                   // -1: patterns.size()

    S3mBuilder();
    std::vector<uint8_t> Bytes() const;
};

// ---- XM ----

struct XmSampleDef {
    uint32_t length = 0, loopStart = 0, loopLength = 0;  // bytes
    int volume = 64, finetune = 0, type = 0, panning = 128, relativeNote = 0;
    std::vector<uint8_t> data;  // delta-coded bytes as stored
};

struct XmEnvelopeDef {
    std::vector<std::pair<int, int>> points;  // (tick, value)
    int sustain = 0, loopStart = 0, loopEnd = 0, flags = 0;
};

struct XmInstrumentDef {
    std::vector<XmSampleDef> samples;
    uint8_t noteSample[96] = {};
    XmEnvelopeDef volume, panning;
    int vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
    int fadeout = 0;
};

struct XmPatternDef {
    int rows = 64;
    std::vector<uint8_t> packed;  // empty: packed size 0
};

struct XmBuilder {
    int songLength = 1, restart = 0, channels = 2, flags = 1, speed = 6, tempo = 125;
    int byte37 = 26;
    int version = 0x104;                                 // 0x102 and 0x103 write the older layouts
    std::string title = "xm test", tracker = "tracker";  // zero-padded to 20 bytes
    std::vector<uint8_t> orders{0};
    std::vector<XmPatternDef> patterns;
    std::vector<XmInstrumentDef> instruments;

    std::vector<uint8_t> Bytes() const;
    // Packs a full pattern of rows x channels cells: every cell empty but the ones given.
    struct CellDef {
        int row, channel, note, instrument, volume, effect, param;
    };
    static XmPatternDef Pattern(int rows, int channels, const std::vector<CellDef>& cells);
};

// ---- IT ----

struct ItSampleDef {
    int globalVolume = 64, flags = 1, volume = 64, convert = 1, panning = 32;
    uint32_t length = 0, loopBegin = 0, loopEnd = 0, c5 = 8363;
    uint32_t sustainBegin = 0, sustainEnd = 0;  // flags 0x20: sustain loop, 0x80: ping-pong
    std::vector<uint8_t> data;                  // as stored (raw or compressed)
    int vibratoSpeed = 0, vibratoDepth = 0, vibratoRate = 0, vibratoType = 0;
};

struct ItEnvelopeDef {
    std::vector<std::pair<int, int>> nodes;  // (value, tick)
    int flags = 0;                           // IT's own bits: 1 on, 2 loop, 4 sustain loop, 0x80 filter
    int loopStart = 0, loopEnd = 0, sustainStart = 0, sustainEnd = 0;
};

struct ItInstrumentDef {
    int newNoteAction = 0, duplicateCheckType = 0, duplicateCheckAction = 0, fadeout = 0;
    int pitchPanSeparation = 0, pitchPanCentre = 60, globalVolume = 128, defaultPan = 0x80;
    uint8_t keyboard[240];
    int filterCutoff = 0, filterResonance = 0;  // bit 7: the instrument sets it
    ItEnvelopeDef volume, panning, pitch;
    ItInstrumentDef();  // keyboard: every note plays itself on sample 1
};

// A compatible version below 0x200 writes Impulse Tracker 1.x's instruments (volume envelope only).
struct ItBuilder {
    int createdWith = 0x214, compatibleVersion = 0x214, flags = 4 | 1, globalVolume = 128, mixVolume = 48, speed = 6,
        tempo = 125;
    std::vector<uint8_t> orders{0, 255};
    uint8_t channelPan[64];
    uint8_t channelVolume[64];
    std::vector<ItInstrumentDef> instruments;
    std::vector<ItSampleDef> samples;
    std::vector<std::pair<int, std::vector<uint8_t>>> patterns;  // (rows, packed data)
    // An embedded MIDI configuration when not empty: (slot, text), slots 0..8 the global macros,
    // 9..24 SF0..SFF, 25..152 Z80..ZFF; the rest stay empty.
    std::vector<std::pair<int, std::string>> midiMacros;

    ItBuilder();
    std::vector<uint8_t> Bytes() const;
    struct CellDef {
        int row, channel, note, instrument, volume, effect, param;
    };  // -1 = absent
    // Packs cells with a full mask per cell (no memory use), rows in order.
    static std::vector<uint8_t> Pack(int rows, const std::vector<CellDef>& cells);
};
