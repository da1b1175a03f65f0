// disk_posix.cpp -- the DOS services' files on POSIX: DOS paths resolve
// inside the drive folders of the prefix (paths.h); DOS attributes other
// than read-only and directory are not kept.
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/dos/disk.h"
#include "platform/dos/dos.h"
#include "platform/dos/gathered_file.h"
#include "platform/emulated/machine.h"
#include "platform/emulated/paths.h"
#include "platform/win16.h"

namespace dos {

DosMachine &TheDos() {
    return emu::TheMachine().dos;
}

namespace {

using emu::NodeKind;
using emu::ResolvedPath;

// What DOS says in place of each errno the file calls give; any other
// (EACCES, EPERM, EROFS, EEXIST, EISDIR, ELOOP, ENOSPC, ...) is a refusal.
struct ErrnoMeaning {
    int error;
    std::uint16_t dos;
};
constexpr ErrnoMeaning kErrnoMeanings[] = {
    {ENOENT, kFileNotFound},     {ENOTDIR, kPathNotFound},    {ENAMETOOLONG, kPathNotFound},
    {EMFILE, kTooManyOpenFiles}, {ENFILE, kTooManyOpenFiles}, {EBADF, kInvalidHandle},
};

std::uint16_t FromErrno(int error) {
    for (const ErrnoMeaning &meaning : kErrnoMeanings)
        if (meaning.error == error)
            return meaning.dos;
    return kAccessDenied;
}

std::uint16_t Resolve(std::string_view path, ResolvedPath &out) {
    return emu::ResolveOnMachine(path, out);
}

// The machine's one answer, reused by every path call (none calls another),
// so its strings keep their room from call to call (paths.h).
ResolvedPath &Answer() {
    return emu::TheMachine().last_missing.resolved;
}

// The permission bits of what `p` leads to: as the resolver saw them in
// this same call when it looked, else from the disk.
std::uint16_t ModeOf(const ResolvedPath &p, mode_t &mode) {
    if (p.perms) {
        mode = static_cast<mode_t>(*p.perms) & 07777;
        return 0;
    }
    struct stat st {};
    if (::stat(p.target.c_str(), &st) != 0)
        return FromErrno(errno);
    mode = st.st_mode & 07777;
    return 0;
}

// Read-only is the one attribute POSIX keeps for us; root ignores the mode
// bits, so DOS's own rules are checked here rather than left to open().
std::uint16_t IsReadOnly(const ResolvedPath &p, bool &read_only) {
    mode_t mode = 0;
    if (std::uint16_t error = ModeOf(p, mode); error != 0)
        return error;
    read_only = (mode & S_IWUSR) == 0;
    return 0;
}

// Nothing is changed through a symbolic link (paths.h): not a file a link
// names, nor anything in a folder a link leads to. Deleting a link is
// allowed: it removes the link, so a new file can take its name.
bool ThroughLink(const ResolvedPath &p) {
    return p.link || p.through_link;
}

class PosixFile final : public GatheredFile {
  public:
    PosixFile(int fd, char drive) : fd_(fd), drive_(drive) {}
    ~PosixFile() override {
        flush();
        ::close(fd_);
    }
    PosixFile(const PosixFile &) = delete;
    PosixFile &operator=(const PosixFile &) = delete;

