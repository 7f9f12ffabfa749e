// module_player_test.cpp -- brix::ModulePlayer: every capability against a small built song, the pull
// render against the push path for the golden cases, and two players rendering at once.
#include "fixture_song.h"
#include "../support/scratch.h"

#include "audio/dsound_output.h"
#include "audio/sound_driver.h"
#include "platform/headless/headless_audio.h"
#include "platform/platform.h"
#include "player/player.h"
#include "player/player_context.h"
#include "player/profile.h"
#include "player/song_length.h"

#include <brix/testing/headless.h>
#include <brix/testing/headless_audio.h>
#include <brix/module_player.h>
#include <brix/sound_stream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace brix;

namespace {

namespace fs = std::filesystem;

// Checks ModulePlayer by comparing what it reports and renders with a second source for the same
// answer. The capability table opens the small built MOD through Opened and compares with frame
// counts worked out from its rows. The golden cases compare the player's bytes with those of the
// control interface, which is driven by process-wide settings, and the sub-song tests compare each
// end with a direct SongFramesFrom walk. The threaded and streamed renders are compared with the
// same render done alone. Tests that need the module corpus skip themselves when its folder is
// absent.
constexpr int RATE = 8000;  // a tick is 160 frames, a row 960
// Orders 0 and 1, before the jump back: 128 rows of 960 frames, 122880 frames or 15.36 seconds.
const uint64_t SONG_FRAMES = FixtureRowFrames(2 * FIXTURE_ROWS, RATE);

ModulePlayerSettings FixtureSettings(int mixer = MIXER_CHOICE_SINC)
{
    ModulePlayerSettings settings;
    settings.rate = RATE;
    settings.mixer = mixer;
    return settings;
}

// A player with the fixture open.
struct Opened {
    ModulePlayer player;
    // The song bytes are gone when the constructor returns, so the checks depend on the player
    // needing them no longer after OpenMemory. A constructor cannot use ASSERT, which returns, so
    // a failed open is recorded and the check runs on with a closed player.
    explicit Opened(const ModulePlayerSettings& settings = FixtureSettings())
    {
        const std::vector<uint8_t> song = FixtureSong();
        const ModulePlayerResult result = player.OpenMemory(song.data(), song.size(), settings);
        EXPECT_TRUE(result) << result.text;
    }
};

// Collects interleaved stereo, two values a frame, in pieces of at most chunk frames; 2500 frames
// arrive as 1000, 1000 and 500. A render of 0 ends the loop early, so the result can be shorter
// than asked and callers that care compare its size.
std::vector<int16_t> RenderFrames(ModulePlayer& player, size_t frames, size_t chunk = 1000)
{
    std::vector<int16_t> out;
    std::vector<int16_t> buffer(chunk * 2);
    while (out.size() < frames * 2) {
        const size_t got = player.Render(buffer.data(), std::min(chunk, frames - out.size() / 2), 2);
        if (got == 0)
            break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got * 2));
    }
    return out;
}

// Frames until the player says the song has ended.
uint64_t FramesToEnd(ModulePlayer& player)
{
    std::vector<int16_t> buffer(4096 * 2);
    uint64_t total = 0;
    // Ends when a render returns 0, so the player must have a finite repeat count and must not be
    // paused; a paused player keeps returning full pieces of silence.
    for (size_t got; (got = player.Render(buffer.data(), 4096, 2)) > 0;)
        total += got;
    return total;
}

// Root mean square over both channels together. The callers use the ratio of two of these, so the
// unit does not matter; empty input gives 0 instead of a division by zero.
double Rms(const std::vector<int16_t>& pcm)
{
    double sum = 0;
    for (int16_t v : pcm)
        sum += static_cast<double>(v) * v;
    return pcm.empty() ? 0 : std::sqrt(sum / static_cast<double>(pcm.size()));
}

// An empty vector counts as silent, so a render that returned nothing also fails a check for
// sound.
bool Silent(const std::vector<int16_t>& pcm)
{
    for (int16_t v : pcm)
        if (v != 0)
            return false;
    return true;
}

// ---- The capabilities, one table ----

struct Capability {
    const char* name;
    // A plain function pointer, which a lambda converts to only without captures; each check
    // therefore builds its own players and shares none with another.
    void (*check)();
};

