/* programs_entry.cpp -- the product's entry in Windows' list of installed
   programs, with the uninstall command of its group item. */
#include <cstring>

#include "startup/setup.h"

/* The main program as a command line's first word (quoted when it holds a
   blank, as Windows reads the list's commands), then `arguments`. */
static BOOL ComposeCommand(LPSTR command, std::size_t size, LPCSTR arguments) {
    LPCSTR path = InstallState.MainProgramPath;
    BOOL quote = std::strchr(path, ' ') != NULL;

    if ((std::size_t)lstrlen(path) + lstrlen(arguments) + 3 > size)
        return FALSE;
    command[0] = '\0';
    if (quote)
        lstrcat(command, "\"");
    lstrcat(command, path);
    if (quote)
        lstrcat(command, "\"");
    lstrcat(command, arguments);
    return TRUE;
}

void RegisterUninstallEntry(void) {
    char uninstall[PATH_SIZE + 16], quiet[PATH_SIZE + 16];
    UNINSTALLENTRY entry;

    if (!ComposeCommand(uninstall, sizeof uninstall, " . -u") ||
        !ComposeCommand(quiet, sizeof quiet, " . -u -s"))
        return;
    entry.keyName = "Viewlark";
    entry.displayName = "Viewlark";
    entry.installLocation = InstallState.DestinationPath;
    entry.uninstallString = uninstall;
    entry.quietUninstallString = quiet;
    entry.displayIcon = InstallState.MainProgramPath;
    /* The archive's total, rounded up to whole kilobytes. */
    entry.estimatedKilobytes = InstallState.TotalSize / 1024 + (InstallState.TotalSize % 1024 != 0);
    /* The list is a convenience: the installation goes on without it. */
    RegSetUninstallEntry(&entry);
}
