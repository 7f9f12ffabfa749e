// show_run.cpp -- the whole show on the headless backend with its music, as showrender plays it without writing frames.
#include "platform/platform.h"
#include "show/headless_show.h"
#include "show/show.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

using namespace brix;

namespace {

namespace fs = std::filesystem;

// The show's module when the build made one, else a module of the corpus under its name.
fs::path ShowModuleSource()
{
    for (fs::path candidate :
         {fs::current_path() / "zephyrine.mod", fs::path(ZEPHYRINE_MODULES_DIR) / "AnarchyMenu1.mod"})
        if (fs::exists(candidate))
            return candidate;
    return {};
}

// The show's state can be played once per process: one iteration.
void WholeShowWithMusic(benchmark::State& state)
{
    fs::path module = ShowModuleSource();
    fs::path folder = fs::temp_directory_path() / "zephyrine_show_run";
    fs::create_directories(folder);
    if (!module.empty())
        fs::copy_file(module, folder / "zephyrine.mod", fs::copy_options::overwrite_existing);
    fs::path saved = fs::current_path();
    fs::current_path(folder);
    int music = 0;
    for (auto _ : state) {
        PlatformSelect(PLATFORM_HEADLESS);
        HeadlessSpaceAfter = 500;
        char noArguments[] = "";
        HeadlessShowStartUp(noArguments);
        music = MusicOn;
        while (HeadlessShowMark()) {
        }
    }
    fs::current_path(saved);
    state.counters["steps"] = ShowStep;
    state.counters["music"] = music;
    state.SetLabel(module.empty() ? "silent (no module found)" : module.filename().string());
}
BENCHMARK(WholeShowWithMusic)->Iterations(1)->Unit(benchmark::kSecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