const Capability CAPABILITIES[] = {
    {"metadata",
     [] {
         Opened o;
         EXPECT_EQ(o.player.Format(), "MOD");
         EXPECT_EQ(o.player.Tracker(), "ProTracker");
         EXPECT_EQ(o.player.Title(), FIXTURE_TITLE);
         // The file has no message text of its own; what is expected is the one sample name that
         // is not empty.
         EXPECT_EQ(o.player.Message(), FIXTURE_SAMPLE);
         EXPECT_EQ(o.player.Channels(), 4);
         EXPECT_EQ(o.player.Orders(), 3);
         EXPECT_EQ(o.player.Patterns(), 3);
         EXPECT_EQ(o.player.Instruments(), 0);
         EXPECT_EQ(o.player.Samples(), 31);
         EXPECT_EQ(o.player.SampleName(0), FIXTURE_SAMPLE);
         // Indices count from 0, so 31 is one past the last sample. Out of range gives an empty
         // value here, -1 for an order's pattern and 0 for a pattern's rows.
         EXPECT_EQ(o.player.SampleName(31), "");
         EXPECT_EQ(o.player.OrderPattern(2), 2);
         EXPECT_EQ(o.player.OrderPattern(3), -1);
         EXPECT_EQ(o.player.PatternRows(0), FIXTURE_ROWS);
         EXPECT_EQ(o.player.PatternRows(3), 0);
     }},
    {"the header and the sample table in full",
     [] {
         Opened o;
         EXPECT_EQ(o.player.Variant(), "ProTracker");
         EXPECT_EQ(o.player.InitialSpeed(), 6);
         EXPECT_EQ(o.player.InitialTempo(), 125);
         EXPECT_EQ(o.player.Speed(), 6);
         EXPECT_EQ(o.player.Tempo(), 125);
         EXPECT_FALSE(o.player.UsesInstruments());
         EXPECT_GE(o.player.Voices(), 4);
         EXPECT_EQ(o.player.SampleTableSize(), 31);
         const SampleInfo square = o.player.SampleAt(0);
         // The number counts from 1 while the index counts from 0. That leaves 0 free to mark an
         // empty result, as for the indices 31 and -1 below.
         EXPECT_EQ(square.number, 1);
         EXPECT_EQ(square.name, FIXTURE_SAMPLE);
         // The header gives 32 words, and the player reports 64 sample frames, since the data is
         // 8-bit mono.
         EXPECT_EQ(square.length, 64u);
         EXPECT_EQ(square.loopStart, 0u);
         EXPECT_EQ(square.loopLength, 64u);
         EXPECT_EQ(square.loop, SAMPLE_LOOP_FORWARD);
         EXPECT_EQ(square.volume, 64);
         EXPECT_EQ(square.bits, 8);
         EXPECT_FALSE(square.stereo);
         EXPECT_EQ(o.player.SampleAt(31).number, 0);
         EXPECT_EQ(o.player.SampleAt(-1).number, 0);
         // MOD has no instruments: an empty one.
         EXPECT_TRUE(o.player.InstrumentAt(0).keyboard.empty());
         // A player that never opened a song must answer these queries too, with zeros and empty
         // text.
         ModulePlayer closed;
         EXPECT_EQ(closed.SampleTableSize(), 0);
         EXPECT_EQ(closed.Variant(), "");
         EXPECT_EQ(closed.Voices(), 0);
     }},
    {"pattern cells as trackers show them",
     [] {
         Opened o;
         const PatternCell first = o.player.Cell(0, 0, 0);
         EXPECT_GT(first.note, 0);
         EXPECT_EQ(first.instrument, 1);
         // The first three characters are the note name, which is left out here: the check fixes
         // the columns, not how octaves are numbered.
         EXPECT_EQ(first.text.substr(3), " 01 ... ...");
         const PatternCell jump = o.player.Cell(1, 63, 3);
         EXPECT_EQ(jump.effect, 'B');
         EXPECT_EQ(jump.param, 0);
         EXPECT_EQ(jump.text, "... .. ... B00");
         EXPECT_EQ(o.player.Cell(0, 1, 0).text, "... .. ... ...");
         // Pattern 9 does not exist, and its cell reads the same as the blank one above.
         EXPECT_EQ(o.player.Cell(9, 0, 0).text, "... .. ... ...");
         // An octave higher, the same name with the next octave's digit.
         const PatternCell high = o.player.Cell(0, 0, 1);
         // Channel 1 plays period 214, half of channel 0's 428. Half the period is twice the
         // pitch: one octave, 12 semitones.
         EXPECT_EQ(high.note, first.note + 12);
         EXPECT_EQ(high.text.substr(0, 2), first.text.substr(0, 2));
     }},
    {"duration by modplay's rule",
     [] {
         Opened o;
         EXPECT_DOUBLE_EQ(o.player.Duration(), static_cast<double>(SONG_FRAMES) / RATE);
         EXPECT_EQ(o.player.LengthFrames(), static_cast<int64_t>(SONG_FRAMES));
     }},
    {"renders to the end of the song, then nothing",
     [] {
         Opened o;
         EXPECT_FALSE(o.player.Ended());
         EXPECT_EQ(FramesToEnd(o.player), SONG_FRAMES);
         EXPECT_TRUE(o.player.Ended());
         int16_t frame[2];
         // A render after the end stays at 0 and does not start the song again.
         EXPECT_EQ(o.player.Render(frame, 1, 2), 0u);
     }},
    {"repeat count: once, n times, for ever",
     [] {
         Opened o;
         // The count is of repeats after the first pass: 2 gives three passes, 368640 frames.
         o.player.SetRepeatCount(2);
         EXPECT_EQ(o.player.LengthFrames(), static_cast<int64_t>(3 * SONG_FRAMES));
         EXPECT_EQ(FramesToEnd(o.player), 3 * SONG_FRAMES);
         // Set on a song that has already ended, this brings it back to life: Ended turns false
         // and a further whole pass can be rendered.
         o.player.SetRepeatCount(REPEAT_FOREVER);
         EXPECT_EQ(o.player.LengthFrames(), -1);
         EXPECT_FALSE(o.player.Ended());
         EXPECT_EQ(RenderFrames(o.player, SONG_FRAMES).size(), 2 * SONG_FRAMES);
         o.player.SetRepeatCount(0);
         EXPECT_EQ(o.player.LengthFrames(), static_cast<int64_t>(SONG_FRAMES));
     }},
    {"opened to play for ever: the length when first asked, the same sound",
     [] {
         const std::vector<uint8_t> song = FixtureSong();
         Opened once;
         const std::vector<int16_t> expected = RenderFrames(once.player, SONG_FRAMES);
         // asked before the render, during it, after it, or not at all
         for (int ask : {0, 1, 2, 3}) {
             ModulePlayer player;
             // Set before the open, so the player has to keep the count across OpenMemory, and the
             // song is already endless when it is loaded.
             player.SetRepeatCount(REPEAT_FOREVER);
             ASSERT_TRUE(player.OpenMemory(song.data(), song.size(), FixtureSettings()));
             EXPECT_EQ(player.LengthFrames(), -1);
             EXPECT_FALSE(player.Ended());
             // Duration and the sub-song's seconds still give the length of one pass, although
             // LengthFrames is -1 for an endless song. Working that length out must not disturb
             // the sound, which is why it is asked at different moments.
             if (ask == 0)
                 EXPECT_DOUBLE_EQ(player.Duration(), static_cast<double>(SONG_FRAMES) / RATE);
             std::vector<int16_t> sound = RenderFrames(player, SONG_FRAMES / 2);
             if (ask == 1)
                 EXPECT_EQ(player.SubSongAt(0).seconds, static_cast<double>(SONG_FRAMES) / RATE);
             const std::vector<int16_t> rest = RenderFrames(player, SONG_FRAMES - SONG_FRAMES / 2);
             sound.insert(sound.end(), rest.begin(), rest.end());
             // Compared inside EXPECT_TRUE so that a mismatch prints one line and not the contents
             // of two vectors of 245760 samples.
             EXPECT_TRUE(sound == expected) << "asked " << ask;
             if (ask == 2) {
                 // Exactly one pass has been rendered at this point, so taking the repeats away
                 // leaves the player at the end at once.
                 player.SetRepeatCount(0);
                 EXPECT_EQ(player.LengthFrames(), static_cast<int64_t>(SONG_FRAMES));
                 EXPECT_TRUE(player.Ended());
             }
         }
     }},
    {"position follows the render",
     [] {
         Opened o;
         RenderFrames(o.player, FixtureRowFrames(10, RATE));
         // Ten rows are 9600 frames, 1.2 seconds. The position counts frames handed to the caller,
         // while the row below may already belong to sound mixed ahead.
         EXPECT_DOUBLE_EQ(o.player.Position(), static_cast<double>(FixtureRowFrames(10, RATE)) / RATE);
         EXPECT_EQ(o.player.Order(), 0);
         EXPECT_EQ(o.player.Pattern(), 0);
         // The pass in progress runs at most a few rows ahead.
         EXPECT_GE(o.player.Row(), 9);
         EXPECT_LE(o.player.Row(), 11);
     }},
    {"seek to a time",
     [] {
         Opened o;
         // 66 rows and 500 frames are 63860 frames. The 500 is less than a row of 960, so the
         // target lies inside row 2 of order 1, away from any row's start, and 59020 frames remain
         // to the end.
         const uint64_t target = FixtureRowFrames(FIXTURE_ROWS + 2, RATE) + 500;
         ASSERT_TRUE(o.player.Seek(static_cast<double>(target) / RATE));
         EXPECT_DOUBLE_EQ(o.player.Position(), static_cast<double>(target) / RATE);
         EXPECT_EQ(o.player.Order(), 1);
         EXPECT_EQ(o.player.Row(), 2);
         EXPECT_EQ(FramesToEnd(o.player), SONG_FRAMES - target);
         // Back to the start: the same sound as a fresh player's.
         // Past the end: nothing more to render; before the start or not a number: the start.
         ASSERT_TRUE(o.player.Seek(1e30));
         EXPECT_TRUE(o.player.Ended());
         ASSERT_TRUE(o.player.Seek(std::nan("")));
         EXPECT_DOUBLE_EQ(o.player.Position(), 0);
         ASSERT_TRUE(o.player.Seek(-5));
         EXPECT_DOUBLE_EQ(o.player.Position(), 0);
         ASSERT_TRUE(o.player.Seek(0));
         Opened fresh;
         // The player has been through several seeks by now; equality with a fresh one shows that
         // nothing of them is left in the sound.
         EXPECT_EQ(RenderFrames(o.player, 4000), RenderFrames(fresh.player, 4000));
     }},
    {"seek to an order and row",
     [] {
         Opened o;
         ASSERT_TRUE(o.player.SeekOrder(1, 10));
         EXPECT_EQ(o.player.Order(), 1);
         EXPECT_EQ(o.player.Row(), 10);
         // 74 rows are 71040 frames, 8.88 seconds from the start of the song.
         EXPECT_DOUBLE_EQ(o.player.Position(), static_cast<double>(FixtureRowFrames(FIXTURE_ROWS + 10, RATE)) / RATE);
         // The same sound as a seek to that time.
         Opened byTime;
         ASSERT_TRUE(byTime.player.Seek(o.player.Position()));
         EXPECT_EQ(RenderFrames(o.player, 3000), RenderFrames(byTime.player, 3000));
         // Both arguments are one past their range: the orders are 0 to 2 and the rows 0 to 63.
         EXPECT_FALSE(o.player.SeekOrder(3, 0));
         EXPECT_FALSE(o.player.SeekOrder(0, FIXTURE_ROWS));
     }},
    {"pause gives silence and holds the song",
     [] {
         Opened o;
         // 2000 frames end within row 2, while the looped notes of row 0 are still sounding, so
         // the pause cuts into live sound.
         RenderFrames(o.player, 2000);
         const double at = o.player.Position();
         o.player.SetPaused(true);
         EXPECT_TRUE(o.player.Paused());
         const std::vector<int16_t> paused = RenderFrames(o.player, 3000);
         EXPECT_EQ(paused.size(), 6000u);
         EXPECT_TRUE(Silent(paused));
         EXPECT_DOUBLE_EQ(o.player.Position(), at);
         o.player.SetPaused(false);
         // Resumed, the sound goes on as if never paused.
         Opened straight;
         RenderFrames(straight.player, 2000);
         // The paused player delivered 3000 more frames than the other one, yet both continue from
         // frame 2000 of the song.
         EXPECT_EQ(RenderFrames(o.player, 2000), RenderFrames(straight.player, 2000));
     }},
    {"gain",
     [] {
         Opened loud;
         Opened soft;
         // 20 * log10(0.5) is -6.0206, so this gain halves the amplitude. The tolerance below
         // leaves room for rounding to 16-bit values.
         soft.player.SetGain(-6.0206);
         const double ratio = Rms(RenderFrames(soft.player, 4000)) / Rms(RenderFrames(loud.player, 4000));
         EXPECT_NEAR(ratio, 0.5, 0.01);
     }},
    {"gain on the show's mixers",
     [] {
         // FixtureSettings chooses the sinc mixer by default, which the entry above covers; here
         // the mixer has to be named.
         Opened loud(FixtureSettings(MIXER_CHOICE_STANDARD));
         Opened soft(FixtureSettings(MIXER_CHOICE_STANDARD));
         soft.player.SetGain(-6.0206);
         const double ratio = Rms(RenderFrames(soft.player, 4000)) / Rms(RenderFrames(loud.player, 4000));
         EXPECT_NEAR(ratio, 0.5, 0.01);
     }},
    {"muting channels",
     [] {
         Opened all;
         Opened oneMuted;
         Opened bothMuted;
         // Channel numbers count from 0. The first pattern has notes on channels 0 and 1 alone,
         // and 4000 frames stay inside it, so muting both must leave pure silence and muting one
         // must leave a different sound.
         oneMuted.player.SetChannelMuted(1, true);
         bothMuted.player.SetChannelMuted(0, true);
         bothMuted.player.SetChannelMuted(1, true);
         EXPECT_TRUE(oneMuted.player.ChannelMuted(1));
         EXPECT_FALSE(oneMuted.player.ChannelMuted(0));
         const std::vector<int16_t> full = RenderFrames(all.player, 4000);
         const std::vector<int16_t> one = RenderFrames(oneMuted.player, 4000);
         EXPECT_TRUE(Silent(RenderFrames(bothMuted.player, 4000)));
         EXPECT_FALSE(Silent(one));
         EXPECT_NE(one, full);
     }},
    {"channel levels",
     [] {
         Opened o;
         // 500 frames are about half of row 0, where channel 0 has just started its looped note.
         // Channel 2 has no note before pattern 2, and channel 9 does not exist; both read 0.
         RenderFrames(o.player, 500);
         EXPECT_GT(o.player.Level(0).left, 0.1f);
         EXPECT_GT(o.player.Level(0).right, 0.1f);
         EXPECT_EQ(o.player.Level(2).left, 0.0f);
         EXPECT_EQ(o.player.Level(9).left, 0.0f);
         o.player.SetChannelMuted(0, true);
         // No render lies between the mute and this reading, so a muted channel has to show 0 at
         // once and not after the next pass.
         EXPECT_EQ(o.player.Level(0).left, 0.0f);
     }},
    {"sub-songs",
     [] {
         Opened o;
         ASSERT_EQ(o.player.SubSongs(), 2);
         EXPECT_EQ(o.player.SubSongAt(0).firstOrder, 0);
         EXPECT_DOUBLE_EQ(o.player.SubSongAt(0).seconds, static_cast<double>(SONG_FRAMES) / RATE);
         EXPECT_EQ(o.player.SubSongAt(1).firstOrder, 2);
         // Order 2 runs on into orders 0 and 1 and ends at the jump back.
         const uint64_t second = FixtureRowFrames(3 * FIXTURE_ROWS, RATE);
         // 192 rows of 960 frames are 184320 frames, 23.04 seconds.
         EXPECT_DOUBLE_EQ(o.player.SubSongAt(1).seconds, static_cast<double>(second) / RATE);
         ASSERT_TRUE(o.player.SelectSubSong(1));
         EXPECT_EQ(o.player.SelectedSubSong(), 1);
         // Order is read after a few frames have been rendered; those ten are taken off the
         // remaining length below.
         RenderFrames(o.player, 10);
         EXPECT_EQ(o.player.Order(), 2);
         EXPECT_DOUBLE_EQ(o.player.Duration(), static_cast<double>(second) / RATE);
         EXPECT_EQ(FramesToEnd(o.player), second - 10);
         EXPECT_FALSE(o.player.SelectSubSong(2));
     }},
    {"16-bit and float, stereo and mono",
     [] {
         // Four separate players, so that frame i is the same moment of the song in each format;
         // one player rendering four times would move on in between.
         Opened stereo16;
         Opened mono16;
         Opened stereoFloat;
         Opened monoFloat;
         const size_t frames = 3000;
         std::vector<int16_t> s16(frames * 2);
         std::vector<int16_t> m16(frames);
         std::vector<float> sf(frames * 2);
         std::vector<float> mf(frames);
         ASSERT_EQ(stereo16.player.Render(s16.data(), frames, 2), frames);
         ASSERT_EQ(mono16.player.Render(m16.data(), frames, 1), frames);
         ASSERT_EQ(stereoFloat.player.Render(sf.data(), frames, 2), frames);
         ASSERT_EQ(monoFloat.player.Render(mf.data(), frames, 1), frames);
         for (size_t i = 0; i < frames; ++i) {
             const int l = s16[2 * i];
             const int r = s16[2 * i + 1];
             // The shift rounds down where a division would round towards zero: with l = -3 and r
             // = 0 the mono sample is -2, not -1.
             ASSERT_EQ(m16[i], (l + r) >> 1) << i;
             ASSERT_FLOAT_EQ(sf[2 * i], l / 32768.0f) << i;
             // The float mix keeps the half that the 16-bit one drops: l = 3 and r = 0 give 1.5 /
             // 32768.
             ASSERT_FLOAT_EQ(mf[i], (l + r) * 0.5f / 32768.0f) << i;
         }
         // Three channels is not an offered layout, and the call reports 0 frames.
         EXPECT_EQ(stereo16.player.Render(s16.data(), 1, 3), 0u);
     }},
    {"any rate from 8000 to 192000 Hz",
     [] {
         for (int rate : {8000, 11025, 44100, 96000, 192000}) {
             ModulePlayerSettings settings = FixtureSettings();
             settings.rate = rate;
             Opened o(settings);
             // A tick is a whole number of frames, rounded down: at 11025 Hz, 220.5 becomes 220, a
             // row 1320 and the song 168960. The length and the render must agree on that
             // rounding.
             EXPECT_EQ(o.player.LengthFrames(), static_cast<int64_t>(FixtureRowFrames(2 * FIXTURE_ROWS, rate))) << rate;
             EXPECT_EQ(FramesToEnd(o.player), FixtureRowFrames(2 * FIXTURE_ROWS, rate)) << rate;
         }
     }},
    {"every mixer, profile and ramp",
     [] {
         // The table ends with an entry whose name is null. Each mixer is opened with both
         // profiles, with and without a volume ramp.
         for (const MixerChoiceName* n = MIXER_CHOICE_NAMES; n->name; ++n)
             for (int profile : {PROFILE_ORIGINAL, PROFILE_TRACKER})
                 for (int ramp : {0, 10}) {
                     ModulePlayerSettings settings = FixtureSettings(n->choice);
                     settings.profile = profile;
                     settings.rampMs = ramp;
                     Opened o(settings);
                     EXPECT_FALSE(Silent(RenderFrames(o.player, 2000))) << n->name;
                 }
     }},
    {"failures are returned with a code and a text",
     [] {
         ModulePlayer player;
         // The bytes after the first three are zero. The buffer is longer than a 1084-byte MOD
         // header, so its size alone does not rule a module out.
         const uint8_t junk[2000] = {1, 2, 3};
         ModulePlayerResult r = player.OpenMemory(junk, sizeof junk);
         EXPECT_EQ(r.code, MODULE_PLAYER_NOT_A_MODULE);
         EXPECT_NE(r.text.find("not a module"), std::string::npos) << r.text;
         EXPECT_FALSE(player.IsOpen());
         const ScratchFolder folder("player_missing");
         const std::string missing = (folder / "no such song.mod").string();
         r = player.Open(missing.c_str());
         EXPECT_EQ(r.code, MODULE_PLAYER_CANNOT_OPEN);
         // rfind with start 0 can match at the beginning only, so this asks that the text starts
         // with the path.
         EXPECT_EQ(r.text.rfind(missing, 0), 0u) << r.text;
         const std::vector<uint8_t> song = FixtureSong();
         // One step outside each end of the range; 8000 and 192000 themselves are accepted by the
         // rate check above.
         for (int rate : {7999, 192001}) {
             ModulePlayerSettings settings;
             settings.rate = rate;
             EXPECT_EQ(player.OpenMemory(song.data(), song.size(), settings).code, MODULE_PLAYER_BAD_SETTING);
         }
         // A null pointer with a length other than zero must come back as an error and not be
         // read.
         EXPECT_EQ(player.OpenMemory(nullptr, 100).code, MODULE_PLAYER_NOT_A_MODULE);
         int16_t frame[2];
         // None of the opens above succeeded, so this player is closed: it renders nothing and
         // counts as ended.
         EXPECT_EQ(player.Render(frame, 1, 2), 0u);
         EXPECT_TRUE(player.Ended());
         EXPECT_EQ(std::string(ModulePlayerErrorText(MODULE_PLAYER_OLD_IT)), "IT file older than Impulse Tracker 2.00");
     }},
    {"open from a file, as from memory",
     [] {
         const ScratchFolder folder("player_file");
         const fs::path file = folder / "fixture.mod";
         const std::vector<uint8_t> song = FixtureSong();
         // The stream is a temporary and is destroyed at the end of this statement, which flushes
         // and closes the file before Open reads it.
         std::ofstream(file, std::ios::binary)
             .write(reinterpret_cast<const char*>(song.data()), static_cast<std::streamsize>(song.size()));
         ModulePlayer fromFile;
         ASSERT_TRUE(fromFile.Open(file.string().c_str(), FixtureSettings()));
         Opened fromMemory;
         EXPECT_EQ(RenderFrames(fromFile, 4000), RenderFrames(fromMemory.player, 4000));
     }},
};

