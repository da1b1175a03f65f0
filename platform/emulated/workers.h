// workers.h -- the installer's second threads on the emulated machine, and
// the counters they wait on. The machine owns them: when it ends, every
// counter is abandoned and every worker joined before anything else of the
// machine goes, so no worker outlives what it reads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <thread>

namespace emu {

struct Counter {
    std::mutex mutex;
    std::condition_variable changed;
    long count = 0;
    bool abandoned = false;

    void raise();
    bool lower(); // false once abandoned
    void abandon();
};

struct Workers {
    std::list<std::thread> threads;
    std::list<Counter> counters;
    // Test hook: no thread is given, as on a machine that has none to spare.
    bool refuse = false;
    // Test hook: the processors WorkerProcessors reports; 0: the host's.
    unsigned processors = 0;

    Workers() = default;
    Workers(const Workers &) = delete;
    Workers &operator=(const Workers &) = delete;
    ~Workers() { stop_all(); }

    // Abandons every counter and joins every worker still running.
    void stop_all();
};

} // namespace emu
