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

// One bar of one channel: up to 16 rows, one cell a line ("C-3 04 C20": note, sample in hex,
// effect and parameter in hex; "---", ".." and "..." leave a field empty). Text after the
// tenth column is a comment. Rows not written at the end of a bar are empty.
struct ScoreBar {
    std::string name;
    std::string rows;  // the bar's lines, each ending in '\n'
};

// One 64-row pattern: for each of the four channels, four bar names separated by spaces;
// "-" is an empty bar, and a bar name followed by "+n" or "-n" is played n semitones higher or
// lower.
struct ScorePattern {
    std::string name;
    std::string channels[4];
};

// The whole piece, as read from the score files.
struct Score {
    std::string title;                   // module title, at most 20 characters
    std::vector<ScoreBar> bars;          // every bar of the piece, by name
    std::vector<ScorePattern> patterns;  // the patterns, numbered 0.. in this order
    std::vector<std::string> orders;     // the song: pattern names in playing order, 1..128
};

// The score's files, in the folder tools/compose/score. In each, a line whose first character
// other than a space is '#' is a comment, and blank lines are left out.
//   bar files:     "bar NAME", then the bar's rows;
//   patterns.txt:  "pattern NAME", then one line per channel (drums, bass, chords, lead), where
//                  '#' also starts a comment at the end of a line;
//   song.txt:      "title TEXT", and "play NAME..." lines of pattern names in playing order,
//                  with end-of-line comments as in patterns.txt.
enum ScoreFileKind { SCORE_BARS, SCORE_PATTERNS, SCORE_SONG };
struct ScoreFile {
    const char* name;
    ScoreFileKind kind;
};
extern const ScoreFile ScoreFiles[];
extern const int ScoreFileCount;

// Adds the text of one score file to score. False, with "FILE:LINE: what" in error, when a
// line is out of place: rows before a bar, a pattern without four channels, an unknown word.
bool ReadScoreText(ScoreFileKind kind, const std::string& fileName, const std::string& text, Score* score,
                   std::string* error);
// Reads every score file of the folder dir into score (emptied first). False, with the reason in
// error, when a file is missing or out of form.
bool ReadScore(const std::string& dir, Score* score, std::string* error);

// The instruments, sample 1 first; the same values on every call.
std::vector<ComposeSample> ComposeSamples();

// The whole "zephyrine.mod" file made of score; the same bytes on every call. Empty when the score
// is malformed (an unknown bar or pattern name, a bad cell, a note outside C-1..B-3).
std::vector<uint8_t> ComposeModule(const Score& score);
