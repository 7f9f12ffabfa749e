// own_names_test.cpp -- a program keeps names of its own that are Windows' or brix's: the public
// headers neither define nor need them, and the library's own (in namespace brix) never stand in
// for the program's, nor the program's for the library's.
#include <cstdint>

// The program's own Windows-shaped words, before brix's headers...
typedef int BOOL;
#define TRUE 1
struct RECT {
    long left, top, right, bottom;
};
typedef struct Window* HWND;

#include "brix/brix.h"
#include "brix/testing/headless.h"

#include <gtest/gtest.h>

// ... and names brix also has, after them.
struct Module {
    int mine;
};
struct Box {
    int mine;
};
int Output = 5;
int LastKey = 11;
static unsigned SleptMs = 0;
void Sleep(unsigned ms)
{
    SleptMs += ms;
}

namespace {

TEST(PublicHeaders, AProgramKeepsItsOwnWindowsAndBrixNames)
{
    const BOOL yes = TRUE;
    const RECT mine = {1, 2, 3, 4};
    const HWND none = nullptr;
    const Module module = {7};
    const Box box = {8};
    EXPECT_EQ(yes, 1);
    EXPECT_EQ(mine.right - mine.left, 2);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(module.mine + box.mine, 15);

    // The library's state and sleeps are its own: a headless run moves brix::LastKey and sleeps on
    // the virtual clock, leaving the program's LastKey and Sleep alone. (From a known state: a
    // repeated run finds the sleep of the one before.)
    SleptMs = 0;
    brix::PlatformSelect(brix::PLATFORM_HEADLESS);
    EXPECT_NE(static_cast<void*>(&LastKey), static_cast<void*>(&brix::LastKey));
    // (From wherever an earlier test or repeat left the virtual clock.)
    const auto before = brix::headless::Now();
    brix::headless::AdvanceClock(50);
    EXPECT_EQ(brix::headless::Now(), before + 50u);
    EXPECT_EQ(LastKey, 11);
    EXPECT_EQ(Output, 5);
    const unsigned sleptBefore = SleptMs;
    Sleep(3);
    EXPECT_EQ(SleptMs, sleptBefore + 3u);
    brix::PlatformSelect(brix::PLATFORM_SDL);

    // brix's own vocabulary beside the program's.
    const brix::Rectangle rectangle = {0, 0, 640, 480};
    EXPECT_EQ(rectangle.right, 640);
    EXPECT_TRUE(27 == brix::Key::Escape);
    EXPECT_EQ(brix::KeyCode(brix::KeyOf('q')), 'Q');
}

}  // namespace
