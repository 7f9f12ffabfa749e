// web_tasks.cpp -- threads as cooperative tasks, for the web build without shared memory: the
// program runs on the page's thread, each thread it starts is a fiber of its own, and they take
// turns at their waits (BRIX_COOPERATIVE_THREADS, thread_signal.h). The program's own context
// hands out the turns: a wait there runs every task that is due and, when none is, gives the page
// its turn (emscripten_sleep) until the next one is. A task's wait switches back to it.
#if defined(BRIX_COOPERATIVE_THREADS)

#include "platform/facade/thread_signal.h"

#include <emscripten.h>
#include <emscripten/fiber.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace brix {

namespace {

// A task's stack (the mixing thread's passes and the pump's chunks run on it), and the room for
// what its calls keep while it waits (the unwound frames).
constexpr size_t TASK_STACK_BYTES = 1024 * 1024;
constexpr size_t TASK_UNWIND_BYTES = 64 * 1024;
constexpr size_t MAIN_UNWIND_BYTES = 256 * 1024;
// A wait of the program's context with no limit looks again after this: the page writes its flags
// and rings without telling anyone.
constexpr double MAIN_LOOK_MS = 4;

struct Task {
    emscripten_fiber_t fiber;
    void (*entry)(void*) = nullptr;
    void* argument = nullptr;
    const void* channel = nullptr;  // what it waits on
    double wake = -1;               // when its wait ends at the latest (emscripten_get_now ms), -1 none
    bool waiting = false;
    bool notified = false;
    bool ended = false;
    std::vector<char> stack;
    std::vector<char> unwind;
};

emscripten_fiber_t MainContext;
std::vector<char> MainUnwind;
bool MainReady = false;
const void* MainChannel = nullptr;  // what the program's context waits on
bool MainNotified = false;
std::vector<Task*> Tasks;
Task* Running = nullptr;  // the task on turn, nullptr for the program's context

void PrepareMain()
{
    if (MainReady)
        return;
    MainUnwind.resize(MAIN_UNWIND_BYTES);
    emscripten_fiber_init_from_current_context(&MainContext, MainUnwind.data(), MainUnwind.size());
    MainReady = true;
}

void TaskMain(void* argument)
{
    // Every switch counts the runtime as kept alive until the fiber it switches to is rewound;
    // a new fiber starts here instead, never rewound, so its count is given back here. Without
    // this the program's exit would not end the runtime (and the page would never hear of it).
    EM_ASM({ runtimeKeepalivePop(); });
    Task* task = static_cast<Task*>(argument);
    task->entry(task->argument);
    task->ended = true;
    Running = nullptr;
    emscripten_fiber_swap(&task->fiber, &MainContext);  // never resumed
}

bool Due(const Task* task, double now)
{
    return !task->waiting || task->notified || (task->wake >= 0 && now >= task->wake);
}

// From the program's context: every task that is due takes its turn (a task started meanwhile
// too). Returns when the next waiting one is due at the latest, -1 for none.
double RunDueTasks()
{
    for (size_t i = 0; i < Tasks.size(); ++i) {
        Task* task = Tasks[i];
        if (task->ended || !Due(task, emscripten_get_now()))
            continue;
        task->waiting = false;
        task->notified = false;
        Running = task;
        emscripten_fiber_swap(&MainContext, &task->fiber);
        Running = nullptr;
    }
    // An ended task's fiber is never resumed: its stacks are free.
    const auto ended = std::remove_if(Tasks.begin(), Tasks.end(), [](Task* task) {
        if (!task->ended)
            return false;
        delete task;
        return true;
    });
    Tasks.erase(ended, Tasks.end());
    double next = -1;
    const double now = emscripten_get_now();
    for (const Task* task : Tasks) {
        const double due = Due(task, now) ? now : task->wake;
        if (due >= 0 && (next < 0 || due < next))
            next = due;
    }
    return next;
}

}  // namespace

void CooperativeStart(void (*entry)(void*), void* argument)
{
    if (!Running)
        PrepareMain();
    auto* task = new Task;
    task->entry = entry;
    task->argument = argument;
    task->stack.resize(TASK_STACK_BYTES);
    task->unwind.resize(TASK_UNWIND_BYTES);
    emscripten_fiber_init(&task->fiber, TaskMain, task, task->stack.data(), task->stack.size(), task->unwind.data(),
                          task->unwind.size());
    Tasks.push_back(task);
}

void CooperativeWait(const void* channel, double ms)
{
    const double now = emscripten_get_now();
    if (Task* task = Running) {
        task->channel = channel;
        task->wake = ms < 0 ? -1 : now + ms;
        task->waiting = true;
        task->notified = false;
        Running = nullptr;
        emscripten_fiber_swap(&task->fiber, &MainContext);
        return;
    }
    PrepareMain();
    MainChannel = channel;
    MainNotified = false;
    const double until = now + (ms < 0 ? MAIN_LOOK_MS : ms);
    for (;;) {
        const double next = RunDueTasks();
        if (MainNotified)
            break;
        const double at = emscripten_get_now();
        const double wake = next >= 0 ? std::min(next, until) : until;
        emscripten_sleep(wake > at ? static_cast<unsigned>(std::ceil(wake - at)) : 0);
        if (MainNotified || emscripten_get_now() >= until)
            break;
    }
    MainChannel = nullptr;
}

void CooperativeNotify(const void* channel)
{
    for (Task* task : Tasks)
        if (task->waiting && task->channel == channel)
            task->notified = true;
    if (MainChannel == channel)
        MainNotified = true;
}

}  // namespace brix

#endif
