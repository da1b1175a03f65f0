// folder_index.h -- case-blind lookups in Linux folders without reading the
// folder for each one.
//
// A folder that the resolver looks into often (from its
// kLooksBeforeWatching-th look; each look before reads the folder) is read
// once more and indexed by its names under the one case rule
// (formats/ansi_case.h). The kernel tells of every change to an indexed
// folder (inotify), ours or anyone else's, and
// Refresh takes those notices in before each resolution, so an index is never
// older than the call that reads it. Whether any are queued it learns from a
// ring the kernel shares with us (notice_ring.h), without a system call, and
// where the kernel can, it reads them there itself; where that cannot be had
// it reads the notices each time. What the machine changes
// itself it also enters at once. Where the kernel cannot watch a folder, nothing is indexed
// and the resolver reads the folder as it always did.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/emulated/folded_names.h"
#include "platform/emulated/notice_ring.h"

namespace emu {

class FolderIndex {
  public:
    FolderIndex();
    ~FolderIndex();
    FolderIndex(const FolderIndex &) = delete;
    FolderIndex &operator=(const FolderIndex &) = delete;

    // Takes in what changed in the indexed folders since the last call.
    void refresh();

    enum class Match : std::uint8_t { kUnindexed, kMissing, kFound };
    // The entry of Linux folder `dir` that matches `name` without regard to
    // case: the name as given when it exists, else the lowest of the matches.
    Match find(const std::string &dir, std::string_view name, std::string &found);

    // Entry `name` of `dir` is a folder, not a link: until it goes, it needs
    // no look at the disk to be known as one.
    bool is_known_folder(const std::string &dir, const std::string &name) const;
    void note_folder(const std::string &dir, const std::string &name);

    // A descriptor of indexed folder `dir` (O_PATH) to make names in without
    // the kernel walking its whole path again; -1 where there is none. It
    // goes with the folder's index: a folder moved or removed, by anyone, is
    // dropped at the next notices, and its descriptor closed. A few folders
    // at a time have one, so they never take the handles files need.
    int descriptor(const std::string &dir);

    // What the machine itself made or removed in `dir`.
    void added(const std::string &dir, const std::string &name);
    // The same for a name the index said, unchanged since, that `dir` has
    // no match for: entered without looking for it again.
    void added_missing(const std::string &dir, const std::string &name);
    void removed(const std::string &dir, const std::string &name);

    std::size_t folders() const { return folders_.size(); }
    // Whether the kernel holds a watch of the index's now.
    bool watching() const { return !watched_.empty(); }
    // Whether refresh learns of queued notices without a system call here,
    // and why not where it does not (once a folder is watched).
    bool notices_ring() const { return ring_.in_use(); }
    // Whether the kernel itself reads the notices for that ring.
    bool notices_read_by_kernel() const { return ring_.in_use() && ring_.reads(); }
    std::string_view notices_ring_refusal() const { return ring_.refusal(); }
    // Moves on at every change to what the index knows: an answer drawn from
    // the index alone holds while it stays the same.
    std::uint64_t generation() const { return generation_; }

    // Lets go of the kernel's notices: every index is forgotten, and from
    // here on each lookup reads its folder as where nothing can be watched.
    // The caller closes the descriptor returned (-1 when there was none):
    // the kernel frees the watches only after a grace period, which a
    // machine that ends spends on its last saves instead of waiting for it.
    int release_notices();

    // Looks into a folder before it is watched and indexed.
    static constexpr std::uint32_t kLooksBeforeWatching = 8;

  private:
    struct Folder {
        int watch = -1;
        int descriptor = -1; // see descriptor(); opened at the first ask
        FoldedNames names;
        std::unordered_set<std::string> subfolders; // entries known to be real folders
    };

    Folder *Load(const std::string &dir);
    void enter(Folder &folder, std::string_view name);
    void erase(const std::string &dir, Folder &folder, const std::string &name);
    // Closes a folder's descriptor, before the folder is forgotten.
    void close_descriptor(Folder &folder);
    // Forgets `dir` and every folder below it.
    void drop_tree(const std::string &dir);
    void drop_all();
    // Every folder's entries, descriptor and look count, gone; answers kept
    // from before are stale from here on.
    void forget_folders();
    // Reads every queued notice and takes it in.
    void take_notices();
    // Takes in whole notices, read by us or by the kernel.
    void take_in(std::span<const char> notices);

    int notices_ = -1; // the inotify descriptor, -1 when there is none
    NoticeRing ring_;  // set up with the first watch
    std::unordered_map<std::string, std::uint32_t> looks_; // looks into folders not yet watched
    std::uint64_t generation_ = 0;
    std::size_t descriptors_ = 0; // folders that hold one now
    std::unordered_map<std::string, Folder> folders_;
    std::unordered_map<int, std::string> watched_; // watch -> folder
    // The name the machine entered last and its folder, while that entry
    // is surely still there (forgotten at any erase or drop): the notice of
    // its own create then needs no lookup to find it entered.
    const Folder *last_entered_folder_ = nullptr;
    std::string last_entered_;
};

} // namespace emu
