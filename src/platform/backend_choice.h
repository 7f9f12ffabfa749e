// backend_choice.h -- inside the platform layer: what PlatformSelect (platform.cpp) sets in the
// common layers when it chooses a backend; nothing else calls these.
#pragma once

// The clocks, sleeps and waits follow the headless virtual clock (from 0 ms) rather than real
// time; free running is switched off (kernel.cpp).
void UseVirtualClock(bool on);
