// journal.cpp -- the registry file on disk: appends and atomic rewrites.
#include "platform/host/registry/journal.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

// Writes all of `bytes`, riding out short writes and signals; counts what
// reached the file in `written`.
bool WriteAll(int fd, std::string_view bytes, std::uint64_t &written) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        written += static_cast<std::uint64_t>(n);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A rename is durable only once the directory that holds it is synced.
void SyncDirectory(const std::filesystem::path &dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

Journal::~Journal() {
    close();
}

void Journal::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void Journal::attach(const std::filesystem::path &file) {
    close();
    path_ = file;
    size_ = 0;
    dirty_ = false;
}

bool Journal::open_existing() {
    close();
    if (path_.empty())
        return false;
    int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    size_ = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool Journal::append(std::string_view record) {
    if (fd_ < 0)
        return false;
    if (WriteAll(fd_, record, written_)) {
        size_ += record.size();
        dirty_ = true;
        return true;
    }
    // Leave no torn record in the middle of the file: later records would
    // follow it. If the cut fails too, stop appending; the next change
    // rewrites the whole file instead.
    dirty_ = true;
    if (::ftruncate(fd_, static_cast<off_t>(size_)) != 0 || ::fdatasync(fd_) != 0)
        close();
    return false;
}

bool Journal::replace(std::string_view image) {
    if (path_.empty())
        return false;
    close();
    std::filesystem::path temp = path_;
    temp += ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, image, written_) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), path_.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    SyncDirectory(path_.parent_path());
    dirty_ = false;
    return open_existing();
}

} // namespace host
