// fixture_song.h -- for the player object's tests: a small sounding 4-channel MOD of known length.
//
// Three patterns at speed 6, tempo 125 (a tick is rate / 50 frames): pattern 0 and 1 play a square
// wave on channels 0 and 1; pattern 1 ends with a jump back to order 0, so order 2 (pattern 2,
// a note on channel 2) is a second song the first never reaches.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ProTracker periods of the notes the fixture plays.
constexpr int FIXTURE_PERIOD_LOW = 428;   // C-2 in ProTracker's terms
constexpr int FIXTURE_PERIOD_HIGH = 214;  // C-3
constexpr int FIXTURE_ROWS = 64;
constexpr const char* FIXTURE_TITLE = "api fixture";
constexpr const char* FIXTURE_SAMPLE = "square";

inline std::vector<uint8_t> FixtureSong()
{
    std::vector<uint8_t> mod(1084, 0);
    const std::string title = FIXTURE_TITLE;
    for (size_t i = 0; i < title.size(); ++i)
        mod[i] = static_cast<uint8_t>(title[i]);
    // Sample 1: 64 bytes of square wave looped whole, volume 64; the other 30 empty.
    for (int s = 0; s < 31; ++s)
        mod[20 + s * 30 + 29] = 1;
    uint8_t* sample = &mod[20];
    const std::string name = FIXTURE_SAMPLE;
    for (size_t i = 0; i < name.size(); ++i)
        sample[i] = static_cast<uint8_t>(name[i]);
    sample[23] = 32;  // length, words
    sample[25] = 64;  // volume
    sample[29] = 32;  // loop length, words
    mod[950] = 3;     // orders
    mod[951] = 127;
    mod[952] = 0;
    mod[953] = 1;
    mod[954] = 2;
    mod[1080] = 'M';
    mod[1081] = '.';
    mod[1082] = 'K';
    mod[1083] = '.';
    const size_t patterns = mod.size();
    mod.resize(patterns + 3 * 1024, 0);
    auto cell = [&](int pattern, int row, int channel) {
        return &mod[patterns + static_cast<size_t>(pattern) * 1024 + static_cast<size_t>(row) * 16 +
                    static_cast<size_t>(channel) * 4];
    };
    auto note = [&](int pattern, int row, int channel, int period) {
        uint8_t* c = cell(pattern, row, channel);
        c[0] = static_cast<uint8_t>(period >> 8);
        c[1] = static_cast<uint8_t>(period & 0xFF);
        c[2] = 0x10;  // sample 1
    };
    note(0, 0, 0, FIXTURE_PERIOD_LOW);
    note(0, 0, 1, FIXTURE_PERIOD_HIGH);
    note(1, 0, 0, FIXTURE_PERIOD_HIGH);
    note(1, 32, 1, FIXTURE_PERIOD_LOW);
    uint8_t* jump = cell(1, 63, 3);
    jump[2] = 0x0B;  // B00: back to order 0
    note(2, 0, 2, FIXTURE_PERIOD_LOW);
    for (int i = 0; i < 64; ++i)
        mod.push_back(static_cast<uint8_t>(i < 32 ? 100 : 156));
    return mod;
}

// Frames of rows rows of the fixture at rate Hz.
constexpr uint64_t FixtureRowFrames(uint64_t rows, int rate)
{
    return rows * 6 * static_cast<uint64_t>(rate * 5 / 250);
}