class Capabilities : public ::testing::TestWithParam<Capability> {};

TEST_P(Capabilities, HoldAgainstTheBuiltSong)
{
    GetParam().check();
}

// GoogleTest takes letters, digits and underscores in a parameter's name, so anything else becomes
// an underscore: "sub-songs" gives "sub_songs". Two table names that differ in punctuation alone
// would collide. The cast matters because isalnum is undefined for negative char values.
std::string CapabilityName(const ::testing::TestParamInfo<Capability>& info)
{
    std::string name;
    for (const char* c = info.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(ModulePlayer, Capabilities, ::testing::ValuesIn(CAPABILITIES), CapabilityName);

// ---- The pull render against the push path ----

// The golden cases' modules and settings (tests/golden/golden_test.cpp).
struct GoldenCase {
    const char* file;
    int rate;
    int mixer;
    int voices;
    // Added to the module's own level on the push path; the player is given this number alone as
    // its gain.
    int gainDb;
    int rampMs;
    int profile;
};

const GoldenCase GOLDEN_CASES[] = {
    {"dreamfish-green_beret.mod", 22050, MIXER_CHOICE_STANDARD, 4, 0, 2, PROFILE_ORIGINAL},
    {"starpaws.mod", 44100, MIXER_CHOICE_MMX_P5, 6, 0, 2, PROFILE_ORIGINAL},
    {"area1-game2.mod", 22050, MIXER_CHOICE_MMX_P6, 8, 0, 2, PROFILE_ORIGINAL},
    {"credits.s3m", 22050, MIXER_CHOICE_STANDARD, 12, 0, 2, PROFILE_ORIGINAL},
    {"stage4.s3m", 48000, MIXER_CHOICE_MMX_P5, 5, 0, 2, PROFILE_ORIGINAL},
    {"strange_fear.xm", 22050, MIXER_CHOICE_STANDARD, 16, 0, 2, PROFILE_ORIGINAL},
    {"cerror-bobmberclone.xm", 44100, MIXER_CHOICE_MMX_P6, 28, 0, 2, PROFILE_ORIGINAL},
    {"flobopuyo_game1.xm", 22050, MIXER_CHOICE_MMX_P5, 16, 0, 2, PROFILE_ORIGINAL},
    {"slice_me_nice.xm", 22050, MIXER_CHOICE_AUTO, 16, 0, 2, PROFILE_ORIGINAL},
    {"pingus-4.it", 22050, MIXER_CHOICE_STANDARD, 32, 0, 2, PROFILE_ORIGINAL},
    {"pingus-4.it", 22050, MIXER_CHOICE_MMX_P6, 8, 0, 2, PROFILE_ORIGINAL},
    {"gd-ite.it", 44100, MIXER_CHOICE_MMX_P6, 64, 0, 2, PROFILE_ORIGINAL},
    {"gd-myla.it", 22050, MIXER_CHOICE_MMX_P5, 64, 0, 2, PROFILE_ORIGINAL},
    {"biniax_common00.it", 44100, MIXER_CHOICE_MMX_P6, 64, 0, 2, PROFILE_ORIGINAL},
    {"gd-matth.it", 8000, MIXER_CHOICE_STANDARD, 16, 0, 2, PROFILE_ORIGINAL},
    {"dreamfish-green_beret.mod", 48000, MIXER_CHOICE_SINC, 4, 0, 2, PROFILE_ORIGINAL},
    {"credits.s3m", 44100, MIXER_CHOICE_LINEAR, 12, 0, 2, PROFILE_ORIGINAL},
    {"strange_fear.xm", 48000, MIXER_CHOICE_CUBIC, 16, -6, 2, PROFILE_ORIGINAL},
    {"gd-myla.it", 22050, MIXER_CHOICE_NEAREST, 64, 0, 0, PROFILE_ORIGINAL},
    {"dreamfish-green_beret.mod", 48000, MIXER_CHOICE_SINC, 8, 0, 2, PROFILE_TRACKER},
    {"stage4.s3m", 48000, MIXER_CHOICE_SINC, 10, 0, 2, PROFILE_TRACKER},
    {"cerror-bobmberclone.xm", 48000, MIXER_CHOICE_SINC, 28, 0, 2, PROFILE_TRACKER},
    {"biniax_common02.it", 48000, MIXER_CHOICE_SINC, 64, 0, 2, PROFILE_TRACKER},
};
constexpr int GOLDEN_SECONDS = 15;

// A range test, so it depends on the order of the mixer constants: the interpolating ones must
// stay together from NEAREST to SINC.
bool Interpolating(int mixer)
{
    return mixer >= MIXER_CHOICE_NEAREST && mixer <= MIXER_CHOICE_SINC;
}

// The push path as modplay rendered before the player object: the control interface, DirectSound
// mixing offline on the headless clock, one-second blocks, the recording from the module's first
// frame on.
std::vector<uint8_t> PushRender(const std::string& file, const GoldenCase& c, size_t bytes)
{
    // The push path takes its settings from process-wide state, so all of it is set before the
    // module is loaded and the output opened. Nothing is passed to PlayModule but the module.
    PlatformSelect(PLATFORM_HEADLESS);
    HeadlessAudioReset();
    SetOutputType(OUTPUT_DIRECTSOUND);
    SelectOutputDevice(0);
    SetMixerChoice(c.mixer);
    SetBufferMs(1000);
    SetLatencyMs(500);
    VolumeRampMs = c.rampMs;
    OfflineMixing = true;
    LoadOptions options;
    options.oldImpulseTracker = true;
    Module* module = LoadModuleWith(file.c_str(), options);
    if (!module)
        return {};
    SetPlaybackProfile(module, c.profile);
    // The interpolating mixers are given the module's channel count and the others 0. This needs
    // the loaded module, so it cannot move up to the other settings.
    SetMixLevels(Interpolating(c.mixer) ? module->channelCount : 0, ModuleLevelDb(module) + c.gainDb);
    std::vector<uint8_t> sound;
    if (OpenOutput(c.rate, c.voices)) {
        // Recording starts before the module plays, so that its first frame cannot be missed; what
        // comes before that frame is cut off below.
        HeadlessRecordAudio(true);
        PlayModule(module);
        // One block precedes the module's sound in the recording. The count is worked down over
        // the pieces: if the first were shorter than the block, it would be dropped whole and the
        // rest taken from the next.
        size_t lead = static_cast<size_t>(BytesPerBlock);
        while (sound.size() < bytes) {
            // Moves the mixing on by 5000 ms at a time, so the last piece usually overshoots and
            // the resize below trims it to the requested length.
            MixingAdvance(5000);
            std::vector<uint8_t> played = HeadlessTakePlayedAudio();
            const size_t skipped = std::min(played.size(), lead);
            lead -= skipped;
            sound.insert(sound.end(), played.begin() + static_cast<std::ptrdiff_t>(skipped), played.end());
        }
        HeadlessRecordAudio(false);
        sound.resize(bytes);
    }
    FreeModule(module);
    CloseOutput();
    // This flag is global, so it is cleared for the tests that run later in the same process.
    OfflineMixing = false;
    return sound;
}

// Renders the same case through the player, with passMs as the length of its internal mixing
// passes. A failed open gives an empty vector and an early stop a shorter one; both then differ
// from the push render, whose size has been checked.
std::vector<uint8_t> PullRender(const std::string& file, const GoldenCase& c, size_t frames, int passMs)
{
    ModulePlayerSettings settings;
    settings.rate = c.rate;
    settings.mixer = c.mixer;
    settings.voices = c.voices;
    settings.gainDb = c.gainDb;
    settings.rampMs = c.rampMs;
    settings.profile = c.profile;
    settings.passMs = passMs;
    ModulePlayer player;
    // A module shorter than the requested time must go on sounding, as it does on the push path.
    player.SetRepeatCount(REPEAT_FOREVER);
    if (!player.Open(file.c_str(), settings))
        return {};
    // Four bytes a frame: two channels of 16 bits.
    std::vector<uint8_t> sound(frames * 4);
    // Odd pieces, so that the caller's buffer never lines up with the passes.
    size_t done = 0;
    while (done < frames) {
        const size_t got =
            player.Render(reinterpret_cast<int16_t*>(sound.data() + done * 4), std::min<size_t>(777, frames - done), 2);
        if (got == 0)
            break;
        done += got;
    }
    sound.resize(done * 4);
    return sound;
}

TEST(PullRender, IsBitIdenticalToThePushPathForTheGoldenCases)
{
    if (!fs::is_directory(ZEPHYRINE_MODULES_DIR))
        GTEST_SKIP() << "no module corpus at " << ZEPHYRINE_MODULES_DIR << ": the golden cases are skipped";
    for (const GoldenCase& c : GOLDEN_CASES) {
        const std::string file = (fs::path(ZEPHYRINE_MODULES_DIR) / c.file).string();
        const size_t frames = static_cast<size_t>(GOLDEN_SECONDS) * static_cast<size_t>(c.rate);
        const std::vector<uint8_t> push = PushRender(file, c, frames * 4);
        ASSERT_EQ(push.size(), frames * 4) << c.file;
        // The pass length decides how far the player mixes ahead and must not change a single
        // byte, so a long and a short one are both compared with the same push render.
        for (int passMs : {1000, 20}) {
            const std::vector<uint8_t> pull = PullRender(file, c, frames, passMs);
            EXPECT_TRUE(pull == push) << c.file << " at " << c.rate << " Hz, mixer " << c.mixer << ", passes of "
                                      << passMs << " ms";
        }
    }
}

// ---- Where every sub-song ends ----

// A 4-channel "M.K." song of the fixture's square sample: a note on channel 0 at row 0 of each
// pattern, and the given effects (pattern, row, channel, effect, parameter).
std::vector<uint8_t> ModSong(const std::vector<uint8_t>& orders, int patterns,
                             const std::vector<std::array<int, 5>>& effects)
{
    std::vector<uint8_t> mod = FixtureSong();
    // The pattern area becomes exactly patterns * 1024 bytes, so that the sample data appended at
    // the end starts where a loader looks for it: at 5180 with four patterns.
    mod.resize(1084 + static_cast<size_t>(patterns) * 1024, 0);
    // MOD loaders take the number of patterns from the highest entry in the whole 128-byte order
    // table. The fixture's order 2, left behind in a song of two patterns, would count a third and
    // move the start of the sample data.
    std::fill(mod.begin() + 952, mod.begin() + 1080, 0);
    mod[950] = static_cast<uint8_t>(orders.size());
    std::copy(orders.begin(), orders.end(), mod.begin() + 952);
    auto cell = [&](int pattern, int row, int channel) {
        return &mod[1084 + static_cast<size_t>(pattern) * 1024 + static_cast<size_t>(row) * 16 +
                    static_cast<size_t>(channel) * 4];
    };
    for (int p = 0; p < patterns; ++p) {
        uint8_t* c = cell(p, 0, 0);
        c[0] = FIXTURE_PERIOD_LOW >> 8;
        c[1] = FIXTURE_PERIOD_LOW & 0xFF;
        c[2] = 0x10;
    }
    for (const auto& e : effects) {
        uint8_t* c = cell(e[0], e[1], e[2]);
        // The upper half of this byte is the sample number and has to survive, so that an effect
        // can share a cell with a note.
        c[2] = static_cast<uint8_t>((c[2] & 0xF0) | e[3]);
        c[3] = static_cast<uint8_t>(e[4]);
    }
    for (int i = 0; i < 64; ++i)
        mod.push_back(static_cast<uint8_t>(i < 32 ? 100 : 156));
    return mod;
}

// The song walk's frames for sub-song firstOrder of bytes, passes times, on a copy of its own in a
// player context of its own (no voices: the walk never meets another test's).
uint64_t WalkedFrames(const std::vector<uint8_t>& bytes, const ModulePlayerSettings& settings, int firstOrder,
                      int passes)
{
    // The context must outlive the scope that makes it current, so it is declared first. Both last
    // until the return, which keeps the load, the walk and the clean-up in the same context.
    PlayerContext context;
    PlayerContextScope scope(&context);
    LoadOptions options;
    options.oldImpulseTracker = settings.oldImpulseTracker;
    Module* copy = LoadModuleFromMemoryWith(bytes.data(), bytes.size(), options);
    uint64_t frames = 0;
    if (copy) {
        SetPlaybackProfile(copy, static_cast<uint8_t>(settings.profile));
        // A song that fails to load leaves frames at 0, which the caller then sees as a mismatch.
        frames = SongFramesFrom(copy, settings.rate, firstOrder, nullptr, passes);
        FreeModule(copy);
    }
    // Runs after the module is freed and while this context is still the current one.
    FreeSampleRegistry();
    return frames;
}

// Each sub-song of bytes: the player's duration is the song walk's, and played (the last second
// of it, after a seek) it ends there; with one repeat, where the walk's second pass ends.
void ExpectSubSongsEndWhereTheWalkEnds(const std::vector<uint8_t>& bytes, const std::string& what, bool repeat)
{
    const ModulePlayerSettings settings = FixtureSettings(MIXER_CHOICE_NEAREST);
    ModulePlayer player;
    const ModulePlayerResult result = player.OpenMemory(bytes.data(), bytes.size(), settings);
    ASSERT_TRUE(result) << what << ": " << result.text;
    for (int i = 0; i < player.SubSongs(); ++i) {
        SCOPED_TRACE(what + ", sub-song " + std::to_string(i));
        const int first = player.SubSongAt(i).firstOrder;
        // Has to come before Duration, which is the length of the selected sub-song. A failed
        // ASSERT leaves this helper only, so the caller goes on with its next song.
        ASSERT_TRUE(player.SelectSubSong(i));
        const uint64_t once = WalkedFrames(bytes, settings, first, 1);
        // Seconds times rate can miss the whole number by a rounding error, so the frame count is
        // recovered with llround.
        EXPECT_EQ(static_cast<uint64_t>(std::llround(player.Duration() * RATE)), once);
        EXPECT_EQ(static_cast<uint64_t>(std::llround(player.SubSongAt(i).seconds * RATE)), once);
        for (int passes = 1; passes <= (repeat ? 2 : 1); ++passes) {
            // The walk counts passes and the player counts repeats: two passes are one repeat.
            player.SetRepeatCount(passes - 1);
            const uint64_t end = passes == 1 ? once : WalkedFrames(bytes, settings, first, passes);
            // Starts one second, 8000 frames, before the end to keep long modules quick. A song no
            // longer than that is played whole, and the unsigned subtraction cannot wrap.
            const uint64_t from = end > RATE ? end - RATE : 0;
            ASSERT_TRUE(player.Seek(static_cast<double>(from) / RATE));
            EXPECT_EQ(from + FramesToEnd(player), end) << passes << " passes";
            EXPECT_TRUE(player.Ended());
        }
    }
}

TEST(SubSongs, EndWhereTheSongWalkEndsForBuiltSongs)
{
    // MOD effect numbers: B jumps to an order, D breaks to the next one, and E with 0x62 is a
    // pattern loop that goes back twice, so its rows play three times.
    constexpr int B = 0xB, D = 0xD, E = 0xE;
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } songs[] = {
        {"the fixture", FixtureSong()},
        // Order 0 jumps back to itself at its end; order 1's first row jumps to itself: a song of
        // one row, which the trackers would play for ever.
        {"a sub-song of one row jumping to itself", ModSong({0, 1}, 2, {{0, 63, 3, B, 0}, {1, 0, 3, B, 1}})},
        // Order 2 loops its rows 0..1 three times, then breaks into order 3, which jumps back into
        // the middle of order 2.
        {"a sub-song with a loop and a jump into it",
         ModSong({0, 1, 2, 3}, 4, {{1, 63, 3, B, 0}, {2, 1, 3, E, 0x62}, {2, 2, 3, D, 0}, {3, 4, 3, B, 2}})},
    };
    for (const auto& song : songs)
        ExpectSubSongsEndWhereTheWalkEnds(song.bytes, song.what, true);
}

TEST(SubSongs, EndWhereTheSongWalkEndsForTheCorpus)
{
    if (!fs::is_directory(ZEPHYRINE_MODULES_DIR))
        GTEST_SKIP() << "no module corpus at " << ZEPHYRINE_MODULES_DIR << ": the corpus sub-songs are skipped";
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(ZEPHYRINE_MODULES_DIR)) {
        // The extension is lowered before the comparison, so that files named in capitals are
        // taken too.
        std::string ext = entry.path().extension().string();
        for (char& ch : ext)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (ext == ".mod" || ext == ".s3m" || ext == ".xm" || ext == ".it")
            files.push_back(entry.path());
    }
    // A directory iterator gives no fixed order; sorting makes the runs and their traces
    // repeatable.
    std::sort(files.begin(), files.end());
    // A corpus folder that exists but holds no modules fails here; otherwise the loop would pass
    // without checking anything.
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        // The extra parentheses around the first iterator keep this line from being read as the
        // declaration of a function.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // One pass for each sub-song; the repeat is left to the built songs, as it would need a
        // second walk for each one here.
        ExpectSubSongsEndWhereTheWalkEnds(bytes, file.filename().string(), false);
    }
}

