// store_files.cpp -- whole-file rewrites, set-aside names and folder locks.
#include "platform/emulated/store_files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace emu {

int OpenFolder(const std::filesystem::path &dir) {
    return ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

namespace {

// rename() without replacing what holds the new name.
bool RenameNoReplace(const std::filesystem::path &from, const std::filesystem::path &to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link cannot replace either.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

} // namespace

bool WriteFully(int fd, std::string_view bytes, std::uint64_t *written) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        if (written)
            *written += static_cast<std::uint64_t>(n);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool ReplaceFile(const std::filesystem::path &file, const std::function<bool(TextSink &)> &produce,
                 bool sync, std::uint64_t *written) {
    std::filesystem::path temp = file;
    temp += ".tmp";
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT)
        return false;
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    TextSink sink = [fd, written](std::string_view bytes) {
        return WriteFully(fd, bytes, written);
    };
    bool ok = produce(sink) && (!sync || ::fsync(fd) == 0);
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) {
        int error = errno; // the reason, for whoever reports it
        ::unlink(temp.c_str());
        errno = error;
        return false;
    }
    if (sync)
        SyncDirectory(file.parent_path());
    return true;
}

bool ReplaceFile(const std::filesystem::path &file, std::string_view text, bool sync) {
    return ReplaceFile(
        file, [text](TextSink &sink) { return sink(text); }, sync);
}

std::optional<std::filesystem::path> SetAside(const std::filesystem::path &file) {
    for (int n = 1; n < 100000; ++n) {
        std::filesystem::path aside = file;
        aside += n == 1 ? std::string(".bad") : ".bad." + std::to_string(n);
        if (RenameNoReplace(file, aside))
            return aside;
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

namespace {

// The process's own count of the forks it came from: the one piece of
// process state the stores keep, since it describes the process and not
// the machine.
std::atomic<unsigned> forks{0};

void CountFork() {
    forks.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

unsigned ForkGeneration() {
    static const bool counted = ::pthread_atfork(nullptr, nullptr, CountFork) == 0;
    if (!counted) // no handler: the process id tells a child as well
        return static_cast<unsigned>(::getpid());
    return forks.load(std::memory_order_relaxed);
}

void SyncDirectory(const std::filesystem::path &dir) {
    int fd = OpenFolder(dir);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

void SyncFile(const std::filesystem::path &file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

FolderLock::FolderLock(const std::filesystem::path &dir) : fd_(OpenFolder(dir)) {
    if (fd_ < 0)
        return;
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
}

FolderLock::FolderLock(int folder) : fd_(folder), owned_(false) {
    if (fd_ < 0)
        return;
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
}

FolderLock::~FolderLock() {
    if (fd_ < 0)
        return;
    if (owned_)
        ::close(fd_); // closing the only descriptor releases the lock
    else
        ::flock(fd_, LOCK_UN);
}

} // namespace emu
