// compose.h -- the show's music: synthesised instruments and the composed four-channel MOD module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One synthesised instrument, ready for a 30-byte MOD sample header.
struct ComposeSample {
    std::string name;          // at most 22 characters
    std::vector<int8_t> data;  // signed 8-bit frames; even count, at most 131070
    int finetune;              // 0..15, where 8..15 stand for -8..-1 eighths of a semitone
    int volume;                // default volume, 0..64
    int loopStart;             // first looped frame, even; 0 when the sample does not loop
    int loopLength;            // looped frames, even; 0 when the sample does not loop
};

// One bar of one channel: 16 rows of text, one cell a line ("C-3 04 C20": note, sample in hex,
// effect and parameter in hex; "---", ".." and "..." leave a field empty). Text after the
// tenth column is a comment. Rows not written at the end of a bar are empty.
struct ScoreBar {
    const char* name;
    const char* rows;
};

// One 64-row pattern: for each of the four channels, four bar names separated by spaces;
// "-" is an empty bar, and a bar name followed by "+n" or "-n" is played n semitones higher or
// lower.
struct ScorePattern {
    const char* name;
    const char* channels[4];
};

// The score, in compose_score.cpp.
extern const char ScoreTitle[];           // module title, at most 20 characters
extern const ScoreBar ScoreBars[];        // every bar of the piece, by name
extern const int ScoreBarCount;           // entries in ScoreBars
extern const ScorePattern ScorePatterns[];  // the patterns, numbered 0.. in this order
extern const int ScorePatternCount;       // entries in ScorePatterns
extern const char* const ScoreOrders[];   // the song: pattern names in playing order
extern const int ScoreOrderCount;         // entries in ScoreOrders, 1..128

// The instruments, sample 1 first; the same values on every call.
std::vector<ComposeSample> ComposeSamples();

// The whole "zephyrine.mod" file; the same bytes on every call. Empty when the score text is
// malformed (an unknown bar or pattern name, a bad cell, a note outside C-1..B-3).
std::vector<uint8_t> ComposeModule();
