// journal.cpp -- the registry file on disk: appends and atomic rewrites.
#include "platform/emulated/registry/journal.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace emu {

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
    if (folder_ >= 0 && folder_fork_ == ForkGeneration())
        return folder_;
    if (folder_ >= 0)
        ::close(folder_);
    folder_ = OpenFolder(path_.parent_path());
    folder_fork_ = ForkGeneration();
    return folder_;
}

Journal::Open Journal::open_existing() {
    close();
    size_ = 0;
    foreign_tail_ = false;
    if (path_.empty())
        return Open::failed;
    int fd = ::open(path_.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error_ = errno;
        return errno == ENOENT ? Open::absent : Open::failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error_ = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return Open::failed;
    }
    fd_ = fd;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    modified_ = st.st_mtim;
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

bool Journal::written_lately() const {
    // An editor writes a file in well under this; a file it saved earlier
    // without a last line end is older.
    constexpr double kLately = 2.0; // seconds
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    double ago = static_cast<double>(now.tv_sec - modified_.tv_sec) +
                 static_cast<double>(now.tv_nsec - modified_.tv_nsec) / 1e9;
    return ago > -kLately && ago < kLately;
}

bool Journal::append(std::string_view record) {
    if (fd_ < 0)
        return false;
    std::string line_end_first;
    if (foreign_tail_) {
        line_end_first = "\r\n";
        line_end_first += record;
        record = line_end_first;
    }
    if (WriteFully(fd_, record, &written_)) {
        size_ += record.size();
        dirty_ = true;
        foreign_tail_ = false;
        return true;
    }
    error_ = errno;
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
    if (!ReplaceFile(path_, counted, true, &written_)) {
        error_ = errno;
        return false;
    }
    dirty_ = false;
    if (open_existing() != Open::opened)
        return false;
    size_ = size;
    return true;
}

} // namespace emu
