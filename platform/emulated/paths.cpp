// paths.cpp -- resolving DOS paths inside the drive folders of the prefix.
#include "platform/emulated/paths.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <system_error>

#include "formats/folded_text.h"
#include "formats/windows_names.h"
#include "platform/dos/disk.h"
#include "platform/emulated/machine.h"

namespace emu {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxPathChars = 259;
constexpr std::size_t kMaxNameChars = 255;

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Appends the names of `text` to `names`: empty names (doubled separators)
// and "." are dropped, ".." takes the last name back and fails at the root.
std::uint16_t AddComponents(std::string_view text, std::vector<std::string> &names) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsSeparator(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !IsSeparator(text[end]))
            ++end;
        std::string_view part = text.substr(i, end - i);
        i = end;
        if (part == ".")
            continue;
        if (part == "..") {
            if (names.empty())
                return dos::kPathNotFound;
            names.pop_back();
            continue;
        }
        // Trailing dots and blanks are no part of a DOS name ("NAME." is NAME).
        while (!part.empty() && (part.back() == '.' || part.back() == ' '))
            part.remove_suffix(1);
        if (part.empty() || part.size() > kMaxNameChars ||
            std::any_of(part.begin(), part.end(), winnames::IsForbiddenCharacter))
            return dos::kPathNotFound;
        names.emplace_back(part);
    }
    return 0;
}

bool Inside(const fs::path &root, const fs::path &target) {
    auto [r, t] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    return r == root.end();
}

NodeKind KindOf(fs::file_status status) {
    if (fs::is_regular_file(status))
        return NodeKind::kFile;
    if (fs::is_directory(status))
        return NodeKind::kDirectory;
    return fs::exists(status) ? NodeKind::kOther : NodeKind::kMissing;
}

} // namespace

bool SameName(std::string_view a, std::string_view b) {
    return ansi::SameText(a, b);
}

std::uint16_t ParseDosPath(std::string_view path, const PathLookup &lookup, DosName &out) {
    out = DosName{};
    if (path.size() > kMaxPathChars)
        return dos::kPathNotFound;
    // A network path: there is no network here.
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]))
        return dos::kPathNotFound;
    std::string_view rest = path;
    char drive;
    if (path.size() >= 2 && path[1] == ':') {
        if (!IsLetter(path[0]))
            return dos::kPathNotFound;
        drive = Upper(path[0]);
        rest.remove_prefix(2);
    } else {
        drive = Upper(lookup.current_drive());
        if (!IsLetter(drive))
            return dos::kPathNotFound;
    }
    out.drive = drive;
    if (rest.empty() || !IsSeparator(rest.front())) {
        // Relative: from the drive's current directory. One that cannot be
        // taken apart counts as the root.
        std::string current = lookup.current_directory(drive);
        if (current.size() > kMaxPathChars || AddComponents(current, out.components) != 0)
            out.components.clear();
    }
    if (std::uint16_t error = AddComponents(rest, out.components); error != 0) {
        out.components.clear();
        return error;
    }
    std::size_t length = 3; // "C:\"
    for (const auto &name : out.components)
        length += name.size() + 1;
    if (length - (out.components.empty() ? 0 : 1) > kMaxPathChars) {
        out.components.clear();
        return dos::kPathNotFound;
    }
    return 0;
}

std::uint16_t ResolveDosPath(std::string_view path, const PathLookup &lookup, ResolvedPath &out) {
    out = ResolvedPath{};
    DosName name;
    if (std::uint16_t error = ParseDosPath(path, lookup, name); error != 0)
        return error;
    auto root = lookup.drive_root(name.drive);
    if (!root)
        return dos::kPathNotFound;

    fs::path dir = *root;
    std::size_t count = name.components.size();
    bool through_link = false;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        DiskNode node = lookup.find(*root, dir, name.components[i]);
        if (node.kind != NodeKind::kDirectory)
            return dos::kPathNotFound;
        through_link = through_link || node.link;
        dir = node.target;
    }

    out.drive = name.drive;
    out.root = *root;
    out.parent = dir;
    out.through_link = through_link;
    out.dos_path = std::string(1, name.drive) + ":\\";
    for (std::size_t i = 0; i < count; ++i)
        out.dos_path += (i ? "\\" : "") + name.components[i];
    if (count == 0) {
        out.kind = NodeKind::kDirectory;
        out.target = *root;
        return 0;
    }
    DiskNode last = lookup.find(*root, dir, name.components.back());
    out.name = last.kind == NodeKind::kMissing ? name.components.back() : last.name;
    out.kind = last.kind;
    out.target = last.target;
    out.perms = last.perms;
    out.link = last.link;
    return 0;
}

