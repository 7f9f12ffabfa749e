// module.h -- the in-memory module model shared by the loaders, the tick engines and the voice driver.
//
// Every format is converted into these records: one pattern-cell layout, one sample layout.
// Records are heap-allocated and value-initialised (all zero); each owner frees what it made:
// pattern tables, cell blocks, sample-pointer arrays and instrument arrays with new[] (nothrow),
// sample data with AllocSampleData. FreeModule releases them all with the matching delete[].
#pragma once

#include "audio/sample_record.h"
#include "brix/player.h"
#include "audio/sound_driver.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace brix {

struct Module;
struct ChannelState;   // per-channel playback state (player/tick.h)
struct PlaybackRules;  // player/profile.h
struct ModuleVariant;  // player/module_formats.h

// Module formats (Module::format).
constexpr uint8_t FORMAT_MOD = 1;
constexpr uint8_t FORMAT_S3M = 2;
constexpr uint8_t FORMAT_XM = 3;
constexpr uint8_t FORMAT_IT = 4;

// Envelope flags (Envelope::flags).
constexpr uint8_t ENVELOPE_ON = 0x01;
constexpr uint8_t ENVELOPE_SUSTAIN = 0x02;
constexpr uint8_t ENVELOPE_LOOP = 0x04;
constexpr uint8_t ENVELOPE_CARRY = 0x08;  // IT: a new note goes on from where the last one was

// Special cell notes.
constexpr uint8_t NOTE_CUT = 254;  // IT note cut (S3M's cut and XM's key-off are stored as 255)
constexpr uint8_t NOTE_OFF = 255;  // IT note off, XM key-off, S3M note cut
// IT note byte 253 is stored as NOTE_CUT; where the rules fade it, as NOTE_FADE (byte 252's value,
// a fade too, as every IT note above 119 but the cut and the off).
constexpr uint8_t NOTE_FADE = 253;

// One pattern cell, 5 bytes, the same for all formats; all zero = empty.
struct Cell {
    uint8_t note;        // 0 none; 1 = C of octave 0, twelve per octave; 254, 255 specials above
    uint8_t instrument;  // 0 none; 1-based instrument (XM, IT) or sample (MOD, S3M) number
    uint8_t volume;      // volume column, 0 none; S3M and IT store the file value + 1, XM as is
    uint8_t effect;      // MOD/XM: the file's number (0..15 and up); S3M/IT: 1 = A, 2 = B, ...
    uint8_t param;       // effect parameter
};

struct Pattern {
    int rows;      // 64 for MOD and S3M; 1..256 for XM and IT
    Cell* cells;   // rows x channelCount cells, row-major: row r, channel c at r * channelCount + c
    bool missing;  // named by the order list but not in the file: 64 empty rows made up for it
};

// Envelope of an XM or IT instrument.
struct Envelope {
    uint8_t flags;  // ENVELOPE_ON | ENVELOPE_SUSTAIN | ENVELOPE_LOOP (| ENVELOPE_CARRY); cleared below 2 points
    uint8_t pointCount;
    // XM: up to 12 points of (u16 tick, u16 value), native byte order;
    // IT: up to 25 points of (u8 value, u16 tick), the tick little-endian, packed in 3 bytes.
    uint8_t points[80];
    uint8_t sustainPoint;  // XM
    uint8_t loopStart;     // point index
    uint8_t loopEnd;       // point index
    uint8_t sustainStart;  // IT
    uint8_t sustainEnd;    // IT
};

// An XM or IT instrument.
struct Instrument {
    char name[28];              // XM fills 22 characters, IT 26
    int sampleCount;            // XM: samples owned (at most 16 freed); IT: informative
    SampleRecord* samples[16];  // XM: own samples, empty slots = &InvalidSample; IT: empty
    uint8_t noteSample[96];     // XM: 0-based index into samples for each of the 96 notes
    Envelope volumeEnvelope;
    Envelope panningEnvelope;
    Envelope pitchEnvelope;  // IT only
    uint8_t vibratoType;     // XM instrument auto-vibrato
    uint8_t vibratoSweep;
    uint8_t vibratoDepth;
    uint8_t vibratoRate;
    uint16_t fadeout;              // XM: file value x 2; IT: file value
    uint8_t globalVolume;          // IT
    uint8_t defaultPan;            // IT default pan byte
    uint8_t newNoteAction;         // IT: 0 cut, 1 continue, 2 note off, 3 note fade
    uint8_t duplicateCheckType;    // IT: 0 off, 1 note, 2 sample, 3 instrument
    uint8_t duplicateCheckAction;  // IT: 0 cut, 1 note off, 2 note fade
    int8_t pitchPanSeparation;     // IT
    uint8_t pitchPanCentre;        // IT
    uint8_t randomVolume;          // IT, percent
    uint8_t randomPan;             // IT
    uint8_t keyboard[240];         // IT: 120 pairs (note, 1-based sample number)
    // IT filter: the initial cutoff and resonance (bit 7 set: the instrument sets it; 0..127 in the
    // low bits), and the pitch envelope when it steers the cutoff instead of the pitch
    // (pitchEnvelope.flags is then 0; otherwise this one's are).
    uint8_t filterCutoff;
    uint8_t filterResonance;
    Envelope filterEnvelope;
};

