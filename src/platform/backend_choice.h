// backend_choice.h -- inside the platform layer: what PlatformSelect (platform.cpp) sets in the
// common layers when it chooses a backend; nothing else calls these.
#pragma once

// The clocks, sleeps and waits follow the headless virtual clock (from 0 ms) rather than real
// time; free running is switched off (kernel.cpp).
void UseVirtualClock(bool on);
// Named mutexes are held in this process only (a headless run is a desktop of its own) rather
// than as lock files that other processes see (kernel.cpp).
void UseProcessLocalNames(bool on);
