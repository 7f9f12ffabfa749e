// web_page.h -- the web backend's meeting points with the page's script (web/shell/page.js).
//
// The program runs on a Web Worker and shares its memory with the page: the page writes events
// and commands into rings here, and reads the picture and the sound from blocks here. Each block's
// address is listed by WebPageLayout, so the script holds no offsets of its own.
#pragma once

#include "platform/facade/win_types.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace brix {

// Kinds of the page's events and commands (the first word of an entry).
enum WebEventKind : int32_t {
    WEB_KEY_DOWN = 1,     // virtual key, character (0: none)
    WEB_KEY_UP = 2,       // virtual key
    WEB_MOUSE_MOVE = 3,   // x, y in client pixels
    WEB_BUTTON_DOWN = 4,  // button (0 left, 1 middle, 2 right), x, y
    WEB_BUTTON_UP = 5,    // button, x, y
    WEB_WHEEL = 6,        // notches, positive away from the user
    WEB_ACTIVATE = 7,     // 1 shown, 0 hidden
    // Commands of the player page, read by the page's own entry code.
    WEB_COMMAND_LOAD = 20,    // the module file "/module" was written, its name in "/module-name"
    WEB_COMMAND_PAUSE = 21,   // 1 pause, 0 play, -1 toggle
    WEB_COMMAND_ORDER = 22,   // order, relative (second word 1) or absolute (0)
    WEB_COMMAND_SEEK = 23,    // song time, ms
    WEB_COMMAND_STOP = 24,    // back to the start, paused
    WEB_COMMAND_REPEAT = 25,  // passes of the song to play: 1 once, n, 0 for ever
};

constexpr int WEB_RING_SLOTS = 256;  // power of two
constexpr int WEB_EVENT_WORDS = 4;

// One producer (the page) and one consumer (the program); head and tail only grow.
struct WebEventRing {
    std::atomic<int32_t> head;  // written by the page, which then wakes waiters on it
    std::atomic<int32_t> tail;
    int32_t slots[WEB_RING_SLOTS][WEB_EVENT_WORDS];
};

// Takes the oldest entry of ring into entry; false when it is empty.
bool WebTakeEvent(WebEventRing* ring, int32_t entry[WEB_EVENT_WORDS]);
// Waits until ring holds an entry or ms milliseconds passed.
void WebWaitEvent(WebEventRing* ring, int ms);

// The page's commands (the player page's controls).
WebEventRing* WebCommands();

// Shows pixels (width × height native 5-6-5 pixels) on the page's canvas at its next display frame.
void WebShowPicture(const WORD* pixels, int width, int height);

// The pictures: three slots, so that the program always has one to write while the page copies
// the latest and a newer one waits. The page sets PictureReading to the slot it copies, checks
// that it is still the published one, copies, then stores the serial it drew in PictureTaken.
constexpr int WEB_PICTURE_SLOTS = 3;
struct WebPictureSlot {
    std::atomic<int32_t> pixels;  // address of width × height 5-6-5 pixels
    std::atomic<int32_t> width;
    std::atomic<int32_t> height;
};

// The sound the page's worklet plays: 16-bit stereo frames in a ring.
constexpr uint32_t WEB_SOUND_RING_FRAMES = 8192;  // power of two
struct WebSoundRing {
    std::atomic<uint32_t> written;    // frames, by the pump
    std::atomic<uint32_t> read;       // frames, by the worklet
    std::atomic<uint32_t> rate;       // Hz, 0 while no sink is open
    std::atomic<uint32_t> underruns;  // render quanta the worklet found short, counted by it
    // Chunks that came too late: the pump woke too late to keep a sound card's pace (a leap), or
    // a device's chunk held old sound, its program late with the data.
    std::atomic<uint32_t> late;
    int16_t samples[WEB_SOUND_RING_FRAMES * 2];
};
WebSoundRing* WebSoundRingOf();

// A sound of the program's own on the page, beside the sound devices: pull is called on the
// pump's thread for 16-bit stereo frames at rate Hz (the devices open meanwhile must share it).
// Returns the sink, 0 when it cannot be had.
int WebOpenSound(int rate, void (*pull)(void* context, uint8_t* out, uint32_t bytes), void* context);
void WebCloseSound(int sink);

// Hands the page what the deterministic mode made (Module.zephyrineRendered): the step reached
// and the sound played to it, which the page copies before this returns.
void WebHandOverRendered(int step, const uint8_t* sound, size_t bytes);

// A message box or a fatal error, shown on the page.
void WebShowMessage(const char* caption, const char* text);

// For the page's script: the addresses of the shared blocks, in this order: window event ring,
// command ring, picture serial (pictures published), the picture slots, the published slot, the
// slot the page reads (-1: none), the serial the page drew last, sound ring, the page's hidden
// flag (1 while the tab is hidden), the start flag (the visitor started the show).
extern "C" const int32_t* WebPageLayout();

}  // namespace brix