std::optional<fs::path> MachineLookup::drive_root(char letter) const {
    char upper = Upper(letter);
    if (!IsLetter(upper))
        return std::nullopt;
    // Made canonical once: a drive folder does not move during a run. A
    // drive that is missing is asked about again, as it may yet be made.
    fs::path &known = TheMachine().drive_roots[static_cast<std::size_t>(upper - 'A')];
    if (!known.empty())
        return known;
    auto root = emu::DriveRoot(upper);
    if (!root)
        return std::nullopt;
    std::error_code ec;
    fs::path canonical = fs::canonical(*root, ec);
    if (ec || !fs::is_directory(canonical, ec))
        return std::nullopt;
    known = canonical;
    return canonical;
}

char MachineLookup::current_drive() const {
    char drive = Upper(TheMachine().personality.current_drive);
    return IsLetter(drive) ? drive : 'C';
}

std::string MachineLookup::current_directory(char letter) const {
    const auto &dirs = TheMachine().personality.current_dirs;
    for (char key : {Upper(letter), static_cast<char>(Upper(letter) - 'A' + 'a')}) {
        if (auto it = dirs.find(key); it != dirs.end())
            return it->second;
    }
    return "\\";
}

namespace {

// The lowest case-blind match of `name` in `dir`, read from the folder
// itself (where the folder cannot be indexed).
std::string ScanFolder(const fs::path &dir, std::string_view name) {
    std::string found;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(dir / std::string(name), ec)))
        return std::string(name);
    if (DIR *listing = ::opendir(dir.c_str()); listing != nullptr) {
        while (const dirent *entry = ::readdir(listing)) {
            std::string_view candidate = entry->d_name;
            if (SameName(candidate, name) && (found.empty() || candidate < found))
                found = candidate;
        }
        ::closedir(listing);
    }
    return found;
}

} // namespace

DiskNode MachineLookup::find(const fs::path &root, const fs::path &dir,
                             std::string_view name) const {
    DiskNode node;
    node.name = std::string(name);
    // The name as given first; else the lowest of several case-blind
    // matches, so the answer does not depend on the order the host lists
    // them in.
    FolderIndex &index = TheMachine().folders;
    if (!fresh_) {
        index.refresh();
        fresh_ = true;
    }
    std::string found;
    switch (index.find(dir.native(), name, found)) {
    case FolderIndex::Match::kUnindexed:
        found = ScanFolder(dir, name);
        break;
    case FolderIndex::Match::kMissing:
        return node;
    case FolderIndex::Match::kFound:
        break;
    }
    if (found.empty())
        return node;

    node.name = found;
    fs::path path = dir / found;
    if (index.is_known_folder(dir.native(), found)) {
        node.kind = NodeKind::kDirectory;
        node.target = path;
        return node;
    }
    std::error_code ec;
    fs::file_status status = fs::symlink_status(path, ec);
    if (ec)
        return node;
    if (!fs::is_symlink(status)) {
        node.kind = KindOf(status);
        node.target = path;
        node.perms = status.permissions();
        if (node.kind == NodeKind::kDirectory)
            index.note_folder(dir.native(), found);
        return node;
    }
    node.link = true;
    fs::path target = fs::canonical(path, ec);
    if (ec) { // dangling or looping
        node.kind = NodeKind::kOther;
        return node;
    }
    if (!Inside(root, target)) {
        node.kind = NodeKind::kOutside;
        return node;
    }
    fs::file_status led_to = fs::status(target, ec);
    node.kind = KindOf(led_to);
    node.target = target;
    node.perms = led_to.permissions();
    if (node.kind == NodeKind::kMissing)
        node.kind = NodeKind::kOther;
    return node;
}

} // namespace emu
