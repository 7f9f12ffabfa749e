// kernel.cpp -- clocks, threads and events, with the headless backend's virtual clock and lockstep.
#include "platform/facade/clock.h"
#include "platform/facade/kernel_misc.h"
#include "platform/facade/headless_clock.h"
#include "platform/facade/backend_choice.h"
#include "platform/facade/threads.h"
#include "platform/facade/thread_signal.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brix {

namespace {

struct KernelObject {
    enum Kind { THREAD, EVENT, MUTEX } kind;
    int refs = 1;  // the handle; a running thread holds one more

    // Events.
    bool manualReset = false;
    bool signalled = false;

    // Threads.
    LPTHREAD_START_ROUTINE start = nullptr;
    void* param = nullptr;
    DWORD id = 0;
    int priority = THREAD_PRIORITY_NORMAL;
    bool ended = false;

    // Lockstep state of a participant thread (a thread started while the virtual clock rules).
    bool participant = false;
    bool waiting = false;
    bool hasDeadline = false;
    DWORD deadline = 0;  // virtual ms at which a sleep or timed wait ends
    KernelObject* waitObject = nullptr;
    DWORD wakeResult = WAIT_OBJECT_0;

    // Named mutexes: the open lock file, or -1 once given up; on the headless backend the name
    // held in this process instead.
    int lockFile = -1;
    std::string heldName = {};
};

// Both never destroyed: a thread may still wait on them when the process exits (a program that
// returns from main with its sound output open), and destroying a condition variable that has
// waiters blocks the exit for ever.
std::mutex& Lock = *new std::mutex;         // guards every kernel object and the lockstep state
ThreadSignal& Changed = *new ThreadSignal;  // signalled on every state change under Lock
std::atomic<bool> VirtualClock{false};      // the headless backend's clock rules, not real time
std::atomic<DWORD> VirtualNow{0};           // the headless clock, milliseconds
std::atomic<bool> FreeRunning{false};
std::vector<KernelObject*> Participants;  // in creation order, so wake-ups are deterministic
int RunningParticipants = 0;              // participants neither waiting nor ended
DWORD NextThreadId = 1;
thread_local KernelObject* Self = nullptr;

struct ListenerSlot {
    int id;
    HeadlessClockListener listener;
    void* context;
};
std::vector<ListenerSlot> Listeners;
int NextListenerId = 1;
std::atomic<unsigned> ListenersVersion{0};  // bumped on every change, so the clock copies the list only then

std::thread FreeClockThread;
std::atomic<bool> FreeClockStop{false};
std::chrono::steady_clock::time_point FreeBase;
DWORD FreeBaseMs = 0;

bool Lockstep()
{
    return VirtualClock.load(std::memory_order_relaxed) && !FreeRunning.load(std::memory_order_relaxed);
}

// Names of the headless backend's mutexes held in this process (under Lock): a headless run is a
// desktop of its own, so it neither takes nor sees the real program's lock.
std::set<std::string> HeadlessMutexNames;
std::atomic<bool> ProcessLocalNames{false};

bool Due(DWORD deadline, DWORD now)
{
    return static_cast<int32_t>(now - deadline) >= 0;
}

void Release(KernelObject* object)
{
    if (--object->refs != 0)
        return;
    if (object->kind == KernelObject::MUTEX && object->lockFile >= 0)
        close(object->lockFile);
    if (object->kind == KernelObject::MUTEX && !object->heldName.empty())
        HeadlessMutexNames.erase(object->heldName);
    delete object;
}

// Under Lock: makes a waiting participant run again with the given wait result.
void Wake(KernelObject* p, DWORD result)
{
    p->waiting = false;
    p->wakeResult = result;
    ++RunningParticipants;
    Changed.notify_all();
}

// Under Lock: the calling participant waits until woken; returns the wake result.
DWORD ParticipantWait(std::unique_lock<std::mutex>& held, KernelObject* waitObject, bool hasDeadline, DWORD deadline)
{
    KernelObject* self = Self;
    self->waiting = true;
    self->waitObject = waitObject;
    self->hasDeadline = hasDeadline;
    self->deadline = deadline;
    --RunningParticipants;
    Changed.notify_all();
    Changed.wait(held, [self] { return !self->waiting; });
    return self->wakeResult;
}

// Under Lock, on a driving thread: waits until every participant waits or has ended.
void SettleLocked(std::unique_lock<std::mutex>& held)
{
    Changed.wait(held, [] { return RunningParticipants == 0; });
}

// Under Lock: an object that is now signalled wakes the participants waiting on it.
void WakeWaitersOf(KernelObject* object)
{
    for (KernelObject* p : Participants) {
        if (!p->waiting || p->waitObject != object)
            continue;
        if (object->kind == KernelObject::EVENT) {
            if (!object->signalled)
                break;
            if (!object->manualReset)
                object->signalled = false;
        }
        Wake(p, WAIT_OBJECT_0);
    }
}

void ThreadMain(void* started)
{
    auto* t = static_cast<KernelObject*>(started);
    Self = t;
    t->start(t->param);
    std::lock_guard<std::mutex> held(Lock);
    t->ended = true;
    if (t->participant) {
        --RunningParticipants;
        std::erase(Participants, t);
        WakeWaitersOf(t);
    }
    Changed.notify_all();
    Release(t);
}

DWORD RealNow()
{
    using namespace std::chrono;
    if (VirtualClock.load(std::memory_order_relaxed))
        return FreeBaseMs + static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now() - FreeBase).count());
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::vector<ListenerSlot> ListenersCopy()
{
    std::lock_guard<std::mutex> held(Lock);
    return Listeners;
}

