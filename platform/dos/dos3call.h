// dos3call.h -- the pieces of interrupt 21h that DOS3Call is made of, for
// its two definitions, one of which each program links:
// dos3call_real.cpp (what ships: the function carried out, nothing more)
// and dos3call_hooked.cpp (the tests and the fuzz targets: the call log,
// the counts and the faults of DosMachine, then the same pieces). Nothing
// else includes it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dos/dos.h"
#include "platform/win16.h"

namespace dos {

// A DOS path holds 259 characters and its NUL at most.
inline constexpr std::size_t kMaxPath = 260;

inline bool IsLongFileNameFunction(std::uint16_t key) {
    return (key >> 8) == 0x71;
}

// What every function finds before it runs: the gathered writes of every
// handle in their files (but for a write, 40h), and the file just made no
// longer just made unless the function asks about it.
void Settle(DosMachine &m, const DOSREGS &regs, std::uint16_t key);
// The same for a write (40h), the copy's call, without the other functions'
// questions: the file just made is no longer just made.
inline void SettleWrite(DosMachine &m) {
    m.just_created.held = false;
}
// Whether this DOS has `key`: the long-file-name functions and the
// extended open only where its personality says so.
bool Offers(const DosMachine &m, std::uint16_t key);
// Fails as DOS fails a function it lacks: 7100h for a long-file-name
// function, invalid function for any other.
void FailAbsent(DOSREGS &regs, std::uint16_t key);
// Fails with `error` (carry set, AX the error).
void Fail(DOSREGS &regs, std::uint16_t error);
// Carries out `key` (FunctionKey of AX) on the arguments in `regs`.
void Carry(DosMachine &m, DOSREGS &regs, std::uint16_t key);
// The slot a write (40h) with these arguments writes bytes to: a file open
// for writing, CX above 0 and a buffer given; null for every other write,
// which writes no byte to a file.
Slot *WrittenSlot(DosMachine &m, const DOSREGS &regs);

} // namespace dos
