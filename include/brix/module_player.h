/// \file module_player.h
/// brix::ModulePlayer: a module player object that renders into the caller's buffer.
///
/// A ModulePlayer opens a MOD, S3M, XM or IT module from a file or from memory, describes it
/// (format, tracker, title, message, channels, orders, patterns, names, pattern cells), tells its
/// duration and position, seeks, repeats, pauses, mutes channels and selects sub-songs, and renders
/// any number of frames of 16-bit or float samples, stereo or mono, at any rate from 8000 to
/// 192000 Hz, on the calling thread. It needs no sound device, clock or display.
///
/// Threading: each player owns everything its render needs, so two players may be used at once on
/// two threads, each sounding exactly as it would alone. One player is used by one thread at a
/// time (calls on one player from two threads at once must be serialised by the caller). A player
/// does not touch the control interface of brix/player.h, which keeps playing as it does.
#pragma once

#include "brix/export.h"
#include "brix/player.h"
#include "brix/sound.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace brix {

/// Failure codes of a ModulePlayer (and of the C API, brix/module_player_c.h).
///@{
constexpr int MODULE_PLAYER_OK = 0;
constexpr int MODULE_PLAYER_CANNOT_OPEN = 1;   ///< the file cannot be opened or read
constexpr int MODULE_PLAYER_NO_MEMORY = 2;     ///< out of memory
constexpr int MODULE_PLAYER_NOT_A_MODULE = 3;  ///< none of the four formats recognised the data
constexpr int MODULE_PLAYER_OLD_IT = 4;        ///< IT file older than 2.00 (see oldImpulseTracker)
constexpr int MODULE_PLAYER_DAMAGED = 5;       ///< the module's headers point past its end
constexpr int MODULE_PLAYER_BAD_SETTING = 16;  ///< a setting is out of its range
constexpr int MODULE_PLAYER_NO_OUTPUT = 17;    ///< the mixing output cannot be made (no memory)
constexpr int MODULE_PLAYER_NOT_OPEN = 18;     ///< the call needs an open module
///@}

/// Words for a failure code: "ok", "cannot open the file", ...; "unknown error" for other values.
BRIX_API const char* ModulePlayerErrorText(int code);

/// Repeat counts for ModulePlayer::SetRepeatCount.
constexpr int REPEAT_FOREVER = -1;  ///< the song never ends: it plays on where it loops

/// How a ModulePlayer mixes; the defaults are modplay's.
struct ModulePlayerSettings {
    int rate = 48000;               ///< output rate, 8000..192000 Hz
    int mixer = MIXER_CHOICE_SINC;  ///< MIXER_CHOICE_* (brix/sound.h)
    int profile = PROFILE_TRACKER;  ///< PROFILE_TRACKER or PROFILE_ORIGINAL (brix/player.h)
    int rampMs = 2;                 ///< volume ramp of the interpolating mixers, 0..10 ms (an XM in the
                                    ///< tracker profile ramps as FastTracker 2 does)
    double gainDb = 0;              ///< output gain, -48..48 dB (on top of the module's own level)
    int voices = 0;                 ///< voices to mix, 1..256; 0 = enough for the module
    bool oldImpulseTracker = true;  ///< IT files older than 2.00 load (false: they fail, MODULE_PLAYER_OLD_IT)
    /// Frames mixed at once, as a time, 1..1000 ms: Order(), Row() and Level() run ahead of the
    /// sound handed out by at most one pass. The sound does not depend on it.
    int passMs = 100;
};

/// The result of opening a module: a failure code and its words.
struct ModulePlayerResult {
    int code = MODULE_PLAYER_OK;  ///< MODULE_PLAYER_*
    std::string text;             ///< what went wrong, naming the file when there is one
    /// True for success.
    explicit operator bool() const { return code == MODULE_PLAYER_OK; }
};

