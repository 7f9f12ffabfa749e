// threads.h -- threads and events, the kernel calls the output devices use.
#pragma once

#include "platform/facade/win_types.h"

namespace brix {

using LPTHREAD_START_ROUTINE = DWORD (*)(void* param);

constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 0x102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// Starts start(param) on a new thread; returns its handle, or nullptr. security, stackSize and
// flags are accepted for shape and ignored; threadId, when given, receives a small unique number.
HANDLE CreateThread(void* security, size_t stackSize, LPTHREAD_START_ROUTINE start, void* param, DWORD flags,
                    DWORD* threadId);
// Priorities are advisory here: accepted and remembered, returns TRUE for a thread handle.
BOOL SetThreadPriority(HANDLE thread, int priority);
// Events: manual-reset or auto-reset, optionally signalled at creation; name must be null.
HANDLE CreateEventA(void* security, BOOL manualReset, BOOL initialState, const char* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Waits for an event to be signalled or a thread to end, up to ms milliseconds (INFINITE: no limit).
// Returns WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitForSingleObject(HANDLE object, DWORD ms);
// Releases a handle. Closing a running thread's handle does not stop the thread.
BOOL CloseHandle(HANDLE object);

}  // namespace brix
