// kernel_test.cpp -- the virtual clock's lockstep with threads, events and listeners.
#include "platform/facade/clock.h"
#include "platform/facade/headless_clock.h"
#include "platform/platform.h"
#include "platform/facade/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <vector>

using namespace brix;

namespace {

// Drives worker threads, events and clock listeners and checks the exact virtual millisecond at
// which each thread wakes. Thread functions record times in a log or pump on the test's stack, and
// the test moves the clock with HeadlessAdvance or by waiting itself. The vectors have no lock:
// the headless tests read them between advances, relying on the lockstep, and each thread must end
// before its log goes out of scope. One test repeats the basics on the SDL platform in real time.
struct SleeperLog {
    std::vector<DWORD> wakes;
    DWORD period = 10;
    int rounds = 5;
};

DWORD Sleeper(void* param)
{
    auto* log = static_cast<SleeperLog*>(param);
    for (int i = 0; i < log->rounds; ++i) {
        // Logged before the sleep, so five rounds of 10 ms record 0, 10, 20, 30 and 40, while the
        // thread itself ends at 50.
        log->wakes.push_back(GetTickCount());
        Sleep(log->period);
    }
    return 0;
}

class HeadlessKernel : public ::testing::Test {
protected:
    void SetUp() override { PlatformSelect(PLATFORM_HEADLESS); }
    void TearDown() override { PlatformSelect(PLATFORM_SDL); }
};

TEST_F(HeadlessKernel, ParticipantSleepsFollowTheVirtualClock)
{
    SleeperLog log;
    HANDLE t = CreateThread(nullptr, 0, Sleeper, &log, 0, nullptr);
    ASSERT_NE(t, nullptr);
    // The new thread has run to its first sleep before CreateThread returned.
    ASSERT_EQ(log.wakes.size(), 1u);
    // Stops between wakes: 30 has passed and the next is due at 40.
    HeadlessAdvance(35);
    EXPECT_EQ(log.wakes, (std::vector<DWORD>{0, 10, 20, 30}));
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    // Waiting for the thread's end let virtual time pass until its last sleep ran out.
    EXPECT_EQ(HeadlessNow(), 50u);
    EXPECT_EQ(log.wakes.size(), 5u);
    CloseHandle(t);
}

TEST_F(HeadlessKernel, MainThreadSleepAdvancesTheClock)
{
    HeadlessSetTime(1000);
    Sleep(7);
    EXPECT_EQ(GetTickCount(), 1007u);
    EXPECT_EQ(timeGetTime(), 1007u);
}

struct EventPump {
    HANDLE event;
    std::atomic<bool> stop{false};
    std::vector<DWORD> wakes;
};

// The stop flag is looked at only after a wake, so ending the thread takes the flag first and then
// a signal.
DWORD EventWaiter(void* param)
{
    auto* pump = static_cast<EventPump*>(param);
    while (WaitForSingleObject(pump->event, INFINITE) == WAIT_OBJECT_0 && !pump->stop.load())
        pump->wakes.push_back(HeadlessNow());
    return 0;
}

void SignalEveryFive(void* context, DWORD now)
{
    if (now % 5 == 0)
        SetEvent(static_cast<EventPump*>(context)->event);
}

TEST_F(HeadlessKernel, ListenerEventsWakeTheWaiterAtTheirMillisecond)
{
    EventPump pump;
    // Auto-reset, so one signal releases one wait; an event that stayed set would let the waiter
    // loop without blocking.
    pump.event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE t = CreateThread(nullptr, 0, EventWaiter, &pump, 0, nullptr);
    const int id = HeadlessAddClockListener(SignalEveryFive, &pump);
    HeadlessAdvance(22);
    EXPECT_EQ(pump.wakes, (std::vector<DWORD>{5, 10, 15, 20}));
    // The listener holds a pointer to pump, a local, so it is removed before pump goes away.
    HeadlessRemoveClockListener(id);
    pump.stop = true;
    SetEvent(pump.event);
    // A zero timeout succeeds only if the thread has already ended, so the waiter must have run to
    // its end by the time SetEvent returned.
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0);
    CloseHandle(t);
    CloseHandle(pump.event);
}

// Records the wait's result first and the time second, giving two entries per run.
DWORD TimedWaiter(void* param)
{
    auto* pump = static_cast<EventPump*>(param);
    pump->wakes.push_back(WaitForSingleObject(pump->event, 8));
    pump->wakes.push_back(HeadlessNow());
    return 0;
}

TEST_F(HeadlessKernel, TimedWaitsTimeOutOnVirtualTime)
{
    EventPump pump;
    pump.event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE t = CreateThread(nullptr, 0, TimedWaiter, &pump, 0, nullptr);
    // One millisecond short of the 8 ms timeout, so nothing is recorded until the next advance.
    HeadlessAdvance(7);
    EXPECT_TRUE(pump.wakes.empty());
    HeadlessAdvance(1);
    EXPECT_EQ(pump.wakes, (std::vector<DWORD>{WAIT_TIMEOUT, 8}));
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    CloseHandle(pump.event);
}

TEST(RealKernel, EventsSignalAndTimeOut)
{
    PlatformSelect(PLATFORM_SDL);
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(e, 1), WAIT_TIMEOUT);
    SetEvent(e);
    EXPECT_EQ(WaitForSingleObject(e, 1), WAIT_OBJECT_0);
    // Auto-reset: the signal was taken by the first wait.
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    CloseHandle(e);

    SleeperLog log;
    log.period = 1;
    log.rounds = 3;
    HANDLE t = CreateThread(nullptr, 0, Sleeper, &log, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(log.wakes.size(), 3u);
    // The thread has ended, but its open handle must still accept a priority.
    EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_TIME_CRITICAL));
    CloseHandle(t);
}

DWORD WaitsForEver(void* event)
{
    WaitForSingleObject(static_cast<HANDLE>(event), INFINITE);
    return 0;
}

// A program that ends while one of its threads still waits on the virtual clock (an output
// thread whose sound was never closed) ends with its own exit code instead of hanging.
TEST_F(HeadlessKernel, ExitWithAThreadStillWaitingEnds)
{
    // This style runs the child as a fresh start of the test program instead of continuing from a
    // bare fork, which suits a statement that creates threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PlatformSelect(PLATFORM_HEADLESS);
            HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
            CreateThread(nullptr, 0, WaitsForEver, never, 0, nullptr);
            HeadlessAdvance(5);
            std::exit(7);
        },
        ::testing::ExitedWithCode(7), "");
}

}  // namespace