// ---- Two players at once ----

uint64_t Digest(const std::vector<int16_t>& pcm)
{
    // A running hash over the samples in order, wrapping at 64 bits. It is compared with other
    // digests from the same run and never with a stored value.
    uint64_t h = 1469598103934665603ull;
    for (int16_t v : pcm) {
        // Without the cast a negative sample would be sign-extended and flip the upper 48 bits as
        // well: -1 has to enter as 0xFFFF.
        h ^= static_cast<uint16_t>(v);
        h *= 1099511628211ull;
    }
    return h;
}

struct Job {
    ModulePlayerSettings settings;
    int seekRow;  // a seek first, so that the threads also meet in the ticks run without mixing
};

// Opens, seeks and renders six seconds within one call, so on a thread the player's whole life
// overlaps the other's. The size is checked as well, because a digest does not show that a render
// stopped early.
uint64_t RunJob(const Job& job)
{
    Opened o(job.settings);
    o.player.SetRepeatCount(REPEAT_FOREVER);
    o.player.Seek(static_cast<double>(FixtureRowFrames(static_cast<uint64_t>(job.seekRow), job.settings.rate)) /
                  job.settings.rate);
    const std::vector<int16_t> pcm = RenderFrames(o.player, static_cast<size_t>(job.settings.rate) * 6, 333);
    EXPECT_EQ(pcm.size(), static_cast<size_t>(job.settings.rate) * 12);
    EXPECT_FALSE(Silent(pcm));
    return Digest(pcm);
}

