// journal.h -- the registry file on disk: appends, reading what other
// installers appended, and atomic rewrites.
//
// The file is never followed through a link: a registry.reg that is a
// symbolic link cannot be opened, and the database then takes no changes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/emulated/store_files.h"

namespace emu {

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
    // The file's folder, kept open while the journal is attached: its lock
    // is taken for every call (see FolderLock). A forked child opens its
    // own, since a lock belongs to the open folder that parent and child
    // would share: a child killed holding it would leave the parent locked.
    int folder();

    enum class Open { opened, absent, failed };
    // Opens the file as it is now, for appending and for reading; nothing
    // of it counts as read yet. A link or anything but a file fails.
    Open open_existing();
    bool is_open() const { return fd_ >= 0; }
    void close();
    // Why the last open, append or rewrite failed (an errno value).
    int last_error() const { return error_; }

    // What became of the file since we last read or wrote it.
    enum class Change { none, grown, replaced };
    Change check() const;
    // The bytes of the open file from `offset` to its end.
    bool read_from(std::uint64_t offset, std::string &out) const;
    // The first `size` bytes of the file are read and applied.
    void read_up_to(std::uint64_t size) { size_ = size; }
    std::uint64_t read_size() const { return size_; }
    // Cuts the file back to what was read: the torn append of a writer
    // that died. False when the cut failed (the journal is closed then).
    bool cut_back();

    // The file as read ends in a line without its line end that is not a
    // torn append of ours: a file saved without a last line end, or an
    // editor's save still being written.
    bool foreign_tail() const { return foreign_tail_; }
    void set_foreign_tail(bool torn) { foreign_tail_ = torn; }
    // The file was last written a moment ago (its modification time).
    bool written_lately() const;

    // Appends `record` to the file itself, nothing buffered on our side:
    // once it returns a killed process cannot lose it, and no change waits
    // for the disk. On failure the file is cut back to what it was; false.
    bool append(std::string_view record);
    // Writes the image `produce` gives to a synced temporary file and
    // renames it over the file (a link there is replaced, not followed),
    // then opens the new file with all of it read. On failure the old file
    // stays as it was and the journal is closed; false.
    bool replace(const std::function<bool(TextSink &)> &produce);
    // Something was appended (or a failed append could not be undone) since
    // the file was last rewritten.
    bool dirty() const { return dirty_; }
    void set_dirty(bool dirty) { dirty_ = dirty; }
    std::uint64_t bytes_written() const { return written_; }

  private:
    std::filesystem::path path_;
    int fd_ = -1;
    int folder_ = -1;
    unsigned folder_fork_ = 0; // ForkGeneration() when folder_ was opened
    int error_ = 0;
    dev_t device_ = 0;       // the open file's identity, to tell it from a
    ino_t inode_ = 0;        // file renamed over its name
    std::uint64_t size_ = 0; // the file's length after the last whole record
    std::uint64_t written_ = 0;
    bool dirty_ = false;
    bool foreign_tail_ = false; // the next append starts a line of its own
    struct timespec modified_ {};
};

} // namespace emu