/// One pattern cell as the file stores it, and as the trackers show it.
struct PatternCell {
    int note = 0;        ///< 0 none, 1..120 (1 = C-0), NOTE_OFF_VALUE or NOTE_CUT_VALUE
    int instrument = 0;  ///< 0 none, 1-based
    int volume = -1;     ///< the volume column's value in the format's own terms, -1 none
    int effect = 0;      ///< 0 none; the format's effect letter ('A'..'Z') or digit ('0'..'9')
    int param = 0;       ///< the effect's parameter, 0..255
    /// The tracker's text of the cell: note, instrument, volume column and effect, e.g.
    /// "C-5 01 v64 A06" or "... .. ... ..." for an empty cell.
    std::string text;
};

/// Special notes of PatternCell::note.
///@{
constexpr int NOTE_OFF_VALUE = 255;  ///< key off (XM, IT note off; S3M note cut)
constexpr int NOTE_CUT_VALUE = 254;  ///< IT note cut
///@}

/// A sub-song: a part of the order list that the song from order 0 never reaches.
struct SubSong {
    int firstOrder = 0;  ///< the order it starts at
    double seconds = 0;  ///< its length, played once
};

/// One channel's level, for meters: 0 silence, 1 full scale.
struct ChannelLevel {
    float left = 0;   ///< the left channel's level
    float right = 0;  ///< the right channel's level
};

/// Sample loops of SampleInfo::loop.
///@{
constexpr int SAMPLE_LOOP_NONE = 0;       ///< plays once
constexpr int SAMPLE_LOOP_FORWARD = 1;    ///< repeats its loop from the start
constexpr int SAMPLE_LOOP_PING_PONG = 2;  ///< plays its loop forwards and backwards in turn
///@}

/// One sample as the module stores it.
struct SampleInfo {
    int number = 0;               ///< 1-based: in the module's table, or in its XM instrument's own
    std::string name;             ///< printable ASCII, trailing blanks dropped
    uint32_t length = 0;          ///< frames
    uint32_t loopStart = 0;       ///< frames
    uint32_t loopLength = 0;      ///< frames
    int loop = SAMPLE_LOOP_NONE;  ///< SAMPLE_LOOP_*
    int volume = 0;               ///< default volume, 0..64
    uint32_t rate = 0;            ///< playback rate of middle C, Hz
    int bits = 8;                 ///< 8 or 16
    bool stereo = false;          ///< two channels a frame
};

/// An instrument's envelope (volume, panning or pitch) as its tracker shows it.
struct EnvelopeInfo {
    bool on = false;       ///< it shapes the notes
    bool sustain = false;  ///< it holds between sustainStart and sustainEnd while the key is down
    bool loop = false;     ///< it loops between loopStart and loopEnd
    int sustainStart = 0;  ///< point index (XM: one point, sustainStart == sustainEnd)
    int sustainEnd = 0;    ///< point index
    int loopStart = 0;     ///< point index
    int loopEnd = 0;       ///< point index
    /// Points as (tick, value); fewer than 2 points: an envelope never drawn.
    std::vector<std::pair<int, int>> points;
};

/// What one note of an instrument's keyboard plays.
struct KeyInfo {
    int sample = 0;  ///< 1-based sample (XM: of the instrument's own), 0 nothing
    int note = 0;    ///< the note it plays as, 0 = C-0
};

