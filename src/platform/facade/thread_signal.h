// thread_signal.h -- a condition variable for the facade's waits, also where the program's threads
// are cooperative tasks (the web build without shared memory, BRIX_COOPERATIVE_THREADS), with the
// calls those tasks are made of (src/platform/web/web_tasks.cpp).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace brix {

#if defined(BRIX_COOPERATIVE_THREADS)
// Starts entry(argument) as a task of its own; the tasks and the program take turns at their waits.
void CooperativeStart(void (*entry)(void*), void* argument);
// Suspends the caller until channel is notified or ms milliseconds passed (negative: no limit);
// it may return sooner, so callers look at what they wait for again. The page runs meanwhile.
void CooperativeWait(const void* channel, double ms);
// Ends the waits on channel.
void CooperativeNotify(const void* channel);
#endif

// Waits on a predicate under a mutex, as std::condition_variable does.
class ThreadSignal {
public:
    template <class Predicate>
    void wait(std::unique_lock<std::mutex>& held, Predicate done)
    {
#if defined(BRIX_COOPERATIVE_THREADS)
        while (!done()) {
            held.unlock();
            CooperativeWait(this, -1);
            held.lock();
        }
#else
        signal_.wait(held, done);
#endif
    }

    template <class Predicate>
    bool wait_for(std::unique_lock<std::mutex>& held, std::chrono::milliseconds ms, Predicate done)
    {
#if defined(BRIX_COOPERATIVE_THREADS)
        using Clock = std::chrono::steady_clock;
        const Clock::time_point until = Clock::now() + ms;
        while (!done()) {
            const double left = std::chrono::duration<double, std::milli>(until - Clock::now()).count();
            if (left <= 0)
                return false;
            held.unlock();
            CooperativeWait(this, left);
            held.lock();
        }
        return true;
#else
        return signal_.wait_for(held, ms, done);
#endif
    }

    void notify_all()
    {
#if defined(BRIX_COOPERATIVE_THREADS)
        CooperativeNotify(this);
#else
        signal_.notify_all();
#endif
    }

private:
#if !defined(BRIX_COOPERATIVE_THREADS)
    std::condition_variable signal_;
#endif
};

// Sleeps the calling thread (or task) for ms milliseconds of real time.
inline void SleepReal(double ms)
{
#if defined(BRIX_COOPERATIVE_THREADS)
    static const char sleeping = 0;  // a channel nobody notifies
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms));
    do
        CooperativeWait(&sleeping, std::chrono::duration<double, std::milli>(until - Clock::now()).count());
    while (Clock::now() < until);
#else
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
#endif
}

}  // namespace brix
