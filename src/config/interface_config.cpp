// interface_config.cpp -- reading and writing the library's settings in "interface.def".
#include "config/interface_config.h"

#include "config/def_file.h"
#include "display/surface.h"
#include "core/framework.h"
#include "core/hooks.h"
#include "core/paths.h"
#include "brix/initial_values.h"
#include "platform/facade/window.h"

#include <cstring>
#include <string>
#include <vector>

namespace brix {

// Keeps the library's settings in global variables and moves them to and from a text file through
// one table, built by Settings(), that pairs each key with its variable and default.
// ReadInterfaceConfig fills the variables, then limits them and derives the button ramps,
// background pixel and key names, and lastly opens the enabled memory cards. WriteInterfaceConfig
// walks the same table and stores the variables but none of the derived data. A new setting
// therefore needs a variable, a table row and an entry in the list of start values.
RgbSetting ButtonColours[BUTTON_COLOURS];
// Derived from ButtonColours during reading; a later change to a colour doesn't reach its ramp by
// itself.
uint16_t ButtonRamps[BUTTON_COLOURS][RAMP_SHADES];
RgbSetting BackGroundColour;
uint16_t BackgroundPixel;

// Key codes in the form GetKeyNameTextA takes: after reading, only bits 16 to 29 can be set.
int PaddLeftKeys[16];
int PaddRightKeys[16];
int PaddLeftButtons[16];
int PaddRightButtons[16];
// Each name has room for 30 characters and the terminating zero.
char PaddLeftKeyNames[16][31];
char PaddRightKeyNames[16][31];
int BrixConfigSwitchPaddle1;
int BrixConfigSwitchPaddle2;
int NumPaddLeft;
int NumPaddRight;

int BrixConfigAppearance;
int BrixConfigHerculesDebug;
// The nonzero start values here and below repeat the defaults in Settings(); keep the two in step,
// or a reset and a read without a file give different results.
int BrixConfigHerculesUpdateSpeed = 500;
int PolyBenchFlag;
int BrixConfigPolys;
int BrixConfigSnapMode = 1;
int BrixConfigSnapStart;
// Text settings are read with a fixed limit of 260 bytes, so their buffers must not be smaller.
char BrixConfigSnapPath[260];
int BrixConfigLanguage;
int BrixConfigLanguageChoice;
int BrixConfigInfoBulleActivated = 4;
int BrixConfigInfoBulleDelay = 1000;
int BrixConfigMCardInfo;
char BrixConfigCardPath[260];
// Indexed by port, then slot; the name of a card that is not enabled stays empty after a read.
char MemoryCardFiles[2][4][260];

namespace {
const InitialValues InterfaceConfigStart(ButtonColours, ButtonRamps, BackGroundColour, BackgroundPixel, PaddLeftKeys,
                                         PaddRightKeys, PaddLeftButtons, PaddRightButtons, PaddLeftKeyNames,
                                         PaddRightKeyNames, BrixConfigSwitchPaddle1, BrixConfigSwitchPaddle2,
                                         NumPaddLeft, NumPaddRight, BrixConfigAppearance, BrixConfigHerculesDebug,
                                         BrixConfigHerculesUpdateSpeed, PolyBenchFlag, BrixConfigPolys,
                                         BrixConfigSnapMode, BrixConfigSnapStart, BrixConfigSnapPath,
                                         BrixConfigLanguage, BrixConfigLanguageChoice, BrixConfigInfoBulleActivated,
                                         BrixConfigInfoBulleDelay, BrixConfigMCardInfo, BrixConfigCardPath,
                                         MemoryCardFiles);
}  // namespace

void ResetInterfaceConfig()
{
    InterfaceConfigStart.Restore();
}

namespace {

// One setting: its key, where it lives and its default; text settings have text instead of value.
struct Setting {
    // Rows are told apart by text alone: when it is null, value must point to an int.
    std::string key;
    int* value;
    int defaultValue;
    char* text;
};

// Puts ClassName into the key, so programs with different class names keep their own values in the
// same file. With the class name Demo, BrixConfigSnapMode is stored as
// _APP_Demo_BrixConfigSnapMode. ClassName must be the same for reading and writing.
std::string AppKey(const char* name)
{
    return std::string("_APP_") + ClassName + "_" + name;
}

// Every setting in the order the file lists them.
std::vector<Setting> Settings()
{
    // The names and the defaults below are matched by position, so both lists must keep the same
    // order.
    static const char* const ColourNames[BUTTON_COLOURS] = {"ButtonGrey",   "ButtonRed",  "ButtonGreen",  "ButtonBlue",
                                                            "ButtonYellow", "ButtonCyan", "ButtonMagenta"};
    static const RgbSetting ColourDefaults[BUTTON_COLOURS] = {{255, 255, 255}, {255, 0, 0},   {0, 255, 0},  {0, 0, 255},
                                                              {255, 255, 0},   {0, 255, 255}, {255, 0, 255}};
    std::vector<Setting> s;
    for (int c = 0; c < BUTTON_COLOURS; ++c) {
        const std::string n = ColourNames[c];
        s.push_back({n + "_R", &ButtonColours[c].r, ColourDefaults[c].r, nullptr});
        s.push_back({n + "_G", &ButtonColours[c].g, ColourDefaults[c].g, nullptr});
        s.push_back({n + "_B", &ButtonColours[c].b, ColourDefaults[c].b, nullptr});
    }
    s.push_back({"BackGround_R", &BackGroundColour.r, 0, nullptr});
    s.push_back({"BackGround_G", &BackGroundColour.g, 0, nullptr});
    s.push_back({"BackGround_B", &BackGroundColour.b, 0, nullptr});
    // Slots go in rising order because DefFindKey takes the first match: in a newly written file
    // slot 1 then stands before slots 10 to 15, whose keys begin with the same text.
    for (int d = 0; d < 16; ++d) {
        const std::string slot = std::to_string(d);
        s.push_back({"PaddLeftKeys" + slot, &PaddLeftKeys[d], 0, nullptr});
        s.push_back({"PaddRightKeys" + slot, &PaddRightKeys[d], 0, nullptr});
        s.push_back({"PaddLeftButtons" + slot, &PaddLeftButtons[d], 0, nullptr});
        s.push_back({"PaddRightButtons" + slot, &PaddRightButtons[d], 0, nullptr});
    }
    s.push_back({"BrixConfigSwitchPaddle1", &BrixConfigSwitchPaddle1, 0, nullptr});
    s.push_back({"BrixConfigSwitchPaddle2", &BrixConfigSwitchPaddle2, 0, nullptr});
    s.push_back({"NumPaddLeft", &NumPaddLeft, 0, nullptr});
    s.push_back({"NumPaddRight", &NumPaddRight, 0, nullptr});
    s.push_back({"BrixConfigAppearance", &BrixConfigAppearance, 0, nullptr});
    s.push_back({"BrixConfigHerculesDebug", &BrixConfigHerculesDebug, 0, nullptr});
    s.push_back({"BrixConfigHerculesUpdateSpeed", &BrixConfigHerculesUpdateSpeed, 500, nullptr});
    s.push_back({"PolyBenchFlag", &PolyBenchFlag, 0, nullptr});
    s.push_back({"BrixConfigPolys", &BrixConfigPolys, 0, nullptr});
    s.push_back({AppKey("BrixConfigSnapMode"), &BrixConfigSnapMode, 1, nullptr});
    s.push_back({AppKey("BrixConfigSnapStart"), &BrixConfigSnapStart, 0, nullptr});
    s.push_back({AppKey("BrixConfigSnapPath"), nullptr, 0, BrixConfigSnapPath});
    // Has to stay ahead of BrixConfigLanguageChoice, whose key begins with this one.
    s.push_back({"BrixConfigLanguage", &BrixConfigLanguage, 0, nullptr});
    s.push_back({"BrixConfigLanguageChoice", &BrixConfigLanguageChoice, 0, nullptr});
    s.push_back({"BrixConfigInfoBulleActivated", &BrixConfigInfoBulleActivated, 4, nullptr});
    s.push_back({"BrixConfigInfoBulleDelay", &BrixConfigInfoBulleDelay, 1000, nullptr});
    s.push_back({AppKey("BrixConfigMCardInfo"), &BrixConfigMCardInfo, 0, nullptr});
    s.push_back({AppKey("BrixConfigCardPath"), nullptr, 0, BrixConfigCardPath});
    return s;
}

// Components are 8-bit: a value outside 0..255 in the file (as 2147483647) is taken as the nearest
// end, so that the ramps' products never overflow.
void ClampComponents(RgbSetting* c)
{
    for (int* v : {&c->r, &c->g, &c->b})
        *v = *v < 0 ? 0 : (*v > 255 ? 255 : *v);
}

// Darkens the colour by a sixth per step: a component of 255 gives 255, 212, 170, 127 and so on.
// The product is formed before the division, since (6 - k) / 6 alone would be 0 in whole numbers
// from the second shade on.
void BuildRamp(const RgbSetting& c, uint16_t* ramp)
{
    for (int k = 0; k < RAMP_SHADES; ++k)
        ramp[k] = GetRgb(c.r * (6 - k) / 6, c.g * (6 - k) / 6, c.b * (6 - k) / 6);
}

// Copies text into a 260-character buffer, cut to fit.
void CopyPath(char* destination, const std::string& text)
{
    const size_t length = text.size() < 259 ? text.size() : 259;
    std::memcpy(destination, text.data(), length);
    destination[length] = 0;
}

// Does nothing unless bit is set in BrixConfigMCardInfo. No separator is added to the folder, so
// BrixConfigCardPath has to end with one: D:/cards/ with port 1 and slot 2 gives
// D:/cards/mem_1_2.card.
void EnableCard(int port, int slot, int bit)
{
    if (!(BrixConfigMCardInfo & bit))
        return;
    CopyPath(MemoryCardFiles[port][slot],
             std::string(BrixConfigCardPath) + "mem_" + std::to_string(port) + "_" + std::to_string(slot) + ".card");
    MemoryCardOpen(port, slot, MemoryCardFiles[port][slot]);
}

}  // namespace

// ClassName and LibraryFolder must be set beforehand, as the keys and the default card folder come
// from them.
void ReadInterfaceConfig()
{
    DEF_FILE* def = OpenDefFile(LibraryFile(INTERFACE_DEF_NAME));
    // A missing file reads as an empty document, so this loop then sets each numeric setting to
    // its default and each text to empty.
    for (const Setting& s : Settings()) {
        if (s.text)
            DefReadString(def, s.key.c_str(), s.text, "", 260);
        else
            DefReadInt(def, s.key.c_str(), s.value, s.defaultValue);
    }
    for (int c = 0; c < BUTTON_COLOURS; ++c) {
        // Clamped before the ramp is built, and in the variable itself, so a later write stores
        // the limited value.
        ClampComponents(&ButtonColours[c]);
        BuildRamp(ButtonColours[c], ButtonRamps[c]);
    }
    ClampComponents(&BackGroundColour);
    BackgroundPixel = GetRgb(BackGroundColour.r, BackGroundColour.g, BackGroundColour.b);
    for (int d = 0; d < 16; ++d) {
        // In a key message's lParam this drops the repeat count in the low 16 bits and the two
        // state flags at the top: 0xC01E0001 becomes 0x001E0000. The mask is applied unsigned
        // because the stored number may be negative.
        PaddLeftKeys[d] = static_cast<int>(static_cast<uint32_t>(PaddLeftKeys[d]) & 0x3FFF0000u);
        PaddRightKeys[d] = static_cast<int>(static_cast<uint32_t>(PaddRightKeys[d]) & 0x3FFF0000u);
        GetKeyNameTextA(PaddLeftKeys[d], PaddLeftKeyNames[d], sizeof PaddLeftKeyNames[d]);
        GetKeyNameTextA(PaddRightKeys[d], PaddRightKeyNames[d], sizeof PaddRightKeyNames[d]);
    }
    const int joysticks = JoystickCountFound();
    // Without a joystick both paddles fall back to the keyboard, whatever the file says, and a
    // later write stores that choice.
    if (joysticks == 0) {
        BrixConfigSwitchPaddle1 = PADDLE_KEYBOARD;
        BrixConfigSwitchPaddle2 = PADDLE_KEYBOARD;
    } else {
        // Joysticks are numbered from 0, so with 2 found a stored 5 becomes 1.
        if (NumPaddLeft >= joysticks)
            NumPaddLeft = joysticks - 1;
        if (NumPaddRight >= joysticks)
            NumPaddRight = joysticks - 1;
    }
    // Has to come before the EnableCard calls, which build the file names from this folder. The
    // filled-in path is also stored by the next write.
    if (!BrixConfigCardPath[0])
        CopyPath(BrixConfigCardPath, LibraryFolder);
    // Nothing was edited, so this only frees the document and leaves the file as it is.
    CloseDefFile(def);

    // Clears names left by an earlier read, since EnableCard doesn't touch the entry of a disabled
    // card.
    std::memset(MemoryCardFiles, 0, sizeof MemoryCardFiles);
    EnableCard(0, 0, 0x01);
    // Bit 0x100 opens up slots 1 to 3 of port 0, each of which still needs its own bit. A value of
    // 0x103 enables slots 0 and 1, while 0x003 enables slot 0 only.
    if (BrixConfigMCardInfo & 0x100) {
        EnableCard(0, 1, 0x02);
        EnableCard(0, 2, 0x04);
        EnableCard(0, 3, 0x08);
    }
    EnableCard(1, 0, 0x10);
    // The same scheme for port 1, with 0x200 as the common bit: 0x230 enables its slots 0 and 1.
    if (BrixConfigMCardInfo & 0x200) {
        EnableCard(1, 1, 0x20);
        EnableCard(1, 2, 0x40);
        EnableCard(1, 3, 0x80);
    }
}

// Opens the existing file first and edits it line by line, so lines that belong to no setting
// here, such as those of other programs, are kept. Without a file, each key is appended in table
// order.
void WriteInterfaceConfig()
{
    DEF_FILE* def = OpenDefFile(LibraryFile(INTERFACE_DEF_NAME));
    for (const Setting& s : Settings()) {
        if (s.text)
            DefWriteStringTest(def, s.key.c_str(), s.text);
        else
            DefWriteInt(def, s.key.c_str(), *s.value);
    }
    // The edits exist only in memory until this call writes them to disk.
    CloseDefFile(def);
}

}  // namespace brix