  private:
    IoResult read_through(std::span<std::byte> buffer) override {
        std::size_t done = 0;
        while (done < buffer.size()) {
            ssize_t n = ::read(fd_, buffer.data() + done, buffer.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return {FromErrno(errno), static_cast<std::uint32_t>(done)};
            if (n == 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        return {0, static_cast<std::uint32_t>(done)};
    }

    std::uint16_t seek_through(std::int64_t offset, SeekFrom from,
                               std::int64_t &position) override {
        std::int64_t base = 0;
        if (from == SeekFrom::kCurrent) {
            off_t here = ::lseek(fd_, 0, SEEK_CUR);
            if (here < 0)
                return FromErrno(errno);
            base = here;
        } else if (from == SeekFrom::kEnd) {
            struct stat st {};
            if (::fstat(fd_, &st) != 0)
                return FromErrno(errno);
            base = st.st_size;
        }
        // DOS positions are unsigned 32-bit; one before the start is refused
        // and leaves the position where it was.
        std::int64_t wanted = base + offset;
        if (wanted < 0 || wanted > 0xFFFFFFFFLL)
            return kInvalidFunction;
        off_t now = ::lseek(fd_, static_cast<off_t>(wanted), SEEK_SET);
        if (now < 0)
            return FromErrno(errno);
        position = now;
        return 0;
    }

    std::uint16_t truncate_through() override {
        off_t here = ::lseek(fd_, 0, SEEK_CUR);
        if (here < 0 || ::ftruncate(fd_, here) != 0)
            return FromErrno(errno);
        return 0;
    }

    IoResult write_through(std::span<const std::byte> data) override {
        std::size_t done = 0;
        while (done < data.size()) {
            ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == ENOSPC || errno == EFBIG || errno == EDQUOT))
                break; // the disk is full: a short count, as DOS gives it
            if (n < 0)
                return {FromErrno(errno), static_cast<std::uint32_t>(done)};
            done += static_cast<std::size_t>(n);
        }
        return {0, static_cast<std::uint32_t>(done)};
    }

    // Room on the file system for a whole gathering and the margin, as an
    // unprivileged writer may use it.
    bool has_room() const override {
        return emu::TheMachine().room.take(
            drive_, GetTickCount(), kGather, kRoomMargin, [this](char, std::uint64_t &free) {
                struct statvfs vfs {};
                if (::fstatvfs(fd_, &vfs) != 0)
                    return false;
                free = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
                return true;
            });
    }

    int fd_;
    char drive_; // 'A' to 'Z'; the room is known by drive
};

} // namespace

std::uint16_t DiskMakeDir(std::string_view path) {
    ResolvedPath &p = Answer();
    if (std::uint16_t error = Resolve(path, p); error != 0)
        return error;
    if (p.kind != NodeKind::kMissing || p.through_link)
        return kAccessDenied; // exists already (or is the root), or in a link's folder
    if (::mkdir(p.linux_path().c_str(), 0777) != 0)
        return FromErrno(errno);
    emu::TheMachine().folders.added(p.parent, p.name);
    return 0;
}

std::uint16_t DiskRemoveDir(std::string_view path) {
    ResolvedPath &p = Answer();
    if (std::uint16_t error = Resolve(path, p); error != 0)
        return error;
    if (p.kind == NodeKind::kMissing)
        return kPathNotFound;
    if (p.kind != NodeKind::kDirectory || p.name.empty())
        return kAccessDenied; // a file, or the drive's root
    if (::rmdir(p.linux_path().c_str()) != 0)
        return errno == ENOTEMPTY || errno == EEXIST ? kAccessDenied : FromErrno(errno);
    emu::TheMachine().folders.removed(p.parent, p.name);
    return 0;
}

std::uint16_t DiskListFolder(std::string_view path, std::vector<FolderEntry> &entries) {
    entries.clear();
    ResolvedPath &p = Answer();
    if (std::uint16_t error = Resolve(path, p); error != 0)
        return error;
    if (p.kind == NodeKind::kMissing)
        return kPathNotFound;
    if (p.kind != NodeKind::kDirectory)
        return kPathNotFound;
    std::string folder = p.target.empty() ? p.linux_path() : p.target;
    DIR *dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return FromErrno(errno);
    while (const dirent *d = ::readdir(dir)) {
        std::string name = d->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        if (::stat((folder + "/" + name).c_str(), &st) != 0)
            continue; // a link that leads nowhere is no name DOS can open
        FolderEntry entry{name, 0, 0};
        if (S_ISDIR(st.st_mode))
            entry.attributes = kAttrDirectory;
        else
            entry.size = static_cast<std::uint64_t>(st.st_size);
        if ((st.st_mode & S_IWUSR) == 0)
            entry.attributes |= kAttrReadOnly;
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    return 0;
}

std::uint16_t DiskDelete(std::string_view path) {
    ResolvedPath &p = Answer();
    if (std::uint16_t error = Resolve(path, p); error != 0)
        return error;
    if (p.kind == NodeKind::kMissing)
        return kFileNotFound;
    if (p.kind != NodeKind::kFile || p.through_link)
        return kAccessDenied;
    bool read_only = false;
    if (std::uint16_t error = IsReadOnly(p, read_only); error != 0)
        return error;
    if (read_only)
        return kAccessDenied;
    // The name itself goes (a link, not the file it leads to).
    if (::unlink(p.linux_path().c_str()) != 0)
        return FromErrno(errno);
    emu::TheMachine().folders.removed(p.parent, p.name);
    return 0;
}

std::uint16_t DiskGetAttributes(std::string_view path, std::uint16_t &attributes) {
    ResolvedPath &p = Answer();
    if (std::uint16_t error = Resolve(path, p); error != 0)
        return error;
    switch (p.kind) {
    case NodeKind::kMissing:
        return kFileNotFound;
    case NodeKind::kDirectory:
        attributes = kAttrDirectory;
        return 0;
    case NodeKind::kFile: {
        bool read_only = false;
        if (std::uint16_t error = IsReadOnly(p, read_only); error != 0)
            return error;
        attributes = static_cast<std::uint16_t>(kAttrArchive | (read_only ? kAttrReadOnly : 0));
        return 0;
    }
    default:
        return kAccessDenied;
    }
}

std::uint16_t DiskSetAttributes(std::string_view path, std::uint16_t attributes) {
    ResolvedPath &p = Answer();
    if (std::uint16_t error = Resolve(path, p); error != 0)
        return error;
    constexpr std::uint16_t kSettable = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;
    if (p.kind != NodeKind::kMissing && ThroughLink(p))
        return kAccessDenied; // chmod would change what the link leads to
    switch (p.kind) {
    case NodeKind::kMissing:
        return kFileNotFound;
    case NodeKind::kDirectory: // a folder's read-only bit means nothing to DOS
        return (attributes & ~(kSettable | kAttrDirectory)) ? kAccessDenied : 0;
    case NodeKind::kFile: {
        if (attributes & ~kSettable)
            return kAccessDenied;
        mode_t mode = 0;
        if (std::uint16_t error = ModeOf(p, mode); error != 0)
            return error;
        mode = (attributes & kAttrReadOnly) ? (mode & ~mode_t{0222}) : (mode | S_IWUSR);
        if (::chmod(p.target.c_str(), mode) != 0)
            return FromErrno(errno);
        return 0;
    }
    default:
        return kAccessDenied;
    }
}

std::uint16_t DiskOpen(std::string_view path, const OpenRequest &request, Opened &opened) {
    ResolvedPath &p = Answer();
    if (std::uint16_t error = Resolve(path, p); error != 0)
        return error;
    std::uint16_t access = request.mode & 0x07;
    std::uint16_t if_exists = request.action & 0x0F, if_missing = (request.action >> 4) & 0x0F;
    int flags = O_CLOEXEC | O_NOFOLLOW;
    int fd = -1;
    switch (p.kind) {
    case NodeKind::kFile: {
        if (if_exists == 0)
            return kFileExists;
        bool read_only = false;
        if (std::uint16_t error = IsReadOnly(p, read_only); error != 0)
            return error;
        bool replace = if_exists == 2;
        if ((read_only || ThroughLink(p)) && (access != 0 || replace))
            return kAccessDenied;
        // A replace needs a writable descriptor whatever the DOS access;
        // the handle table keeps the access that DOS enforces.
        flags |= (access == 0 && !replace) ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
        if (replace)
            flags |= O_TRUNC;
        fd = ::open(p.target.c_str(), flags);
        opened.action_taken = replace ? kReplaced : kOpened;
        break;
    }
    case NodeKind::kMissing: {
        if (if_missing == 0)
            return kFileNotFound;
        if (p.through_link)
            return kAccessDenied;
        flags |= O_CREAT | O_EXCL | (access == 0 ? O_RDWR : access == 1 ? O_WRONLY : O_RDWR);
        mode_t mode = (request.attributes & kAttrReadOnly) ? 0444 : 0666;
        // In a folder the index watches, from the folder's descriptor: the
        // kernel need not walk the whole prefix down to it for each file.
        int folder = p.watched_way ? emu::TheMachine().folders.descriptor(p.parent) : -1;
        fd = folder >= 0 ? ::openat(folder, p.name.c_str(), flags, mode)
                         : ::open(p.linux_path().c_str(), flags, mode);
        // Where the index alone found no match for the name, nothing has
        // changed it since within this call: no second look for the name.
        if (fd >= 0 && p.missing_in_index)
            emu::TheMachine().folders.added_missing(p.parent, p.name);
        else if (fd >= 0)
            emu::TheMachine().folders.added(p.parent, p.name);
        opened.action_taken = kCreated;
        // What the umask leaves of the owner's write (a folder's default
        // ACL, which would stand in for the umask, is not looked for).
        opened.made_read_only = (mode & ~emu::TheMachine().umask & S_IWUSR) == 0;
        break;
    }
    default: // a folder, a device node, a link out of the drive
        return kAccessDenied;
    }
    if (fd < 0)
        return FromErrno(errno);
    opened.file = std::make_unique<PosixFile>(fd, p.drive);
    return 0;
}

std::uint16_t DiskVolumeInfo(std::string_view root, VolumeInfo &info) {
    // Only a root names a volume: "C:\".
    if (root.size() != 3 || root[1] != ':' || (root[2] != '\\' && root[2] != '/'))
        return kPathNotFound;
    if (emu::MachineLookup{}.drive_root(root[0]).empty())
        return kInvalidDrive;
    info.file_system = "FAT";
    info.flags = 0x4006; // case kept, Unicode names, long-file-name functions
    info.max_name = 255;
    info.max_path = 260;
    return 0;
}

char DiskCurrentDrive() {
    return emu::MachineLookup{}.current_drive();
}

std::uint16_t DiskCurrentDirectory(char drive, std::string &directory) {
    emu::MachineLookup lookup;
    if (lookup.drive_root(drive).empty())
        return kInvalidDrive;
    // Tidied like any path; one that cannot be taken apart counts as the root.
    emu::DosName name;
    directory.clear();
    std::string full = std::string(1, drive) + ":\\" + lookup.current_directory(drive);
    if (emu::ParseDosPath(full, lookup, name) != 0)
        return 0;
    for (std::size_t i = 0; i < name.components.size(); ++i)
        directory += (i ? "\\" : "") + name.components[i];
    return 0;
}

} // namespace dos
