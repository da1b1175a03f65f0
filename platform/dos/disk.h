// disk.h -- what the DOS services need of the disk: the file system their
// drives are on, under either platform.
//
// Two sides implement it: platform/emulated/disk_posix.cpp (the drive folders
// of the emulated machine's prefix) and platform/win32/disk_win32.cpp
// (real Windows paths). Paths are DOS paths exactly as the caller of
// interrupt 21h gave them; every function returns 0 or a DOS error code.
// This header depends on the standard library only, so the Win32 side can
// include it next to <windows.h>.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// The DOS error codes these services return.
inline constexpr std::uint16_t kInvalidFunction = 0x01;
inline constexpr std::uint16_t kFileNotFound = 0x02;
inline constexpr std::uint16_t kPathNotFound = 0x03;
inline constexpr std::uint16_t kTooManyOpenFiles = 0x04;
inline constexpr std::uint16_t kAccessDenied = 0x05;
inline constexpr std::uint16_t kInvalidHandle = 0x06;
inline constexpr std::uint16_t kInvalidAccess = 0x0C;
inline constexpr std::uint16_t kInvalidDrive = 0x0F;
inline constexpr std::uint16_t kNoMoreFiles = 0x12;
inline constexpr std::uint16_t kFileExists = 0x50;
inline constexpr std::uint16_t kLfnAbsent = 0x7100; // 71xxh on a DOS without long file names

// DOS file attributes.
inline constexpr std::uint16_t kAttrReadOnly = 0x01;
inline constexpr std::uint16_t kAttrHidden = 0x02;
inline constexpr std::uint16_t kAttrSystem = 0x04;
inline constexpr std::uint16_t kAttrVolume = 0x08;
inline constexpr std::uint16_t kAttrDirectory = 0x10;
inline constexpr std::uint16_t kAttrArchive = 0x20;

enum class SeekFrom { kBegin, kCurrent, kEnd };

struct IoResult {
    std::uint16_t error = 0;
    std::uint32_t count = 0; // bytes moved; a full disk gives a short count, not an error
};

// One open file of the disk. Closing is destruction.
class DiskFile {
  public:
    virtual ~DiskFile() = default;
    virtual IoResult read(std::span<std::byte> buffer) = 0;
    virtual IoResult write(std::span<const std::byte> data) = 0;
    // Moves the file position; `position` receives the new one.
    virtual std::uint16_t seek(std::int64_t offset, SeekFrom from, std::int64_t &position) = 0;
    // Cuts the file at the current position (DOS: a write of 0 bytes).
    virtual std::uint16_t truncate() = 0;
    // Hands every byte accepted by Write to the system. A side that gathers
    // writes does so only while the disk has room for what it holds, so a
    // full disk still gives a short count at the write that meets it.
    virtual std::uint16_t flush() { return 0; }
};

// Extended open or create (716Ch / 6C00h).
struct OpenRequest {
    std::uint16_t mode = 0;       // access in bits 0-2 (0 read, 1 write, 2 both), sharing 4-6
    std::uint16_t attributes = 0; // of a file that is created
    std::uint16_t action = 0;     // low nibble if it exists: 0 fail, 1 open, 2 replace;
                                  // high nibble if it does not: 0 fail, 1 create
};

// Action taken, as the extended open reports it in CX.
inline constexpr std::uint16_t kOpened = 1;
inline constexpr std::uint16_t kCreated = 2;
inline constexpr std::uint16_t kReplaced = 3;

struct Opened {
    std::unique_ptr<DiskFile> file;
    std::uint16_t action_taken = 0;
    bool made_read_only = false; // a file created: it came out read-only
};

struct VolumeInfo {
    std::string file_system; // "FAT"
    std::uint16_t flags = 0;
    std::uint16_t max_name = 0;
    std::uint16_t max_path = 0;
};

// One name in a folder, as a directory search reports it.
struct FolderEntry {
    std::string name;
    std::uint16_t attributes = 0;
    std::uint64_t size = 0;
};

std::uint16_t DiskMakeDir(std::string_view path);
// Removes an empty folder; kAccessDenied while anything is in it.
std::uint16_t DiskRemoveDir(std::string_view path);
// Every name in the folder `path`, "." and ".." left out.
std::uint16_t DiskListFolder(std::string_view path, std::vector<FolderEntry> &entries);
std::uint16_t DiskDelete(std::string_view path);
std::uint16_t DiskGetAttributes(std::string_view path, std::uint16_t &attributes);
std::uint16_t DiskSetAttributes(std::string_view path, std::uint16_t attributes);
std::uint16_t DiskOpen(std::string_view path, const OpenRequest &request, Opened &opened);
std::uint16_t DiskVolumeInfo(std::string_view root, VolumeInfo &info);
// The current drive, 'A' to 'Z'.
char DiskCurrentDrive();
// The current directory of `drive` ('A' to 'Z'): no drive, no leading
// backslash, "" for the root; kInvalidDrive when the drive does not exist.
std::uint16_t DiskCurrentDirectory(char drive, std::string &directory);

} // namespace dos
