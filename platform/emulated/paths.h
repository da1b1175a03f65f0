// paths.h -- DOS paths of the emulated machine onto the host's folders.
//
// A drive letter maps to its drive folder; "\" and "/" both separate;
// relative paths start at the drive's current directory; names match what
// exists without regard to case (a new name keeps the case it was given).
// Nothing resolves outside its drive folder: climbing above the root is
// "path not found", and a symbolic link that leads out of the drive is not
// followed. The resolver sees the world only through a PathLookup, so it is
// a pure function of the path and the lookup.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace emu {

enum class NodeKind : std::uint8_t {
    kMissing,   // no such name
    kFile,      // a regular file
    kDirectory, // a folder
    kOther,     // a device node, socket, dangling or looping link...
    kOutside,   // a link that leads out of the drive
};

// Linux paths are kept as plain strings: a resolution runs for every DOS
// call that names a file, and a path object splits itself into components
// each time it is made or copied.
struct DiskNode {
    std::string name; // the name as the host spells it (as given when missing)
    NodeKind kind = NodeKind::kMissing;
    std::string target; // where the name leads, links followed
    bool link = false;  // the name itself is a symbolic link
    // What the lookup saw of the target's permissions when it looked at it.
    std::optional<std::filesystem::perms> perms;
};

class PathLookup {
  public:
    virtual ~PathLookup() = default;
    // The Linux folder of drive `letter` ('A' to 'Z'); empty when that drive
    // does not exist. Valid until the lookup is asked again.
    virtual std::string_view drive_root(char letter) const = 0;
    virtual char current_drive() const = 0;
    // Drive `letter`'s current directory as a DOS path from its root ("\DIR").
    virtual std::string current_directory(char letter) const = 0;
    // The entry of Linux folder `dir` (inside drive folder `root`) whose name
    // matches `name` without regard to case, into `node` (its strings reused).
    virtual void find(std::string_view root, const std::string &dir, std::string_view name,
                      DiskNode &node) const = 0;
};

// A path split and tidied: its drive and the names from the root down.
struct DosName {
    char drive = 0;
    std::vector<std::string> components;
};

// Splits `path`, completes it with the current drive and directory and
// drops "." and ".." (pure: reads only the lookup's current drive and
// directories). 0, or kPathNotFound (3) for a network path, a bad drive
// spelling, a bad name, a climb above the root or a path too long.
std::uint16_t ParseDosPath(std::string_view path, const PathLookup &lookup, DosName &out);

// Linux folder `dir` and one name in it: "dir/name".
std::string LinuxChild(std::string_view dir, std::string_view name);

struct ResolvedPath {
    char drive = 0;
    std::string root;   // the drive folder
    std::string parent; // the Linux folder that holds the last name
    std::string name;   // the last name; empty for the drive's root
    NodeKind kind = NodeKind::kMissing;
    std::string target;                          // when it exists: where it leads
    std::optional<std::filesystem::perms> perms; // of the target, when the lookup saw them
    std::string dos_path;                        // "C:\DIR\NAME", as given but complete
    // The last name is a symbolic link (inside the drive, or it would not
    // lead anywhere), and a folder on the way was one. Reads follow them;
    // the disk writes through neither, so a link planted in a folder the
    // installer fills cannot send its files, or a change of mode, elsewhere.
    bool link = false;
    bool through_link = false;
    // Every folder from the drive's root to `parent` was answered by the
    // folder index (set by ResolveOnMachine): each is watched, so none of
    // them can move before the next call without the index knowing.
    bool watched_way = false;
    // The last name is missing as the index alone said, with no look at the
    // disk on the way (set by ResolveOnMachine): the index has no match for
    // it until it changes.
    bool missing_in_index = false;

    // The Linux path of the name itself (a link, not where it leads).
    std::string linux_path() const { return name.empty() ? parent : LinuxChild(parent, name); }

    // Back to a fresh answer, the strings' room kept: one answer reused for
    // every call asks the heap for nothing once it has grown.
    void clear();
};

// What a resolution works in: kept between calls, for the same reason.
struct PathWork {
    DosName name;
    std::string dir;
    DiskNode node;
};

// Every folder on the way must exist (else kPathNotFound); the last name may
// be missing. A drive without a folder is kPathNotFound too.
std::uint16_t ResolveDosPath(std::string_view path, const PathLookup &lookup, ResolvedPath &out);
std::uint16_t ResolveDosPath(std::string_view path, const PathLookup &lookup, ResolvedPath &out,
                             PathWork &work);

// The lookup of the one emulated machine: its drive folders and the
// personality's current drive and directories.
// One lives for one resolution: its first look into a folder takes in what
// changed in the folders since the last lookup, so a DOS call reads the
// kernel's notices once, and one that looks into no folder not at all.
class MachineLookup final : public PathLookup {
  public:
    std::string_view drive_root(char letter) const override;
    char current_drive() const override;
    std::string current_directory(char letter) const override;
    void find(std::string_view root, const std::string &dir, std::string_view name,
              DiskNode &node) const override;

    // Takes in the notices now, as the first look into a folder would.
    void refresh() const;
    // Every answer so far came from the folder index alone, with no look
    // at the disk itself.
    bool answered_from_index() const { return from_index_; }
    // Every folder looked into was indexed.
    bool looked_only_into_indexed_folders() const { return !unindexed_; }

  private:
    mutable bool fresh_ = false;     // the notices were taken in
    mutable bool from_index_ = true; // see answered_from_index
    mutable bool unindexed_ = false;
};

// The last name that the index alone resolved as missing: the installer
// names each new file three times running (its attributes, its delete, its
// create). While the index has not changed since (every change anyone made
// in those folders comes in with the notices, read at each call), resolving
// it again gives the same answer. The disk's calls resolve into `resolved`
// itself (one call at a time), so keeping the answer copies nothing.
struct MissingName {
    bool held = false; // false: no answer kept (the strings keep their room)
    std::string path;  // the DOS path, as given
    std::uint64_t generation = 0;
    ResolvedPath resolved;
};

// ResolveDosPath over the machine's own drives (MachineLookup), with the
// last missing name's answer taken again while it holds.
std::uint16_t ResolveOnMachine(std::string_view path, ResolvedPath &out);

// Names compared under the one case rule (formats/ansi_case.h).
bool SameName(std::string_view a, std::string_view b);

} // namespace emu
