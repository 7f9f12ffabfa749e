// web_page.h -- the web backend's meeting points with the page's script (web/shell/page.js): the
// public ones (brix/web_page.h) and the backend's own.
//
// The program runs on a Web Worker and shares its memory with the page (or, without shared memory,
// on the page's own thread): the page writes events and commands into rings here, and reads the
// picture and the sound from blocks here. Each block's address is listed by WebPageLayout, so the
// script holds no offsets of its own.
#pragma once

#include "brix/web_page.h"
#include "platform/facade/win_types.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace brix {

// The pictures: three slots, so that the program always has one to write while the page copies
// the latest and a newer one waits. The page sets PictureReading to the slot it copies, checks
// that it is still the published one, copies, then stores the serial it drew in PictureTaken.
constexpr int WEB_PICTURE_SLOTS = 3;
struct WebPictureSlot {
    std::atomic<int32_t> pixels;  // address of width × height 5-6-5 pixels
    std::atomic<int32_t> width;
    std::atomic<int32_t> height;
};

// A message box or a fatal error, shown on the page.
void WebShowMessage(const char* caption, const char* text);

// For the page's script: the addresses of the shared blocks, in this order: window event ring,
// command ring, picture serial (pictures published), the picture slots, the published slot, the
// slot the page reads (-1: none), the serial the page drew last, sound ring, the page's hidden
// flag (1 while the tab is hidden), the start flag (the visitor started the show).
extern "C" const int32_t* WebPageLayout();

}  // namespace brix
