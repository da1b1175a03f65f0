// worker_win32.cpp -- the second thread of win16.h on real Windows.
#include "platform/win16.h"
#include "platform/win32/worker_bridge.h"

// Puts the Win16 worker and counter calls on the w32 bridge: the handles are the bridge's own
// pointers, cast, so no table stands between. A null procedure starts no thread, and a null
// counter is ignored or, when lowered, reads as false.
HWORKER StartWorker(WORKERPROC proc, LPVOID argument) {
    if (proc == nullptr)
        return nullptr;
    return reinterpret_cast<HWORKER>(w32::StartThread(proc, argument));
}

WORD WorkerProcessors(void) {
    unsigned count = w32::Processors();
    // Clamped before the cast, which alone would turn 65536 into 0.
    return static_cast<WORD>(count > 0xFFFF ? 0xFFFF : count);
}

void JoinWorker(HWORKER worker) {
    w32::JoinThread(reinterpret_cast<w32::Worker *>(worker));
}

HCOUNTER CreateCounter(WORD initial) {
    return reinterpret_cast<HCOUNTER>(w32::NewCounter(initial));
}

void RaiseCounter(HCOUNTER counter) {
    if (counter != nullptr)
        w32::RaiseCounter(reinterpret_cast<w32::Counter *>(counter));
}

BOOL LowerCounter(HCOUNTER counter) {
    return counter != nullptr && w32::LowerCounter(reinterpret_cast<w32::Counter *>(counter));
}

void AbandonCounter(HCOUNTER counter) {
    if (counter != nullptr)
        w32::AbandonCounter(reinterpret_cast<w32::Counter *>(counter));
}

void DeleteCounter(HCOUNTER counter) {
    w32::DeleteCounter(reinterpret_cast<w32::Counter *>(counter));
}
