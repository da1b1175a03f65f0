// registry.cpp -- the registration database: handles, the Windows calls, the file.
#include "platform/host/registry/registry.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "platform/host/registry/regfile.h"
#include "platform/host/store_files.h"
#include "platform/win16.h"

namespace host {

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

// A line break in a key name would end the section line of the file.
bool BadName(std::string_view part) {
    return part.find_first_of("\r\n") != std::string_view::npos;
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

// The file's lock, held for one call, with the tree brought up to what the
// file holds: what another installer on the same prefix did is seen, and
// our change follows its changes.
class Registry::Sync {
  public:
    explicit Sync(Registry &registry) {
        if (!registry.journal_.attached() || registry.frozen_)
            return;
        lock_.emplace(registry.journal_.folder());
        registry.catch_up();
    }

  private:
    std::optional<FolderLock> lock_;
};

struct Registry::Resolved {
    RegKey *base = nullptr;                // the deepest key of the path that exists
    std::vector<std::string_view> missing; // the parts below it that do not
    bool named = false;                    // the sub key named at least one part
};

Registry::Registry() : top_(NewTop()) {
    classes_ = top_->children.front().get();
}

RegKey *Registry::handle_node(std::uint32_t key) const {
    if (key == static_cast<std::uint32_t>(HKEY_CLASSES_ROOT))
        return classes_;
    auto it = handles_.find(key);
    return it == handles_.end() ? nullptr : it->second;
}

std::uint32_t Registry::new_handle(RegKey *key) {
    while (handles_.contains(next_handle_))
        next_handle_ = next_handle_ == kLastHandle ? kFirstHandle : next_handle_ + 1;
    std::uint32_t handle = next_handle_;
    next_handle_ = next_handle_ == kLastHandle ? kFirstHandle : next_handle_ + 1;
    handles_.emplace(handle, key);
    return handle;
}

std::int32_t Registry::resolve(std::uint32_t key, const char *sub_key, bool create,
                               Resolved &out) const {
    RegKey *node = handle_node(key);
    if (!node)
        return ERROR_BADKEY;
    auto parts = SplitKeyPath(sub_key ? std::string_view(sub_key) : std::string_view());
    if (node->depth() + parts.size() > kMaxKeyDepth)
        return ERROR_BADKEY;
    std::size_t i = 0;
    for (; i < parts.size(); ++i) {
        if (BadName(parts[i]))
            return ERROR_BADKEY;
        RegKey *child = node->find(parts[i]);
        if (!child)
            break;
        node = child;
    }
    for (std::size_t j = i; j < parts.size(); ++j)
        if (BadName(parts[j]))
            return ERROR_BADKEY;
    if (i < parts.size() && !create)
        return ERROR_BADKEY;
    out.base = node;
    out.missing.assign(parts.begin() + static_cast<std::ptrdiff_t>(i), parts.end());
    out.named = !parts.empty();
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
    for (auto part : path.missing) {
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

// The change described by `record` reaches the file before it is made in
// memory, so the tree never holds what the file does not.
bool Registry::persist(std::string_view record) {
    if (frozen_)
        return false;
    if (!journal_.attached())
        return true; // a machine without a prefix keeps its database in memory
    if (!journal_.is_open() && !journal_.replace(image()))
        return false;
    return journal_.append(record);
}

std::function<bool(TextSink &)> Registry::image() const {
    return [this](TextSink &sink) { return WriteRegFile(*top_, sink); };
}

namespace {

std::string TargetPath(const RegKey &base, const std::vector<std::string_view> &missing) {
    std::string path = KeyPath(base);
    for (auto part : missing) {
        path += '\\';
        path += part;
    }
    return path;
}

RegKey *Make(RegKey *key, const std::vector<std::string_view> &missing) {
    for (auto part : missing)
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
    Sync sync(*this);
    Resolved path;
    if (std::int32_t error = resolve(key, sub_key, create, path))
        return error;
    if (create ? create_refused(path) : open_refused(path))
        return ERROR_ACCESS_DENIED;
    if (!create) {
        *result = new_handle(path.base);
        return ERROR_SUCCESS;
    }
    if (!path.missing.empty() &&
        !persist(FormatSection(TargetPath(*path.base, path.missing), nullptr)))
        return ERROR_CANTWRITE;
    *result = new_handle(Make(path.base, path.missing));
    return ERROR_SUCCESS;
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
    std::string text(data);
    const RegKey &base = *path.base;
    bool unchanged = path.missing.empty() && base.value == text &&
                     std::none_of(base.raw.begin(), base.raw.end(),
                                  [](const RawEntry &e) { return e.name == "@"; });
    if (unchanged)
        return ERROR_SUCCESS;
    if (!persist(FormatSection(TargetPath(base, path.missing), &text)))
        return ERROR_CANTWRITE;
    RegKey *target = Make(path.base, path.missing);
    target->value = std::move(text);
    target->erase_raw("@");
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
    if (!persist(FormatSection("-" + KeyPath(*target), nullptr)))
        return ERROR_CANTWRITE;
    std::erase_if(handles_, [target](const auto &entry) {
        for (const RegKey *k = entry.second; k; k = k->parent)
            if (k == target)
                return true;
        return false;
    });
    target->parent->remove(target);
    return ERROR_SUCCESS;
}

void Registry::load(const std::filesystem::path &file) {
    handles_.clear();
    adopt(NewTop());
    frozen_ = false;
    journal_.attach(file);
    if (file.empty())
        return;
    FolderLock lock(journal_.folder());
    reload();
}

// The tree becomes what the file holds; the lock is held. Open handles
// keep naming the same keys.
void Registry::reload() {
    frozen_ = false;
    switch (journal_.open_existing()) {
    case Journal::Open::absent: // made on disk with the first change
        adopt(NewTop());
        return;
    case Journal::Open::failed: // unreadable, or a link: no changes at all
        frozen_ = true;
        return;
    case Journal::Open::opened:
        break;
    }
    std::string text;
    if (!journal_.read_from(0, text)) {
        journal_.close();
        frozen_ = true;
        return;
    }
    auto top = NewTop();
    if (!ApplyRegFile(text, *top)) {
        journal_.close();
        frozen_ = !SetAside(journal_.path());
        adopt(NewTop());
        return;
    }
    adopt(std::move(top));
    // Compact what earlier runs appended (and drop a torn tail) now, so
    // that appends never follow a torn record.
    if (SameImage(*top_, text)) {
        journal_.read_up_to(text.size());
        journal_.set_dirty(false);
    } else if (!journal_.replace(image())) {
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
    std::string tail;
    if (!journal_.read_from(journal_.read_size(), tail))
        return reload();
    std::size_t whole = ApplyRegRecords(tail, *top_);
    journal_.read_up_to(journal_.read_size() + whole);
    journal_.set_dirty(true);
    // Under the lock nobody is appending: a torn record is a dead writer's.
    if (whole < tail.size() && StartsLikeRecord(std::string_view(tail).substr(whole)))
        journal_.cut_back();
}

void Registry::adopt(std::unique_ptr<RegKey> top) {
    for (auto &[handle, key] : handles_) {
        if (!key)
            continue;
        RegKey *same = top.get();
        const std::string path = KeyPath(*key);
        for (auto part : SplitKeyPath(path))
            if (!(same = same->find(part)))
                break;
        key = same; // nothing when the key is gone: the handle is refused
    }
    top_ = std::move(top);
    classes_ = top_->find(kClassesRoot);
}

void Registry::compact() {
    if (frozen_ || !journal_.attached())
        return;
    FolderLock lock(journal_.folder());
    catch_up();
    if (!frozen_ && journal_.dirty())
        journal_.replace(image());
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

} // namespace host