// IT's MIDI macros as the file gives them (or Impulse Tracker's defaults): text of hex digits and
// parameter letters, each at most 32 characters.
constexpr int MIDI_MACRO_LENGTH = 32;
struct MidiMacros {
    char parametered[16][MIDI_MACRO_LENGTH + 1];  // SF0..SFF: the macro Z00..Z7F runs
    char fixed[128][MIDI_MACRO_LENGTH + 1];       // Z80..ZFF
};

using TickHandler = void (*)(Module* module);
using EffectHook = void (*)(Module* module, uint8_t param);

// A loaded module. Loaders fill the song data; PlayModule and the tick handler keep the running
// position. The position fields are RelaxedAtomics because the control thread sets them at start
// and reads them for display while the output thread's tick handler moves them; the loaded data
// reach the output thread through the playing flag, which PlayModule sets last.
struct Module {
    RelaxedAtomic<Module*> next;  // links in PlayingModules; a module not playing links to itself
    RelaxedAtomic<Module*> prev;
    VoiceRing voices;                  // the voices this module holds (voicesFirst = voices.nextVoice,
                                       // voicesLast = voices.prevVoice)
    uint8_t format;                    // FORMAT_MOD, FORMAT_S3M, FORMAT_XM or FORMAT_IT
    const ModuleVariant* variant;      // the record of the table that read it; null for a built one
    uint16_t compatibleVersion;        // IT header's compatible-with version; 0 otherwise
    uint16_t createdWith;              // S3M header's tracker word (0x3xxx: Impulse Tracker); IT header's
                                       // created-with version; 0 otherwise
    bool writtenByModplug;             // IT, XM: the header shows the file came from ModPlug Tracker
    bool writtenByOpenMpt;             // XM: the header names OpenMPT as the tracker that saved it
    uint16_t adlibInstruments;         // S3M: instruments of the AdLib FM chip, which play nothing here
    uint16_t adlibChannels;            // S3M: channels set to the AdLib chip, whose cells are dropped
    char title[256];                   // MOD and XM fill 20 characters, S3M 28, IT 26
    Pattern* patterns;                 // patternCount entries
    SampleRecord** samples;            // sampleCount pointers (MOD, S3M, IT)
    Instrument* instruments;           // instrumentCount records (XM, IT)
    ChannelState* channels;            // channelCount records, only while playing
    RelaxedAtomic<int> tickCountdown;  // accumulator bytes left before the next tick (mixing pass)
    RelaxedAtomic<int> tickLength;     // frames per tick x 4
    int songLength;                    // order entries in use
    int loadedSongLength;              // S3M: the entries the loader kept (all but the markers)
    int ordersBeforeEnd;               // S3M: entries kept before the first end marker (255), 0 = none
    int patternCount;
    int instrumentCount;
    int sampleCount;
    int channelCount;                 // 1..64
    int initialSpeed;                 // ticks per row at start
    int initialTempo;                 // beats per minute at start
    uint8_t channelPan[64];           // default pan per channel: 0 left, 128 centre, 255 right
    uint8_t channelVolume[64];        // default volume per channel (IT 0..64; others 0)
    uint8_t initialGlobalVolume;      // S3M, XM 0..64; IT 0..128; MOD 0
    uint8_t mixVolume;                // IT header's mix volume (0..128), S3M's master volume (0..127); 0 otherwise
    int volumeScale;                  // multiplier on every voice volume, 256 = unity (x 4 >> 6)
    RelaxedAtomic<int> globalVolume;  // running global volume
    uint8_t globalVolumeSlideMemory;  // XM: last non-zero global volume slide parameter
    uint8_t orders[256];              // pattern numbers; IT keeps 254 (skip) and 255 (end)
    uint8_t restartPosition;          // order index where the song continues after its end
    uint16_t flags;                   // XM header flags (bit 0 linear); S3M 1 = fast volume slides; IT
    RelaxedAtomic<uint8_t> paused;    // 1 while the output is closed: the mixing pass skips it
    std::atomic<uint8_t> playing;     // 1 between start and stop (publishes the module to the mixing)
    RelaxedAtomic<int> tick;          // tick within the row, 0 = the row's first tick
    RelaxedAtomic<int> speed;         // ticks per row (0 acts as 1)
    RelaxedAtomic<int> tempo;         // beats per minute
    RelaxedAtomic<int> row;           // current row
    RelaxedAtomic<int> orderPos;      // current index into orders
    RelaxedAtomic<int> patternDelay;  // rows still to wait
    RelaxedAtomic<int> extraTicks;    // IT fine pattern delay: ticks still to add to the row
    uint8_t rowDelaySet;              // IT: an SEx of the row being played has set the pattern delay
    int loopBackRow;                  // XM: the row a pattern loop last went back to in this pattern
    RelaxedAtomic<int> nextRow;       // row to take at the next row start, -1 none
    RelaxedAtomic<int> nextOrder;     // order index to take at the next row start, -1 none
    TickHandler tickHandler;          // the format's tick routine, called once per tick
    EffectHook effectHook;            // optional; called with the parameter of the hook effect
    MidiMacros midiMacros;            // IT: the Zxx macros
    uint8_t profile;                  // PROFILE_ORIGINAL or PROFILE_TRACKER (player/profile.h)
    Cell** noteByte253Cells;          // IT: the cells whose note byte was 253 (NOTE_CUT or NOTE_FADE by the
    int noteByte253Count;             // rules, SetPlaybackProfile), noteByte253Count of them; null if none
    const PlaybackRules* rules;       // the profile's rules for this format; null = original
};

