/* install_log.cpp -- the install log: every file the installation creates
   becomes one subkey of "Viewlark\installed" under the classes root, named
   by its path inside the destination with the separators turned into "$". */
#include "startup/setup.h"

static const char InstallLogKey[] = "Viewlark\\installed";

LONG LogInstalledFile(LPCSTR installedPath) {
    char name[PATH_SIZE];
    LPCSTR rest;
    std::int16_t skip, length, i;
    HKEY key;
    LONG status;

    if (installedPath == 0)
        return ERROR_INVALID_PARAMETER;

    /* DestinationPath starts every path we are given; drop it and the one
       separator after it. Never step over the terminator, should a caller
       pass a shorter path after all. */
    skip = lstrlen(InstallState.DestinationPath);
    rest = installedPath;
    for (i = 0; i < skip && *rest != '\0'; i++)
        rest++;
    if (*rest == '\\' || *rest == '/')
        rest++;

    /* The rest always fits a path buffer; a longer one is not a path we
       built, and a cut name would log a file that does not exist. */
    for (length = 0; rest[length] != '\0'; length++) {
        if (length == PATH_SIZE - 1)
            return ERROR_INVALID_PARAMETER;
        name[length] = rest[length];
    }
    name[length] = '\0';
    /* Nothing left names no file: an empty subkey name would set the value
       of "Viewlark\installed" itself. */
    if (length == 0)
        return ERROR_INVALID_PARAMETER;

    for (i = 0; name[i] != '\0'; i++)
        if (name[i] == '\\' || name[i] == '/')
            name[i] = '$';

    status = RegCreateKey(HKEY_CLASSES_ROOT, InstallLogKey, &key);
    if (status != ERROR_SUCCESS)
        return status;
    RegSetValue(key, name, REG_SZ, "", 1); /* a failed record is not the copy's concern */
    return RegCloseKey(key);
}
