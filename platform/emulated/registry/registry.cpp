// registry.cpp -- the registration database: handles, the Windows calls, the file.
#include "platform/emulated/registry/registry.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/file.h>
#include <system_error>
#include <thread>

#include "platform/emulated/registry/regfile.h"
#include "platform/emulated/store_files.h"
#include "platform/win16.h"

namespace emu {

namespace {

constexpr std::string_view kClassesRoot = "HKEY_CLASSES_ROOT";
// Handles stay clear of 0, of HKEY_CLASSES_ROOT and of the range that
// Win32 keeps for its predefined keys.
constexpr std::uint32_t kFirstHandle = 0x100;
constexpr std::uint32_t kLastHandle = 0x7FFFFFFF;

std::string FoldedKeyPath(std::string_view path) {
    std::string folded;
    for (auto part : SplitKeyPath(path)) {
        if (!folded.empty())
            folded += '\\';
        folded += FoldName(part);
    }
    return folded;
}

std::unique_ptr<RegKey> NewTop() {
    auto top = std::make_unique<RegKey>();
    top->add(kClassesRoot);
    return top;
}

// Whether the tree's image is `text`, byte for byte, without making it.
bool SameImage(const RegKey &top, std::string_view text) {
    std::size_t at = 0;
    bool same = WriteRegFile(top, [&](std::string_view piece) {
        if (text.substr(at, piece.size()) != piece)
            return false;
        at += piece.size();
        return true;
    });
    return same && at == text.size();
}

} // namespace

// The file's lock, held for one call (or kept as the lease), with the tree
// brought up to what the file holds: what another installer on the same
// prefix did is seen, and our change follows its changes.
class Registry::Sync {
  public:
    explicit Sync(Registry &registry) {
        if (!registry.journal_.attached())
            return;
        if (registry.frozen_) {
            registry.end_lease();
            return;
        }
        if (registry.lease_current()) {
            // Under the lease nobody else wrote; only our own failed write
            // (the journal closed) or a last line that an editor who does
            // not take the lock may still be writing asks for a look.
            if (!registry.journal_.is_open() || registry.journal_.foreign_tail())
                registry.catch_up();
            return;
        }
        if (!registry.start_lease())
            lock_.emplace(registry.journal_.folder());
        registry.catch_up();
    }

  private:
    std::optional<FolderLock> lock_;
};

struct Registry::Resolved {
    RegKey *base = nullptr;   // the deepest key of the path that exists
    std::string_view missing; // the sub key from the first part that does not
    bool named = false;       // the sub key named at least one part
};

Registry::Registry() : top_(NewTop()) {
    classes_ = top_->children.front().get();
}

RegKey *Registry::handle_node(std::uint32_t key) const {
    if (key == static_cast<std::uint32_t>(HKEY_CLASSES_ROOT))
        return classes_;
    return handles_.find(key);
}

std::uint32_t Registry::new_handle(RegKey *key) {
    while (handles_.contains(next_handle_))
        next_handle_ = next_handle_ == kLastHandle ? kFirstHandle : next_handle_ + 1;
    std::uint32_t handle = next_handle_;
    next_handle_ = next_handle_ == kLastHandle ? kFirstHandle : next_handle_ + 1;
    handles_.insert(handle, key);
    return handle;
}

std::int32_t Registry::resolve(std::uint32_t key, const char *sub_key, bool create, Resolved &out) {
    RegKey *node = handle_node(key);
    if (!node)
        return ERROR_BADKEY;
    const RegKey *from = node;
    std::string_view rest = sub_key ? std::string_view(sub_key) : std::string_view();
    if (from == memo_.from && rest == memo_.sub_key) {
        out.base = memo_.key;
        out.missing = {};
        out.named = true;
        return ERROR_SUCCESS;
    }
    const std::string_view whole = rest;
    // One look at the whole sub key counts its parts and finds a line
    // break, which would end the section line of the file.
    std::size_t parts = 0;
    bool in_part = false, line_break = false;
    for (char c : rest) {
        if (c == '\\') {
            in_part = false;
            continue;
        }
        parts += in_part ? 0 : 1;
        in_part = true;
        line_break = line_break || c == '\r' || c == '\n';
    }
    if (node->depth() + parts > kMaxKeyDepth || line_break)
        return ERROR_BADKEY;
    out.missing = {};
    for (std::string_view from = rest, part; !(part = NextKeyPart(rest)).empty(); from = rest) {
        RegKey *child = node->find(part);
        if (!child) {
            if (!create)
                return ERROR_BADKEY;
            out.missing = from;
            break;
        }
        node = child;
    }
    out.base = node;
    out.named = parts != 0;
    if (out.named && out.missing.empty()) {
        memo_.from = from;
        memo_.sub_key.assign(whole);
        memo_.key = node;
    }
    return ERROR_SUCCESS;
}

std::string Registry::folded_path(const RegKey *key) const {
    std::vector<const RegKey *> chain;
    for (; key && key != classes_; key = key->parent)
        chain.push_back(key);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty())
            path += '\\';
        path += FoldName((*it)->name);
    }
    return path;
}

