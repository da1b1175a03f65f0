// tree.cpp -- the keys of the registration database in memory.
#include "platform/emulated/registry/tree.h"

#include <algorithm>
#include <cstdint>

#include "formats/folded_text.h"

namespace emu {

std::string FoldName(std::string_view name) {
    return ansi::Folded(name);
}

std::string_view NextKeyPart(std::string_view &rest) {
    while (!rest.empty()) {
        std::size_t cut = rest.find('\\');
        std::string_view part = rest.substr(0, cut);
        rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + 1);
        if (!part.empty())
            return part;
    }
    return {};
}

std::vector<std::string_view> SplitKeyPath(std::string_view path) {
    std::vector<std::string_view> parts;
    for (std::string_view part; !(part = NextKeyPart(path)).empty();)
        parts.push_back(part);
    return parts;
}

std::string KeyPath(const RegKey &key) {
    std::string path;
    AppendKeyPath(path, key);
    return path;
}

void AppendKeyPath(std::string &out, const RegKey &key) {
    // Measured first, then written from its end up: no list of the keys
    // above, and one growth of `out` at most.
    std::size_t length = 0;
    for (const RegKey *k = &key; k && k->parent; k = k->parent)
        length += k->name.size() + (k->parent->parent ? 1 : 0);
    std::size_t end = out.size() + length;
    out.resize(end);
    for (const RegKey *k = &key; k && k->parent; k = k->parent) {
        end -= k->name.size();
        std::copy(k->name.begin(), k->name.end(), out.begin() + static_cast<std::ptrdiff_t>(end));
        if (k->parent->parent)
            out[--end] = '\\';
    }
}

namespace {

constexpr std::size_t kScanned = 8; // more children than this are indexed

bool SameName(std::string_view a, std::string_view b) {
    return ansi::SameText(a, b);
}

std::size_t NameHash(std::string_view name) {
    return ansi::FoldedHash{}(name);
}

} // namespace

// Open addressing over the positions of the children (plus one; 0 is a
// free slot, kGone one whose child was removed), at most half full. Each
// slot also keeps the top half of its name's hash, so that a probe reads a
// child's name only when the hashes agree: a name that is not there (each
// file the install log gains) costs no look at the children at all. A
// removed child leaves a hole in `children` until holes are half of it:
// then they are closed and the index made anew, so that deleting many
// keys costs time linear in them.
class RegKey::Index {
  public:
    explicit Index(const std::vector<std::unique_ptr<RegKey>> &children) { rebuild(children); }

    RegKey *find(const std::vector<std::unique_ptr<RegKey>> &children,
                 std::string_view name) const {
        std::size_t hash = NameHash(name);
        for (std::size_t i = hash & mask();; i = (i + 1) & mask()) {
            const Slot &slot = slots_[i];
            if (slot.position == 0)
                return nullptr;
            if (slot.position == kGone || slot.tag != Tag(hash))
                continue;
            RegKey *child = children[slot.position - 1].get();
            if (SameName(child->name, name))
                return child;
        }
    }
    // The newest child, at the end of `children`.
    void added(const std::vector<std::unique_ptr<RegKey>> &children) {
        if (2 * children.size() > slots_.size())
            return rebuild(children);
        place(children.back()->name, static_cast<std::uint32_t>(children.size()));
    }
    void remove(std::vector<std::unique_ptr<RegKey>> &children, const RegKey *child) {
        for (std::size_t i = NameHash(child->name) & mask();; i = (i + 1) & mask()) {
            std::uint32_t position = slots_[i].position;
            if (position == 0)
                return; // not a child
            if (position != kGone && children[position - 1].get() == child) {
                slots_[i].position = kGone;
                children[position - 1].reset();
                break;
            }
        }
        if (2 * ++holes_ > children.size()) {
            std::erase_if(children, [](const auto &k) { return !k; });
            rebuild(children);
        }
    }
    void rebuild(const std::vector<std::unique_ptr<RegKey>> &children) {
        std::size_t size = 16;
        while (size < 2 * children.size())
            size *= 2;
        slots_.assign(size, Slot{});
        holes_ = 0;
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (children[i])
                place(children[i]->name, static_cast<std::uint32_t>(i + 1));
            else
                ++holes_;
        }
    }

  private:
    static constexpr std::uint32_t kGone = 0xFFFFFFFF;
    struct Slot {
        std::uint32_t position = 0;
        std::uint32_t tag = 0;
    };
    static std::uint32_t Tag(std::size_t hash) {
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32);
    }
    std::size_t mask() const { return slots_.size() - 1; }
    void place(std::string_view name, std::uint32_t position) {
        std::size_t hash = NameHash(name);
        std::size_t i = hash & mask();
        while (slots_[i].position != 0)
            i = (i + 1) & mask();
        slots_[i] = {position, Tag(hash)};
    }
    std::vector<Slot> slots_;
    std::size_t holes_ = 0;
};

RegKey::RegKey() = default;
RegKey::~RegKey() = default;

RegKey *RegKey::find(std::string_view child) const {
    if (index_)
        return index_->find(children, child);
    for (const auto &key : children)
        if (SameName(key->name, child))
            return key.get();
    return nullptr;
}

RegKey *RegKey::add(std::string_view child) {
    auto key = std::make_unique<RegKey>();
    key->name = std::string(child);
    key->parent = this;
    RegKey *raw_key = key.get();
    children.push_back(std::move(key));
    if (index_)
        index_->added(children);
    else if (children.size() > kScanned)
        index_ = std::make_unique<Index>(children);
    return raw_key;
}

void RegKey::remove(RegKey *child) {
    if (index_)
        return index_->remove(children, child);
    std::erase_if(children, [child](const auto &k) { return k.get() == child; });
}

std::size_t RegKey::depth() const {
    std::size_t d = 0;
    for (const RegKey *k = parent; k; k = k->parent)
        ++d;
    return d;
}

void RegKey::erase_raw(std::string_view entry_name) {
    std::erase_if(raw, [entry_name](const RawEntry &e) { return e.name == entry_name; });
}

} // namespace emu
