// registry.h -- the registration database of the emulated machine.
//
// A tree of keys under HKEY_CLASSES_ROOT, each with one default string
// value, as Windows 3.1 has it. Key names compare case-insensitively (the
// Windows ANSI letters) and keep the case they were created with.
//
// On disk it is one REGEDIT4 file that regedit imports. The file is a
// compacted image of the tree followed by a journal: every change appends
// one self-contained section to the file before the call returns, so a
// killed process leaves a file that loads with every change it made (a torn
// last section is dropped on load). load() and compact() rewrite the file
// from the tree through a synced temporary file and a rename, and only a
// file whose every byte they can account for: a last line without its line
// end that is not a torn append of the journal's (a file saved that way, or
// an editor's save still being written) keeps the file as it is at load,
// and while it was written a moment ago nothing is added to it either.
//
// The file, not the tree, is the database: several installers may run on
// one prefix at once. Every call takes the lock of the file's folder (flock
// on the folder itself, which `flock PREFIX COMMAND` takes as well, so that
// an editor run under it never meets the machine halfway) and
// first applies what the others appended (or reads the file again when
// another one rewrote it), so each change follows every change made before
// it and a compaction rewrites everything every process wrote.
//
// Under Windows 3.1 a program that handles a message runs alone until it
// next waits for one (or starts another program, or talks DDE). While the
// machine says the program is handling one (allow_lease), the lock taken for
// a call is kept for the calls after it, as a lease: nobody who takes the
// lock can have changed the file since the lease's first look, so the calls
// within it need neither the lock nor a look at the file. The machine ends
// the lease wherever the program waits (end_lease); a lease held for
// kLeaseTime ends at its next call, which leaves the lock free a moment
// before taking it again, so that a process waiting for it gets it. A forked
// child never holds its parent's lease.
//
// A registry.reg that is a symbolic link is never followed: nothing is read
// through it or written to it, as for a file that cannot be read. A change
// that cannot reach the file (that one, a full disk) is still made in
// memory, as Windows keeps its database, and kept in order to be written
// with the next change or at the next compaction; unsaved_report() tells
// what never made it.
//
// What the file holds beyond the Windows 3.1 model (other roots, named
// values, values of other types, comments, lines and sections we cannot
// parse) is kept verbatim and in order, and written back on every compaction.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/emulated/registry/handles.h"
#include "platform/emulated/registry/journal.h"
#include "platform/emulated/registry/tree.h"

namespace emu {

class Registry {
  public:
    Registry();
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;
    ~Registry() { end_lease(); }

    // ---- the Windows calls (win16.h forwards to these) ----
    // Results are the ERROR_* codes of win16.h. `key` is an open handle or
    // HKEY_CLASSES_ROOT (1); a null or empty `sub_key` means `key` itself.
    std::int32_t create_key(std::uint32_t key, const char *sub_key, std::uint32_t *result);
    std::int32_t open_key(std::uint32_t key, const char *sub_key, std::uint32_t *result);
    // Only REG_SZ; `data` is taken up to its NUL and `size` is ignored, as
    // on Windows 3.1.
    std::int32_t set_value(std::uint32_t key, const char *sub_key, std::uint32_t type,
                           const char *data, std::uint32_t size);
    // Copies at most *size bytes, always NUL-terminated when *size >= 1; a
    // value that does not fit is cut, as on Windows 3.1, and the call still
    // succeeds. *size becomes the bytes copied, NUL included. A null
    // `value` asks for the size needed.
    std::int32_t query_value(std::uint32_t key, const char *sub_key, char *value,
                             std::int32_t *size);
    std::int32_t close_key(std::uint32_t key);
    // Removes the key `sub_key` names (neither null nor empty: the Win32
    // build cannot delete a key through its own handle) with every key
    // below it. A root is never deleted (ERROR_ACCESS_DENIED); handles open
    // on what goes become invalid.
    std::int32_t delete_key(std::uint32_t key, const char *sub_key);
    // The `index`th direct subkey's name, in creation order, cut to `size`
    // bytes with its NUL; ERROR_NO_MORE_ITEMS past the last.
    std::int32_t enum_key(std::uint32_t key, std::uint32_t index, char *name, std::uint32_t size);

    // ---- the lease ----
    static constexpr std::chrono::milliseconds kLeaseTime{100}; // unless a test says otherwise
    // How long an ended lease leaves the lock free before it is taken again.
    static constexpr std::chrono::milliseconds kLeaseGap{1};
    // The program is handling a message (true) or waits (false, which also
    // ends the lease).
    void allow_lease(bool allowed);
    bool lease_allowed() const { return lease_allowed_; }
    // The program waits: the lock, if kept, is given back, and the next call
    // looks at the file again.
    void end_lease();
    // A lease is held (and not a parent's, nor over its time).
    bool leased() const;