/// An XM or IT instrument as its tracker shows it (values in the file's own terms).
struct InstrumentInfo {
    std::string name;                 ///< printable ASCII, trailing blanks dropped
    int fadeout = 0;                  ///< the file's fadeout value
    int vibratoType = 0;              ///< XM auto-vibrato wave: 0 sine, 1 square, 2 ramp down, 3 ramp up
    int vibratoSweep = 0;             ///< XM auto-vibrato sweep
    int vibratoDepth = 0;             ///< XM auto-vibrato depth (0: no vibrato)
    int vibratoRate = 0;              ///< XM auto-vibrato rate
    int globalVolume = 0;             ///< IT, 0..128
    int defaultPan = -1;              ///< IT, 0..64; -1 when the sample and the channel pan
    int newNoteAction = 0;            ///< IT: 0 cut, 1 continue, 2 note off, 3 note fade
    int duplicateCheckType = 0;       ///< IT: 0 off, 1 note, 2 sample, 3 instrument
    int duplicateCheckAction = 0;     ///< IT: 0 cut, 1 note off, 2 note fade
    int pitchPanSeparation = 0;       ///< IT, -32..32
    int pitchPanCentre = 0;           ///< IT, a note, 0 = C-0
    int randomVolume = 0;             ///< IT, percent
    int randomPan = 0;                ///< IT
    EnvelopeInfo volumeEnvelope;      ///< volume
    EnvelopeInfo panningEnvelope;     ///< panning
    EnvelopeInfo pitchEnvelope;       ///< IT pitch (or filter)
    std::vector<KeyInfo> keyboard;    ///< one entry a note from C-0: 96 for XM, 120 for IT
    int ownSamples = 0;               ///< XM: samples the instrument owns (up to 16); IT: 0
    std::vector<SampleInfo> samples;  ///< XM: those of its own samples that are stored
};

/// A module player that renders into the caller's buffer.
class BRIX_API ModulePlayer {
public:
    ModulePlayer();
    ~ModulePlayer();
    ModulePlayer(const ModulePlayer&) = delete;
    ModulePlayer& operator=(const ModulePlayer&) = delete;

    // ---- Opening ----

    /// Opens a module file with the settings; any module open before is closed first.
    ModulePlayerResult Open(const char* fileName, const ModulePlayerSettings& settings = {});
    /// Opens a module from bytes in memory (copied).
    ModulePlayerResult OpenMemory(const void* bytes, size_t size, const ModulePlayerSettings& settings = {});
    /// Closes the module; the player can open another.
    void Close();
    /// True while a module is open.
    bool IsOpen() const;
    /// The settings in use (after an open).
    const ModulePlayerSettings& Settings() const;

    // ---- What the module is ----

    /// "MOD", "S3M", "XM" or "IT"; "" when closed.
    std::string Format() const;
    /// The tracker that saved it as far as the file tells ("ProTracker", "Scream Tracker 3.20",
    /// "FastTracker 2", "Impulse Tracker 2.14", "ModPlug Tracker", ...).
    std::string Tracker() const;
    /// The song's title, printable ASCII, trailing blanks dropped.
    std::string Title() const;
    /// The IT song message; for formats without one, the instrument or sample names, one a line
    /// (where trackers' users keep their notes).
    std::string Message() const;
    int Channels() const;     ///< channels of the patterns
    int Orders() const;       ///< entries of the order list in use
    int Patterns() const;     ///< patterns stored
    int Instruments() const;  ///< instruments (XM, IT; 0 for MOD and S3M)
    int Samples() const;      ///< samples (XM: those of all its instruments)
    /// The name of instrument index (0-based), "" out of range.
    std::string InstrumentName(int index) const;
    /// The name of sample index (0-based; XM counts its instruments' samples in turn), "" out of range.
    std::string SampleName(int index) const;
    /// The file's variant as the format table names it ("ProTracker 4 channels" ...), "" when
    /// the format has one kind of file.
    std::string Variant() const;
    /// The order the song goes on at after its last (the file's restart position).
    int RestartOrder() const;
    int InitialSpeed() const;  ///< ticks a row at the start
    int InitialTempo() const;  ///< beats a minute at the start
    /// False for an IT song that plays its samples directly (its instruments are not used).
    bool UsesInstruments() const;
    /// S3M instruments of the AdLib FM chip, which the player does not play (it has no FM
    /// synthesis): they are silent.
    int AdlibInstruments() const;
    /// S3M channels set to the AdLib FM chip, whose cells the player drops.
    int AdlibChannels() const;
    /// The module's own level in dB, which the interpolating mixers apply beside the gain.
    double LevelDb() const;
    /// Voices the player mixes (the setting, or enough for the module when it is 0).
    int Voices() const;
    /// Instrument index (0-based) in full; an empty one out of range.
    InstrumentInfo InstrumentAt(int index) const;
    /// The module's sample table (MOD, S3M, IT; empty for XM, which keeps its samples in its
    /// instruments): entries, and entry index (0-based; number 0 when empty or out of range).
    int SampleTableSize() const;
    SampleInfo SampleAt(int index) const;  ///< see SampleTableSize
    /// The pattern played at order index, -1 out of range (or a skip or end marker of IT and S3M).
    int OrderPattern(int order) const;
    /// Rows of a pattern, 0 out of range.
    int PatternRows(int pattern) const;
    /// One cell of a pattern; an empty cell out of range.
    PatternCell Cell(int pattern, int row, int channel) const;

