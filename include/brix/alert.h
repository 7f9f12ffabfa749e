/// \file alert.h
/// The modal alert box: an icon, a text and a row or column of buttons.
#pragma once

#include "brix/export.h"
namespace brix {

constexpr int ALERT_MAX_BUTTONS = 30;  ///< buttons an alert box may have

/// Object ids of the alert box's menu.
///@{
constexpr int ALERT_ID_BOX = 0;
constexpr int ALERT_ID_ICON = 666;
constexpr int ALERT_ID_TEXT = 8888;
constexpr int ALERT_ID_FIRST_BUTTON = 100;  ///< button k (1 .. n) has id 100 + k - 1
///@}

/// 1 while an alert box runs its frames.
BRIX_API extern int AlertRunning;
/// The handle of the running alert's menu, or -1.
BRIX_API extern int AlertMenuHandle;

/// Buttons of the alert built last.
BRIX_API extern int AlertButtonCount;

/// Builds the alert box's menu (the newest menu, kept out of the display order) and centres it on
/// the screen; returns its handle. Label lists that are empty or longer than 30, and a default
/// button outside 0 .. number of buttons, are fatal.
BRIX_API int AlerteBuildMenu(int icon, const char* text, int defaultButton, const char* labels);

/// Shows text with icon (0 none, else frame icon - 1 of the alert icons) and the buttons of labels
/// ("|" between them, a leading "~" stacks them). Returns the button chosen (1 .. n), 0 for Escape
/// (or Enter without a default button), -1 at once for a box without buttons (left on screen).
/// Called inside a frame; the caller's frame is ended at the start and a new one begun at the end.
BRIX_API int Alerte(int icon, const char* text, int defaultButton, const char* labels);
/// Alerte(3, text, 1, " OK ").
BRIX_API int AlerteOk(const char* text);

}  // namespace brix
