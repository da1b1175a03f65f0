// workers.cpp -- StartWorker, JoinWorker and the counters, over C++ threads.
#include "platform/host/workers.h"

#include <algorithm>

#include "platform/host/machine.h"
#include "platform/win16.h"

namespace host {

void Counter::raise() {
    {
        std::lock_guard lock(mutex);
        ++count;
    }
    // One raise adds one to the count, so one waiter is enough to wake; the lock is already
    // released, so that waiter need not block on it.
    changed.notify_one();
}

bool Counter::lower() {
    std::unique_lock lock(mutex);
    // The condition is tested under the lock before sleeping and after each wake-up, so a raise
    // that came first is not missed.
    changed.wait(lock, [this] { return abandoned || count > 0; });
    // Abandonment wins over what is left: with a count of 3 the answer is still false.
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

void Workers::stop_all() {
    // Abandon comes before join, since a worker asleep in lower() would never return and the join
    // would hang. The counters are cleared last because workers may use them until joined.
    for (Counter &counter : counters)
        counter.abandon();
    for (std::thread &thread : threads)
        if (thread.joinable())
            thread.join();
    threads.clear();
    counters.clear();
}

} // namespace host

namespace {

template <typename T> auto Find(std::list<T> &items, const void *handle) {
    // Compares addresses without dereferencing the handle, so null or an unknown handle simply
    // finds nothing.
    return std::find_if(items.begin(), items.end(),
                        [handle](const T &item) { return &item == handle; });
}

host::Counter *AsCounter(HCOUNTER counter) {
    auto &counters = host::machine().workers.counters;
    auto it = Find(counters, counter);
    return it == counters.end() ? nullptr : &*it;
}

} // namespace

HWORKER StartWorker(WORKERPROC proc, LPVOID argument) {
    auto &workers = host::machine().workers;
    if (workers.refuse || proc == nullptr)
        return nullptr;
    try {
        // A std::list never moves its elements, so the address serves as the handle until the
        // entry is erased.
        std::thread &thread = workers.threads.emplace_back(proc, argument);
        return reinterpret_cast<HWORKER>(&thread);
    } catch (const std::system_error &) { // no thread to be had: nothing was added
        return nullptr;
    }
}

void JoinWorker(HWORKER worker) {
    auto &threads = host::machine().workers.threads;
    auto it = Find(threads, worker);
    if (it == threads.end())
        return;
    // Destroying a std::thread that is still joinable would end the process through
    // std::terminate.
    if (it->joinable())
        it->join();
    threads.erase(it);
}

HCOUNTER CreateCounter(WORD initial) {
    host::Counter &counter = host::machine().workers.counters.emplace_back();
    counter.count = initial;
    return reinterpret_cast<HCOUNTER>(&counter);
}

void RaiseCounter(HCOUNTER counter) {
    if (host::Counter *c = AsCounter(counter))
        c->raise();
}

BOOL LowerCounter(HCOUNTER counter) {
    host::Counter *c = AsCounter(counter);
    // An unknown handle answers FALSE, just like an abandoned counter.
    return c != nullptr && c->lower();
}

void AbandonCounter(HCOUNTER counter) {
    if (host::Counter *c = AsCounter(counter))
        c->abandon();
}

void DeleteCounter(HCOUNTER counter) {
    auto &counters = host::machine().workers.counters;
    auto it = Find(counters, counter);
    if (it != counters.end())
        counters.erase(it);
}