    // ---- the file ----
    // Replaces the tree by the file's contents (an absent file is an empty
    // database, made on disk with the first change) and compacts it. A file
    // that is not a REGEDIT4 file is kept aside as `file` + ".bad" (".bad.2"
    // and on when that is taken: none is ever overwritten), with a notice
    // saying why; one that cannot be read or set aside is never written, and
    // every change stays unsaved. An empty path gives a database in memory
    // only. Open handles are dropped.
    void load(const std::filesystem::path &file);
    // Tries again to save what could not be saved, then rewrites the file as
    // the compacted tree when the journal has grown since; safe to call any
    // number of times.
    void compact();
    // Changes made in memory that have not reached the file (a full disk, a
    // file that cannot be read or written): each is kept, in order, and
    // tried again with every later change and at every compaction.
    std::size_t unsaved_changes() const { return unsaved_count_; }
    // What is still not saved, as a sentence for the person (how many
    // changes to how many keys, the file, why); empty when all is saved.
    std::string unsaved_report() const;
    // What the last load has to tell the person (a file set aside), once.
    std::vector<std::string> take_notices() { return std::move(notices_); }
    const std::filesystem::path &file() const { return journal_.path(); }
    // Every byte the database has written to disk, compactions included.
    std::uint64_t bytes_written() const { return journal_.bytes_written(); }

    // ---- test hooks; paths are relative to HKEY_CLASSES_ROOT ----
    bool exists(std::string_view path) const;
    // The key's default value ("" when none is set), or nothing without the key.
    std::optional<std::string> value(std::string_view path) const;
    // Names of the key's direct subkeys, in the case and order they were created.
    std::vector<std::string> subkeys(std::string_view path) const;
    // RegCreateKey, RegSetValue and RegDeleteKey on this key fail with
    // ERROR_ACCESS_DENIED, whether it exists or not, and so does creating it
    // on the way to a deeper key.
    void refuse_create(std::string_view path);
    // RegOpenKey of this key, and RegQueryValue naming it as subkey, fail
    // with ERROR_ACCESS_DENIED.
    void refuse_open(std::string_view path);
    // The next `count` RegSetValue calls fail with ERROR_CANTWRITE.
    void fail_next_sets(int count) { failing_sets_ = count; }
    std::size_t open_handles() const { return handles_.size(); }
    void set_lease_time(std::chrono::milliseconds time) { lease_time_ = time; }

  private:
    struct Resolved;
    class Sync;
    bool lease_current();
    bool start_lease();
    void reload();
    void catch_up();
    void adopt(std::unique_ptr<RegKey> top);
    std::function<bool(TextSink &)> image() const;
    std::int32_t resolve(std::uint32_t key, const char *sub_key, bool create, Resolved &out);
    RegKey *handle_node(std::uint32_t key) const;
    std::uint32_t new_handle(RegKey *key);
    // RegCreateKey (`create`) or RegOpenKey: a handle to the key in `result`.
    std::int32_t key_handle(std::uint32_t key, const char *sub_key, bool create,
                            std::uint32_t *result);
    RegKey *find(std::string_view path) const;
    std::string folded_path(const RegKey *key) const; // below the classes root
    bool create_refused(const Resolved &path) const;
    bool open_refused(const Resolved &path) const;
    bool open_unlocked(std::uint32_t key, const char *sub_key, bool create, std::uint32_t *result);
    void save(std::string_view record);
    void write_unsaved();
    void reapply_unsaved();
    // Wherever a key may go (a deletion, records applied, a new tree), what
    // resolve() remembers may name a key that is gone.
    void forget_paths() { memo_ = {}; }

    std::unique_ptr<RegKey> top_; // its children are the roots
    RegKey *classes_ = nullptr;   // HKEY_CLASSES_ROOT
    HandleTable handles_;
    std::uint32_t next_handle_ = 0x100;
    Journal journal_;
    std::set<std::string> refuse_create_, refuse_open_; // folded paths
    int failing_sets_ = 0;
    bool frozen_ = false; // a file we could neither read nor set aside: nothing written
    std::string unsaved_; // journal records not yet in the file, in order
    std::string record_;  // the change being made, as its journal record
    // The last sub key that named an existing key all the way down, and
    // from which key: the install log opens the same key for every file.
    struct PathMemo {
        const RegKey *from = nullptr;
        std::string sub_key;
        RegKey *key = nullptr;
    } memo_;
    std::size_t unsaved_count_ = 0;
    std::string why_; // why the last save failed
    std::vector<std::string> notices_;
    bool lease_allowed_ = false;
    bool leased_ = false;
    unsigned lease_fork_ = 0; // ForkGeneration() when the lease began
    std::chrono::steady_clock::time_point lease_start_;
    std::chrono::milliseconds lease_time_ = kLeaseTime;
};

} // namespace emu
