// folder_index.cpp -- the folder indexes and the kernel's notices that keep
// them true.
#include "platform/emulated/folder_index.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#ifdef __linux__
#include <sys/inotify.h>
#endif

namespace emu {

namespace {

#ifdef __linux__
// Just changes to names and to the folder itself are asked for, not writes to files. The last two
// flags make the watch fail on anything but a directory and on a path that ends in a link.
constexpr std::uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
#endif

// The slash test keeps "/a/bc" from counting as below "/a/b".
bool Below(const std::string &path, const std::string &dir) {
    return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
           path[dir.size()] == '/';
}

std::string Child(const std::string &dir, const std::string &name) {
    return dir.ends_with('/') ? dir + name : dir + "/" + name;
}

} // namespace

FolderIndex::FolderIndex() {
#ifdef __linux__
    notices_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
#endif
}

// The ring is closed before the inotify descriptor it was given. After release_notices() there are
// no folders left and notices_ is -1, so nothing is closed twice.
FolderIndex::~FolderIndex() {
    ring_.close();
    for (auto &[path, folder] : folders_)
        close_descriptor(folder);
    if (notices_ >= 0)
        ::close(notices_);
}

int FolderIndex::release_notices() {
    watched_.clear(); // the descriptor's close removes the watches
    forget_folders();
    ring_.close(); // and no poll of ours holds it
    int notices = notices_;
    // With -1 here, refresh() and Load() return early, and the destructor leaves the descriptor to
    // the caller.
    notices_ = -1;
    return notices;
}

void FolderIndex::refresh() {
    if (notices_ < 0 || folders_.empty())
        return;
    switch (ring_.look([this](std::span<const char> notices) { take_in(notices); })) {
    case NoticeRing::Look::kNothing:
        return;
    case NoticeRing::Look::kLost:
        // The kernel reads the notices for the thread that armed the ring,
        // and only that thread takes them in: here the indexes cannot be
        // trusted, and no folder is indexed.
        drop_all();
        return;
    case NoticeRing::Look::kRead:
        break;
    }
    // The queue is emptied first, and the ring is told afterwards.
    take_notices();
    ring_.after_read();
}

void FolderIndex::take_notices() {
#ifdef __linux__
    alignas(inotify_event) char buffer[16 * 1024];
    static_assert(NoticeRing::kLongestNotice == sizeof(inotify_event) + NAME_MAX + 1);
    // A read hands over every notice that fits; one that leaves room for the
    // longest notice emptied the queue, and a second read would only fail.
    constexpr ssize_t kDrained = sizeof buffer - NoticeRing::kLongestNotice;
    for (;;) {
        ssize_t n = ::read(notices_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // EAGAIN: nothing more
        take_in(std::span<const char>(buffer, static_cast<std::size_t>(n)));
        if (n <= kDrained)
            return;
    }
#endif
}

void FolderIndex::take_in(std::span<const char> notices) {
#ifdef __linux__
    for (std::size_t at = 0; at + sizeof(inotify_event) <= notices.size();) {
        // Copied out, because the span need not be aligned for an inotify_event.
        inotify_event event;
        std::memcpy(&event, notices.data() + at, sizeof event);
        const char *name_at = notices.data() + at + sizeof(inotify_event);
        // Moved on before any `continue`, so a skipped notice cannot be read again. event.len
        // counts the name's padding too.
        at += sizeof(inotify_event) + event.len;
        if (event.mask & IN_Q_OVERFLOW) { // notices were lost: trust nothing
            drop_all();
            continue;
        }
        // Notices queued before a watch was removed can still arrive; their watch is no longer
        // known and they are passed over.
        auto watched = watched_.find(event.wd);
        if (watched == watched_.end())
            continue;
        if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
            // The path is copied because drop_tree() erases the watched_ entry that holds it.
            drop_tree(std::string(watched->second));
            continue;
        }
        auto folder = folders_.find(watched->second);
        if (folder == folders_.end() || event.len == 0)
            continue;
        std::string_view name(name_at, ::strnlen(name_at, event.len)); // NUL-padded
        // The machine's own create, already entered by added() or added_missing(). The shortcut
        // serves one notice; a later create of the same name goes through enter().
        if ((event.mask & IN_CREATE) && &folder->second == last_entered_folder_ &&
            name == last_entered_) {
            last_entered_folder_ = nullptr; // entered, and still there
            continue;
        }
        if (event.mask & (IN_CREATE | IN_MOVED_TO))
            enter(folder->second, name);
        else if (event.mask & (IN_DELETE | IN_MOVED_FROM))
            erase(folder->first, folder->second, std::string(name));
    }
#else
    (void)notices;
#endif
}

// Returns the index of `dir`, building it when the folder has been looked into often enough. A
// null pointer means the caller has to read the folder itself. The pointer holds until that folder
// is dropped.
FolderIndex::Folder *FolderIndex::Load(const std::string &dir) {
    if (auto it = folders_.find(dir); it != folders_.end())
        return &it->second;
#ifdef __linux__
    if (notices_ < 0)
        return nullptr;
    // A folder is watched only from its kLooksBeforeWatching-th look on: a
    // program that looks into a folder a few times reads it each time, and
    // ends without watches, whose freeing the kernel makes it wait for.
    if (auto &looks = looks_[dir]; ++looks < kLooksBeforeWatching)
        return nullptr;
    looks_.erase(dir);
    // The watch first: a change made while the folder is read is told too.
    int watch = ::inotify_add_watch(notices_, dir.c_str(), kChanges);
    if (watch < 0)
        return nullptr;
    ring_.watch(notices_); // from the first watch on
    // inotify gives the same watch number for a folder already watched, whatever path names it.
    // Keeping both paths would leave one of them without notices, so the older index goes, its
    // descriptor closed first because Folder does not close it itself.
    if (auto old = watched_.find(watch); old != watched_.end()) {
        // The same folder under another path: one index for one watch.
        if (auto same = folders_.find(old->second); same != folders_.end()) {
            close_descriptor(same->second);
            last_entered_folder_ = nullptr;
            folders_.erase(same);
        }
        watched_.erase(old);
    }
    DIR *listing = ::opendir(dir.c_str());
    if (listing == nullptr) {
        ::inotify_rm_watch(notices_, watch);
        return nullptr;
    }
    Folder folder;
    folder.watch = watch;
    // Names go in unchecked, as the table is new. A name created during the reading may also come
    // as a notice, which enter() then finds present.
    while (const dirent *entry = ::readdir(listing)) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            folder.names.insert(name);
    }
    ::closedir(listing);
    watched_[watch] = dir;
    ++generation_;
    return &folders_.emplace(dir, std::move(folder)).first->second;
#else
    return nullptr;
#endif
}

