// dos.h -- DOS as the installer sees it through interrupt 21h: its
// personality, the handle table and the test hooks.
//
// DOS3Call (platform/win16.h) dispatches to the state kept here. The state
// lives in the one emulated machine on the Linux build and in a static on the
// Win32 build; TheDos() returns it. Each program links one of two DOS3Calls
// (dos3call.h): the shipped programs the real one, which never reads the
// faults, the log or the counts below; the tests and the fuzz targets the
// hooked one (dos3call_hooked.cpp), which also defines the log's questions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/disk.h"

namespace dos {

struct Personality {
    std::uint8_t major = 7; // DOS version (30h)
    std::uint8_t minor = 10;
    bool long_file_names = true; // the 71xxh functions exist
    bool extended_open = true;   // 6C00h exists
};

// Test hooks (read by the hooked DOS3Call alone), keyed by function number: 0x7139, 0x39, 0x4301,
// 0x6C00, ... (AH alone for functions whose AL is an argument, AX where AL picks a sub-function).
struct Faults {
    std::set<std::uint16_t> absent;              // as if DOS lacked the function
    std::map<std::uint16_t, std::uint16_t> fail; // function -> DOS error it fails with
    std::map<char, std::uint64_t> space_left;    // drive letter -> bytes writes may still add
    // One issue of one function fails: its `call`th (1 = the first, counted
    // in DosMachine::calls) with `error`.
    struct Nth {
        std::uint16_t function = 0;
        std::size_t call = 0;
        std::uint16_t error = kAccessDenied;
    };
    std::optional<Nth> nth;
};

enum class SlotKind : std::uint8_t { kFree, kDevice, kFile };

struct Slot {
    SlotKind kind = SlotKind::kFree;
    std::uint16_t device_info = 0; // 4400h answer of a device
    std::unique_ptr<DiskFile> file;
    std::uint8_t access = 0; // 0 read, 1 write, 2 both
    char drive = 0;          // of a file: its drive letter, 0 for a network path
    bool written = false;
};

// DOS hands out handles below handle_count, which starts at 20 as in DOS;
// a test may raise it (as function 67h would) up to kMaxHandles.
inline constexpr std::size_t kDefaultHandles = 20;
inline constexpr std::size_t kMaxHandles = 255;
inline constexpr std::size_t kLogLimit = 1 << 16;

// One function issued, with its arguments as they came in.
struct LoggedCall {
    std::uint16_t function = 0; // the key, as Faults spells it
    std::uint16_t bx = 0, cx = 0, dx = 0, si = 0;
    std::string name; // the path it names, if it takes one
};

struct DosMachine {
    DosMachine(); // the standard devices in handles 0-4

    Personality personality;
    Faults faults;
    std::size_t handle_count = kDefaultHandles;
    std::array<Slot, kMaxHandles> handles;
    // Directory searches (714Eh) open until 71A1h closes them: what is left
    // to report, by search handle.
    struct Search {
        std::vector<FolderEntry> left;
        std::size_t next = 0;
    };
    std::map<std::uint16_t, Search> searches;
    // The hooked DOS3Call's: every function issued, in order (the first
    // kLogLimit of them), kept only where a test asks for it...
    bool keep_log = false;
    std::vector<LoggedCall> log;
    // ...and the issues of each function so far, by key; never capped.
    std::map<std::uint16_t, std::size_t> calls;
    // Runs before each function is carried out, with its key, in every
    // program: the emulated machine's write breakpoints, a test that kills
    // the process at a chosen instant. Windows never sets it.
    std::function<void(std::uint16_t)> on_issue;
    // The path of the first file opened for writing, as it was given: where
    // an installation put its first file, for the word it ends with.
    std::string first_written_file;
    // The file the last extended open created, while no other function but
    // its device information has been issued since: the attributes asked of
    // its name next come from the create, not from one more look at the disk.
    // (Kept when let go of, so its path's room serves the next create.)
    struct JustCreated {
        bool held = false;
        std::string path;
        std::uint16_t attributes = 0; // as created
        std::size_t handle = 0;
        const DiskFile *file = nullptr;
    };
    JustCreated just_created;
    // A write (40h) has run since the handles were last flushed, so bytes
    // may be gathered on one of them: a function after none has nothing to
    // flush (only a write gathers, and a flush leaves nothing gathered).
    bool written_since_flush = false;

    // The log's questions, for tests (defined in dos3call_hooked.cpp: a
    // shipped program that asked one would not link).
    bool issued(std::uint16_t function) const;
    std::size_t count(std::uint16_t function) const;
    // The names given to `function`, in order.
    std::vector<std::string> names(std::uint16_t function) const;
    bool issued_long_file_name_function() const;
    std::size_t open_files() const;
};

DosMachine &TheDos();

// The key a function is logged and faulted under.
std::uint16_t FunctionKey(std::uint16_t ax);

} // namespace dos
