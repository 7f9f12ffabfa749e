/// \file testing/headless_window.h
/// The headless backend's desktop, scripted input and presented picture, for tests.
#pragma once

#include "brix/export.h"
#include "brix/types.h"

#include <cstdint>

#include <cstddef>
#include <vector>

namespace brix {

// ---- scripted input: delivered to the window when the virtual clock reaches their time ----
/// A key (its number, KeyCode of a brix::Key) goes down or up, with the scan code of the US
/// layout; a down while it is down is an auto-repeat. Key and mouse input also update the key
/// state and the cursor position, as the system would.
BRIX_API void HeadlessKeyAt(uint32_t atMs, int key, bool down);
/// The same with the key by name.
inline void HeadlessKeyAt(uint32_t atMs, Key key, bool down)
{
    HeadlessKeyAt(atMs, KeyCode(key), down);
}
/// A typed character.
BRIX_API void HeadlessCharAt(uint32_t atMs, int character);
/// The mouse to client pixels (x, y).
BRIX_API void HeadlessMouseMoveAt(uint32_t atMs, int x, int y);
/// The mouse's buttons.
enum class MouseButton { Left, Right, Middle };
/// A mouse button goes down or up at client pixels (x, y).
BRIX_API void HeadlessClickAt(uint32_t atMs, MouseButton button, bool down, int x, int y);
/// The wheel by notches (positive: away from the user).
BRIX_API void HeadlessWheelAt(uint32_t atMs, int notches);
/// The application gains (true) or loses (false) the foreground, with the focus.
BRIX_API void HeadlessActivateAt(uint32_t atMs, bool active);
/// The window is closed by the system (as Alt+F4).
BRIX_API void HeadlessCloseAt(uint32_t atMs);
/// Scripted input not yet delivered.
BRIX_API int HeadlessPendingScript();

/// Virtual milliseconds that pass at each presentation of a picture (the headless peer of waiting
/// for the display's refresh). 0 (the default) leaves the clock to the test.
BRIX_API void HeadlessSetPresentPeriod(uint32_t ms);

// ---- the desktop ----
/// The desktop's size in pixels (default 1024 × 768) and bits per pixel (default 16).
BRIX_API void HeadlessSetDesktop(int width, int height, int bitsPerPixel);
/// The desktop's pixel format: 5-6-5 (the default) or 5-5-5.
BRIX_API void HeadlessSetPixelFormat555(bool on);

// ---- the presented picture ----
/// The primary surface: width × height native pixels, row after row (the display mode's size in
/// full-screen, the desktop's size in a window). Empty before the surface exists.
BRIX_API const std::vector<uint16_t>& HeadlessPrimary(int* width, int* height);
/// The client-area pixel (x, y) as presented.
BRIX_API uint16_t HeadlessPresentedPixel(int x, int y);
/// Rectangles copied to the primary surface since the last clear (client pixels, right/bottom
/// exclusive), oldest first: at least the latest HEADLESS_BLITS_KEPT of them, never more than twice
/// as many.
constexpr std::size_t HEADLESS_BLITS_KEPT = 1024;
/// The rectangles above.
BRIX_API const std::vector<Rectangle>& HeadlessBlits();
/// Forgets them.
BRIX_API void HeadlessClearBlits();
/// Presentations (pictures shown) since the start.
BRIX_API int HeadlessPresentCount();
/// The system cursor position in screen pixels and its display count.
///@{
BRIX_API Point HeadlessCursorPosition();
BRIX_API int HeadlessCursorCount();
///@}

}  // namespace brix
