// progman.h -- the Program Manager of the emulated machine: its groups and
// the commands of its DDE execute strings.
//
// The commands, as Windows 3.1's Program Manager has them (names without
// regard to case, [optional] arguments):
//   CreateGroup(name[,groupfile])  creates the group, or activates it when
//                                  it exists; the group file is not used
//   ShowGroup(name,command)        command 1 to 8; 1, 2, 3 and 5 activate
//   DeleteGroup(name)
//   AddItem(commandline[,name[,iconfile[,iconindex[,x,y[,defaultdir[,hotkey[,minimize]]]]]]])
//                                  adds to the active group; a missing name
//                                  is the program's file name without extension
//   DeleteItem(name)               the first item of that name in the active group
//   ReplaceItem(name)              deletes it; the next AddItem takes its place
// A command fails when it names a group or item that does not exist, when
// no group is active for an item command, when an argument is missing,
// extra or not a number where one is wanted.
//
// The groups' files are written when a conversation ends, each changed
// group once (through a synced temporary file and a rename), so a killed
// client leaves every group file whole, as it was before the conversation.
// A file that cannot be written (a full disk) keeps its group's change in
// memory; it is tried again when the next conversation ends and at
// flush(), and unsaved_report() tells what never made it.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/emulated/dde/commands.h"
#include "platform/emulated/dde/groups.h"
#include "platform/emulated/store_files.h"

namespace emu {

class ProgramManager {
  public:
    // Reads every group file in `folder` and keeps the groups there from now
    // on. A file that cannot be read as a group, or that repeats a group
    // already read, is set aside as FILE.bad (FILE.bad.2 and on when that is
    // taken). A group file that is a link is never followed: it is neither
    // read nor written, and its name stays taken. An empty path keeps the
    // groups in memory only. No group is active afterwards.
    //
    // Several installers may talk to Program Manager on one prefix at once.
    // A conversation holds the lock of the group folder (flock on progman/
    // itself) from its start to its end and works on the groups as their
    // files were when it started, so the commands of one conversation run
    // together: the store ends as if the conversations had run one after
    // another. Two that create the same group share it: the second
    // CreateGroup finds the group the first made and activates it.
    void load(const std::filesystem::path &folder);
    const std::filesystem::path &folder() const { return folder_; }

    // A conversation starts (takes the lock, reads the groups) or ends
    // (writes what changed, lets the lock go). Nested: only the outermost
    // pair counts.
    void begin_conversation();
    void end_conversation();

    // One execute string: true when all of its commands succeeded. A string
    // that is not well formed changes nothing; otherwise the commands run in
    // order until the first that fails, and what ran before it stays done.
    // Outside a conversation it is a conversation of its own.
    bool execute(std::string_view text);
    // A request's answer in CF_TEXT, lines ending in CR LF, as Windows'
    // Program Manager gives it on its own topic: for "Groups" (or
    // "Progman") the group names; for a group's name a first line
    // "NAME",FILE,ITEMCOUNT and for each item
    // "NAME","COMMAND LINE",DEFAULTDIR,ICONFILE,X,Y,ICONINDEX,HOTKEY,MINIMIZE
    // (numbers not given are 0). Nothing for any other item.
    std::optional<std::string> request(std::string_view item);
    // Outside a conversation, tries again to write what could not be written.
    void flush();
    // Files and folders synced so far, for tests.
    std::size_t syncs() const { return syncs_; }
    // What is still not written, as a sentence for the person; empty when
    // every change is in its file.
    std::string unsaved_report() const;
    // What the last load has to tell the person (files set aside), once.
    std::vector<std::string> take_notices() { return std::move(notices_); }

    // ---- read back, for tests ----
    const std::vector<ProgmanGroup> &groups() const { return groups_; }
    const ProgmanGroup *group(std::string_view name) const;
    const ProgmanGroup *active_group() const;

  private:
    using Args = std::vector<std::string>;
    bool run(const ProgmanCommand &command);
    bool create_group(const Args &args);
    bool show_group(const Args &args);
    bool delete_group(const Args &args);
    bool add_item(const Args &args);
    bool delete_item(const Args &args, bool replace);

    std::optional<std::size_t> find(std::string_view name) const;
    std::optional<std::size_t> active_index() const;
    std::filesystem::path new_file(std::string_view name) const;
    void changed(const ProgmanGroup &group);
    void save_unsaved();
    void read_store(bool set_aside);
    std::optional<std::string> answer_request(std::string_view item) const;

    std::filesystem::path folder_;
    std::vector<ProgmanGroup> groups_;
    std::string active_; // the active group's name, empty when none
    struct Slot {
        std::string group;
        std::size_t index;
    };
    std::optional<Slot> replaced_; // where the next AddItem goes after ReplaceItem
    // Group files to write (their text) or to remove (nothing), not yet done.
    std::map<std::filesystem::path, std::optional<std::string>> unsaved_;
    std::string why_; // why the last write failed
    std::vector<std::string> notices_;
    int conversations_ = 0;
    std::unique_ptr<FolderLock> lock_;
    std::size_t syncs_ = 0;
};

} // namespace emu