FolderIndex::Match FolderIndex::find(const std::string &dir, std::string_view name,
                                     std::string &found) {
    // kUnindexed says nothing about the name, while kMissing is an answer from the index. `found`
    // is written just for kFound.
    Folder *folder = Load(dir);
    if (folder == nullptr)
        return Match::kUnindexed;
    const std::string *best = folder->names.best_match(name);
    if (best == nullptr)
        return Match::kMissing;
    found = *best;
    return Match::kFound;
}

// False also when `dir` is not indexed: it means not known, not that the entry is no folder.
bool FolderIndex::is_known_folder(const std::string &dir, const std::string &name) const {
    auto it = folders_.find(dir);
    return it != folders_.end() && it->second.subfolders.contains(name);
}

void FolderIndex::note_folder(const std::string &dir, const std::string &name) {
    if (auto it = folders_.find(dir);
        it != folders_.end() && it->second.subfolders.insert(name).second)
        ++generation_;
}

void FolderIndex::enter(Folder &folder, std::string_view name) {
    // FoldedNames accepts duplicates, and one erase would remove just one of them, so a name told
    // twice must be stopped here.
    if (folder.names.contains(name))
        return;
    folder.names.insert(name);
    ++generation_;
}

void FolderIndex::erase(const std::string &dir, Folder &folder, const std::string &name) {
    ++generation_;
    last_entered_folder_ = nullptr;
    folder.names.erase(name);
    folder.subfolders.erase(name);
    // If the name was a folder, the indexes at and below its path are no longer true. `folder`
    // itself is not below its own child and stays valid.
    drop_tree(Child(dir, name));
}