bool Registry::create_refused(const Resolved &path) const {
    if (refuse_create_.empty() || !path.named)
        return false;
    std::string folded = folded_path(path.base);
    if (path.missing.empty())
        return refuse_create_.contains(folded);
    std::string_view missing = path.missing;
    for (std::string_view part; !(part = NextKeyPart(missing)).empty();) {
        if (!folded.empty())
            folded += '\\';
        folded += FoldName(part);
        if (refuse_create_.contains(folded))
            return true;
    }
    return false;
}

bool Registry::open_refused(const Resolved &path) const {
    return path.named && !refuse_open_.empty() && refuse_open_.contains(folded_path(path.base));
}

// The change is in the tree already; its record follows whatever could not
// be saved before it. What cannot be written now is kept, in order, and
// tried again with the next change and at the end.
void Registry::save(std::string_view record) {
    if (!journal_.attached())
        return; // a machine without a prefix keeps its database in memory
    unsaved_ += record;
    ++unsaved_count_;
    write_unsaved();
}

void Registry::write_unsaved() {
    if (unsaved_.empty() || frozen_)
        return;
    // A last line without its line end, written a moment ago, may be an
    // editor's save still going on: nothing is added to it until it is old.
    if (journal_.is_open() && journal_.foreign_tail() && journal_.written_lately()) {
        why_ = "its last line, written a moment ago, has no line end yet: an editor's save?";
        return;
    }
    // The tree holds every unsaved change: a rewrite saves them all.
    bool saved = journal_.is_open() ? journal_.append(unsaved_) : journal_.replace(image());
    if (saved) {
        unsaved_.clear();
        unsaved_count_ = 0;
    } else
        why_ = std::strerror(journal_.last_error());
}

// The unsaved changes again, after the tree was read anew from the file.
void Registry::reapply_unsaved() {
    forget_paths();
    if (!unsaved_.empty())
        ApplyRegRecords(unsaved_, *top_);
}

std::string Registry::unsaved_report() const {
    if (unsaved_.empty())
        return {};
    // Each record's line after its mark is its section header, "[KEY]" or "[-KEY]".
    std::set<std::string> keys;
    std::string_view rest(unsaved_);
    bool after_mark = false;
    while (!rest.empty()) {
        std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (after_mark && line.size() >= 2) {
            std::string_view path = line.substr(1, line.size() - 2);
            if (path.starts_with('-'))
                path.remove_prefix(1);
            keys.insert(FoldedKeyPath(path));
        }
        after_mark = line == kJournalMark;
    }
    return std::to_string(unsaved_count_) + (unsaved_count_ == 1 ? " change" : " changes") +
           " to " + std::to_string(keys.size()) + (keys.size() == 1 ? " key" : " keys") +
           " of the registration database could not be saved in " + journal_.path().string() +
           " (" + why_ + ")";
}

std::function<bool(TextSink &)> Registry::image() const {
    return [this](TextSink &sink) { return WriteRegFile(*top_, sink); };
}

namespace {

RegKey *Make(RegKey *key, std::string_view missing) {
    for (std::string_view part; !(part = NextKeyPart(missing)).empty();)
        key = key->add(part);
    return key;
}

} // namespace

std::int32_t Registry::create_key(std::uint32_t key, const char *sub_key, std::uint32_t *result) {
    return key_handle(key, sub_key, true, result);
}

