// worker_bridge.h -- Win32 threads and counters for the second thread of
// win16.h, in plain types, so that the Win16 side need not see <windows.h>.
#pragma once

namespace w32 {

struct Worker;
struct Counter;

Worker *StartThread(void (*proc)(void *), void *argument); // null when none
void JoinThread(Worker *worker);
unsigned Processors(); // at least 1
Counter *NewCounter(unsigned initial);
void RaiseCounter(Counter *counter);
bool LowerCounter(Counter *counter); // false once abandoned
void AbandonCounter(Counter *counter);
void DeleteCounter(Counter *counter);

} // namespace w32
