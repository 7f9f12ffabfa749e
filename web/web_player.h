// web_player.h -- player.html's program (web_player.cpp) and what it publishes for the page.
#pragma once

#include <atomic>
#include <cstdint>

// The player's state for the page (WebPlayerStatus::state).
enum WebPlayerState : int32_t {
    WEB_PLAYER_EMPTY = 0,
    WEB_PLAYER_PLAYING = 1,
    WEB_PLAYER_PAUSED = 2,
    WEB_PLAYER_FAILED = 3,
    WEB_PLAYER_STOPPED = 4,  // at the start, paused
    WEB_PLAYER_ENDED = 5,    // played the passes asked for
};

constexpr int WEB_PLAYER_CHANNELS = 64;
constexpr int WEB_PLAYER_ROWS = 256;
constexpr int WEB_PLAYER_CELL_CHARS = 14;  // "C-5 01 v64 A06"
constexpr int WEB_PLAYER_MOMENTS = 64;     // power of two

// One chunk of sound as the player rendered it: the page shows it once it is heard.
struct WebPlayerMoment {
    std::atomic<int32_t> ms;  // song time at its start; -1 while being written
    uint32_t sound;           // frame of the page's sound ring at which it begins
    int32_t order;
    int32_t pattern;
    int32_t row;
    uint8_t levels[WEB_PLAYER_CHANNELS];  // channel levels, 0..255
};

// Read by the page at its display frames (word offsets fixed: player.js names them).
struct WebPlayerStatus {
    std::atomic<int32_t> state;
    std::atomic<int32_t> loads;       // modules loaded or failed so far
    std::atomic<int32_t> seeks;       // seeks done so far
    std::atomic<int32_t> ends;        // songs ended so far
    std::atomic<int32_t> durationMs;  // one pass of the song
    std::atomic<int32_t> playedMs;    // song time the player has rendered to
    std::atomic<int32_t> songLength;  // orders
    std::atomic<int32_t> channels;
    std::atomic<int32_t> format;       // 1 MOD, 2 S3M, 3 XM, 4 IT
    std::atomic<int32_t> momentCount;  // moments written so far
    int32_t orderMs[256];              // song time each order starts at, -1 none
    WebPlayerMoment moments[WEB_PLAYER_MOMENTS];
};

// The cells of one pattern, filled when the page asks for it (wanted) by the player's loop.
struct WebPlayerPattern {
    std::atomic<int32_t> wanted{-1};   // written by the page
    std::atomic<int32_t> pattern{-1};  // the pattern filled in, -1 none
    std::atomic<int32_t> fills{0};     // fills so far
    int32_t rows = 0;
    int32_t channels = 0;
    int32_t forLoad = -1;  // the load it was filled for
    char cells[WEB_PLAYER_ROWS * WEB_PLAYER_CHANNELS][WEB_PLAYER_CELL_CHARS];
};

int RunPlayer();
