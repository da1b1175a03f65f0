// progman_fuzz.cpp -- Program Manager's execute strings: the input is a
// run of execute strings separated by NUL bytes. What parses, written back
// in a canonical form, parses into the same commands; every execute keeps
// the groups sound (names unique and not empty, items whole, the active
// group one of them); and the group files, read by a fresh Program
// Manager, give back exactly the groups in memory.
#include <cstdint>
#include <string>

#include "fuzz/support.h"
#include "platform/emulated/dde/progman.h"

namespace {

using fuzz::Check;
using fuzz::Show;

// Puts parsed commands into one fixed spelling: each argument in quotes, commas without spaces,
// nothing between the brackets of neighbouring commands. A command CreateGroup with the arguments
// Tools and C:\T becomes [CreateGroup("Tools","C:\T")], and one without arguments still gets its
// empty parentheses. Arguments are copied in as they are, with no escaping.
std::string Canonical(const std::vector<emu::ProgmanCommand> &commands) {
    std::string text;
    for (const auto &command : commands) {
        text += "[" + command.name + "(";
        for (std::size_t i = 0; i < command.args.size(); ++i)
            text += (i ? ",\"" : "\"") + command.args[i] + "\"";
        text += ")]";
    }
    return text;
}

// A field missing from this list could be lost in the group files unnoticed, so a new field of
// ProgmanItem belongs here too.
bool SameItems(const emu::ProgmanItem &a, const emu::ProgmanItem &b) {
    return a.command_line == b.command_line && a.name == b.name && a.icon_path == b.icon_path &&
           a.icon_index == b.icon_index && a.x == b.x && a.y == b.y &&
           a.default_dir == b.default_dir && a.hotkey == b.hotkey && a.minimize == b.minimize;
}

// Only names go into the text, for the failure message. Two lists that read alike there differ in
// some other field of an item.
std::string Describe(const std::vector<emu::ProgmanGroup> &groups) {
    std::string out;
    for (const auto &group : groups) {
        out += group.name + ":";
        for (const auto &item : group.items)
            out += " " + item.name;
        out += "\n";
    }
    return out;
}

// Runs after each execute, refused ones included, since a command that fails halfway must leave
// sound groups too.
void CheckSound(const emu::ProgramManager &pm) {
    const auto &groups = pm.groups();
    for (std::size_t i = 0; i < groups.size(); ++i) {
        Check(!groups[i].name.empty(), "a group without a name");
        // Looking only at earlier groups takes each pair once: three groups give (1,0), (2,0) and
        // (2,1).
        for (std::size_t j = 0; j < i; ++j)
            Check(!emu::SameProgmanName(groups[i].name, groups[j].name),
                  "two groups named " + Show(groups[i].name));
        for (const auto &item : groups[i].items)
            Check(!item.name.empty() && !item.command_line.empty() &&
                      item.x.has_value() == item.y.has_value(),
                  "an item that is not whole in " + Show(groups[i].name));
    }
    // Compares addresses, not names: the active group must be the very object that the lookup
    // finds. Having no active group is fine.
    if (const emu::ProgmanGroup *active = pm.active_group())
        Check(pm.group(active->name) == active, "the active group is not one of the groups");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    // Groups saved by the input before this one would otherwise be loaded as if they were part of
    // this run.
    fuzz::Wipe(fuzz::Prefix());
    const std::filesystem::path folder = fuzz::Prefix() / "progman";
    emu::ProgramManager pm;
    pm.load(folder);
    std::size_t start = 0;
    // The test is <= so that an empty input still runs one empty execute, and an input ending in
    // NUL runs an empty one last. For "a", NUL, "b" the start goes 0, 2, 4 and the loop ends after
    // two executes.
    for (int executes = 0; start <= input.size() && executes < 64; ++executes) {
        std::size_t end = input.find('\0', start);
        if (end == std::string_view::npos)
            end = input.size();
        std::string_view text = input.substr(start, end - start);
        start = end + 1;

        auto commands = emu::ParseProgmanCommands(text);
        if (commands) {
            auto again = emu::ParseProgmanCommands(Canonical(*commands));
            Check(again.has_value() && Canonical(*again) == Canonical(*commands),
                  Show(text) + " written back as " + Show(Canonical(*commands)) +
                      " parses otherwise");
        }
        bool ok = pm.execute(text);
        // This holds one way only: a string that parses may still be refused by execute.
        Check(!ok || commands.has_value(), "an execute that does not parse succeeded");
        CheckSound(pm);
    }
    pm.flush();
    Check(pm.unsaved_report().empty(), "a change was not written: " + pm.unsaved_report());

    emu::ProgramManager fresh;
    fresh.load(folder);
    // Groups are looked up by name, so their order may differ, but items must keep theirs. With
    // equal counts and unique names, finding each group means none is extra. The loops test same
    // first, which also keeps a null g from being used.
    bool same = fresh.groups().size() == pm.groups().size();
    for (std::size_t i = 0; same && i < pm.groups().size(); ++i) {
        const emu::ProgmanGroup *g = fresh.group(pm.groups()[i].name);
        same =
            g && g->name == pm.groups()[i].name && g->items.size() == pm.groups()[i].items.size();
        for (std::size_t k = 0; same && k < g->items.size(); ++k)
            same = SameItems(g->items[k], pm.groups()[i].items[k]);
    }
    Check(same, "the group files give back " + Show(Describe(fresh.groups())) + " for " +
                    Show(Describe(pm.groups())));
    return 0;
}