void FreeClockLoop()
{
    DWORD told = VirtualNow.load();
    while (!FreeClockStop.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const DWORD now = RealNow();
        VirtualNow.store(now);
        while (told != now) {
            ++told;
            for (const ListenerSlot& slot : ListenersCopy())
                slot.listener(slot.context, told);
        }
    }
}

}  // namespace

void UseProcessLocalNames(bool on)
{
    ProcessLocalNames.store(on);
}

void UseVirtualClock(bool on)
{
    HeadlessSetFreeRunning(false);
    VirtualClock.store(on);
    VirtualNow.store(0);
}

// ---- clocks ----

DWORD GetTickCount()
{
    if (VirtualClock.load(std::memory_order_relaxed))
        return FreeRunning.load() ? RealNow() : VirtualNow.load();
    return RealNow();
}

DWORD timeGetTime()
{
    return GetTickCount();
}

void Sleep(DWORD ms)
{
    if (!Lockstep()) {
        SleepReal(ms);
        return;
    }
    if (!Self) {
        HeadlessAdvance(ms);
        return;
    }
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    std::unique_lock<std::mutex> held(Lock);
    ParticipantWait(held, nullptr, true, VirtualNow.load() + ms);
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (Lockstep()) {
        count->QuadPart = static_cast<int64_t>(VirtualNow.load()) * 1000;
        return TRUE;
    }
    count->QuadPart =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    frequency->QuadPart = Lockstep() ? 1000000 : 1000000000;
    return TRUE;
}

// ---- the headless clock ----

DWORD HeadlessNow()
{
    return VirtualNow.load();
}

void HeadlessSetTime(DWORD ms)
{
    VirtualNow.store(ms);
    FreeBase = std::chrono::steady_clock::now();
    FreeBaseMs = ms;
}

void HeadlessSettle()
{
    if (!Lockstep() || Self)
        return;
    std::unique_lock<std::mutex> held(Lock);
    SettleLocked(held);
}

