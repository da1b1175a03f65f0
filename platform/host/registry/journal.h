// journal.h -- the registry file on disk: appends and atomic rewrites.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace host {

class Journal {
  public:
    Journal() = default;
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;
    ~Journal();

    // Points the journal at `file` without touching it; an empty path
    // detaches it (the database then lives in memory only).
    void attach(const std::filesystem::path &file);
    const std::filesystem::path &path() const { return path_; }
    bool attached() const { return !path_.empty(); }
    // Opens the existing file for appending; false when it cannot.
    bool open_existing();
    bool is_open() const { return fd_ >= 0; }

    // Appends `record` to the file itself, nothing buffered on our side:
    // once it returns a killed process cannot lose it, and no change waits
    // for the disk. On failure the file is cut back to what it was; false.
    bool append(std::string_view record);
    // Writes `image` to a temporary file, syncs it and renames it over the
    // file, then opens the new file for appending. On failure the old file
    // stays as it was; false.
    bool replace(std::string_view image);
    // Something was appended (or a failed append could not be undone) since
    // the file was last rewritten.
    bool dirty() const { return dirty_; }
    void mark_dirty() { dirty_ = true; }
    std::uint64_t bytes_written() const { return written_; }

  private:
    void close();

    std::filesystem::path path_;
    int fd_ = -1;
    std::uint64_t size_ = 0; // the file's length after the last whole record
    std::uint64_t written_ = 0;
    bool dirty_ = false;
};

} // namespace host
