// main.cpp -- vlrk-progman: Program Manager of the emulated machine on the
// command line. It lists the groups and their items and starts an item as
// Program Manager does when one is opened: its command line goes to WinExec,
// the program first, the rest as one argument.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/emulated/dde/groups.h"
#include "platform/emulated/kernel.h"
#include "platform/emulated/machine.h"

namespace {

// Lists the program groups of the emulated machine, or starts a command line on it and passes on
// the exit status. main() settles help and usage errors before it builds the machine. After that,
// one argument lists a group, two find an item through FindItem and hand its command line to
// Start, and --run gives its line to Start directly. These branches only set a status, so that
// they all meet at the shutdown before main() returns.
constexpr char kUsage[] =
    "usage: vlrk-progman [GROUP [ITEM]]\n"
    "       vlrk-progman --run COMMAND-LINE\n"
    "Program Manager of the emulated machine in WIN16_PREFIX (else ~/.vlrk16).\n"
    "  (nothing)      every group and its items, numbered\n"
    "  GROUP          that group's items\n"
    "  GROUP ITEM     opens the item, named or numbered as listed, as Program\n"
    "                 Manager does, and exits with the program's exit status\n"
    "  --run LINE     starts a command line as File, Run does\n";

// Numbers start at 1 in each group and are the ones FindItem accepts.
void List(const emu::ProgmanGroup &group) {
    std::printf("%s\n", group.name.c_str());
    int number = 1;
    for (const emu::ProgmanItem &item : group.items)
        std::printf("  %2d  %-24s %s\n", number++, item.name.c_str(), item.command_line.c_str());
}

// Names are tried before numbers, so an item named "2" is found ahead of the second item. The
// result points into group.items, or is null when nothing matches.
const emu::ProgmanItem *FindItem(const emu::ProgmanGroup &group, std::string_view wanted) {
    for (const emu::ProgmanItem &item : group.items)
        if (emu::SameProgmanName(item.name, wanted))
            return &item;
    char *end = nullptr;
    std::string text(wanted);
    long number = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number: "3x" stops at the x and is refused. "0" and "-1" fail the
    // lower bound, and a number too large for long comes back as LONG_MAX, which the size check
    // turns away.
    if (!text.empty() && *end == '\0' && number >= 1 &&
        static_cast<std::size_t>(number) <= group.items.size())
        return &group.items[static_cast<std::size_t>(number - 1)];
    return nullptr;
}

int Start(const std::string &line) {
    int status = 0;
    std::uint16_t result = emu::StartCommandLine(line, &status);
    // WinExec's convention: values up to 32 are errors, larger ones mean the program started. Only
    // then does status hold the program's own exit status.
    if (result <= 32) {
        std::fprintf(stderr, "vlrk-progman: cannot start %s (%s)\n", line.c_str(),
                     result == 2 ? "no such file" : "not a program of this machine");
        return 125;
    }
    return status;
}

} // namespace

int main(int argc, char **argv) {
    std::string_view first = argc > 1 ? argv[1] : "";
    if (first == "-h" || first == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // argc counts the program's name, so --run needs exactly one argument after it; a command line
    // with spaces has to be quoted in the shell.
    if (argc > 3 || (first == "--run" && argc != 3)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    emu::MachineConfig config;
    config.load_environment = false; // the started program reads WIN16_SCRIPT, not we
    emu::ResetMachine(config);
    int status = 0;
    if (first == "--run") {
        status = Start(argv[2]);
    } else if (argc == 1) {
        const auto &groups = emu::TheMachine().dde.progman().groups();
        if (groups.empty())
            std::printf("Program Manager has no groups.\n");
        for (const emu::ProgmanGroup &group : groups)
            List(group);
    } else if (const emu::ProgmanGroup *group = emu::TheMachine().dde.progman().group(argv[1])) {
        if (argc == 2) {
            List(*group);
        } else if (const emu::ProgmanItem *item = FindItem(*group, argv[2])) {
            status = Start(item->command_line);
        } else {
            std::fprintf(stderr, "vlrk-progman: the group %s has no item %s\n", group->name.c_str(),
                         argv[2]);
            status = 2;
        }
    } else {
        std::fprintf(stderr, "vlrk-progman: Program Manager has no group %s\n", argv[1]);
        status = 2;
    }
    // Comes after the last use of the group and item pointers, which were obtained from the
    // machine.
    emu::ShutdownMachine();
    return status;
}
