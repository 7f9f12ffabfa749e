// headless_window.cpp -- the headless window backend: a virtual desktop, scripted input and recorded presentation.
#include "platform/facade/clock.h"
#include "platform/facade/dinput.h"
#include "platform/facade/headless_clock.h"
#include "platform/headless/headless_window.h"
#include "brix/initial_values.h"
#include "platform/platform.h"
#include "platform/facade/window_backend.h"
#include "platform/facade/windows.h"

#include <cstdio>
#include <cstdlib>
#include <map>

namespace brix {

namespace {

enum ScriptKind { SCRIPT_MESSAGE, SCRIPT_KEY, SCRIPT_CHAR, SCRIPT_MOUSE, SCRIPT_ACTIVATE };

// Which fields count depends on kind: SCRIPT_MESSAGE uses message, wParam and lParam; SCRIPT_KEY
// uses vk and flag; SCRIPT_CHAR uses wParam; SCRIPT_MOUSE uses message, x and y; SCRIPT_ACTIVATE
// uses flag. The schedulers below fill entries by position, so a change of field order must be
// made there too.
struct ScriptEntry {
    ScriptKind kind;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    int vk;
    bool flag;  // key down / application active
    int x, y;
};

std::multimap<DWORD, ScriptEntry> Script;  // by virtual time; equal times keep their order
int DesktopWidth = 1024, DesktopHeight = 768, DesktopBits = 16;
bool Format555 = false;
DWORD PresentPeriod = 0;
int Presents = 0;
std::vector<RECT> Blits;
HRESULT Faults[FAULT_COUNT];
// Written by each delivered key entry and read by the next SCRIPT_CHAR, so a character carries the
// scan code of the key before it.
LPARAM LastKeyLParam = 0;
const InitialValues WindowingStart(DesktopWidth, DesktopHeight, DesktopBits, Format555, PresentPeriod, Presents, Faults,
                                   LastKeyLParam);

void Deliver(const ScriptEntry& e, DWORD at)
{
    switch (e.kind) {
    case SCRIPT_MESSAGE: QueueMessage(e.message, e.wParam, e.lParam, at); break;
    case SCRIPT_KEY: {
        bool extended;
        const int scan = ScanCodeOfKey(e.vk, &extended);
        // Scan code in bits 16-23 and a repeat count of 1: scan 0x1E gives 0x1E0001. The extended
        // flag goes to QueueKey only.
        LastKeyLParam = (static_cast<LPARAM>(scan) << 16) | 1;
        QueueKey(e.vk, scan, extended, e.flag, at);
        break;
    }
    case SCRIPT_CHAR: QueueMessage(WM_CHAR, e.wParam, LastKeyLParam, at); break;
    case SCRIPT_MOUSE: QueueMouse(e.message, e.x, e.y, at); break;
    case SCRIPT_ACTIVATE: QueueActivation(e.flag, at); break;
    }
}

// Delivers every entry whose time has come; returns how many.
int DeliverDue()
{
    const DWORD now = HeadlessNow();
    int delivered = 0;
    // An entry due exactly now counts: at time 100, entries for 90 and 100 are delivered and one
    // for 101 stays.
    while (!Script.empty() && static_cast<int32_t>(now - Script.begin()->first) >= 0) {
        const auto first = Script.begin();
        const DWORD at = first->first;
        // Copied because the erase below invalidates the iterator; the entry has left Script
        // before Deliver runs.
        const ScriptEntry e = first->second;
        Script.erase(first);
        // The message is stamped with its scripted time, not with now, even when the clock has
        // jumped past it.
        Deliver(e, at);
        ++delivered;
    }
    return delivered;
}

void HeadlessDesktop(int* width, int* height, int* bits, bool* format555)
{
    *width = DesktopWidth;
    *height = DesktopHeight;
    *bits = DesktopBits;
    *format555 = Format555;
}

bool HeadlessOpenWindow(WindowRecord*)
{
    return Faults[FAULT_CREATE_WINDOW] == DD_OK;
}

void HeadlessUpdateWindow(WindowRecord*) {}

void HeadlessCloseWindow(WindowRecord*) {}

void HeadlessGatherEvents(bool wait)
{
    // Anything delivered here already ends the wait, so the clock moves only when nothing was due.
    if (DeliverDue() || !wait)
        return;
    if (Script.empty()) {
        // A run that would wait for ever is a script without its ending: stop it plainly.
        std::fprintf(stderr, "headless: waiting for a message that the script never sends\n");
        std::exit(3);
    }
    // Waiting takes no real time: with the clock at 100 and the first entry at 250, the clock is
    // advanced by 150 and that entry becomes due.
    HeadlessAdvance(Script.begin()->first - HeadlessNow());
    DeliverDue();
}

// The pixels are ignored; a present is counted and, with a non-zero period, costs that much
// virtual time.
void HeadlessPresent(WindowRecord*, const WORD*, int, int)
{
    ++Presents;
    if (PresentPeriod)
        HeadlessAdvance(PresentPeriod);
}

bool HeadlessWarpCursor(WindowRecord*, int, int)
{
    // False tells the caller that no WM_MOUSEMOVE will come from this backend.
    return false;
}

void HeadlessShowSystemCursor(bool) {}

void Schedule(DWORD at, const ScriptEntry& e)
{
    Script.emplace(at, e);
}

}  // namespace

const WindowBackend HeadlessWindowBackend = {
    HeadlessDesktop,      HeadlessOpenWindow, HeadlessUpdateWindow, HeadlessCloseWindow,
    HeadlessGatherEvents, HeadlessPresent,    HeadlessWarpCursor,   HeadlessShowSystemCursor,
};

// Every backend choice clears the faults, so only a headless test's own switch makes one.
HRESULT FaultOf(HeadlessFault fault)
{
    return Faults[fault];
}

void HeadlessPostMessageAt(DWORD atMs, UINT message, WPARAM wParam, LPARAM lParam)
{
    Schedule(atMs, {SCRIPT_MESSAGE, message, wParam, lParam, 0, false, 0, 0});
}

void HeadlessKeyAt(DWORD atMs, int virtualKey, bool down)
{
    Schedule(atMs, {SCRIPT_KEY, 0, 0, 0, virtualKey, down, 0, 0});
}

void HeadlessCharAt(DWORD atMs, int character)
{
    // Only the low byte is kept, so a negative char such as -23 becomes 0xE9.
    Schedule(atMs, {SCRIPT_CHAR, WM_CHAR, static_cast<WPARAM>(character & 0xFF), 0, 0, false, 0, 0});
}

void HeadlessMouseMoveAt(DWORD atMs, int x, int y)
{
    Schedule(atMs, {SCRIPT_MOUSE, WM_MOUSEMOVE, 0, 0, 0, false, x, y});
}

void HeadlessMouseButtonAt(DWORD atMs, UINT message, int x, int y)
{
    Schedule(atMs, {SCRIPT_MOUSE, message, 0, 0, 0, false, x, y});
}

void HeadlessClickAt(DWORD atMs, MouseButton button, bool down, int x, int y)
{
    // Both tables are indexed by the button's numeric value, so their order must match
    // MouseButton.
    const UINT downs[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    const UINT ups[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    const int index = static_cast<int>(button);
    HeadlessMouseButtonAt(atMs, down ? downs[index] : ups[index], x, y);
}

void HeadlessWheelAt(DWORD atMs, int notches)
{
    // The cast to 16 unsigned bits stops the sign from spreading: -1 notch is -120, or 0xFF88,
    // giving 0xFF880000. Beyond 273 notches either way the product no longer fits 16 bits.
    const WPARAM wParam = static_cast<WPARAM>(static_cast<uint16_t>(static_cast<int16_t>(notches * WHEEL_DELTA))) << 16;
    Schedule(atMs, {SCRIPT_MESSAGE, WM_MOUSEWHEEL, wParam, 0, 0, false, 0, 0});
}

void HeadlessActivateAt(DWORD atMs, bool active)
{
    Schedule(atMs, {SCRIPT_ACTIVATE, 0, 0, 0, 0, active, 0, 0});
}

void HeadlessCloseAt(DWORD atMs)
{
    Schedule(atMs, {SCRIPT_MESSAGE, WM_CLOSE, 0, 0, 0, false, 0, 0});
}

int HeadlessPendingScript()
{
    return static_cast<int>(Script.size());
}

void HeadlessSetPresentPeriod(DWORD ms)
{
    PresentPeriod = ms;
}

void HeadlessSetDesktop(int width, int height, int bitsPerPixel)
{
    DesktopWidth = width;
    DesktopHeight = height;
    DesktopBits = bitsPerPixel;
}

void HeadlessSetPixelFormat555(bool on)
{
    Format555 = on;
}

void HeadlessSetFault(HeadlessFault fault, HRESULT code)
{
    // A fault outside the table is ignored; DD_OK as the code clears one.
    if (fault >= 0 && fault < FAULT_COUNT)
        Faults[fault] = code;
}

void HeadlessResetWindowing()
{
    // These two are not among the values WindowingStart restores, so they are emptied separately.
    Script.clear();
    Blits.clear();
    WindowingStart.Restore();
}

// Called by the DirectDraw layer for every copy to the primary surface, in client pixels. Only
// the headless backend keeps them, and only the latest: a program that runs all day would
// otherwise grow the record by two rectangles a frame.
void RecordBlit(const RECT& clientRect)
{
    if (&CurrentWindowBackend() != &HeadlessWindowBackend)
        return;
    // Trimming at twice the limit avoids shifting the vector on every blit. If the limit were 100,
    // reaching 200 would drop the oldest 101, and the push below would make it 100 again.
    if (Blits.size() >= 2 * HEADLESS_BLITS_KEPT)
        Blits.erase(Blits.begin(), Blits.end() - (HEADLESS_BLITS_KEPT - 1));
    Blits.push_back(clientRect);
}

// The reference is to the live record, which later blits, a clear or a reset change; copy it to
// keep a snapshot.
const std::vector<RECT>& HeadlessBlits()
{
    return Blits;
}

void HeadlessClearBlits()
{
    Blits.clear();
}

int HeadlessPresentCount()
{
    return Presents;
}

}  // namespace brix
