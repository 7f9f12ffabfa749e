// interface_config.h -- the library's settings in "interface.def": toolkit colours, pads, debug, snapshots, cards.
#pragma once

#include <cstdint>

namespace brix {

// ---- button colours (8-bit components) and their 7-shade ramps of native pixels ----
enum ButtonColour {
    BUTTON_GREY,
    BUTTON_RED,
    BUTTON_GREEN,
    BUTTON_BLUE,
    BUTTON_YELLOW,
    BUTTON_CYAN,
    BUTTON_MAGENTA,
    BUTTON_COLOURS
};
struct RgbSetting {
    int r, g, b;
};
extern RgbSetting ButtonColours[BUTTON_COLOURS];
// Shade k (0..6) = GetRgb(c × (6 - k) / 6) per component: shade 0 the colour, shade 6 black.
constexpr int RAMP_SHADES = 7;
extern uint16_t ButtonRamps[BUTTON_COLOURS][RAMP_SHADES];
extern RgbSetting BackGroundColour;
// Native pixel of the background; BeginFrame clears the screen with it on a full refresh.
extern uint16_t BackgroundPixel;

// ---- pads ----
extern int PaddLeftKeys[16];     // key identities (lParam AND 0x3FFF0000) of pad 1's slots
extern int PaddRightKeys[16];    // pad 2
extern int PaddLeftButtons[16];  // joystick input (0..13) of pad 1's slots
extern int PaddRightButtons[16];
extern char PaddLeftKeyNames[16][31];  // display names of the mapped keys, for the control panel
extern char PaddRightKeyNames[16][31];
// Source of each pad: 1 joystick, 4 none, anything else the keyboard.
constexpr int PADDLE_JOYSTICK = 1;
constexpr int PADDLE_NONE = 4;
constexpr int PADDLE_KEYBOARD = 2;
extern int BrixConfigSwitchPaddle1;
extern int BrixConfigSwitchPaddle2;
extern int NumPaddLeft;  // joystick number used by pad 1
extern int NumPaddRight;

// ---- other settings ----
extern int BrixConfigAppearance;           // bit 1: skins
extern int BrixConfigHerculesDebug;        // bit 0 debug overlay, bit 6 (0x40) absolute mouse, others the overlay's
extern int BrixConfigHerculesUpdateSpeed;  // ms between debug-overlay refreshes
extern int PolyBenchFlag;
extern int BrixConfigPolys;
extern int BrixConfigSnapMode;        // bit 0 ask for a file name, bit 1 numbered names
extern int BrixConfigSnapStart;       // number of the next numbered snapshot
extern char BrixConfigSnapPath[260];  // folder of numbered snapshots, ending with the separator, or empty
extern int BrixConfigLanguage;        // bit 0: flags available
extern int BrixConfigLanguageChoice;
extern int BrixConfigInfoBulleActivated;  // info-bubble mode
extern int BrixConfigInfoBulleDelay;      // ms before an info bubble shows
extern int BrixConfigMCardInfo;           // enabled memory-card slots (bits)
extern char BrixConfigCardPath[260];      // folder of the card files; the library folder when empty
// Card file of each enabled slot by port (0..1) and slot (0..3); empty when not enabled.
extern char MemoryCardFiles[2][4][260];
// Puts the settings above back to their program-start values (before any interface.def).
void ResetInterfaceConfig();

// The keys of one run of the settings, with the application's class name in the "_APP_" keys.
constexpr const char* INTERFACE_DEF_NAME = "interface.def";

// Reads interface.def (defaults for what is missing or unreadable); never writes it.
void ReadInterfaceConfig();
// Writes every setting back to interface.def (the control panel's save).
void WriteInterfaceConfig();

}  // namespace brix