TEST(TwoPlayers, RenderAtOnceOnTwoThreadsEachAsAlone)
{
    ModulePlayerSettings standard = FixtureSettings(MIXER_CHOICE_STANDARD);
    standard.rate = 22050;
    ModulePlayerSettings sinc = FixtureSettings(MIXER_CHOICE_SINC);
    sinc.rate = 44100;
    // The jobs differ in mixer, rate and starting point: row 3 is in the first pattern, and row 70
    // is row 6 of the second.
    const Job jobs[2] = {{standard, 3}, {sinc, 70}};
    const uint64_t alone[2] = {RunJob(jobs[0]), RunJob(jobs[1])};
    // If both digests were equal, sound that had leaked from one player into the other could go
    // unnoticed.
    EXPECT_NE(alone[0], alone[1]);
    // How the threads interleave changes from run to run, so several rounds give a clash more
    // chances to show.
    for (int round = 0; round < 3; ++round) {
        uint64_t together[2] = {};
        // Each thread writes its own array element, and both are read after the joins, so the
        // results need no lock.
        std::thread first([&] { together[0] = RunJob(jobs[0]); });
        std::thread second([&] { together[1] = RunJob(jobs[1]); });
        first.join();
        second.join();
        EXPECT_EQ(together[0], alone[0]) << "round " << round;
        EXPECT_EQ(together[1], alone[1]) << "round " << round;
    }
}

