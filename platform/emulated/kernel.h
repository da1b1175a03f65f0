// kernel.h -- KERNEL state of the emulated machine: global memory and the clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string_view>

namespace emu {

struct GlobalBlock {
    std::unique_ptr<std::byte[]> owned; // null for a loaded resource
    std::byte *data = nullptr;
    std::uint32_t size = 0;
    int locks = 0;
    bool resource = false;
};

struct Kernel {
    std::map<std::uint16_t, GlobalBlock> blocks;
    std::map<const std::byte *, std::uint16_t> by_address; // for GlobalHandle
    std::uint16_t next_handle = 0x0100;
    std::function<std::uint32_t()> clock; // replaces GetTickCount when set
    // Fault injection: the Nth GlobalAlloc / GlobalLock from now fails (1 = the next).
    long fail_alloc_after = 0;
    long fail_lock_after = 0;
    // The nodes of the block last freed, kept for the next GlobalAlloc: the copy
    // allocates and frees one chunk block a file, so it then costs no heap call.
    // A kept block's memory is reused only for the same size.
    std::map<std::uint16_t, GlobalBlock>::node_type spare_block;
    std::map<const std::byte *, std::uint16_t>::node_type spare_address;

    std::uint16_t new_handle(); // a free 16-bit handle, never 0
};

// The millisecond count GetTickCount gives, to the millisecond (GetTickCount
// itself may lag it by a scheduler tick): what the timers are due by. The
// replaced clock where a test sets one.
std::uint32_t ExactTickCount();

// Lets a Linux program written into a drive folder be started (WinExec).
bool MakeStartable(const std::filesystem::path &file);

// Starts a DOS command line as WinExec does (the program, then the rest as
// one argument), on this machine's prefix, and waits for it to end. The
// result is WinExec's (above 32 when it started); `exit_status`, when not
// null, receives the program's exit status (128 + the signal that ended it).
std::uint16_t StartCommandLine(std::string_view line, int *exit_status);

} // namespace emu