void HeadlessAdvance(DWORD ms)
{
    if (!Lockstep()) {
        SleepReal(ms);
        return;
    }
    // The listener list is copied only when it changed: this loop runs once per virtual
    // millisecond, and an offline render runs it tens of thousands of times a minute of sound.
    // With no listener, nothing happens between two wake-ups, so the clock jumps straight to
    // the next due sleeper (or the end) instead of stepping through every millisecond.
    std::vector<ListenerSlot> listeners;
    unsigned version = ~0u;
    for (DWORD left = ms; left > 0;) {
        DWORD now;
        {
            std::unique_lock<std::mutex> held(Lock);
            SettleLocked(held);
            DWORD jump = 1;
            if (Listeners.empty()) {
                jump = left;
                const DWORD from = VirtualNow.load(std::memory_order_relaxed);
                for (const KernelObject* p : Participants)
                    if (p->waiting && p->hasDeadline)
                        jump = std::min(jump, std::max<DWORD>(1, p->deadline - from));
            }
            left -= jump;
            now = VirtualNow.load(std::memory_order_relaxed) + jump;
            VirtualNow.store(now);
            if (version != ListenersVersion) {
                listeners = Listeners;
                version = ListenersVersion;
            }
        }
        // A listener may wake a thread that removes a listener (a device closing): then the
        // rest of this millisecond runs from a fresh copy, past the ids already called.
        size_t next = 0;
        while (next < listeners.size()) {
            const int called = listeners[next].id;
            listeners[next].listener(listeners[next].context, now);
            ++next;
            if (version == ListenersVersion.load())
                continue;
            std::lock_guard<std::mutex> held(Lock);
            listeners = Listeners;
            version = ListenersVersion.load();
            next = 0;
            while (next < listeners.size() && listeners[next].id <= called)
                ++next;
        }
        std::unique_lock<std::mutex> held(Lock);
        for (KernelObject* p : Participants)
            if (p->waiting && p->hasDeadline && Due(p->deadline, now))
                Wake(p, WAIT_TIMEOUT);
        SettleLocked(held);
    }
}

int HeadlessAddClockListener(HeadlessClockListener listener, void* context)
{
    std::lock_guard<std::mutex> held(Lock);
    Listeners.push_back({NextListenerId, listener, context});
    ++ListenersVersion;
    return NextListenerId++;
}

void HeadlessRemoveClockListener(int id)
{
    std::lock_guard<std::mutex> held(Lock);
    std::erase_if(Listeners, [id](const ListenerSlot& slot) { return slot.id == id; });
    ++ListenersVersion;
}

void HeadlessSetFreeRunning(bool on)
{
    if (on == FreeRunning.load())
        return;
    if (on) {
        HeadlessSetTime(VirtualNow.load());
        FreeRunning.store(true);
        FreeClockStop.store(false);
        FreeClockThread = std::thread(FreeClockLoop);
        return;
    }
    FreeClockStop.store(true);
    if (FreeClockThread.joinable())
        FreeClockThread.join();
    FreeRunning.store(false);
}

bool HeadlessFreeRunning()
{
    return FreeRunning.load();
}

// ---- threads and events ----

HANDLE CreateThread(void*, size_t, LPTHREAD_START_ROUTINE start, void* param, DWORD, DWORD* threadId)
{
    if (!start)
        return nullptr;
    auto* t = new KernelObject{KernelObject::THREAD};
    t->start = start;
    t->param = param;
    t->refs = 2;
    std::unique_lock<std::mutex> held(Lock);
    t->id = NextThreadId++;
    if (threadId)
        *threadId = t->id;
    if (Lockstep()) {
        t->participant = true;
        Participants.push_back(t);
        ++RunningParticipants;
    }
#if defined(BRIX_COOPERATIVE_THREADS)
    CooperativeStart(ThreadMain, t);
#else
    std::thread(ThreadMain, t).detach();
#endif
    // A new participant runs to its first wait before its creator goes on.
    if (t->participant && !Self)
        SettleLocked(held);
    return t;
}

BOOL SetThreadPriority(HANDLE thread, int priority)
{
    auto* t = static_cast<KernelObject*>(thread);
    if (!t || t->kind != KernelObject::THREAD)
        return FALSE;
    std::lock_guard<std::mutex> held(Lock);
    t->priority = priority;
    return TRUE;
}

HANDLE CreateEventA(void*, BOOL manualReset, BOOL initialState, const char*)
{
    auto* e = new KernelObject{KernelObject::EVENT};
    e->manualReset = manualReset != 0;
    e->signalled = initialState != 0;
    return e;
}

BOOL SetEvent(HANDLE event)
{
    auto* e = static_cast<KernelObject*>(event);
    if (!e || e->kind != KernelObject::EVENT)
        return FALSE;
    std::unique_lock<std::mutex> held(Lock);
    e->signalled = true;
    WakeWaitersOf(e);
    Changed.notify_all();
    // A driving thread that wakes a participant lets it run to its next wait first.
    if (Lockstep() && !Self)
        SettleLocked(held);
    return TRUE;
}

BOOL ResetEvent(HANDLE event)
{
    auto* e = static_cast<KernelObject*>(event);
    if (!e || e->kind != KernelObject::EVENT)
        return FALSE;
    std::lock_guard<std::mutex> held(Lock);
    e->signalled = false;
    return TRUE;
}