std::int32_t Registry::open_key(std::uint32_t key, const char *sub_key, std::uint32_t *result) {
    return key_handle(key, sub_key, false, result);
}

std::int32_t Registry::key_handle(std::uint32_t key, const char *sub_key, bool create,
                                  std::uint32_t *result) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = 0;
    if (open_unlocked(key, sub_key, create, result))
        return ERROR_SUCCESS;
    Sync sync(*this);
    Resolved path;
    if (std::int32_t error = resolve(key, sub_key, create, path))
        return error;
    if (create ? create_refused(path) : open_refused(path))
        return ERROR_ACCESS_DENIED;
    if (path.missing.empty()) {
        *result = new_handle(path.base);
        return ERROR_SUCCESS;
    }
    record_.clear();
    AppendSection(record_, {}, path.base, path.missing, nullptr);
    *result = new_handle(Make(path.base, path.missing));
    save(record_);
    return ERROR_SUCCESS;
}

// An existing key, when the file is as the journal last saw it, needs no
// lock: the tree is what the file holds, and a change that another
// installer makes after this look is one made after this call.
bool Registry::open_unlocked(std::uint32_t key, const char *sub_key, bool create,
                             std::uint32_t *result) {
    // Under a lease (or one over its time, or a parent's, which the locked
    // way ends) the locked way costs nothing.
    if (journal_.attached() && (leased_ || frozen_ || !unsaved_.empty() || !journal_.is_open() ||
                                journal_.check() != Journal::Change::none))
        return false;
    Resolved path;
    if (resolve(key, sub_key, false, path) != ERROR_SUCCESS || !path.missing.empty() ||
        (create ? create_refused(path) : open_refused(path)))
        return false;
    *result = new_handle(path.base);
    return true;
}

std::int32_t Registry::set_value(std::uint32_t key, const char *sub_key, std::uint32_t type,
                                 const char *data, std::uint32_t /*size*/) {
    if (type != REG_SZ || !data)
        return ERROR_INVALID_PARAMETER;
    if (failing_sets_ > 0) {
        --failing_sets_;
        return ERROR_CANTWRITE;
    }
    Sync sync(*this);
    Resolved path;
    if (std::int32_t error = resolve(key, sub_key, true, path))
        return error;
    if (create_refused(path))
        return ERROR_ACCESS_DENIED;
    std::string_view text(data);
    const RegKey &base = *path.base;
    bool unchanged = path.missing.empty() && base.value && *base.value == text &&
                     std::none_of(base.raw.begin(), base.raw.end(),
                                  [](const RawEntry &e) { return e.name == "@"; });
    if (unchanged)
        return ERROR_SUCCESS;
    record_.clear();
    AppendSection(record_, {}, &base, path.missing, &text);
    RegKey *target = Make(path.base, path.missing);
    target->value = text;
    target->erase_raw("@");
    save(record_);
    return ERROR_SUCCESS;
}

std::int32_t Registry::query_value(std::uint32_t key, const char *sub_key, char *value,
                                   std::int32_t *size) {
    if (!size)
        return ERROR_INVALID_PARAMETER;
    Sync sync(*this);
    Resolved path;
    if (std::int32_t error = resolve(key, sub_key, false, path))
        return error;
    if (open_refused(path))
        return ERROR_ACCESS_DENIED;
    static const std::string none;
    const std::string &text = path.base->value ? *path.base->value : none;
    if (!value) {
        *size = static_cast<std::int32_t>(text.size() + 1);
        return ERROR_SUCCESS;
    }
    if (*size < 0)
        return ERROR_INVALID_PARAMETER;
    if (*size == 0)
        return ERROR_SUCCESS; // no room even for the NUL: nothing copied
    std::size_t room = static_cast<std::size_t>(*size) - 1;
    std::size_t count = text.size() < room ? text.size() : room;
    std::memcpy(value, text.data(), count);
    value[count] = '\0';
    *size = static_cast<std::int32_t>(count + 1);
    return ERROR_SUCCESS;
}

std::int32_t Registry::close_key(std::uint32_t key) {
    if (key == static_cast<std::uint32_t>(HKEY_CLASSES_ROOT))
        return ERROR_SUCCESS; // predefined keys are never really open
    return handles_.erase(key) ? ERROR_SUCCESS : ERROR_BADKEY;
}

