// worker_bridge.cpp -- the second thread on Windows: CreateThread, which
// kernel32 has on every Windows, and a count under a slim lock.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0600 // condition variables
#endif
#include <windows.h>

#include <memory>

#include "platform/win32/worker_bridge.h"

namespace w32 {

// Runs a procedure on a second thread and lets threads wait on a shared count. StartThread hands
// out a Worker that JoinThread takes back and frees; a Counter changes only under its lock, and
// sleepers in LowerCounter wake through its condition variable. Abandoning is final, as nothing
// here clears the flag.
struct Worker {
    void (*proc)(void *) = nullptr;
    void *argument = nullptr;
    HANDLE thread = nullptr;
};

struct Counter {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
    unsigned long count = 0;
    bool abandoned = false;
};

namespace {

DWORD WINAPI RunWorker(LPVOID parameter) {
    auto *worker = static_cast<Worker *>(parameter);
    worker->proc(worker->argument);
    return 0;
}

} // namespace

Worker *StartThread(void (*proc)(void *), void *argument) {
    auto worker = std::make_unique<Worker>();
    worker->proc = proc;
    worker->argument = argument;
    worker->thread = CreateThread(nullptr, 0, RunWorker, worker.get(), 0, nullptr);
    if (worker->thread == nullptr)
        return nullptr;
    return worker.release();
}

unsigned Processors() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors == 0 ? 1 : info.dwNumberOfProcessors;
}

void JoinThread(Worker *worker) {
    std::unique_ptr<Worker> owned(worker);
    if (owned && owned->thread) {
        // The thread reads its record through a raw pointer, so the wait must come before owned
        // frees it.
        WaitForSingleObject(owned->thread, INFINITE);
        CloseHandle(owned->thread);
    }
}

Counter *NewCounter(unsigned initial) {
    auto counter = std::make_unique<Counter>();
    counter->count = initial;
    return counter.release();
}

void RaiseCounter(Counter *counter) {
    AcquireSRWLockExclusive(&counter->lock);
    ++counter->count;
    ReleaseSRWLockExclusive(&counter->lock);
    WakeConditionVariable(&counter->changed);
}

bool LowerCounter(Counter *counter) {
    AcquireSRWLockExclusive(&counter->lock);
    // A wake promises nothing: it can be spurious, or another thread may have taken the count
    // first, so both conditions are tested again under the lock.
    while (!counter->abandoned && counter->count == 0)
        SleepConditionVariableSRW(&counter->changed, &counter->lock, INFINITE, 0);
    // Abandonment beats a remaining count: with count 3 and the flag set, the result is false and
    // 3 stays.
    bool taken = !counter->abandoned;
    if (taken)
        --counter->count;
    ReleaseSRWLockExclusive(&counter->lock);
    return taken;
}

void AbandonCounter(Counter *counter) {
    AcquireSRWLockExclusive(&counter->lock);
    counter->abandoned = true;
    ReleaseSRWLockExclusive(&counter->lock);
    WakeAllConditionVariable(&counter->changed);
}

// No thread may still be using the counter or sleeping on it.
void DeleteCounter(Counter *counter) {
    std::unique_ptr<Counter> owned(counter);
}

} // namespace w32
