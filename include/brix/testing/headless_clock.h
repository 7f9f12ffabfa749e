/// \file testing/headless_clock.h
/// The headless backend's virtual clock and the lockstep it keeps with threads.
///
/// Time moves only when the driving thread (the main thread, or a test) says so. The library's own
/// threads (the sound output's) are participants: while the clock is still, each of them runs until it
/// sleeps or waits, and the clock then moves one millisecond at a time, waking whoever is due
/// and waiting until all participants wait again. Device listeners run at every millisecond,
/// before the sleepers are woken, so a sound device consumes its buffer at the clock's pace.
/// The same driving script therefore gives the same interleaving on any machine.
#pragma once

#include "brix/export.h"
#include <cstdint>

namespace brix {

/// The virtual time in milliseconds.
BRIX_API uint32_t HeadlessNow();
/// Sets the virtual time without running listeners (for a test's starting point).
BRIX_API void HeadlessSetTime(uint32_t ms);
/// Moves the virtual time forward by ms, one millisecond at a time, in lockstep with the participants.
BRIX_API void HeadlessAdvance(uint32_t ms);
/// Returns once every participant thread waits (sleeps, waits for an object, or has ended).
BRIX_API void HeadlessSettle();

/// Called at every virtual millisecond with the new time, on the driving thread, with no platform
/// lock held. A listener may call SetEvent; it must not hold a lock of its own while doing so
/// that the woken thread needs.
using HeadlessClockListener = void (*)(void* context, uint32_t now);
/// Returns an id for HeadlessRemoveClockListener.
///@{
BRIX_API int HeadlessAddClockListener(HeadlessClockListener listener, void* context);
BRIX_API void HeadlessRemoveClockListener(int id);
///@}

/// Free-running mode: the virtual clock follows real time, sleeps and waits are real, threads run
/// freely and a clock thread calls the listeners every millisecond. Used where real concurrency
/// is the point (thread-sanitizer tests). Off by default.
///@{
BRIX_API void HeadlessSetFreeRunning(bool on);
BRIX_API bool HeadlessFreeRunning();
///@}

}  // namespace brix
