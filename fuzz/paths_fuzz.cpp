// paths_fuzz.cpp -- the DOS path resolver of the emulated machine and the
// installer's full-path expansion.
//
// Input: one configuration byte, then the path.
//   bit 0     a DOS without long file names (the expansion asks 47h for the
//             current directory, not 7147h)
//   bits 1-2  what then happens to the path: nothing, the destination's
//             preparation (every level made), a file created, attributes
//             cleared and the file deleted
//   bit 3     D: is the current drive, else C:
//
// Drive C: holds folders, a file and links: one inside the drive, one to a
// folder outside the drives, one to a file outside, a dangling one and a
// loop. Invariants: a resolved path never leaves its drive folder, fits
// 259 characters and resolves again to the same place; the expansion fits
// 260 bytes, writes nothing when it fails, is a fixed point of itself and
// agrees with the resolver's parse on the paths both take; DOS calls on
// any path change nothing outside the drives and create only names DOS
// could spell.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "formats/windows_names.h"
#include "fuzz/support.h"
#include "platform/emulated/machine.h"
#include "platform/emulated/paths.h"
#include "startup/setup.h"

namespace {

namespace fs = std::filesystem;

// The names of an expanded path below its root (a drive's, or a network
// path's server and share), each one Windows can create.
bool HoldsOnlyWindowsNames(std::string_view expanded) {
    std::size_t start = 3;
    if (expanded.starts_with("\\\\")) {
        std::size_t server = expanded.find('\\', 2);
        std::size_t share =
            server == std::string_view::npos ? server : expanded.find('\\', server + 1);
        start = share == std::string_view::npos ? expanded.size() : share + 1;
    }
    while (start < expanded.size()) {
        std::size_t end = std::min(expanded.find('\\', start), expanded.size());
        if (end > start &&
            winnames::CheckName(expanded.data() + start, end - start) != winnames::kNameFine)
            return false;
        start = end + 1;
    }
    return true;
}

using fuzz::Check;
using fuzz::Show;

constexpr std::size_t kMaxPath = 259;

fs::path P(const std::string &relative) {
    return fuzz::Prefix() / relative;
}

void Plant() {
    for (const char *dir : {"drive_c", "drive_d", "outside"}) {
        fs::create_directories(P(dir));
        fuzz::Wipe(P(dir));
    }
    fs::create_directories(P("drive_c/WORK/SUB"));
    fs::create_directories(P("drive_c/Mixed Case"));
    fuzz::WriteFile(P("drive_c/WORK/File.txt"), "a file\r\n");
    fuzz::WriteFile(P("drive_d/D.TXT"), "on D:\r\n");
    fuzz::WriteFile(P("outside/SECRET.TXT"), "outside the drives\r\n");
    fs::create_directory_symlink(P("drive_c/WORK"), P("drive_c/LINKIN"));
    fs::create_directory_symlink(P("outside"), P("drive_c/LINKOUT"));
    fs::create_symlink(P("outside/SECRET.TXT"), P("drive_c/WORK/LINKF"));
    fs::create_symlink(P("outside/NONE"), P("drive_c/DANGLE"));
    fs::create_symlink("LOOP", P("drive_c/LOOP"));
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool ValidChar(unsigned char c) {
    return c >= 0x20 && std::strchr("\"*:<>?|", c) == nullptr;
}

bool ValidName(std::string_view name) {
    return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
           name.back() != '.' && name.back() != ' ' &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return ValidChar(static_cast<unsigned char>(c)) && !IsSeparator(c);
           });
}

std::string Render(const emu::DosName &name) {
    std::string out = std::string(1, name.drive) + ":\\";
    for (std::size_t i = 0; i < name.components.size(); ++i)
        out += (i ? "\\" : "") + name.components[i];
    return out;
}

// `inner` is `outer` or lies below it, compared by whole components.
bool Inside(const fs::path &outer, const fs::path &inner) {
    auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return o == outer.end();
}

// Whether `path` parses, into `name`.
bool CheckParse(std::string_view path, const emu::PathLookup &lookup, emu::DosName &name) {
    if (emu::ParseDosPath(path, lookup, name) != 0) {
        Check(name.components.empty(), "a failed parse leaves names behind");
        return false;
    }
    Check(name.drive >= 'A' && name.drive <= 'Z',
          "parsed drive " + Show(std::string(1, name.drive)));
    for (const std::string &c : name.components)
        Check(ValidName(c), "parsed name " + Show(c) + " is no DOS name");
    std::string rendered = Render(name);
    Check(rendered.size() <= kMaxPath, "parsed path " + Show(rendered) + " is too long");
    emu::DosName again;
    Check(emu::ParseDosPath(rendered, lookup, again) == 0 && again.drive == name.drive &&
              again.components == name.components,
          "parsing " + Show(rendered) + " again gives another path");
    return true;
}

