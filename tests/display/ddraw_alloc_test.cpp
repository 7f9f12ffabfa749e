// ddraw_alloc_test.cpp -- DDrawAlloc's failure messages, one display fault at a time, and the end they lead to.
#include "../support/headless_session.h"
#include "display/surface.h"
#include "platform/headless/headless_window.h"
#include "platform/facade/message_box.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include <string>

using namespace brix;

namespace {

struct AllocFault {
    const char* name;
    // The display step that is made to fail. One case sets one fault, so the steps before it
    // succeed and the message can only name this step.
    HeadlessFault fault;
    bool fullScreen;
    std::string messages;  // what stderr must show, in order
};

void PrintTo(const AllocFault& c, std::ostream* os)
{
    *os << c.name;
}

// The form in which a message box reaches stderr: its caption, a colon and its text.
std::string Shown(const char* caption, const std::string& text)
{
    return std::string(caption) + ": " + text;
}

std::string Expected(const std::string& step, bool summary)
{
    // The step's text already ends in a line break and the box adds another, so a blank line
    // separates the messages. The result ends without a break, so the match doesn't depend on what
    // follows it.
    std::string s = Shown("ERROR", step) + "\n";
    // The clipper steps pass false, since their own message is followed directly by the fatal one.
    // The other steps also get the summary line with the error code.
    if (summary)
        s += Shown("ERROR", "Direct Draw Init Failed (80004005)\n") + "\n";
    return s + Shown("Fatal Error", "DirectX Init Error");
}

class DDrawAllocFault : public ::testing::TestWithParam<AllocFault> {};

TEST_P(DDrawAllocFault, NamesTheStepAndEndsStartUp)
{
    const AllocFault& c = GetParam();
    // Start-up ends the process with code 1, so it runs in a child process, and the fault set
    // there can't reach other tests. The fault is set after the library starts and before
    // FrameworkInit, which goes through the display steps.
    EXPECT_EXIT(
        {
            StartHeadlessLibrary();
            HeadlessSetFault(c.fault, DDERR_GENERIC);
            FrameworkInit(640, 480, c.fullScreen ? INIT_FULLSCREEN : 0, "ZephyrineTest", "ZephyrineTest", 0);
        },
        ::testing::ExitedWithCode(1), ::testing::HasSubstr(c.messages));
}

// 80004005 is DDERR_GENERIC in hexadecimal, the code passed to HeadlessSetFault. Finding it in the
// text shows that the failing call's own result is reported.
INSTANTIATE_TEST_SUITE_P(
    Steps, DDrawAllocFault,
    ::testing::Values(AllocFault{"Create", FAULT_DIRECTDRAW_CREATE, true,
                                 Expected("DDrawAlloc: DirectDrawCreate error (80004005)\n", true)},
                      AllocFault{"CooperativeLevel", FAULT_COOPERATIVE_LEVEL, true,
                                 Expected("DDrawAlloc: SetCooperativeLevel error (80004005)\n", true)},
                      AllocFault{"DisplayMode", FAULT_DISPLAY_MODE, true,
                                 Expected("DDrawAlloc: SetDisplayMode error (80004005)\n", true)},
                      AllocFault{"Primary", FAULT_CREATE_PRIMARY, false,
                                 Expected("DDrawAlloc: CreateSurface(Primary) error (80004005)\n", true)},
                      AllocFault{"PixelFormat", FAULT_PIXEL_FORMAT, false,
                                 Expected("DDrawAlloc: GetPixelFormat error (80004005)\n", true)},
                      AllocFault{"Back", FAULT_CREATE_BACK, false,
                                 Expected("DDrawAlloc: CreateSurface(Back) error (80004005)\n", true)},
                      AllocFault{"Clipper", FAULT_CREATE_CLIPPER, false,
                                 Expected("DirectDrawClipper failed (80004005)\n", false)},
                      AllocFault{"ClipperWindow", FAULT_CLIPPER_WINDOW, false,
                                 Expected("DirectDrawClipperSetHWnd failed (80004005)\n", false)},
                      AllocFault{"SetClipper", FAULT_SET_CLIPPER, true,
                                 Expected("DirectDrawSurfaceSetClipper failed (80004005)\n", false)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DDrawAlloc, EnumerationFailureIsFatal)
{
    // A failed enumeration has its own fatal text instead of the usual DirectX Init Error, so it
    // can't share the table above.
    EXPECT_EXIT(
        {
            StartHeadlessLibrary();
            HeadlessSetFault(FAULT_ENUM_MODES, DDERR_GENERIC);
            FrameworkInit(640, 480, INIT_FULLSCREEN, "ZephyrineTest", "ZephyrineTest", 0);
        },
        ::testing::ExitedWithCode(1), ::testing::HasSubstr("Fatal Error: Enumeration failed"));
}

TEST(DDrawAlloc, ThirtyTwoBitDesktopIsRefused)
{
    // Flags of 0 ask for a window, which has to live with the desktop's depth. No DirectDraw call
    // fails here, so the summary shows code 00000000. The first text has no line break of its own,
    // so no blank line follows it.
    EXPECT_EXIT(
        {
            StartHeadlessLibrary();
            HeadlessSetDesktop(1024, 768, 32);
            FrameworkInit(640, 480, 0, "ZephyrineTest", "ZephyrineTest", 0);
        },
        ::testing::ExitedWithCode(1),
        ::testing::HasSubstr("ERROR: Display must be set to 16bits/pixel\nERROR: Direct Draw Init Failed (00000000)\n"
                             "\nFatal Error: DirectX Init Error"));
}

TEST(DDrawAlloc, NoWindowIsFatal)
{
    // Only the final message is checked in this case, not the ones that may come before it.
    EXPECT_EXIT(
        {
            StartHeadlessLibrary();
            HeadlessSetFault(FAULT_CREATE_WINDOW, DDERR_GENERIC);
            FrameworkInit(640, 480, INIT_FULLSCREEN, "ZephyrineTest", "ZephyrineTest", 0);
        },
        ::testing::ExitedWithCode(1), ::testing::HasSubstr("Fatal Error: DirectX Init Error"));
}

TEST(DDrawAlloc, SuccessKeepsOnlySixteenBitModes)
{
    // Nothing is fatal here, so the test runs in its own process and must end the session itself.
    StartHeadlessLibrary();
    FrameworkInit(640, 480, INIT_FULLSCREEN, "ZephyrineTest", "ZephyrineTest", 0);
    EXPECT_TRUE(PrimarySurface && BackSurface && Clipper && DirectDrawObject);
    EXPECT_TRUE(HeadlessMessageBoxes().empty());
    // An empty list would let the loop below pass without checking anything, so the test stops
    // here in that case.
    ASSERT_GT(DisplayModeCount, 0);
    for (int i = 0; i < DisplayModeCount; ++i)
        EXPECT_EQ(DisplayModes[i].bitsPerPixel, 16);
    // Full-screen: the display is switched to the logical screen's size.
    int w, h;
    // The size is read from the headless screen itself, so it shows what the display was really
    // switched to.
    HeadlessPrimary(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EndHeadlessSession();
}

}  // namespace
