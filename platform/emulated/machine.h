// machine.h -- the one emulated machine of the Linux build.
//
// Everything that is mutable in the emulated Windows lives in Machine: the
// prefix it was loaded from, its personality, DOS, KERNEL, USER/GDI and the
// registration database. Tests reset it with ResetMachine().
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"
#include "platform/emulated/dde/ddeml.h"
#include "platform/emulated/faults.h"
#include "platform/emulated/folder_index.h"
#include "platform/emulated/kernel.h"
#include "platform/emulated/paths.h"
#include "platform/emulated/registry/registry.h"
#include "platform/emulated/resources.h"
#include "platform/emulated/transcript.h"
#include "platform/emulated/user/user.h"
#include "platform/emulated/workers.h"
#include "platform/volume_room.h"

namespace emu {

// win16.ini, all keys optional.
struct Personality {
    std::uint8_t windows_major = 3;  // GetVersion low byte
    std::uint8_t windows_minor = 95; // GetVersion high byte (3.95: the Windows 95 family)
    bool winnt = false;              // WF_WINNT in GetWinFlags
    bool progman_running = true;
    char current_drive = 'C';
    std::map<char, std::string> current_dirs; // drive letter -> "\DIR" (default "\")
    // The machine stops (its process, as SIGSTOP stops it) before these of
    // its DOS writes (1 = the first): a breakpoint at which whatever watches
    // it sees the screen as it stands there, until it lets it go on.
    std::set<std::size_t> stop_before_writes;
};

struct Machine {
    std::filesystem::path prefix;
    Personality personality;
    // The installer's Linux path and its DOS path. Inside a drive_X folder of
    // the prefix it is on that drive; elsewhere its folder is a drive of its
    // own, `module_drive`: the last letter from Z: down that no drive folder
    // takes (0, and no DOS path, when all 26 do).
    std::filesystem::path module_host_path;
    std::string module_dos_path;
    char module_drive = 0;
    dos::DosMachine dos;
    Kernel kernel;
    Resources resources;
    Registry registry;
    User user;
    Transcript transcript;
    Ddeml dde; // DDEML, and Program Manager with its groups in progman/
    // The resolver's: each drive's folder made canonical once per run (empty
    // until asked for), and the index of the folders it has looked into.
    std::array<std::string, 26> drive_roots;
    FolderIndex folders;
    // The disk's path calls resolve into last_missing.resolved, in
    // path_work: both reused by each call, so a warm one allocates nothing.
    MissingName last_missing;
    PathWork path_work;
    CallFaults calls;
    // The process's umask when the machine started: what a new file's mode loses.
    std::uint32_t umask = 022;
    // The free space of each drive's file system, as last asked.
    volumes::VolumeRoom room;
    // Last, so that it goes first: its workers read what the rest holds.
    Workers workers;
};

namespace detail {
// The machine once made (owned in machine.cpp), or null: TheMachine runs on
// every call of the platform, so its usual path is one load and a test.
extern constinit Machine *the_machine;
Machine &MakeMachine();
} // namespace detail

inline Machine &TheMachine() {
    if (Machine *machine = detail::the_machine) [[likely]]
        return *machine;
    return detail::MakeMachine();
}

struct MachineConfig {
    std::filesystem::path prefix;      // empty: WIN16_PREFIX, else ~/.vlrk16
    std::filesystem::path module_path; // the installer's Linux path; empty: /proc/self/exe
    bool load_environment = true;      // WIN16_SCRIPT / WIN16_TRANSCRIPT
    bool log_dos_calls = false;        // keep the DOS call log (for tests that read it)
};

// win16.ini: [windows] version, winnt, progman; [dos] version, lfn, extopen,
// drive (the current drive), cwd_X (drive X's current directory) and
// stop_before_write (a list of write numbers the machine stops before).
// Sections and keys in any case, blanks around them, ";" and "#" comments;
// what it does not know it skips. Sets what `text` gives, keeps the rest.
void ReadPersonality(std::string_view text, Personality &windows, dos::Personality &dos);

// Builds a fresh machine: reads win16.ini, the installer's resources, the
// registry; creates drive_c when the prefix has no drive at all.
void ResetMachine(const MachineConfig &config);
// Flushes what must outlive the process (the registry compaction, the
// groups), trying once more what could not be saved while the program ran.
// False when something still is not saved: each store that could not save
// has said what and where (Notice).
bool ShutdownMachine();
// A line for the person from the machine itself: on standard error
// ("win16: TEXT") and in the transcript (notice "TEXT").
void Notice(std::string_view text);

// Linux folder of drive `letter` (upper case), if that drive exists.
std::optional<std::filesystem::path> DriveRoot(char letter);

} // namespace emu
