// paths.cpp -- resolving DOS paths inside the drive folders of the prefix.
#include "platform/emulated/paths.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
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

constexpr bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// What a path's character is to AddComponents, by table: it runs over every
// character of every path a DOS call names, so one look a character.
enum class CharClass : std::uint8_t { kPlain, kSeparator, kForbidden };

constexpr std::array<CharClass, 256> kCharClasses = [] {
    std::array<CharClass, 256> classes{};
    for (std::size_t i = 0; i < classes.size(); ++i) {
        char c = static_cast<char>(i);
        classes[i] = IsSeparator(c)                      ? CharClass::kSeparator
                     : winnames::IsForbiddenCharacter(c) ? CharClass::kForbidden
                                                         : CharClass::kPlain;
    }
    return classes;
}();

CharClass ClassOf(char c) {
    return kCharClasses[static_cast<unsigned char>(c)];
}

// Appends the names of `text` to `names`: empty names (doubled separators)
// and "." are dropped, ".." takes the last name back and fails at the root.
std::uint16_t AddComponents(std::string_view text, std::vector<std::string> &names) {
    const char *at = text.data();
    const char *const end = at + text.size();
    while (at != end) {
        if (ClassOf(*at) == CharClass::kSeparator) {
            ++at;
            continue;
        }
        const char *const begin = at;
        bool forbidden = false;
        for (CharClass c; at != end && (c = ClassOf(*at)) != CharClass::kSeparator; ++at)
            forbidden = forbidden || c == CharClass::kForbidden;
        std::string_view part(begin, static_cast<std::size_t>(at - begin));
        if (part == ".")
            continue;
        if (part == "..") {
            if (names.empty())
                return dos::kPathNotFound;
            names.pop_back();
            continue;
        }
        // Trailing dots and blanks are no part of a DOS name ("NAME." is NAME);
        // neither is a forbidden character, so `forbidden` holds for what is left.
        while (!part.empty() && (part.back() == '.' || part.back() == ' '))
            part.remove_suffix(1);
        if (part.empty() || part.size() > kMaxNameChars || forbidden)
            return dos::kPathNotFound;
        names.emplace_back(part);
    }
    return 0;
}

// Both canonical: no doubled or trailing separators to compare around.
bool Inside(std::string_view root, std::string_view target) {
    if (!target.starts_with(root))
        return false;
    return target.size() == root.size() || root.ends_with('/') || target[root.size()] == '/';
}

NodeKind KindOf(fs::file_status status) {
    if (fs::is_regular_file(status))
        return NodeKind::kFile;
    if (fs::is_directory(status))
        return NodeKind::kDirectory;
    return fs::exists(status) ? NodeKind::kOther : NodeKind::kMissing;
}

NodeKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode))
        return NodeKind::kFile;
    if (S_ISDIR(mode))
        return NodeKind::kDirectory;
    return NodeKind::kOther;
}

} // namespace

std::string LinuxChild(std::string_view dir, std::string_view name) {
    std::string path;
    path.reserve(dir.size() + 1 + name.size());
    path.append(dir);
    if (!path.ends_with('/'))
        path += '/';
    path.append(name);
    return path;
}

bool SameName(std::string_view a, std::string_view b) {
    return ansi::SameText(a, b);
}

std::uint16_t ParseDosPath(std::string_view path, const PathLookup &lookup, DosName &out) {
    out.drive = 0;
    out.components.clear();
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

void ResolvedPath::clear() {
    drive = 0;
    root.clear();
    parent.clear();
    name.clear();
    kind = NodeKind::kMissing;
    target.clear();
    perms.reset();
    dos_path.clear();
    link = false;
    through_link = false;
    watched_way = false;
    missing_in_index = false;
}

std::uint16_t ResolveDosPath(std::string_view path, const PathLookup &lookup, ResolvedPath &out) {
    PathWork work;
    work.name.components.reserve(4);
    return ResolveDosPath(path, lookup, out, work);
}

std::uint16_t ResolveDosPath(std::string_view path, const PathLookup &lookup, ResolvedPath &out,
                             PathWork &work) {
    out.clear();
    DosName &name = work.name;
    if (std::uint16_t error = ParseDosPath(path, lookup, name); error != 0)
        return error;
    std::string_view root = lookup.drive_root(name.drive);
    if (root.empty())
        return dos::kPathNotFound;
    // The lookup's answer lasts only until it is asked again.
    out.root.assign(root);

    std::string &dir = work.dir;
    dir.assign(out.root);
    std::size_t count = name.components.size();
    bool through_link = false;
    DiskNode &node = work.node;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        lookup.find(out.root, dir, name.components[i], node);
        if (node.kind != NodeKind::kDirectory)
            return dos::kPathNotFound;
        through_link = through_link || node.link;
        dir.swap(node.target);
    }

    out.drive = name.drive;
    out.through_link = through_link;
    std::size_t length = 3;
    for (const auto &component : name.components)
        length += component.size() + 1;
    out.dos_path.reserve(length);
    out.dos_path += name.drive;
    out.dos_path += ":\\";
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0)
            out.dos_path += '\\';
        out.dos_path += name.components[i];
    }
    if (count == 0) {
        out.kind = NodeKind::kDirectory;
        out.target = out.root;
        out.parent.swap(dir);
        return 0;
    }
    lookup.find(out.root, dir, name.components.back(), node);
    out.parent.swap(dir);
    out.name.swap(node.kind == NodeKind::kMissing ? name.components.back() : node.name);
    out.kind = node.kind;
    out.target.swap(node.target);
    out.perms = node.perms;
    out.link = node.link;
    return 0;
}

