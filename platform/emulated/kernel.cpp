// kernel.cpp -- KERNEL of the emulated machine: global memory, the module,
// version and flags, the clock and WinExec (the lstr* calls and hmemcpy are
// platform/strings/).
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// Under AddressSanitizer a kept block's memory stays poisoned until it is
// handed out again, so a use of freed memory is still seen.
#if defined(__SANITIZE_ADDRESS__)
#define VLRK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VLRK_ASAN 1
#endif
#endif
#ifdef VLRK_ASAN
#include <sanitizer/asan_interface.h>
#endif

#include "platform/emulated/machine.h"
#include "platform/emulated/paths.h"
#include "platform/strings/copied_pages.h"
#include "platform/win16.h"

namespace emu {

std::uint16_t Kernel::new_handle() {
    for (;;) {
        std::uint16_t h = next_handle++;
        if (next_handle == 0)
            next_handle = 0x0100;
        if (h != 0 && !blocks.contains(h))
            return h;
    }
}

// DOS files carry no execute permission: a Linux program that the installer
// wrote is made executable when Windows is asked to start it. Only files that
// are Linux programs (ELF, or a script with "#!") qualify.
bool MakeStartable(const std::filesystem::path &file) {
    if (access(file.c_str(), X_OK) == 0)
        return true;
    char magic[4] = {};
    if (FILE *f = std::fopen(file.c_str(), "rb")) {
        std::size_t n = std::fread(magic, 1, sizeof magic, f);
        std::fclose(f);
        bool program = (n == 4 && std::memcmp(magic,
                                              "\x7f"
                                              "ELF",
                                              4) == 0) ||
                       (n >= 2 && magic[0] == '#' && magic[1] == '!');
        if (!program)
            return false;
    } else {
        return false;
    }
    std::error_code ec;
    std::filesystem::permissions(file,
                                 std::filesystem::perms::owner_exec |
                                     std::filesystem::perms::group_exec |
                                     std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add, ec);
    return !ec && access(file.c_str(), X_OK) == 0;
}

namespace {

GlobalBlock *Block(HGLOBAL handle) {
    auto &blocks = TheMachine().kernel.blocks;
    auto it = blocks.find(handle);
    return it == blocks.end() ? nullptr : &it->second;
}

bool Fails(long &countdown) {
    if (countdown <= 0)
        return false;
    return --countdown == 0;
}

} // namespace
} // namespace emu

using emu::TheMachine;

namespace {
// The largest freed block whose memory is kept for the next GlobalAlloc of its size.
constexpr std::uint32_t kKeptBlockBytes = 64 * 1024;

#ifdef VLRK_ASAN
void Poison(const std::byte *p, std::size_t n) {
    __asan_poison_memory_region(p, n);
}
void Unpoison(const std::byte *p, std::size_t n) {
    __asan_unpoison_memory_region(p, n);
}
#else
void Poison(const std::byte *, std::size_t) {}
void Unpoison(const std::byte *, std::size_t) {}
#endif
} // namespace

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
    auto &kernel = TheMachine().kernel;
    if (emu::Fails(kernel.fail_alloc_after) || emu::FailCall("GlobalAlloc"))
        return 0;
    if (bytes > 16u * 1024 * 1024) // far more than a Windows 3.1 machine hands out
        return 0;
    auto node = std::move(kernel.spare_block);
    if (!node) {
        decltype(kernel.blocks) fresh;
        node = fresh.extract(fresh.emplace(0, emu::GlobalBlock()).first);
    }
    emu::GlobalBlock &block = node.mapped();
    if (block.size == bytes && block.owned) {
        Unpoison(block.data, bytes);
    } else {
        block.owned.reset();
        block.data = nullptr;
        if (bytes != 0) {
            // As on Windows, only GMEM_ZEROINIT clears the block: the payload's ring
            // (half a megabyte) is then first touched by the thread that fills it.
            block.owned = std::make_unique_for_overwrite<std::byte[]>(bytes);
            block.data = block.owned.get();
        }
    }
    block.size = bytes;
    block.locks = 0;
    block.resource = false;
    if (block.data && (flags & GMEM_ZEROINIT))
        std::memset(block.data, 0, bytes);
    std::uint16_t handle = kernel.new_handle();
    if (block.data) {
        if (kernel.spare_address) {
            kernel.spare_address.key() = block.data;
            kernel.spare_address.mapped() = handle;
            kernel.by_address.insert(std::move(kernel.spare_address));
        } else {
            kernel.by_address[block.data] = handle;
        }
    }
    node.key() = handle;
    kernel.blocks.insert(std::move(node));
    return handle;
}

