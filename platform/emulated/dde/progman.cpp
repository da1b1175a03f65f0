// progman.cpp -- Program Manager's commands over its groups.
#include "platform/emulated/dde/progman.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace emu {

namespace {

// A group file's text; nothing for a link (never followed) or a file that
// cannot be read now.
std::optional<std::string> ReadGroupFile(const std::filesystem::path &file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[16 * 1024];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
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

// The groups' folder is a symbolic link: it leads out of the prefix, so,
// like a registry.reg that is a link, it is neither read nor written; the
// changes are kept and reported as unsaved.
bool IsLinkedFolder(const std::filesystem::path &folder) {
    std::error_code ec;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(folder, ec));
}

// "C:\VLRK\VLRK.EXE -x" -> "VLRK": the program's file name without extension.
std::string DefaultItemName(std::string_view command_line) {
    std::string_view program = command_line.substr(0, command_line.find(' '));
    std::size_t cut = program.find_last_of("\\:/");
    if (cut != std::string_view::npos)
        program.remove_prefix(cut + 1);
    std::size_t dot = program.rfind('.');
    if (dot != std::string_view::npos && dot > 0)
        program = program.substr(0, dot);
    return std::string(program.empty() ? command_line : program);
}

bool Optional(const std::string &text, std::int32_t low, std::int32_t high,
              std::optional<std::int32_t> &out) {
    if (text.empty())
        return true;
    out = ParseProgmanNumber(text, low, high);
    return out.has_value();
}

} // namespace

void ProgramManager::load(const std::filesystem::path &folder) {
    while (conversations_ > 0)
        end_conversation();
    flush();
    folder_ = folder;
    groups_.clear();
    active_.clear();
    replaced_.reset();
    unsaved_.clear();
    notices_.clear();
    if (folder.empty())
        return;
    FolderLock lock(folder);
    read_store(true);
}

// The groups as their files hold them now, with the changes not yet written
// on top; the lock is held. Only a start sets aside what it cannot read;
// later reads skip it.
void ProgramManager::read_store(bool set_aside) {
    std::vector<ProgmanGroup> before = std::move(groups_);
    groups_.clear();
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    if (!IsLinkedFolder(folder_))
        for (const auto &entry : std::filesystem::directory_iterator(folder_, ec))
            if (entry.path().extension() == ".grp" &&
                entry.symlink_status(ec).type() == std::filesystem::file_type::regular)
                files.push_back(entry.path());
    for (const auto &[file, text] : unsaved_)
        if (text && std::find(files.begin(), files.end(), file) == files.end())
            files.push_back(file); // a group not yet written at all
    std::sort(files.begin(), files.end());
    for (const auto &file : files) {
        std::optional<std::string> text;
        if (auto mine = unsaved_.find(file); mine != unsaved_.end()) {
            if (!mine->second)
                continue; // deleted here, not yet removed there
            text = mine->second;
        } else {
            text = ReadGroupFile(file);
        }
        if (!text)
            continue; // unreadable now: leave it for a later start
        auto group = ParseGroupFile(*text);
        if (!group || find(group->name)) {
            if (!set_aside)
                continue;
            const std::string why =
                group ? "repeats the group " + group->name : std::string("is not a group file");
            if (auto aside = SetAside(file))
                notices_.push_back("progman/" + file.filename().string() + " " + why +
                                   ": set aside as " + aside->filename().string());
            continue;
        }
        group->file = file;
        for (const ProgmanGroup &old : before)
            if (SameProgmanName(old.name, group->name))
                group->show_command = old.show_command;
        groups_.push_back(std::move(*group));
    }
}

void ProgramManager::begin_conversation() {
    if (conversations_++ > 0 || folder_.empty())
        return;
    // Made here so that its lock can be taken; a folder that cannot be made
    // leaves the conversation unlocked, and its writes fail and are kept.
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    lock_ = std::make_unique<FolderLock>(folder_);
    read_store(false);
}

void ProgramManager::end_conversation() {
    if (conversations_ == 0 || --conversations_ > 0)
        return;
    save_unsaved();
    lock_.reset();
}

