// render_settings.h -- the mixing settings of an offline render on the push path, as modplay used
// them before it rendered through brix::ModulePlayer; the benchmarks of that path keep them.
#pragma once

// One block a second: renders mix on the calling thread (OfflineMixing), and the result depends
// only on the module and the rate; these values keep renders as they have always been.
constexpr int RENDER_BUFFER_MS = 1000;
constexpr int RENDER_LATENCY_MS = 500;
// Virtual milliseconds advanced between two takes of the rendered sound.
constexpr int RENDER_STEP_MS = 5000;
