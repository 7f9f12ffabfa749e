// render_settings.h -- the mixing settings of an offline render, shared by modplay and its benchmark.
#pragma once

// Long blocks keep the output thread's wake-ups (each a switch between two threads) few; the
// result depends only on the module and the rate.
constexpr int RENDER_BUFFER_MS = 1000;
constexpr int RENDER_LATENCY_MS = 500;
// Virtual milliseconds advanced between two takes of the rendered sound.
constexpr int RENDER_STEP_MS = 5000;