LPVOID GlobalLock(HGLOBAL handle) {
    emu::GlobalBlock *block = emu::Block(handle);
    // A zero-byte block has no memory to lock, as on Windows.
    if (!block || !block->data || emu::Fails(TheMachine().kernel.fail_lock_after) ||
        emu::FailCall("GlobalLock"))
        return nullptr;
    ++block->locks;
    return block->data;
}

BOOL GlobalUnlock(HGLOBAL handle) {
    emu::GlobalBlock *block = emu::Block(handle);
    if (!block || block->locks == 0)
        return FALSE;
    --block->locks;
    return block->locks != 0;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
    auto &kernel = TheMachine().kernel;
    auto it = kernel.blocks.find(handle);
    if (it == kernel.blocks.end() || it->second.resource)
        return handle;
    if (it->second.data) {
        auto address = kernel.by_address.extract(it->second.data);
        if (!kernel.spare_address)
            kernel.spare_address = std::move(address);
    }
    auto node = kernel.blocks.extract(it);
    // A large block's memory goes back to the heap at once.
    if (node.mapped().size > kKeptBlockBytes)
        node.mapped().owned.reset();
    else if (node.mapped().owned)
        Poison(node.mapped().data, node.mapped().size);
    kernel.spare_block = std::move(node);
    return 0;
}

HGLOBAL GlobalHandle(LPCVOID p) {
    auto &index = TheMachine().kernel.by_address;
    auto *address = static_cast<const std::byte *>(p);
    auto it = index.upper_bound(address);
    if (it == index.begin())
        return 0;
    --it;
    emu::GlobalBlock *block = emu::Block(it->second);
    if (!block || address >= block->data + block->size)
        return 0;
    return it->second;
}

std::int16_t GetModuleFileName(HINSTANCE, LPSTR fileName, std::int16_t size) {
    const std::string &path = TheMachine().module_dos_path;
    // A path that does not fit is no path: cut, it would name a parent
    // folder, and the installer would take that folder for its own.
    if (size <= 0 || path.empty() || path.size() >= static_cast<std::size_t>(size)) {
        if (size > 0)
            fileName[0] = '\0';
        return 0;
    }
    std::memcpy(fileName, path.data(), path.size());
    fileName[path.size()] = '\0';
    return static_cast<std::int16_t>(path.size());
}

DWORD GetVersion(void) {
    const auto &p = TheMachine().personality;
    const auto &d = TheMachine().dos.personality;
    // Low word: Windows major, minor; high word: DOS major, minor.
    return static_cast<DWORD>(p.windows_major) | (static_cast<DWORD>(p.windows_minor) << 8) |
           (static_cast<DWORD>(d.minor) << 16) | (static_cast<DWORD>(d.major) << 24);
}

DWORD GetWinFlags(void) {
    constexpr DWORD WF_PMODE = 0x0001, WF_CPU386 = 0x0004, WF_ENHANCED = 0x0020;
    DWORD flags = WF_PMODE | WF_CPU386 | WF_ENHANCED;
    if (TheMachine().personality.winnt)
        flags |= WF_WINNT;
    return flags;
}

