// files.cpp -- reading vlrkpack's inputs and writing its output: a file is
// replaced whole, a device or a pipe is written into and stays what it is.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/vlrkpack/pack.h"

namespace fs = std::filesystem;

namespace vlrkpack {

namespace {

// Whether `path` names an open descriptor of a process (/dev/stdout,
// /dev/fd/N, /proc/self/fd/N): some step of its links lies in /proc. Such a
// name is no place for a temporary file, and renaming over it would replace
// the system's own link.
bool NamesOpenDescriptor(fs::path path) {
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code ec;
        fs::path folder =
            fs::canonical(path.parent_path().empty() ? fs::path(".") : path.parent_path(), ec);
        if (!ec && folder.has_root_directory() && std::next(folder.begin()) != folder.end() &&
            *std::next(folder.begin()) == "proc")
            return true;
        if (!fs::is_symlink(path, ec))
            return false;
        fs::path next = fs::read_symlink(path, ec);
        if (ec)
            return false;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return false;
}

std::string Reason(int error) {
    return std::strerror(error);
}

// Writes `bytes` into what `path` names, as it is: no new file, no rename,
// no change of its mode. A pipe waits here for its reader.
void WriteInto(const fs::path &path, std::span<const std::byte> bytes, bool truncate) {
    int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (truncate ? O_TRUNC : 0));
    if (fd < 0)
        throw Error(path.string() + ": cannot be written (" + Reason(errno) + ")");
    std::size_t done = 0;
    while (done < bytes.size()) {
        std::size_t chunk = std::min<std::size_t>(bytes.size() - done, SSIZE_MAX);
        ssize_t n = ::write(fd, bytes.data() + done, chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing would take nothing again.
            std::string reason = n < 0 ? Reason(errno) : "it took no more";
            ::close(fd);
            throw Error(path.string() + ": cannot be written: only " + std::to_string(done) +
                        " of " + std::to_string(bytes.size()) + " bytes were written (" + reason +
                        ")");
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0)
        throw Error(path.string() + ": cannot be written (" + Reason(errno) + ")");
}

void ReplaceFile(const fs::path &path, std::span<const std::byte> bytes, fs::perms perms) {
    fs::path temporary = path;
    temporary += ".tmp" + std::to_string(::getpid());
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        int opened = file ? 0 : errno;
        file.write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        file.close();
        if (!file) {
            std::string reason = Reason(opened ? opened : errno);
            std::error_code ec;
            fs::remove(temporary, ec);
            throw Error(path.string() + ": cannot be written (" + reason + ")");
        }
    }
    std::error_code ec;
    fs::permissions(temporary, perms, ec);
    fs::rename(temporary, path, ec);
    if (ec) {
        std::string reason = ec.message();
        fs::remove(temporary, ec);
        throw Error(path.string() + ": cannot be written (" + reason + ")");
    }
}

} // namespace

std::vector<std::byte> ReadFileBytes(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Error(path.string() + ": cannot be opened (" + std::strerror(errno) + ")");
    std::vector<char> text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw Error(path.string() + ": cannot be read (" + std::strerror(errno) + ")");
    std::vector<std::byte> bytes(text.size());
    if (!text.empty()) // an empty file has no buffer to copy from
        std::memcpy(bytes.data(), text.data(), text.size());
    return bytes;
}

OutputWay WayToWrite(const fs::path &path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return OutputWay::Replace; // a new name, or a link to nothing: a new file
    if (S_ISDIR(st.st_mode))
        throw Error(path.string() + ": a folder; name the file to write, " +
                    (path / "NAME").string() + " for one inside it");
    if (S_ISSOCK(st.st_mode))
        throw Error(path.string() +
                    ": a socket, which cannot be opened to write to; name a file, a device "
                    "or a pipe");
    if (!S_ISREG(st.st_mode))
        return OutputWay::Into; // a device or a pipe
    return NamesOpenDescriptor(path) ? OutputWay::IntoTruncated : OutputWay::Replace;
}

bool IsStandardOutput(const fs::path &path) {
    struct stat target {
    }, out{};
    return ::stat(path.c_str(), &target) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
           target.st_dev == out.st_dev && target.st_ino == out.st_ino;
}

void CheckWritable(const fs::path &path) {
    if (WayToWrite(path) != OutputWay::Replace) {
        if (::access(path.c_str(), W_OK) != 0)
            throw Error(path.string() + ": cannot be written: it is not writable for you (" +
                        std::strerror(errno) + ")");
        return;
    }
    std::error_code ec;
    fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    fs::file_status status = fs::status(folder, ec);
    if (!fs::exists(status))
        throw Error(path.string() + ": cannot be written: the folder " + folder.string() +
                    " does not exist; make it first (mkdir -p " + folder.string() +
                    ") or write elsewhere");
    if (!fs::is_directory(status))
        throw Error(path.string() + ": cannot be written: " + folder.string() + " is not a folder");
    if (::access(folder.c_str(), W_OK) != 0)
        throw Error(path.string() + ": cannot be written: the folder " + folder.string() +
                    " is not writable for you (" + std::strerror(errno) + ")");
}

void WriteFileBytes(const fs::path &path, std::span<const std::byte> bytes, fs::perms perms) {
    CheckWritable(path);
    switch (WayToWrite(path)) {
    case OutputWay::Replace:
        ReplaceFile(path, bytes, perms);
        return;
    case OutputWay::Into:
        WriteInto(path, bytes, false);
        return;
    case OutputWay::IntoTruncated:
        WriteInto(path, bytes, true);
        return;
    }
}

} // namespace vlrkpack