void CheckResolve(std::string_view path, const emu::PathLookup &lookup, const emu::DosName &name,
                  bool parsed) {
    emu::ResolvedPath r;
    std::uint16_t error = emu::ResolveDosPath(path, lookup, r);
    if (!parsed) {
        Check(error != 0, "a path that does not parse resolves");
        return;
    }
    if (error != 0)
        return;
    std::string_view root = lookup.drive_root(r.drive);
    Check(!root.empty() && root == r.root, "resolved into a folder that is not its drive's");
    Check(Inside(r.root, r.parent),
          "resolved " + Show(path) + " to " + r.parent + ", outside " + r.root);
    if (r.kind == emu::NodeKind::kFile || r.kind == emu::NodeKind::kDirectory)
        Check(Inside(r.root, r.target),
              "resolved " + Show(path) + " to " + r.target + ", outside its drive");
    Check(r.dos_path == Render(name),
          "resolved DOS path " + Show(r.dos_path) + " is not the parse " + Show(Render(name)));
    Check(r.dos_path.size() <= kMaxPath, "resolved DOS path is too long");
    emu::ResolvedPath again;
    Check(emu::ResolveDosPath(r.dos_path, lookup, again) == 0 && again.parent == r.parent &&
              again.name == r.name && again.kind == r.kind && again.target == r.target,
          "resolving " + Show(r.dos_path) + " again leads elsewhere");
}