// One corpus module of each format, each with another mixer, rendered alone and then all at once.
TEST(TwoPlayers, ModulesOfEveryFormatRenderAtOnceEachAsAlone)
{
    if (!fs::is_directory(ZEPHYRINE_MODULES_DIR))
        GTEST_SKIP() << "no module corpus at " << ZEPHYRINE_MODULES_DIR << ": the corpus players are skipped";
    struct Part {
        const char* file;
        int mixer;
        int rate;
    };
    const Part parts[] = {
        {"dreamfish-green_beret.mod", MIXER_CHOICE_STANDARD, 22050},
        {"credits.s3m", MIXER_CHOICE_MMX_P5, 44100},
        {"cerror-bobmberclone.xm", MIXER_CHOICE_SINC, 48000},
        {"gd-myla.it", MIXER_CHOICE_CUBIC, 32000},
    };
    auto render = [](const Part& part) {
        ModulePlayerSettings settings;
        settings.mixer = part.mixer;
        settings.rate = part.rate;
        ModulePlayer player;
        const std::string file = (fs::path(ZEPHYRINE_MODULES_DIR) / part.file).string();
        EXPECT_TRUE(player.Open(file.c_str(), settings)) << part.file;
        player.Seek(3.0);
        return Digest(RenderFrames(player, static_cast<size_t>(part.rate) * 4, 500));
    };
    std::vector<uint64_t> alone;
    for (const Part& part : parts)
        alone.push_back(render(part));
    // Sized before the threads start, because growing the vector would move the elements they
    // write to.
    std::vector<uint64_t> together(std::size(parts));
    std::vector<std::thread> threads;
    // The index is captured by value, since the loop changes it while earlier threads may still be
    // running.
    for (size_t i = 0; i < std::size(parts); ++i)
        threads.emplace_back([&, i] { together[i] = render(parts[i]); });
    for (std::thread& t : threads)
        t.join();
    for (size_t i = 0; i < std::size(parts); ++i)
        EXPECT_EQ(together[i], alone[i]) << parts[i].file;
}