int FolderIndex::descriptor(const std::string &dir) {
    auto it = folders_.find(dir);
    if (it == folders_.end())
        return -1;
    Folder &folder = it->second;
#ifdef O_PATH
    constexpr std::size_t kMostDescriptors = 16;
    // At most 16 folders hold a descriptor at once; past that, -1 is returned until one is closed.
    // A failed open is tried again at the next call.
    if (folder.descriptor < 0 && descriptors_ < kMostDescriptors) {
        folder.descriptor = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder.descriptor >= 0)
            ++descriptors_;
    }
#endif
    return folder.descriptor;
}

void FolderIndex::close_descriptor(Folder &folder) {
    if (folder.descriptor >= 0) {
        ::close(folder.descriptor);
        // Resetting to -1 keeps a second call from closing the number again or counting it down
        // twice.
        folder.descriptor = -1;
        --descriptors_;
    }
}

void FolderIndex::added(const std::string &dir, const std::string &name) {
    if (auto it = folders_.find(dir); it != folders_.end()) {
        enter(it->second, name);
        // Set after the entry is made. The address stays good while other folders come and go,
        // since unordered_map does not move its elements; erasing this one must reset the pointer.
        last_entered_folder_ = &it->second;
        last_entered_ = name;
    }
}

void FolderIndex::added_missing(const std::string &dir, const std::string &name) {
    if (auto it = folders_.find(dir); it != folders_.end()) {
        // No check for the name here: if it were present, it would be entered twice.
        it->second.names.insert(name);
        ++generation_;
        last_entered_folder_ = &it->second;
        last_entered_ = name;
    }
}

void FolderIndex::removed(const std::string &dir, const std::string &name) {
    if (auto it = folders_.find(dir); it != folders_.end())
        erase(dir, it->second, name);
}

void FolderIndex::drop_tree(const std::string &dir) {
    last_entered_folder_ = nullptr;
    // The paths are collected first, because erasing from folders_ while walking it would
    // invalidate the iterator.
    std::vector<std::string> gone;
    for (const auto &[path, folder] : folders_)
        if (path == dir || Below(path, dir))
            gone.push_back(path);
    if (!gone.empty())
        ++generation_;
    for (const auto &path : gone) {
        // The watch number is read before the folder is erased, as it is also the key into
        // watched_.
        int watch = folders_[path].watch;
#ifdef __linux__
        if (notices_ >= 0)
            ::inotify_rm_watch(notices_, watch);
#endif
        watched_.erase(watch);
        close_descriptor(folders_[path]);
        folders_.erase(path);
    }
}

void FolderIndex::drop_all() {
#ifdef __linux__
    // The watches are removed while watched_ still lists them; clearing it first would leave them
    // running in the kernel.
    for (const auto &[watch, dir] : watched_)
        ::inotify_rm_watch(notices_, watch);
#endif
    watched_.clear();
    forget_folders();
}

void FolderIndex::forget_folders() {
    for (auto &[path, folder] : folders_)
        close_descriptor(folder);
    last_entered_folder_ = nullptr;
    folders_.clear();
    // Look counts go too, so after a full drop a folder needs eight looks again before it is
    // indexed.
    looks_.clear();
    ++generation_;
}

} // namespace emu