std::string_view MachineLookup::drive_root(char letter) const {
    char upper = Upper(letter);
    if (!IsLetter(upper))
        return {};
    // Made canonical once: a drive folder does not move during a run. A
    // drive that is missing is asked about again, as it may yet be made.
    std::string &known = TheMachine().drive_roots[static_cast<std::size_t>(upper - 'A')];
    if (!known.empty())
        return known;
    auto root = emu::DriveRoot(upper);
    if (!root)
        return {};
    std::error_code ec;
    fs::path canonical = fs::canonical(*root, ec);
    if (ec || !fs::is_directory(canonical, ec))
        return {};
    known = canonical.native();
    return known;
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
// itself (where the folder cannot be indexed), into `found`.
void ScanFolder(const std::string &dir, std::string_view name, std::string &found) {
    found.clear();
    struct stat st {};
    if (::lstat(LinuxChild(dir, name).c_str(), &st) == 0) {
        found = name;
        return;
    }
    if (DIR *listing = ::opendir(dir.c_str()); listing != nullptr) {
        while (const dirent *entry = ::readdir(listing)) {
            std::string_view candidate = entry->d_name;
            if (SameName(candidate, name) && (found.empty() || candidate < found))
                found = candidate;
        }
        ::closedir(listing);
    }
}

} // namespace

void MachineLookup::refresh() const {
    if (!fresh_) {
        TheMachine().folders.refresh();
        fresh_ = true;
    }
}

void MachineLookup::find(std::string_view root, const std::string &dir, std::string_view name,
                         DiskNode &node) const {
    node.kind = NodeKind::kMissing;
    node.target.clear();
    node.link = false;
    node.perms.reset();
    // The name as given first; else the lowest of several case-blind
    // matches, so the answer does not depend on the order the host lists
    // them in.
    FolderIndex &index = TheMachine().folders;
    refresh();
    switch (index.find(dir, name, node.name)) {
    case FolderIndex::Match::kUnindexed:
        from_index_ = false;
        unindexed_ = true;
        ScanFolder(dir, name, node.name);
        break;
    case FolderIndex::Match::kMissing:
        node.name = name;
        return;
    case FolderIndex::Match::kFound:
        break;
    }
    if (node.name.empty()) {
        node.name = name;
        return;
    }

    node.target.reserve(dir.size() + 1 + node.name.size());
    node.target.assign(dir);
    if (!node.target.ends_with('/'))
        node.target += '/';
    node.target += node.name;
    if (index.is_known_folder(dir, node.name)) {
        node.kind = NodeKind::kDirectory;
        return;
    }
    from_index_ = false;
    struct stat st {};
    if (::lstat(node.target.c_str(), &st) != 0) {
        node.target.clear();
        return;
    }
    if (!S_ISLNK(st.st_mode)) {
        node.kind = KindOfMode(st.st_mode);
        node.perms = static_cast<fs::perms>(st.st_mode & 07777);
        if (node.kind == NodeKind::kDirectory)
            index.note_folder(dir, node.name);
        return;
    }
    node.link = true;
    std::error_code ec;
    fs::path target = fs::canonical(node.target, ec);
    node.target.clear();
    if (ec) { // dangling or looping
        node.kind = NodeKind::kOther;
        return;
    }
    if (!Inside(root, target.native())) {
        node.kind = NodeKind::kOutside;
        return;
    }
    fs::file_status led_to = fs::status(target, ec);
    node.kind = KindOf(led_to);
    node.target = target.native();
    node.perms = led_to.permissions();
    if (node.kind == NodeKind::kMissing)
        node.kind = NodeKind::kOther;
}

std::uint16_t ResolveOnMachine(std::string_view path, ResolvedPath &out) {
    Machine &machine = TheMachine();
    MissingName &last = machine.last_missing;
    MachineLookup lookup;
    if (last.held && last.path == path) {
        lookup.refresh(); // as resolving it would, before its first look into a folder
        if (last.generation == machine.folders.generation()) {
            if (&out != &last.resolved)
                out = last.resolved;
            return 0;
        }
    }
    std::uint16_t error = ResolveDosPath(path, lookup, out, machine.path_work);
    out.watched_way = error == 0 && lookup.looked_only_into_indexed_folders();
    out.missing_in_index =
        out.watched_way && out.kind == NodeKind::kMissing && lookup.answered_from_index();
    // Only a path from a drive's root: the answer then depends on nothing
    // but the index (a relative one would also on the current directory).
    bool from_root = path.size() >= 3 && path[1] == ':' && IsSeparator(path[2]);
    last.held = error == 0 && out.kind == NodeKind::kMissing && !out.through_link &&
                lookup.answered_from_index() && from_root;
    if (last.held) {
        last.path.assign(path);
        last.generation = machine.folders.generation();
        if (&out != &last.resolved)
            last.resolved = out;
    }
    return error;
}

} // namespace emu
