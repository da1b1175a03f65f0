// store_files.h -- the files the machine keeps its own state in (the
// registry, Program Manager's groups): written whole or not at all, never
// through a link, and shared safely by installers running at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace emu {

// Writes all of `bytes`, riding out short writes and signals; adds what
// reached the file to `*written` when given.
bool WriteFully(int fd, std::string_view bytes, std::uint64_t *written = nullptr);

// Receives a file's text in pieces; false stops the writing.
using TextSink = std::function<bool(std::string_view)>;
// Calls `produce` with a sink that writes to a temporary file beside `file`,
// then renames the temporary over `file`: a killed process leaves the old
// file or the new one. The temporary is `file` + ".tmp", made exclusively
// (whatever held that name, a stale temporary or a planted link, is removed
// first and never followed); a link at `file` is replaced, not followed.
// With `sync` the data and the rename reach the disk before it returns.
// False on failure, `file` untouched.
bool ReplaceFile(const std::filesystem::path &file, const std::function<bool(TextSink &)> &produce,
                 bool sync, std::uint64_t *written = nullptr);
bool ReplaceFile(const std::filesystem::path &file, std::string_view text, bool sync);

// Moves `file` aside as `file`.bad, or `file`.bad.2, .bad.3 ... when that
// is taken: a file set aside is never overwritten. The name it now has, or
// nothing when it stays.
std::optional<std::filesystem::path> SetAside(const std::filesystem::path &file);

// A number that changes in a forked child and nowhere else, asked without a
// system call: a descriptor whose lock a parent and its child would share
// is opened anew by the child when it sees the number change.
unsigned ForkGeneration();

// A rename or a new name lasts only once the folder that holds it is synced.
void SyncDirectory(const std::filesystem::path &dir);
// The data of `file` (not followed when it is a link) reaches the disk.
void SyncFile(const std::filesystem::path &file);

// Holds the exclusive lock of a folder (flock on the folder itself, so no
// lock file is left behind) while it lives. Every process that rewrites a
// store takes its folder's lock first; where the file system has no locks
// the store goes on unlocked.
class FolderLock {
  public:
    explicit FolderLock(const std::filesystem::path &dir);
    // Locks a folder the caller keeps open (`folder` from OpenFolder), and
    // unlocks it again without closing it.
    explicit FolderLock(int folder);
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;
    ~FolderLock();

  private:
    int fd_ = -1;
    bool owned_ = true;
};

// The folder itself, for FolderLock; -1 when it cannot be opened.
int OpenFolder(const std::filesystem::path &dir);

} // namespace emu