// A path that the expansion and the parse read alike: drive paths (no
// network) of valid names, "." and ".." only, on a drive that exists.
bool Comparable(std::string_view path) {
    if (path.size() > kMaxPath ||
        (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])))
        return false;
    std::string_view rest = path;
    if (path.size() >= 2 && path[1] == ':') {
        char drive = static_cast<char>(path[0] & ~0x20);
        if (drive != 'C' && drive != 'D')
            return false;
        rest.remove_prefix(2);
    }
    std::size_t i = 0;
    while (i < rest.size()) {
        if (IsSeparator(rest[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < rest.size() && !IsSeparator(rest[end]))
            ++end;
        std::string_view part = rest.substr(i, end - i);
        if (part != "." && part != ".." && !ValidName(part))
            return false;
        i = end;
    }
    return true;
}

void CheckExpand(const std::string &path, const emu::DosName &name, bool parsed) {
    std::vector<char> input(path.c_str(), path.c_str() + path.size() + 1);
    std::vector<char> out(PATH_SIZE, '\x7F'); // exactly 260 bytes: ASan sees any overrun
    if (ExpandPath(input.data(), out.data()) != 0) {
        Check(std::all_of(out.begin(), out.end(), [](char c) { return c == '\x7F'; }),
              "a failed expansion of " + Show(path) + " wrote its buffer");
        Check(!(parsed && Comparable(path)),
              "the parse takes " + Show(path) + ", the expansion does not");
        return;
    }
    const char *end = static_cast<const char *>(std::memchr(out.data(), '\0', out.size()));
    Check(end != nullptr, "the expansion of " + Show(path) + " is not a string of 260 bytes");
    std::string expanded(out.data(), static_cast<std::size_t>(end - out.data()));
    Check(expanded.find('/') == std::string::npos, "expanded " + Show(expanded) + " keeps a \"/\"");
    bool network = expanded.starts_with("\\\\");
    Check(network || (expanded.size() >= 3 && expanded[0] >= 'A' && expanded[0] <= 'Z' &&
                      expanded[1] == ':' && expanded[2] == '\\'),
          "expanded " + Show(expanded) + " has no root");
    // Names start behind "C:\", or behind "\\server\share", which is
    // copied as it stands.
    std::size_t names = 3;
    if (network) {
        std::size_t share = expanded.find('\\', 2);
        Check(share != std::string::npos && share > 2,
              "expanded " + Show(expanded) + " has no server");
        names = std::min(expanded.find('\\', share + 1), expanded.size()) + 1;
        Check(names - 1 > share + 1, "expanded " + Show(expanded) + " has no share");
    }
    Check((!network && expanded.size() == 3) || expanded.back() != '\\',
          "expanded " + Show(expanded) + " ends in a separator");
    for (std::size_t i = names, next; i < expanded.size(); i = next + 1) {
        next = std::min(expanded.find('\\', i), expanded.size());
        std::string_view part(expanded.data() + i, next - i);
        Check(!part.empty() || (!network && expanded.size() == 3),
              "expanded " + Show(expanded) + " has an empty name");
        Check(part != "." && part != "..", "expanded " + Show(expanded) + " keeps a dot name");
    }
    std::vector<char> twice(PATH_SIZE, '\x7F');
    Check(ExpandPath(expanded.c_str(), twice.data()) == 0 && expanded == twice.data(),
          "expanding " + Show(expanded) + " again gives " + Show(twice.data()));
    if (Comparable(path))
        Check(parsed && Render(name) == expanded,
              "the expansion of " + Show(path) + " is " + Show(expanded) + ", the parse " +
                  (parsed ? Show(Render(name)) : std::string("fails")));
}

// A new Linux name under the drives, by the rules of DOS names.
void CheckCreatedNames(const fuzz::Tree &before, const fuzz::Tree &after) {
    for (const auto &[path, node] : after) {
        if (before.contains(path))
            continue;
        Check(path.starts_with("drive_c/") || path.starts_with("drive_d/"),
              "DOS created " + Show(path) + " outside the drives");
        std::string_view last = path;
        last.remove_prefix(last.rfind('/') + 1);
        Check(ValidName(last), "DOS created a name no DOS path spells: " + Show(path));
    }
    for (const auto &[path, node] : before) {
        if (path.starts_with("outside/") || path.find("LINK") != std::string::npos ||
            path.ends_with("DANGLE") || path.ends_with("LOOP")) {
            auto now = after.find(path);
            Check(now != after.end() && now->second == node, "DOS changed " + Show(path));
        }
    }
}

fuzz::Tree SnapshotAll() {
    fuzz::Tree all;
    for (const char *dir : {"drive_c", "drive_d", "outside"})
        for (auto &[path, node] : fuzz::Snapshot(P(dir)))
            all[std::string(dir) + "/" + path] = node;
    return all;
}

void Operate(int operation, const std::string &path) {
    switch (operation) {
    case 1: {
        // The destination's preparation: trimmed in place, expanded, every
        // level made. It fails where the expansion does, and where a name
        // of the expanded path is one Windows cannot create.
        std::string cut = path.substr(0, PATH_SIZE - 1);
        lstrcpy(InstallState.DestinationPath, cut.c_str());
        std::size_t blanks = cut.find_first_not_of(" \t");
        std::string trimmed = blanks == std::string::npos ? "" : cut.substr(blanks);
        std::int16_t result = PrepareDestination();
        Check(trimmed == InstallState.DestinationPath,
              "the destination " + Show(cut) + " became " + Show(InstallState.DestinationPath));
        std::vector<char> expanded(PATH_SIZE);
        bool ready = ExpandPath(trimmed.c_str(), expanded.data()) == 0 &&
                     HoldsOnlyWindowsNames(expanded.data());
        Check(result == (ready ? 0 : 1),
              "preparing " + Show(trimmed) + " returns " + std::to_string(result));
        break;
    }
    case 2: {
        HFILE file = FsOpen(path.c_str(), O_BINARY | O_TRUNC | O_CREAT | O_WRONLY, SH_DENYNO,
                            S_IREAD | S_IWRITE);
        if (file > 0) {
            _hwrite(file, "x", 1);
            _lclose(file);
        }
        break;
    }
    case 3:
        FsSetAttributes(path.c_str(), 0);
        FsDelete(path.c_str());
        break;
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::Boot("[dos]\nlfn=1\ncwd_C=\\WORK\\SUB\ncwd_D=\\\n");
    Plant();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    std::uint8_t config = data[0];
    std::string_view path(reinterpret_cast<const char *>(data + 1), size - 1);
    std::string text(path.substr(0, path.find('\0'))); // what a caller's string holds

    emu::Machine &machine = emu::TheMachine();
    bool long_names = (config & 1) == 0;
    machine.dos.personality.long_file_names = long_names;
    machine.personality.current_drive = (config & 8) ? 'D' : 'C';
    ResetInstaller();
    InstallState.LongFileNamesAvailable = long_names ? 1 : 0;
    FsStartup();

    emu::MachineLookup lookup;
    emu::DosName name;
    bool parsed = CheckParse(path, lookup, name);
    CheckResolve(path, lookup, name, parsed);

    emu::DosName text_name;
    bool text_parsed = CheckParse(text, lookup, text_name);
    CheckExpand(text, text_name, text_parsed);

    if (int operation = (config >> 1) & 3; operation != 0) {
        fuzz::Tree before = SnapshotAll();
        Operate(operation, text);
        Check(machine.dos.open_files() == 0, "a file is left open");
        CheckCreatedNames(before, SnapshotAll());
        Plant();
    }
    fuzz::EndRun();
    return 0;
}
