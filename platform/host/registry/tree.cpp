// tree.cpp -- the keys of the registration database in memory.
#include "platform/host/registry/tree.h"

#include <algorithm>

#include "platform/ansi_case.h"

namespace host {

// Keeps registry keys as a tree in which each key owns its children and also indexes them by
// folded name. FoldName makes that index key for find, add and remove alike, while the name itself
// stays as it was given for KeyPath to join.
std::string FoldName(std::string_view name) {
    return ansi::Folded(name);
}

std::vector<std::string_view> SplitKeyPath(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        std::size_t cut = path.find('\\');
        std::string_view part = path.substr(0, cut);
        if (!part.empty())
            parts.push_back(part);
        if (cut == std::string_view::npos)
            break;
        path.remove_prefix(cut + 1);
    }
    return parts;
}

std::string KeyPath(const RegKey &key) {
    std::vector<const RegKey *> chain;
    // Walks from the key upwards and stops before the key that has no parent, so a root yields an
    // empty path.
    for (const RegKey *k = &key; k && k->parent; k = k->parent)
        chain.push_back(k);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty())
            path += '\\';
        path += (*it)->name;
    }
    return path;
}

RegKey *RegKey::find(std::string_view child) const {
    auto it = index_.find(FoldName(child));
    return it == index_.end() ? nullptr : it->second;
}

RegKey *RegKey::add(std::string_view child) {
    auto key = std::make_unique<RegKey>();
    key->name = std::string(child);
    key->parent = this;
    RegKey *raw_key = key.get();
    index_.emplace(FoldName(child), raw_key);
    children.push_back(std::move(key));
    return raw_key;
}

void RegKey::remove(RegKey *child) {
    // Must come before the erase below, which destroys the child and with it the name used here.
    index_.erase(FoldName(child->name));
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

} // namespace host
