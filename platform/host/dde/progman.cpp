// progman.cpp -- Program Manager's commands over its groups.
#include "platform/host/dde/progman.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

#include "platform/host/store_files.h"

namespace host {

namespace {

// A group file's text; nothing for a link (never followed) or a file that
// cannot be read now.
std::optional<std::string> ReadGroupFile(const std::filesystem::path &file) {
    // O_NOFOLLOW makes the open fail when the file's name is a link, even one put there after
    // read_store looked at its type. O_NONBLOCK keeps the open from waiting for a writer should
    // the name have become a FIFO.
    int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[16 * 1024];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal can interrupt the read before any data came; that is no error, so the same read
        // is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

// "C:\VLRK\VLRK.EXE -x" -> "VLRK": the program's file name without extension.
std::string DefaultItemName(std::string_view command_line) {
    // The program ends at the first space; without a space, find gives npos and substr takes the
    // whole line.
    std::string_view program = command_line.substr(0, command_line.find(' '));
    // The colon counts as a separator too, so "C:VLRK.EXE" gives "VLRK".
    std::size_t cut = program.find_last_of("\\:/");
    if (cut != std::string_view::npos)
        program.remove_prefix(cut + 1);
    std::size_t dot = program.rfind('.');
    // A leading dot is kept, since cutting there would leave no name. If nothing is left after the
    // last separator, the whole command line becomes the name.
    if (dot != std::string_view::npos && dot > 0)
        program = program.substr(0, dot);
    return std::string(program.empty() ? command_line : program);
}

// An empty argument leaves `out` as it was, so the caller must pass a value that is still unset.
bool Optional(const std::string &text, std::int32_t low, std::int32_t high,
              std::optional<std::int32_t> &out) {
    if (text.empty())
        return true;
    out = ParseProgmanNumber(text, low, high);
    return out.has_value();
}

} // namespace

void ProgramManager::load(const std::filesystem::path &folder) {
    // Must come before folder_ changes: the pending paths belong to the old folder, and flush
    // syncs folder_ itself.
    flush();
    folder_ = folder;
    groups_.clear();
    active_.clear();
    replaced_.reset();
    if (folder.empty())
        return;
    FolderLock lock(folder.parent_path());
    read_store(true);
}

// The groups as their files hold them now; the lock is held. Only a
// start sets aside what it cannot read; later reads skip it.
void ProgramManager::read_store(bool set_aside) {
    // Set aside so that find() below sees only groups read in this pass; otherwise each group
    // would look like a repeat of itself. The old list is still needed for show_command, which the
    // files do not hold.
    std::vector<ProgmanGroup> before = std::move(groups_);
    groups_.clear();
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::directory_iterator(folder_, ec))
        if (entry.path().extension() == ".grp" &&
            entry.symlink_status(ec).type() == std::filesystem::file_type::regular)
            files.push_back(entry.path());
    // Directory order is not fixed. Sorting makes the group order repeatable and decides which of
    // two files with the same group name wins: the first by path.
    std::sort(files.begin(), files.end());
    for (const auto &file : files) {
        auto text = ReadGroupFile(file);
        if (!text)
            continue; // unreadable now: leave it for a later start
        auto group = ParseGroupFile(*text);
        if (!group || find(group->name)) {
            if (set_aside)
                SetAside(file);
            continue;
        }
        group->file = file;
        for (const ProgmanGroup &old : before)
            if (SameProgmanName(old.name, group->name))
                group->show_command = old.show_command;
        groups_.push_back(std::move(*group));
    }
}

bool ProgramManager::execute(std::string_view text) {
    // The whole string is parsed before anything runs, so a malformed end keeps even the good
    // commands before it from taking effect.
    auto commands = ParseProgmanCommands(text);
    if (!commands)
        return false;
    // Another Program Manager client may share the store: each execute
    // works on the groups as the files hold them, under the store's lock.
    std::optional<FolderLock> lock;
    if (!folder_.empty()) {
        lock.emplace(folder_.parent_path());
        // Rereading rebuilds groups_, so its indexes and pointers do not last from one execute to
        // the next. That is why active_ and replaced_ hold group names.
        read_store(false);
    }
    for (const ProgmanCommand &command : *commands)
        if (!run(command))
            return false;
    return true;
}

void ProgramManager::flush() {
    if (unsynced_.empty())
        return;
    // The set holds each path once: CreateGroup and two AddItems to one group leave a single
    // entry, so flush makes two syncs, the file and its folder.
    for (const auto &file : unsynced_)
        if (!file.empty()) {
            SyncFile(file);
            ++syncs_;
        }
    // File names live in the folder, so a created or deleted group file needs this sync as well as
    // any sync of its contents.
    SyncDirectory(folder_);
    ++syncs_;
    unsynced_.clear();
}

// The pointer leads into groups_ and is good only until the next load, or an execute that rereads
// or changes the list.
const ProgmanGroup *ProgramManager::group(std::string_view name) const {
    auto index = find(name);
    return index ? &groups_[*index] : nullptr;
}

const ProgmanGroup *ProgramManager::active_group() const {
    auto index = active_index();
    return index ? &groups_[*index] : nullptr;
}

bool ProgramManager::run(const ProgmanCommand &command) {
    struct Entry {
        const char *name;
        std::size_t min_args, max_args;
    };
    // The order must match the case numbers in the switch below, which picks the handler by index.
    static constexpr Entry kCommands[] = {
        {"CreateGroup", 1, 2}, {"ShowGroup", 2, 2},  {"DeleteGroup", 1, 1},
        {"AddItem", 1, 9},     {"DeleteItem", 1, 1}, {"ReplaceItem", 1, 1},
    };
    for (std::size_t k = 0; k < std::size(kCommands); ++k) {
        const Entry &entry = kCommands[k];
        if (!SameProgmanName(command.name, entry.name))
            continue;
        if (command.args.size() < entry.min_args || command.args.size() > entry.max_args)
            return false;
        Args args = command.args;
        // Pads the arguments left out with empty strings, so handlers can read up to max_args
        // without checking the size. The count has to be checked before this.
        args.resize(entry.max_args);
        // Every argument a command must have must be given.
        for (std::size_t i = 0; i < entry.min_args; ++i)
            if (args[i].empty())
                return false;
        switch (k) {
        case 0:
            return create_group(args);
        case 1:
            return show_group(args);
        case 2:
            return delete_group(args);
        case 3:
            return add_item(args);
        case 4:
            return delete_item(args, false);
        default:
            return delete_item(args, true);
        }
    }
    return false;
}

bool ProgramManager::create_group(const Args &args) {
    if (auto index = find(args[0])) {
        // Takes the spelling the group was created with, not the one in this command.
        active_ = groups_[*index].name;
        return true;
    }
    ProgmanGroup group;
    group.name = args[0];
    group.file = new_file(group.name);
    // Saved before memory changes: when the write fails, neither active_ nor groups_ has been
    // touched.
    if (!save(group))
        return false;
    // Reads the name before the move on the next line takes it away.
    active_ = group.name;
    groups_.push_back(std::move(group));
    return true;
}

bool ProgramManager::show_group(const Args &args) {
    auto index = find(args[0]);
    auto command = ParseProgmanNumber(args[1], 1, 8);
    if (!index || !command)
        return false;
    // Kept in memory only: nothing is saved here, and load starts again from 1.
    groups_[*index].show_command = static_cast<std::int16_t>(*command);
    if (*command == 1 || *command == 2 || *command == 3 || *command == 5)
        active_ = groups_[*index].name;
    return true;
}

bool ProgramManager::delete_group(const Args &args) {
    auto index = find(args[0]);
    if (!index)
        return false;
    ProgmanGroup &group = groups_[*index];
    if (!group.file.empty()) {
        std::error_code ec;
        std::filesystem::remove(group.file, ec);
        // remove() reports no error for a file that is already gone, so the group still leaves the
        // list in that case.
        if (ec)
            return false;
        unsynced_.insert(std::filesystem::path()); // the folder alone
    }
    if (SameProgmanName(active_, group.name))
        active_.clear();
    // A slot left behind would place the first AddItem of a later group with the same name.
    if (replaced_ && SameProgmanName(replaced_->group, group.name))
        replaced_.reset();
    // Comes last because `group` refers into groups_ and the erase ends that reference.
    groups_.erase(groups_.begin() + static_cast<std::ptrdiff_t>(*index));
    return true;
}

bool ProgramManager::add_item(const Args &args) {
    auto index = active_index();
    if (!index)
        return false;
    ProgmanItem item;
    item.command_line = args[0];
    item.name = args[1].empty() ? DefaultItemName(args[0]) : args[1];
    item.icon_path = args[2];
    item.default_dir = args[6];
    if (!Optional(args[3], 0, kIconIndexMax, item.icon_index) ||
        !Optional(args[4], kPositionMin, kPositionMax, item.x) ||
        !Optional(args[5], kPositionMin, kPositionMax, item.y) ||
        item.x.has_value() != item.y.has_value() ||
        !Optional(args[7], 0, kHotkeyMax, item.hotkey) ||
        !Optional(args[8], kPositionMin, kPositionMax, item.minimize))
        return false;

    // Works on a copy so that a failed save leaves the group in memory as its file has it.
    ProgmanGroup changed = groups_[*index];
    std::size_t at = changed.items.size();
    if (replaced_ && SameProgmanName(replaced_->group, changed.name))
        at = std::min(replaced_->index, at);
    changed.items.insert(changed.items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    if (!save(changed))
        return false;
    groups_[*index] = std::move(changed);
    // The first AddItem that succeeds uses up the slot, even when it went to another group. A
    // failed one keeps it.
    replaced_.reset();
    return true;
}

bool ProgramManager::delete_item(const Args &args, bool replace) {
    auto index = active_index();
    if (!index)
        return false;
    ProgmanGroup changed = groups_[*index];
    auto item = std::find_if(changed.items.begin(), changed.items.end(), [&](const ProgmanItem &i) {
        return SameProgmanName(i.name, args[0]);
    });
    if (item == changed.items.end())
        return false;
    // Taken before the erase, which invalidates the iterator. With items a, b, c, replacing b
    // stores 1, and the next AddItem goes between a and c.
    std::size_t at = static_cast<std::size_t>(item - changed.items.begin());
    changed.items.erase(item);
    if (!save(changed))
        return false;
    groups_[*index] = std::move(changed);
    if (replace)
        replaced_ = Slot{groups_[*index].name, at};
    return true;
}

std::optional<std::size_t> ProgramManager::find(std::string_view name) const {
    for (std::size_t i = 0; i < groups_.size(); ++i)
        if (SameProgmanName(groups_[i].name, name))
            return i;
    return std::nullopt;
}

std::optional<std::size_t> ProgramManager::active_index() const {
    // Looks the name up each time, so a group that another client deleted counts as no active
    // group.
    return active_.empty() ? std::nullopt : find(active_);
}

// The group's own file name, unless another group or a stray file has it.
std::filesystem::path ProgramManager::new_file(std::string_view name) const {
    if (folder_.empty())
        return {};
    std::string base = GroupFileName(name);
    // Drops the four characters of ".grp" so that a number can go before it: "stolen.grp", then
    // "stolen~2.grp". GroupFileName escapes '~', so a numbered name is not the first choice of any
    // group.
    std::string stem = base.substr(0, base.size() - 4);
    for (int n = 1;; ++n) {
        std::filesystem::path file =
            folder_ / (n == 1 ? base : stem + "~" + std::to_string(n) + ".grp");
        bool taken = std::any_of(groups_.begin(), groups_.end(),
                                 [&](const ProgmanGroup &g) { return g.file == file; });
        std::error_code ec;
        // symlink_status reports a link as existing even when its target is missing, so the name
        // of a link counts as taken.
        if (!taken && !std::filesystem::exists(std::filesystem::symlink_status(file, ec)) && !ec)
            return file;
        // A name too long for the host fails this check for every number, so without the return
        // the loop would not end.
        if (ec)
            return file; // let the write report it
    }
}

// Each change reaches its file before the command returns (a killed
// process leaves the old file or the new one); the disk gets them once,
// when the conversation ends (flush).
bool ProgramManager::save(const ProgmanGroup &group) {
    // With no folder set, groups have no file and live in memory, so there is nothing to write and
    // the change succeeds.
    if (group.file.empty())
        return true;
    std::error_code ec;
    // The folder need not exist before the first group is saved.
    std::filesystem::create_directories(group.file.parent_path(), ec);
    if (ec || !ReplaceFile(group.file, FormatGroupFile(group), false))
        return false;
    unsynced_.insert(group.file);
    return true;
}

} // namespace host
