// clock.h -- the millisecond clocks and sleeping, as the kernel and the multimedia timer offer them.
#pragma once

#include "platform/facade/win_types.h"

namespace brix {

// Milliseconds since an arbitrary start (the virtual clock on the headless backend).
DWORD GetTickCount();
// The multimedia timer: the same clock as GetTickCount here.
DWORD timeGetTime();
// Suspends the calling thread for at least ms milliseconds. On the headless backend, the main
// thread's sleep advances the virtual clock; a thread started with CreateThread sleeps until
// the virtual clock has advanced by ms.
void Sleep(DWORD ms);
// A fine-grained counter and its frequency in counts per second (microseconds on the headless backend).
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

}  // namespace brix
