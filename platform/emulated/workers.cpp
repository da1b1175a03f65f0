// workers.cpp -- StartWorker, JoinWorker and the counters, over C++ threads.
#include "platform/emulated/workers.h"

#include <algorithm>

#include "platform/emulated/machine.h"
#include "platform/win16.h"

namespace emu {

// Runs the installer's workers as C++ threads and lets them wait on counters. Handles are the
// addresses of elements in the machine's two lists, and calls taking one look it up there first,
// so an unknown handle is ignored or gives FALSE. Raising adds one and wakes one waiter, lowering
// waits for a count to take, and abandoning releases all waiters for good.
void Counter::raise() {
    {
        std::lock_guard lock(mutex);
        ++count;
    }
    changed.notify_one();
}

// The condition is tested again after each wake-up, so a spurious one takes nothing. Abandonment
// comes before the count: what is left is no longer handed out.
bool Counter::lower() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return abandoned || count > 0; });
    if (abandoned)
        return false;
    --count;
    return true;
}

void Counter::abandon() {
    {
        std::lock_guard lock(mutex);
        abandoned = true;
    }
    changed.notify_all();
}

// The order matters. A worker blocked in lower() would never end and its join would hang, so the
// counters are abandoned first; they are destroyed only after the joins, as workers use them until
// then.
void Workers::stop_all() {
    for (Counter &counter : counters)
        counter.abandon();
    for (std::thread &thread : threads)
        if (thread.joinable())
            thread.join();
    threads.clear();
    counters.clear();
}

} // namespace emu

namespace {

// Compares addresses. Elements of a std::list stay where they are while others are added or
// erased, which keeps the handles valid.
template <typename T> auto Find(std::list<T> &items, const void *handle) {
    return std::find_if(items.begin(), items.end(),
                        [handle](const T &item) { return &item == handle; });
}

emu::Counter *AsCounter(HCOUNTER counter) {
    auto &counters = emu::TheMachine().workers.counters;
    auto it = Find(counters, counter);
    return it == counters.end() ? nullptr : &*it;
}

} // namespace

HWORKER StartWorker(WORKERPROC proc, LPVOID argument) {
    auto &workers = emu::TheMachine().workers;
    if (workers.refuse || proc == nullptr)
        return nullptr;
    try {
        std::thread &thread = workers.threads.emplace_back(proc, argument);
        return reinterpret_cast<HWORKER>(&thread);
    } catch (const std::system_error &) { // no thread to be had: nothing was added
        return nullptr;
    }
}

// Never reports 0: an unknown count becomes 1, and one too large for a WORD becomes 0xFFFF.
WORD WorkerProcessors(void) {
    unsigned count = emu::TheMachine().workers.processors;
    if (count == 0)
        count = std::thread::hardware_concurrency();
    return static_cast<WORD>(count == 0 ? 1 : count > 0xFFFF ? 0xFFFF : count);
}

void JoinWorker(HWORKER worker) {
    auto &threads = emu::TheMachine().workers.threads;
    auto it = Find(threads, worker);
    if (it == threads.end())
        return;
    if (it->joinable())
        it->join();
    // Erased only after the join, since destroying a thread that is still joinable ends the
    // program.
    threads.erase(it);
}

HCOUNTER CreateCounter(WORD initial) {
    emu::Counter &counter = emu::TheMachine().workers.counters.emplace_back();
    counter.count = initial;
    return reinterpret_cast<HCOUNTER>(&counter);
}

void RaiseCounter(HCOUNTER counter) {
    if (emu::Counter *c = AsCounter(counter))
        c->raise();
}

BOOL LowerCounter(HCOUNTER counter) {
    emu::Counter *c = AsCounter(counter);
    return c != nullptr && c->lower();
}

void AbandonCounter(HCOUNTER counter) {
    if (emu::Counter *c = AsCounter(counter))
        c->abandon();
}

// No worker may still be waiting on the counter, as its mutex and condition go with it.
void DeleteCounter(HCOUNTER counter) {
    auto &counters = emu::TheMachine().workers.counters;
    auto it = Find(counters, counter);
    if (it != counters.end())
        counters.erase(it);
}