// The global sample registry: every sample of every loaded module sits in one slot.
struct SampleTable {
    SampleRecord** slots;  // capacity entries, empty = null
    int capacity;          // multiple of 256; 0 = no registry
};

// The player's part of a sound context (audio/sound_driver.h): what the control interface and the
// voice layer keep between calls.
struct PlayerState {
    // Head of the circular list of started modules, linked through next/prev; the mixing pass
    // walks it. PlayModule links a module completely and sets playing last (release); StopModule
    // clears playing first and unlinks only after no pass is running.
    Module playingModules{};
    int outputRate = 0;            // Hz given to the last OpenOutput (0 before the first)
    uint8_t loadStatus = LOAD_OK;  // result of the last load (brix/player.h)
    uint8_t playerError = 0;       // last player or driver error (brix/player.h)
    int nextVoice = 0;             // rotating start position of FindVoice, 0..VoiceCount-1
    // The driver OpenOutput opened (null while closed): closing and the voices always go to it,
    // even if a setting call changed CurrentDriver in the meantime.
    SoundDriver* openedDriver = nullptr;
    // Exists from OpenOutput to CloseOutput (created on the spot if a sample is made without it).
    SampleTable sampleRegistry = {nullptr, 0};
    // Every registry slot below this one is occupied, so the search for the lowest empty slot
    // starts here (a module of thousands of samples would otherwise cost a scan per sample).
    int lowestFreeSlot = 0;
    PlayerState()
    {
        playingModules.next = &playingModules;
        playingModules.prev = &playingModules;
    }
    PlayerState(const PlayerState&) = delete;
    PlayerState& operator=(const PlayerState&) = delete;
};

#define PlayingModules (ActiveSound->player->playingModules)
#define OutputRate (ActiveSound->player->outputRate)
#define LoadStatus (ActiveSound->player->loadStatus)
#define PlayerError (ActiveSound->player->playerError)
#define NextVoice (ActiveSound->player->nextVoice)
#define OpenedDriver (ActiveSound->player->openedDriver)
#define SampleRegistry (ActiveSound->player->sampleRegistry)
#define LowestFreeSlot (ActiveSound->player->lowestFreeSlot)

// The silent stand-in for a missing sample or instrument: no data, length 0, volume 0.
extern SampleRecord InvalidSample;

// A zero-filled module with empty lists and no hook; null with LoadStatus 2 when out of memory.
Module* NewModule();
// FreeModule (brix/player.h) stops and frees a module with everything it owns.
// A zero-filled sample with the defaults, in the given registry slot (-1 = the lowest empty one;
// a sample already there is freed first). Null with PlayerError 9 when out of memory.
SampleRecord* NewSample(int slot);
// Allocates a sample's data: bytes plus 256 zero bytes of slack (the mixer reads ahead). Any
// earlier data is released. False when out of memory (data is then null).
bool AllocSampleData(SampleRecord* sample, size_t bytes);
// Releases a sample's data; data becomes null.
void FreeSampleData(SampleRecord* sample);
// Gives a sample with data and a sustain loop (sustainLoopMode, within its frames) its
// sustainView; true also when it has none to make. False when out of memory.
bool MakeSustainView(SampleRecord* sample);
// Stops every voice playing the sample (while the output is open), empties its registry slot and
// frees its data and record; null does nothing.
void FreeSample(SampleRecord* sample);
// Frees the registry table (the sample records stay with their modules).
void FreeSampleRegistry();

}  // namespace brix