namespace emu {

namespace {

DWORD Milliseconds(clockid_t id) {
    timespec now{};
    clock_gettime(id, &now);
    return static_cast<DWORD>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                              static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000u);
}

// The copy asks the time after every 2,048 bytes. The kernel's coarse clock
// answers in a few nanoseconds where the exact one takes some thirty, and
// steps once a scheduler tick: finer than Windows' own count (55 ms under
// 3.1, 10-16 ms under NT). Where it steps more coarsely than 10 ms, the
// exact clock serves.
clockid_t TickClock() {
    static const clockid_t id = [] {
        timespec step{};
        bool fine = clock_getres(CLOCK_MONOTONIC_COARSE, &step) == 0 && step.tv_sec == 0 &&
                    step.tv_nsec <= 10'000'000;
        return fine ? CLOCK_MONOTONIC_COARSE : CLOCK_MONOTONIC;
    }();
    return id;
}

} // namespace

DWORD ExactTickCount() {
    if (auto &clock = TheMachine().kernel.clock)
        return clock();
    return Milliseconds(CLOCK_MONOTONIC);
}

} // namespace emu

DWORD GetTickCount(void) {
    if (auto &clock = emu::TheMachine().kernel.clock)
        return clock();
    return emu::Milliseconds(emu::TickClock());
}

namespace emu {

UINT StartCommandLine(std::string_view line, int *exit_status) {
    // The program is the first word; the rest is its command line, one
    // argument, as Windows hands it over.
    std::string program(line.substr(0, line.find(' ')));
    std::string arguments =
        program.size() < line.size() ? std::string(line.substr(program.size() + 1)) : "";
    ResolvedPath resolved;
    if (ResolveDosPath(program, MachineLookup{}, resolved) != 0 || resolved.kind != NodeKind::kFile)
        return 2; // file not found
    // A program reached through a link is started as it is: its mode is
    // not changed through the link.
    bool startable = resolved.link || resolved.through_link
                         ? access(resolved.target.c_str(), X_OK) == 0
                         : MakeStartable(resolved.target);
    if (!startable)
        return 11;                        // not a program this machine can start
    TheMachine().user.release_terminal(); // the program gets the terminal as it was
    TheMachine().registry.end_lease();    // and the registry, as we wait for it
    std::string prefix = TheMachine().prefix.string();
    pid_t child = fork();
    if (child < 0)
        return 8; // out of memory
    if (child == 0) {
        // A program of this machine runs on this machine, wherever its
        // prefix came from.
        setenv("WIN16_PREFIX", prefix.c_str(), 1);
        std::string host_path = resolved.target;
        if (arguments.empty())
            execl(host_path.c_str(), host_path.c_str(), static_cast<char *>(nullptr));
        else
            execl(host_path.c_str(), host_path.c_str(), arguments.c_str(),
                  static_cast<char *>(nullptr));
        _exit(127);
    }
    // The emulated Windows ends with the installer; let the product finish first
    // so what it prints is not cut off.
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (exit_status != nullptr)
        *exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return 33; // an instance handle above 32 means success
}

} // namespace emu

UINT WinExec(LPCSTR commandLine, UINT showCommand) {
    std::string line = commandLine ? commandLine : "";
    TheMachine().transcript.event("winexec " + emu::Quote(line) + " " +
                                  std::to_string(showCommand));
    return emu::StartCommandLine(line, nullptr);
}

// Linux deletes a running program's file as any other: nothing to hand over.
BOOL RunFromTemporaryCopy(HINSTANCE instance, LPSTR modulePath, std::int16_t size) {
    GetModuleFileName(instance, modulePath, size);
    return FALSE;
}

// The payload's pages, copied out of the installer's own file, need not stay
// resident (see platform/strings/copied_pages.h).
void strings::ReleaseCopiedPages(const void *src, std::size_t count) {
    emu::TheMachine().resources.mapping.copied(src, count);
}

// Read in place by the lanes that inflate the payload: only the pages
// between, never one another lane may still be reading at an edge.
void DiscardResourceBytes(LPCVOID bytes, DWORD count) {
    emu::TheMachine().resources.mapping.release(bytes, count);
}
