// journal.cpp -- the registry file on disk: appends and atomic rewrites.
#include "platform/host/registry/journal.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

Journal::~Journal() {
    close();
    if (folder_ >= 0)
        ::close(folder_);
}

void Journal::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void Journal::attach(const std::filesystem::path &file) {
    close();
    if (folder_ >= 0)
        ::close(folder_);
    folder_ = -1;
    path_ = file;
    size_ = 0;
    dirty_ = false;
}

int Journal::folder() {
    if (path_.empty())
        return -1;
    if (folder_ >= 0 && folder_pid_ == ::getpid())
        return folder_;
    if (folder_ >= 0)
        ::close(folder_);
    folder_ = OpenFolder(path_.parent_path());
    folder_pid_ = ::getpid();
    return folder_;
}

Journal::Open Journal::open_existing() {
    close();
    size_ = 0;
    if (path_.empty())
        return Open::failed;
    int fd = ::open(path_.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Open::absent : Open::failed;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Open::failed;
    }
    fd_ = fd;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    return Open::opened;
}

Journal::Change Journal::check() const {
    // One look at the name: while it names the file we hold open, its size
    // is that file's. The open file keeps its inode from being reused, so
    // a file renamed over the name never passes for it.
    struct stat named {};
    if (fd_ < 0 || ::lstat(path_.c_str(), &named) != 0 || named.st_ino != inode_ ||
        named.st_dev != device_)
        return Change::replaced;
    auto size = static_cast<std::uint64_t>(named.st_size);
    if (size == size_)
        return Change::none;
    return size > size_ ? Change::grown : Change::replaced;
}

bool Journal::read_from(std::uint64_t offset, std::string &out) const {
    out.clear();
    if (fd_ < 0)
        return false;
    char buffer[64 * 1024];
    for (;;) {
        ssize_t n = ::pread(fd_, buffer, sizeof buffer, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.append(buffer, static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
}

bool Journal::cut_back() {
    if (fd_ >= 0 && ::ftruncate(fd_, static_cast<off_t>(size_)) == 0)
        return true;
    close();
    return false;
}

bool Journal::append(std::string_view record) {
    if (fd_ < 0)
        return false;
    if (WriteFully(fd_, record, &written_)) {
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

bool Journal::replace(const std::function<bool(TextSink &)> &produce) {
    close();
    if (path_.empty())
        return false;
    std::uint64_t size = 0;
    auto counted = [&](TextSink &sink) {
        TextSink counting = [&](std::string_view piece) {
            size += piece.size();
            return sink(piece);
        };
        return produce(counting);
    };
    if (!ReplaceFile(path_, counted, true, &written_))
        return false;
    dirty_ = false;
    if (open_existing() != Open::opened)
        return false;
    size_ = size;
    return true;
}

} // namespace host
