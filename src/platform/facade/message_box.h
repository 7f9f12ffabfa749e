// message_box.h -- the system's modal message box, and the headless backend's record of them.
#pragma once

#include "platform/facade/win_types.h"

#include <string>
#include <vector>

namespace brix {

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr int IDOK = 1;

// Shows text under caption. The text always goes to stderr; the SDL backend also shows a box when
// a display exists; the headless backend records it. Returns IDOK.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);
// The window that has the user's attention: the application window once it exists, else none.
HWND GetForegroundWindow();

struct RecordedMessageBox {
    std::string text;
    std::string caption;
    UINT type;
};
// Every box shown on the headless backend since the last clear, in order.
const std::vector<RecordedMessageBox>& HeadlessMessageBoxes();
void HeadlessClearMessageBoxes();

// Set by the window layer when the application window is created and destroyed.
extern HWND ForegroundWindow;

}  // namespace brix
