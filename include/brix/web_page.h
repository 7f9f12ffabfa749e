/// \file web_page.h
/// The web backend's meeting points with its page (web builds only): the rings of events and
/// commands the page writes, the picture it shows and the sound it plays. A web program's own
/// entry (the show's pages, player.html) uses them beside the framework; the page's script
/// finds each block through the program's memory layout.
#pragma once

#include "brix/export.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace brix {

/// Kinds of the page's events and commands: the first word of a ring's entry.
enum WebEventKind : int32_t {
    WEB_KEY_DOWN = 1,     ///< virtual key, character (0: none)
    WEB_KEY_UP = 2,       ///< virtual key
    WEB_MOUSE_MOVE = 3,   ///< x, y in client pixels
    WEB_BUTTON_DOWN = 4,  ///< button (0 left, 1 middle, 2 right), x, y
    WEB_BUTTON_UP = 5,    ///< button, x, y
    WEB_WHEEL = 6,        ///< notches, positive away from the user
    WEB_ACTIVATE = 7,     ///< 1 shown, 0 hidden
    // Commands of the player page, read by the page's own entry code.
    WEB_COMMAND_LOAD = 20,    ///< the module file "/module" was written, its name in "/module-name"
    WEB_COMMAND_PAUSE = 21,   ///< 1 pause, 0 play, -1 toggle
    WEB_COMMAND_ORDER = 22,   ///< order, relative (second word 1) or absolute (0)
    WEB_COMMAND_SEEK = 23,    ///< song time, ms
    WEB_COMMAND_STOP = 24,    ///< back to the start, paused
    WEB_COMMAND_REPEAT = 25,  ///< passes of the song to play: 1 once, n, 0 for ever
};

constexpr int WEB_RING_SLOTS = 256;  ///< entries a ring holds (a power of two)
constexpr int WEB_EVENT_WORDS = 4;   ///< words of an entry, its kind first

/// Entries from the page (one producer) to the program (one consumer); head and tail only grow.
struct WebEventRing {
    std::atomic<int32_t> head;                       ///< written by the page
    std::atomic<int32_t> tail;                       ///< written by the program
    int32_t slots[WEB_RING_SLOTS][WEB_EVENT_WORDS];  ///< the entries, at head and tail modulo the slots
};

/// Takes the oldest entry of ring into entry; false when it is empty.
BRIX_API bool WebTakeEvent(WebEventRing* ring, int32_t entry[WEB_EVENT_WORDS]);
/// Waits until ring holds an entry or ms milliseconds passed (it may return sooner).
BRIX_API void WebWaitEvent(WebEventRing* ring, int ms);

/// The page's commands (the player page's controls); the window's events go to the framework.
BRIX_API WebEventRing* WebCommands();

/// Shows pixels (width × height native 16-bit pixels, row after row) on the page's canvas at its
/// next display frame.
BRIX_API void WebShowPicture(const uint16_t* pixels, int width, int height);

constexpr uint32_t WEB_SOUND_RING_FRAMES = 8192;  ///< frames the sound ring holds (a power of two)

/// The sound the page plays: 16-bit stereo frames in a ring, with its counters.
struct WebSoundRing {
    std::atomic<uint32_t> written;    ///< frames written, by the program's sound pump
    std::atomic<uint32_t> read;       ///< frames played, by the page
    std::atomic<uint32_t> rate;       ///< Hz, 0 while no sound is open
    std::atomic<uint32_t> underruns;  ///< render quanta the page found short
    /// Chunks that came too late: the pump woke too late to keep a sound card's pace (a leap), or
    /// a device's chunk held old sound, its program late with the data.
    std::atomic<uint32_t> late;
    int16_t samples[WEB_SOUND_RING_FRAMES * 2];  ///< left, right, at the frame counts modulo the ring
};
/// The page's sound ring.
BRIX_API WebSoundRing* WebSoundRingOf();

/// What a sound of the program's own gives: bytes of 16-bit stereo frames into out.
using WebSoundPull = void (*)(void* context, uint8_t* out, uint32_t bytes);

/// A sound of the program's own on the page, beside the sound devices: pull is called on the
/// sound pump's thread at rate Hz (the devices open meanwhile must share it). Returns the sound's
/// number, 0 when it cannot be had.
BRIX_API int WebOpenSound(int rate, WebSoundPull pull, void* context);
/// Stops a sound of WebOpenSound; once it returns, its pull runs no more.
BRIX_API void WebCloseSound(int sound);

/// Hands the page what a deterministic run made (the page's Module.zephyrineRendered): the step
/// reached and the sound played to it, which the page copies before this returns.
BRIX_API void WebHandOverRendered(int step, const uint8_t* sound, size_t bytes);

}  // namespace brix