TEST(TwoPlayers, LeaveTheControlInterfaceAsItWas)
{
    SetMixerChoice(MIXER_CHOICE_MMX_P5);
    // Read back from the global and not taken from the constant above, so the check holds whatever
    // SetMixerChoice stores for it.
    const int before = MixerChoice;
    // A value that a successful load would be expected to replace, so a player that wrote to this
    // global would be noticed.
    LoadStatus = LOAD_NOT_THIS_FORMAT;
    {
        // The inner block destroys the player before the checks, so its clean-up is covered as
        // well as its opening and rendering.
        Opened o;
        RenderFrames(o.player, 1000);
    }
    EXPECT_EQ(MixerChoice, before);
    EXPECT_EQ(LoadStatus, LOAD_NOT_THIS_FORMAT);
    EXPECT_EQ(VoiceCount.load(), 0);
    // The globals go back to neutral values for the tests that follow.
    SetMixerChoice(MIXER_CHOICE_AUTO);
    LoadStatus = LOAD_OK;
}

}  // namespace

// ---- A sound stream pulling from a player ----

namespace {

struct StreamFill {
    // Not owned. It may be null only where the callback is never reached, since FillStream uses it
    // without a test.
    ModulePlayer* player;
    std::vector<int16_t> heard;
    int calls = 0;
};

void FillStream(void* context, int16_t* out, size_t frames)
{
    auto* fill = static_cast<StreamFill*>(context);
    ++fill->calls;
    // Render may return fewer frames than asked, or none at the end of the song. The rest of the
    // buffer is then zeroed, so the device never gets stale samples, and heard records exactly
    // what was handed over.
    const size_t got = fill->player->Render(out, frames, 2);
    std::fill(out + got * 2, out + frames * 2, int16_t{0});
    fill->heard.insert(fill->heard.end(), out, out + frames * 2);
}

}  // namespace

