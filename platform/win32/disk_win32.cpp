// disk_win32.cpp -- the DOS services' files on real Windows: DOS paths go
// straight to the Win32 file API, which understands them. Every Win32 call
// of the DOS services is in this file.
#include <windows.h>

#include <cctype>
#include <string>

#include "platform/dos/disk.h"
#include "platform/dos/dos.h"
#include "platform/dos/gathered_file.h"
#include "platform/volume_room.h"

namespace dos {

DosMachine &TheDos() {
    static DosMachine machine;
    return machine;
}

namespace {

// Win32 error codes below 100 are the DOS ones; the few others that the
// file calls give are mapped to what DOS says in their place.
std::uint16_t FromWin32(DWORD error) {
    switch (error) {
    case ERROR_ALREADY_EXISTS:
        return kAccessDenied;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
        return kPathNotFound;
    default:
        return (error > 0 && error < 100) ? static_cast<std::uint16_t>(error) : kAccessDenied;
    }
}

std::uint16_t LastError() {
    return FromWin32(GetLastError());
}

std::string Text(std::string_view path) {
    return std::string(path);
}

volumes::VolumeRoom &Room() {
    static volumes::VolumeRoom room;
    return room;
}

// The drive a DOS path lies on, 'A' to 'Z'; 0 for a network path, whose
// writes are not gathered. A relative path lies on the current drive as
// it is at the open: a later change of drive does not move the file.
char DriveOf(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
        return static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    if (path.size() >= 2 && (path[0] == '\\' || path[0] == '/') &&
        (path[1] == '\\' || path[1] == '/'))
        return 0;
    return DiskCurrentDrive();
}

class Win32File final : public GatheredFile {
  public:
    Win32File(HANDLE file, char drive) : file_(file), drive_(drive) {}
    ~Win32File() override {
        flush();
        CloseHandle(file_);
    }
    Win32File(const Win32File &) = delete;
    Win32File &operator=(const Win32File &) = delete;

  private:
    IoResult read_through(std::span<std::byte> buffer) override {
        DWORD done = 0;
        if (!ReadFile(file_, buffer.data(), static_cast<DWORD>(buffer.size()), &done, nullptr))
            return {LastError(), done};
        return {0, done};
    }

    std::uint16_t seek_through(std::int64_t offset, SeekFrom from,
                               std::int64_t &position) override {
        LARGE_INTEGER base{}, now{};
        // DOS positions are unsigned 32-bit: check the target before moving.
        if (from == SeekFrom::kCurrent &&
            !SetFilePointerEx(file_, LARGE_INTEGER{}, &base, FILE_CURRENT))
            return LastError();
        if (from == SeekFrom::kEnd && !GetFileSizeEx(file_, &base))
            return LastError();
        std::int64_t wanted = base.QuadPart + offset;
        if (wanted < 0 || wanted > 0xFFFFFFFFLL)
            return kInvalidFunction;
        LARGE_INTEGER move{};
        move.QuadPart = wanted;
        if (!SetFilePointerEx(file_, move, &now, FILE_BEGIN))
            return LastError();
        position = now.QuadPart;
        return 0;
    }

    std::uint16_t truncate_through() override { return SetEndOfFile(file_) ? 0 : LastError(); }

    IoResult write_through(std::span<const std::byte> data) override {
        DWORD done = 0;
        if (!WriteFile(file_, data.data(), static_cast<DWORD>(data.size()), &done, nullptr)) {
            DWORD error = GetLastError();
            if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL)
                return {0, done}; // a short count, as DOS gives it
            return {FromWin32(error), done};
        }
        return {0, done};
    }

    // Room on the volume for a whole gathering and the margin, for this user.
    bool has_room() const override {
        return Room().take(drive_, GetTickCount(), kGather, kRoomMargin,
                           [](char volume, std::uint64_t &free) {
                               char root[] = {volume, ':', '\\', '\0'};
                               ULARGE_INTEGER available{};
                               if (!GetDiskFreeSpaceExA(root, &available, nullptr, nullptr))
                                   return false;
                               free = available.QuadPart;
                               return true;
                           });
    }