    // ---- Time ----

    /// Seconds the selected sub-song plays once, by modplay's rule: it ends where it first plays
    /// a row it has already played (see the README beside `--seconds`); its play, its repeats and
    /// SeekOrder follow the same walk. A player opened to repeat forever finds it here, on
    /// the first call (the walk through the song costs a few ms); any other finds it at open.
    double Duration() const;
    /// Seconds of song time rendered since the start of the sub-song.
    double Position() const;
    /// The order playing now (as far as mixed).
    int Order() const;
    /// The pattern of the order playing now, -1 when closed.
    int Pattern() const;
    /// The row playing now.
    int Row() const;
    int Speed() const;  ///< ticks a row now
    int Tempo() const;  ///< beats a minute now
    /// Moves to song time seconds (clamped to 0..); the sound resumes there.
    bool Seek(double seconds);
    /// Moves to the start of row of order; false out of range.
    bool SeekOrder(int order, int row = 0);
    /// How many times the song repeats after its first pass: 0 (the default) once, n more
    /// times, REPEAT_FOREVER never ending.
    void SetRepeatCount(int count);
    /// The repeat count in force (kept from one module to the next).
    int RepeatCount() const;
    /// True once the song (with its repeats) has been rendered to its end.
    bool Ended() const;
    /// Frames the selected sub-song renders from its start with its repeats, at the rate; -1 when
    /// it repeats forever.
    int64_t LengthFrames() const;

    // ---- Playing ----

    /// While paused, Render gives silence and the song stands still.
    void SetPaused(bool paused);
    /// True while paused.
    bool Paused() const;
    /// The output gain in dB (-48..48), at once.
    void SetGain(double gainDb);
    /// Mutes or unmutes a channel (its notes go on, silently).
    void SetChannelMuted(int channel, bool muted);
    /// True while a channel is muted.
    bool ChannelMuted(int channel) const;
    /// The level of a channel's sounding notes now.
    ChannelLevel Level(int channel) const;
    /// Sub-songs: the first is the song from order 0; more where the order list holds songs the
    /// first never reaches. (The first call walks every song.)
    int SubSongs() const;
    /// Sub-song index, an empty one out of range.
    SubSong SubSongAt(int index) const;
    /// Selects and restarts a sub-song; false out of range.
    bool SelectSubSong(int index);
    /// The sub-song selected (0 after an open).
    int SelectedSubSong() const;

    // ---- Rendering ----

    /// Renders up to frames frames into out: interleaved left/right when channels is 2, one
    /// value (the mean of both) a frame when channels is 1. Returns the frames written: fewer
    /// than asked only at the end of the song (0 after it, or when closed). While paused it
    /// writes frames frames of silence.
    size_t Render(int16_t* out, size_t frames, int channels = 2);
    /// The same in floats, full scale at 1.0.
    size_t Render(float* out, size_t frames, int channels = 2);

private:
    struct State;
    std::unique_ptr<State> state;
};

}  // namespace brix