TEST(SoundStream, PullsAPlayersSoundAtTheDevicesPaceAndStopsAtTheClose)
{
    PlatformSelect(PLATFORM_HEADLESS);
    Opened streamed;
    // The stream is given the address of this object, so it and the player must stay alive until
    // the stream is closed.
    StreamFill fill{&streamed.player, {}, 0};
    const int stream = OpenSoundStream(FixtureSettings().rate, FillStream, &fill);
    ASSERT_NE(stream, 0);
    // The headless clock stands in for the device: a second of it passes here without waiting, and
    // the pulls happen within.
    headless::AdvanceClock(1000);
    ASSERT_GT(fill.calls, 0);
    ASSERT_FALSE(fill.heard.empty());
    CloseSoundStream(stream);
    const int callsAtClose = fill.calls;
    // Another half second in which an open stream would have asked for more; the unchanged count
    // shows that the callback is no longer used.
    headless::AdvanceClock(500);
    EXPECT_EQ(fill.calls, callsAtClose);
    // What the device took is what the player renders alone.
    Opened alone;
    // How much each pull takes is the stream's choice, so the length to compare comes from what
    // was heard.
    EXPECT_EQ(fill.heard, RenderFrames(alone.player, fill.heard.size() / 2));
    // Two silent renders would also be equal, so sound is asked for separately.
    EXPECT_FALSE(Silent(fill.heard));
    CloseSoundStream(stream);  // closing twice does nothing
}

TEST(SoundStream, RefusesRatesOutOfRangeAndAMissingFill)
{
    PlatformSelect(PLATFORM_HEADLESS);
    // The null player makes an unwanted call fail loudly, as FillStream would go through the
    // pointer.
    StreamFill fill{nullptr, {}, 0};
    const struct {
        int rate;
        SoundStreamFill callback;
    } refused[] = {{7999, FillStream}, {192001, FillStream}, {0, FillStream}, {48000, nullptr}};
    // 0 is the refusal, as a stream that opened has a handle other than 0. The last entry has a
    // valid rate, so there the missing callback is the sole reason.
    for (const auto& c : refused)
        EXPECT_EQ(OpenSoundStream(c.rate, c.callback, &fill), 0) << c.rate;
    EXPECT_EQ(fill.calls, 0);
}