    HANDLE file_;
    char drive_; // of the file's volume; 0: writes are not gathered
};

DWORD ShareMode(std::uint16_t mode) {
    switch ((mode >> 4) & 0x07) {
    case 1: // deny all
        return 0;
    case 2: // deny write
        return FILE_SHARE_READ;
    case 3: // deny read
        return FILE_SHARE_WRITE;
    default: // compatibility, deny none
        return FILE_SHARE_READ | FILE_SHARE_WRITE;
    }
}

bool DriveExists(char drive) {
    char root[] = {drive, ':', '\\', '\0'};
    return GetDriveTypeA(root) != DRIVE_NO_ROOT_DIR;
}

} // namespace

std::uint16_t DiskMakeDir(std::string_view path) {
    return CreateDirectoryA(Text(path).c_str(), nullptr) ? 0 : LastError();
}

std::uint16_t DiskRemoveDir(std::string_view path) {
    if (RemoveDirectoryA(Text(path).c_str()))
        return 0;
    return GetLastError() == ERROR_DIR_NOT_EMPTY ? kAccessDenied : LastError();
}

std::uint16_t DiskListFolder(std::string_view path, std::vector<FolderEntry> &entries) {
    entries.clear();
    std::string pattern = Text(path);
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/' &&
        pattern.back() != ':')
        pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : LastError();
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        FolderEntry entry{name,
                          static_cast<std::uint16_t>(found.dwFileAttributes &
                                                     (kAttrReadOnly | kAttrHidden | kAttrSystem |
                                                      kAttrDirectory | kAttrArchive)),
                          (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) |
                              found.nFileSizeLow};
        entries.push_back(std::move(entry));
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return 0;
}

std::uint16_t DiskDelete(std::string_view path) {
    return DeleteFileA(Text(path).c_str()) ? 0 : LastError();
}

std::uint16_t DiskGetAttributes(std::string_view path, std::uint16_t &attributes) {
    DWORD found = GetFileAttributesA(Text(path).c_str());
    if (found == INVALID_FILE_ATTRIBUTES)
        return LastError();
    attributes = static_cast<std::uint16_t>(
        found & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory | kAttrArchive));
    return 0;
}

std::uint16_t DiskSetAttributes(std::string_view path, std::uint16_t attributes) {
    constexpr std::uint16_t kSettable = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;
    if (attributes & kAttrVolume)
        return kAccessDenied;
    // A link (a symbolic link or a junction) keeps what it leads to as it
    // is: the copy clears the attributes of each file before replacing it.
    DWORD found = GetFileAttributesA(Text(path).c_str());
    if (found == INVALID_FILE_ATTRIBUTES)
        return LastError();
    if (found & FILE_ATTRIBUTE_REPARSE_POINT)
        return kAccessDenied;
    DWORD set = attributes & kSettable;
    return SetFileAttributesA(Text(path).c_str(), set ? set : FILE_ATTRIBUTE_NORMAL) ? 0
                                                                                     : LastError();
}