std::int32_t Registry::delete_key(std::uint32_t key, const char *sub_key) {
    if (!sub_key || !*sub_key)
        return ERROR_INVALID_PARAMETER;
    Sync sync(*this);
    Resolved path;
    if (std::int32_t error = resolve(key, sub_key, false, path))
        return error;
    RegKey *target = path.base;
    if (target == classes_ || target->depth() <= 1)
        return ERROR_ACCESS_DENIED;
    if (create_refused(path))
        return ERROR_ACCESS_DENIED;
    record_.clear();
    AppendSection(record_, "-", target, {}, nullptr);
    handles_.update([target](RegKey *&key) {
        for (const RegKey *k = key; k; k = k->parent)
            if (k == target)
                return true;
        return false;
    });
    forget_paths();
    target->parent->remove(target);
    save(record_);
    return ERROR_SUCCESS;
}

std::int32_t Registry::enum_key(std::uint32_t key, std::uint32_t index, char *name,
                                std::uint32_t size) {
    if (!name || size == 0)
        return ERROR_INVALID_PARAMETER;
    Sync sync(*this);
    RegKey *node = handle_node(key);
    if (!node)
        return ERROR_BADKEY;
    for (const auto &child : node->children) {
        if (!child)
            continue; // a place left by a removed key
        if (index-- != 0)
            continue;
        std::size_t count = std::min<std::size_t>(child->name.size(), size - 1);
        std::memcpy(name, child->name.data(), count);
        name[count] = '\0';
        return ERROR_SUCCESS;
    }
    return ERROR_NO_MORE_ITEMS;
}

void Registry::load(const std::filesystem::path &file) {
    end_lease();
    handles_.clear();
    adopt(NewTop());
    frozen_ = false;
    unsaved_.clear();
    notices_.clear();
    journal_.attach(file);
    if (file.empty())
        return;
    FolderLock lock(journal_.folder());
    reload();
}

// The tree becomes what the file holds, with the changes not yet saved on
// top; the lock is held. Open handles keep naming the same keys.
void Registry::reload() {
    frozen_ = false;
    switch (journal_.open_existing()) {
    case Journal::Open::absent: // made on disk with the first change
        adopt(NewTop());
        reapply_unsaved();
        return;
    case Journal::Open::failed: // unreadable, or a link: nothing written to it
        frozen_ = true;
        why_ = journal_.last_error() == ELOOP ? "it is a symbolic link, which is never followed"
                                              : std::strerror(journal_.last_error());
        return;
    case Journal::Open::opened:
        break;
    }
    std::string text;
    if (!journal_.read_from(0, text)) {
        why_ = std::strerror(errno);
        journal_.close();
        frozen_ = true;
        return;
    }
    auto top = NewTop();
    bool journal_tail = false;
    if (!ApplyRegFile(text, *top, &journal_tail)) {
        journal_.close();
        const std::string name = journal_.path().filename().string();
        auto aside = SetAside(journal_.path());
        frozen_ = !aside;
        if (aside)
            notices_.push_back(name + " is not a REGEDIT4 file (" + WhyNotRegFile(text) +
                               "): set aside as " + aside->filename().string() +
                               "; the registration database starts empty");
        else
            why_ = name + " is not a REGEDIT4 file and could not be set aside";
        adopt(NewTop());
        reapply_unsaved();
        return;
    }
    adopt(std::move(top));
    reapply_unsaved();
    const bool foreign_tail = !text.empty() && text.back() != '\n' && !journal_tail;
    if (foreign_tail || SameImage(*top_, text)) {
        // A last line without its line end that is not the journal's own
        // stays as it is: it may be an editor's save still being written,
        // whose next bytes a rewrite here would lose.
        journal_.read_up_to(text.size());
        journal_.set_foreign_tail(foreign_tail);
        journal_.set_dirty(false);
    } else if (!journal_.replace(image())) {
        // Compact what earlier runs appended (and drop a torn tail of
        // theirs) now, so that appends never follow a torn record.
        journal_.set_dirty(true);
    }
}