bool ProgramManager::execute(std::string_view text) {
    auto commands = ParseProgmanCommands(text);
    if (!commands)
        return false;
    begin_conversation();
    bool ok = true;
    for (const ProgmanCommand &command : *commands)
        if (!(ok = run(command)))
            break;
    end_conversation();
    return ok;
}

void ProgramManager::flush() {
    if (conversations_ > 0 || unsaved_.empty() || folder_.empty())
        return;
    FolderLock lock(folder_);
    save_unsaved();
}

// Each changed group's file once: its text, or its removal. The disk gets
// each written file and the folder once.
void ProgramManager::save_unsaved() {
    if (unsaved_.empty())
        return;
    if (IsLinkedFolder(folder_)) {
        why_ = "it is a symbolic link, which is never followed";
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    for (auto it = unsaved_.begin(); it != unsaved_.end();) {
        const auto &[file, text] = *it;
        bool done = false;
        if (text) {
            done = ReplaceFile(file, *text, true);
            syncs_ += done ? 2 : 0;
        } else {
            done = ::unlink(file.c_str()) == 0 || errno == ENOENT;
            if (done) {
                SyncDirectory(folder_);
                ++syncs_;
            }
        }
        if (!done)
            why_ = std::strerror(errno);
        it = done ? unsaved_.erase(it) : std::next(it);
    }
}

std::string ProgramManager::unsaved_report() const {
    if (unsaved_.empty())
        return {};
    std::string names;
    for (const auto &[file, text] : unsaved_) {
        if (!names.empty())
            names += ", ";
        names += file.filename().string();
    }
    return std::to_string(unsaved_.size()) +
           (unsaved_.size() == 1 ? " Program Manager group file" : " Program Manager group files") +
           " could not be written in " + folder_.string() + " (" + names + ": " + why_ + ")";
}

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
        active_ = groups_[*index].name;
        return true;
    }
    // A name whose file name the host could never take (with room for the
    // "~N" of a twin and the temporary's ".tmp") is refused at once.
    constexpr std::size_t kNameMax = 255, kRoom = 8;
    if (!folder_.empty() && GroupFileName(args[0]).size() + kRoom > kNameMax)
        return false;
    ProgmanGroup group;
    group.name = args[0];
    group.file = new_file(group.name);
    changed(group);
    active_ = group.name;
    groups_.push_back(std::move(group));
    return true;
}

bool ProgramManager::show_group(const Args &args) {
    auto index = find(args[0]);
    auto command = ParseProgmanNumber(args[1], 1, 8);
    if (!index || !command)
        return false;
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
    if (!group.file.empty())
        unsaved_[group.file] = std::nullopt;
    if (SameProgmanName(active_, group.name))
        active_.clear();
    if (replaced_ && SameProgmanName(replaced_->group, group.name))
        replaced_.reset();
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

    ProgmanGroup changed = groups_[*index];
    std::size_t at = changed.items.size();
    if (replaced_ && SameProgmanName(replaced_->group, changed.name))
        at = std::min(replaced_->index, at);
    changed.items.insert(changed.items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    this->changed(changed);
    groups_[*index] = std::move(changed);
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
    std::size_t at = static_cast<std::size_t>(item - changed.items.begin());
    changed.items.erase(item);
    this->changed(changed);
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
    return active_.empty() ? std::nullopt : find(active_);
}

// The group's own file name, unless another group or a stray file has it.
std::filesystem::path ProgramManager::new_file(std::string_view name) const {
    if (folder_.empty())
        return {};
    std::string base = GroupFileName(name);
    std::string stem = base.substr(0, base.size() - 4);
    for (int n = 1;; ++n) {
        std::filesystem::path file =
            folder_ / (n == 1 ? base : stem + "~" + std::to_string(n) + ".grp");
        bool taken = std::any_of(groups_.begin(), groups_.end(),
                                 [&](const ProgmanGroup &g) { return g.file == file; });
        if (taken)
            continue;
        // The file of a group deleted in this conversation is free again.
        if (auto mine = unsaved_.find(file); mine != unsaved_.end() && !mine->second)
            return file;
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec)) || ec)
            return file; // an error: let the write report it
    }
}

// The group's file is to be written when the conversation ends.
void ProgramManager::changed(const ProgmanGroup &group) {
    if (!group.file.empty())
        unsaved_[group.file] = FormatGroupFile(group);
}

} // namespace emu