std::uint16_t DiskOpen(std::string_view path, const OpenRequest &request, Opened &opened) {
    std::string name = Text(path);
    std::uint16_t access = request.mode & 0x07;
    std::uint16_t if_exists = request.action & 0x0F, if_missing = (request.action >> 4) & 0x0F;
    DWORD desired = access == 0   ? GENERIC_READ
                    : access == 1 ? GENERIC_WRITE
                                  : GENERIC_READ | GENERIC_WRITE;
    DWORD disposition;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    DWORD created = FILE_ATTRIBUTE_NORMAL;
    if (DWORD a = request.attributes & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive))
        created = a;

    // Where a missing file may be made, making it is tried first: a copy
    // opens new files, and one call to Windows does what two would. Any
    // failure is looked into below as if the try had not been made.
    if (if_missing == 1) {
        HANDLE file = CreateFileA(name.c_str(), desired, ShareMode(request.mode), nullptr,
                                  CREATE_NEW, created, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            opened.action_taken = kCreated;
            opened.made_read_only = (created & FILE_ATTRIBUTE_READONLY) != 0;
            opened.file = std::make_unique<Win32File>(file, DriveOf(name));
            return 0;
        }
    }

    DWORD found = GetFileAttributesA(name.c_str());
    if (found != INVALID_FILE_ATTRIBUTES) {
        if (found & FILE_ATTRIBUTE_DIRECTORY)
            return kAccessDenied;
        // Nothing is written through a link: the copy deletes the link and
        // makes a file of its own in its place.
        if ((found & FILE_ATTRIBUTE_REPARSE_POINT) && (access != 0 || if_exists == 2))
            return kAccessDenied;
        if (if_exists == 0)
            return kFileExists;
        disposition = if_exists == 2 ? TRUNCATE_EXISTING : OPEN_EXISTING;
        if (if_exists == 2)
            desired |= GENERIC_WRITE;
        opened.action_taken = if_exists == 2 ? kReplaced : kOpened;
    } else {
        DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)
            return FromWin32(error);
        if (if_missing == 0)
            return kFileNotFound;
        disposition = CREATE_NEW;
        attributes = created;
        opened.action_taken = kCreated;
        opened.made_read_only = (created & FILE_ATTRIBUTE_READONLY) != 0;
    }
    HANDLE file = CreateFileA(name.c_str(), desired, ShareMode(request.mode), nullptr, disposition,
                              attributes, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_EXISTS ? kAccessDenied : FromWin32(error);
    }
    opened.file = std::make_unique<Win32File>(file, DriveOf(name));
    return 0;
}

std::uint16_t DiskVolumeInfo(std::string_view root, VolumeInfo &info) {
    if (root.size() != 3 || root[1] != ':' || (root[2] != '\\' && root[2] != '/'))
        return kPathNotFound;
    char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(root[0])));
    if (!DriveExists(drive))
        return kInvalidDrive;
    char name[] = {drive, ':', '\\', '\0'};
    char file_system[MAX_PATH + 1] = {};
    DWORD max_component = 0, flags = 0;
    if (!GetVolumeInformationA(name, nullptr, 0, nullptr, &max_component, &flags, file_system,
                               sizeof file_system))
        return LastError();
    info.file_system = file_system;
    info.flags = static_cast<std::uint16_t>(
        0x4000 |
        (flags & (FILE_CASE_SENSITIVE_SEARCH | FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK)));
    info.max_name = static_cast<std::uint16_t>(max_component > 255 ? 255 : max_component);
    info.max_path = 260;
    return 0;
}

char DiskCurrentDrive() {
    char directory[MAX_PATH + 1] = {};
    DWORD n = GetCurrentDirectoryA(sizeof directory, directory);
    if (n >= 2 && n < sizeof directory && directory[1] == ':')
        return static_cast<char>(std::toupper(static_cast<unsigned char>(directory[0])));
    return 'C';
}

std::uint16_t DiskCurrentDirectory(char drive, std::string &directory) {
    drive = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
    if (drive < 'A' || drive > 'Z' || !DriveExists(drive))
        return kInvalidDrive;
    // "D:." names drive D's current directory, which Windows keeps per drive.
    char relative[] = {drive, ':', '.', '\0'};
    char full[MAX_PATH + 1] = {};
    DWORD n = GetFullPathNameA(relative, sizeof full, full, nullptr);
    if (n == 0)
        return LastError();
    if (n >= sizeof full || n < 3)
        return kPathNotFound;
    directory.assign(full + 3); // no drive, no leading backslash
    return 0;
}

} // namespace dos