namespace {

// Under Lock: takes the object's signal if it has one.
bool TakeSignal(KernelObject* object)
{
    if (object->kind == KernelObject::THREAD)
        return object->ended;
    if (!object->signalled)
        return false;
    if (!object->manualReset)
        object->signalled = false;
    return true;
}

}  // namespace

DWORD WaitForSingleObject(HANDLE handle, DWORD ms)
{
    auto* object = static_cast<KernelObject*>(handle);
    if (!object)
        return WAIT_FAILED;
    std::unique_lock<std::mutex> held(Lock);
    if (TakeSignal(object))
        return WAIT_OBJECT_0;
    if (ms == 0)
        return WAIT_TIMEOUT;

    if (!Lockstep()) {
        auto signalled = [object] { return TakeSignal(object); };
        if (ms == INFINITE) {
            Changed.wait(held, signalled);
            return WAIT_OBJECT_0;
        }
        return Changed.wait_for(held, std::chrono::milliseconds(ms), signalled) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }

    if (Self)
        return ParticipantWait(held, object, ms != INFINITE, VirtualNow.load() + ms);

    // A driving thread's wait lets virtual time pass until the object is signalled.
    for (DWORD waited = 0; ms == INFINITE || waited < ms; ++waited) {
        held.unlock();
        HeadlessAdvance(1);
        held.lock();
        if (TakeSignal(object))
            return WAIT_OBJECT_0;
    }
    return WAIT_TIMEOUT;
}

BOOL CloseHandle(HANDLE handle)
{
    auto* object = static_cast<KernelObject*>(handle);
    if (!object)
        return FALSE;
    std::lock_guard<std::mutex> held(Lock);
    Release(object);
    return TRUE;
}

// ---- named mutexes and the last error ----

namespace {
thread_local DWORD LastError = ERROR_SUCCESS;
}  // namespace

DWORD GetLastError()
{
    return LastError;
}

void SetLastError(DWORD error)
{
    LastError = error;
}

// The folder of this user's lock files: $XDG_RUNTIME_DIR, else "zephyrine-<uid>" in the temporary
// directory, made private to the user. Empty when no such folder can be had (another user's).
static std::string LockFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return runtime;
    const char* temp = std::getenv("TMPDIR");
    const std::string folder = std::string(temp && *temp ? temp : "/tmp") + "/zephyrine-" + std::to_string(getuid());
    mkdir(folder.c_str(), 0700);
    struct stat info;
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
        return "";
    return folder;
}

HANDLE CreateMutexA(void*, BOOL, const char* name)
{
    auto* m = new KernelObject{KernelObject::MUTEX};
    SetLastError(ERROR_SUCCESS);
    if (!name || !*name)
        return m;
    if (ProcessLocalNames.load()) {
        std::lock_guard<std::mutex> held(Lock);
        if (HeadlessMutexNames.insert(name).second)
            m->heldName = name;
        else
            SetLastError(ERROR_ALREADY_EXISTS);
        return m;
    }
    const std::string folder = LockFolder();
    if (folder.empty()) {
        delete m;
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    std::string file(name);
    for (char& c : file)
        if (c == '/')
            c = '_';
    const std::string path = folder + "/" + file + ".lock";
    m->lockFile = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m->lockFile < 0) {
        delete m;
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // Another holder of the lock is another instance of the same mutex.
    if (flock(m->lockFile, LOCK_EX | LOCK_NB) != 0) {
        close(m->lockFile);
        m->lockFile = -1;
        SetLastError(ERROR_ALREADY_EXISTS);
    }
    return m;
}

BOOL ReleaseMutex(HANDLE mutex)
{
    auto* m = static_cast<KernelObject*>(mutex);
    if (!m || m->kind != KernelObject::MUTEX)
        return FALSE;
    std::lock_guard<std::mutex> held(Lock);
    if (!m->heldName.empty()) {
        HeadlessMutexNames.erase(m->heldName);
        m->heldName.clear();
        return TRUE;
    }
    if (m->lockFile < 0)
        return FALSE;
    flock(m->lockFile, LOCK_UN);
    close(m->lockFile);
    m->lockFile = -1;
    return TRUE;
}

}  // namespace brix