// Applies what others appended since we last looked; the lock is held.
void Registry::catch_up() {
    if (!journal_.is_open())
        return reload();
    switch (journal_.check()) {
    case Journal::Change::none:
        return;
    case Journal::Change::replaced:
        return reload();
    case Journal::Change::grown:
        break;
    }
    // A last line that had no line end may have been finished since: the
    // file is read again whole, never from the middle of that line.
    if (journal_.foreign_tail())
        return reload();
    std::string tail;
    if (!journal_.read_from(journal_.read_size(), tail))
        return reload();
    forget_paths();
    std::size_t whole = ApplyRegRecords(tail, *top_);
    reapply_unsaved();
    journal_.read_up_to(journal_.read_size() + whole);
    journal_.set_dirty(true);
    // Under the lock nobody is appending: a torn record is a dead writer's.
    if (whole < tail.size() && StartsLikeRecord(std::string_view(tail).substr(whole)))
        journal_.cut_back();
}

void Registry::adopt(std::unique_ptr<RegKey> top) {
    forget_paths();
    handles_.update([&top](RegKey *&key) {
        if (!key)
            return false;
        RegKey *same = top.get();
        const std::string path = KeyPath(*key);
        for (auto part : SplitKeyPath(path))
            if (!(same = same->find(part)))
                break;
        key = same; // nothing when the key is gone: the handle is refused
        return false;
    });
    top_ = std::move(top);
    classes_ = top_->find(kClassesRoot);
}

void Registry::compact() {
    end_lease();
    if (!journal_.attached())
        return;
    FolderLock lock(journal_.folder());
    if (frozen_)
        reload(); // the file may be readable now; the tree stays if it is not
    else
        catch_up();
    write_unsaved();
    if (!frozen_ && unsaved_.empty() && journal_.dirty() &&
        !(journal_.foreign_tail() && journal_.written_lately()))
        journal_.replace(image());
}

void Registry::allow_lease(bool allowed) {
    lease_allowed_ = allowed;
    if (!allowed)
        end_lease();
}

bool Registry::leased() const {
    return leased_ && lease_fork_ == ForkGeneration() &&
           std::chrono::steady_clock::now() - lease_start_ < lease_time_;
}

void Registry::end_lease() {
    if (!leased_)
        return;
    leased_ = false;
    // A forked child's descriptor is its own: the lock it would give back
    // is the parent's.
    if (lease_fork_ == ForkGeneration())
        ::flock(journal_.folder(), LOCK_UN);
}

// Whether the calls of this message still hold the lease; one held too long
// is given back, and the lock left free a moment for whoever waits for it.
bool Registry::lease_current() {
    if (!leased_)
        return false;
    if (leased())
        return true;
    bool own = lease_fork_ == ForkGeneration();
    end_lease();
    if (own)
        std::this_thread::sleep_for(kLeaseGap);
    return false;
}

// Takes the lock to keep it, when the program handles a message; false
// when it may not, or the lock cannot be had (a file system without
// locks): the call then locks for itself.
bool Registry::start_lease() {
    if (!lease_allowed_)
        return false;
    int folder = journal_.folder();
    if (folder < 0)
        return false;
    int locked = 0;
    while ((locked = ::flock(folder, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked != 0)
        return false;
    leased_ = true;
    lease_fork_ = ForkGeneration();
    lease_start_ = std::chrono::steady_clock::now();
    return true;
}

RegKey *Registry::find(std::string_view path) const {
    RegKey *key = classes_;
    for (auto part : SplitKeyPath(path))
        if (!(key = key->find(part)))
            return nullptr;
    return key;
}

bool Registry::exists(std::string_view path) const {
    return find(path) != nullptr;
}

std::optional<std::string> Registry::value(std::string_view path) const {
    const RegKey *key = find(path);
    if (!key)
        return std::nullopt;
    return key->value.value_or(std::string());
}

std::vector<std::string> Registry::subkeys(std::string_view path) const {
    std::vector<std::string> names;
    if (const RegKey *key = find(path))
        for (const auto &child : key->children)
            if (child)
                names.push_back(child->name);
    return names;
}

void Registry::refuse_create(std::string_view path) {
    refuse_create_.insert(FoldedKeyPath(path));
}

void Registry::refuse_open(std::string_view path) {
    refuse_open_.insert(FoldedKeyPath(path));
}

} // namespace emu
