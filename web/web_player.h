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
constexpr int WEB_PLAYER_MOMENTS = 64;  // power of two

// One tick as the mixer played it: the page shows it once its sound is heard.
struct WebPlayerMoment {
    std::atomic<int32_t> ms;  // song time; -1 while being written
    uint32_t sound;           // frame of the page's sound ring at which it begins
    int32_t order;
    int32_t pattern;
    int32_t row;
    int32_t speed;
    int32_t tempo;
    uint8_t levels[WEB_PLAYER_CHANNELS];  // channel levels, 0..255
};

// Read by the page at its display frames (word offsets fixed: player.js names them).
struct WebPlayerStatus {
    std::atomic<int32_t> state;
    std::atomic<int32_t> loads;       // modules loaded or failed so far
    std::atomic<int32_t> seeks;       // seeks done so far
    std::atomic<int32_t> ends;        // songs ended so far
    std::atomic<int32_t> durationMs;  // one pass of the song; -1: it does not end by itself
    std::atomic<int32_t> playedMs;    // song time the mixer has reached
    std::atomic<int32_t> passes;      // passes ended
    std::atomic<int32_t> order;
    std::atomic<int32_t> songLength;
    std::atomic<int32_t> channels;
    std::atomic<int32_t> patterns;  // address of the module's Pattern records
    std::atomic<int32_t> patternCount;
    std::atomic<int32_t> momentCount;  // moments written so far
    std::atomic<int32_t> format;       // FORMAT_MOD .. FORMAT_IT of the module loaded
    int32_t orderMs[256];              // song time each order is first reached at, -1 never
    WebPlayerMoment moments[WEB_PLAYER_MOMENTS];
};

int RunPlayer();

extern "C" const WebPlayerStatus* WebPlayerStatusOf();
