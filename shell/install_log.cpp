/* install_log.cpp -- the install log: every file the installation creates
   becomes one subkey of "Viewlark\installed" under the classes root, named
   by its path inside the destination with the separators turned into "$". */
#include "startup/setup.h"

static const char InstallLogKey[] = "Viewlark\\installed";

/* The logged name of `installedPath` into `name` (PATH_SIZE bytes): 0, or
   ERROR_INVALID_PARAMETER for a path that names no file of ours. */
static LONG LoggedName(LPCSTR installedPath, LPSTR name) {
    LPCSTR rest;
    std::int16_t skip, length, i;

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
       built, and a cut name would log a file that does not exist. The
       separators become "$" on the way. */
    for (length = 0; rest[length] != '\0'; length++) {
        if (length == PATH_SIZE - 1)
            return ERROR_INVALID_PARAMETER;
        name[length] = (rest[length] == '\\' || rest[length] == '/') ? '$' : rest[length];
    }
    name[length] = '\0';
    /* Nothing left names no file: an empty subkey name would set the value
       of "Viewlark\installed" itself. */
    if (length == 0)
        return ERROR_INVALID_PARAMETER;
    return ERROR_SUCCESS;
}

/* The logged name of `installedPath` into `name` (PATH_SIZE bytes) and the
   log's key into `key`, created if `create` is set. */
static LONG OpenInstallLog(LPCSTR installedPath, BOOL create, LPSTR name, HKEY *key) {
    LONG status;

    status = LoggedName(installedPath, name);
    if (status != ERROR_SUCCESS)
        return status;
    if (create)
        return RegCreateKey(HKEY_CLASSES_ROOT, InstallLogKey, key);
    return RegOpenKey(HKEY_CLASSES_ROOT, InstallLogKey, key);
}

LONG LogInstalledFile(LPCSTR installedPath) {
    char name[PATH_SIZE];
    HKEY key;
    LONG status;

    status = OpenInstallLog(installedPath, TRUE, name, &key);
    if (status != ERROR_SUCCESS)
        return status;
    RegSetValue(key, name, REG_SZ, "", 1); /* a failed record is not the copy's concern */
    return RegCloseKey(key);
}

LONG UnlogInstalledFile(LPCSTR installedPath) {
    char name[PATH_SIZE];
    HKEY key;
    LONG status;

    /* No log, no record to take back: nothing is created for it. */
    status = OpenInstallLog(installedPath, FALSE, name, &key);
    if (status != ERROR_SUCCESS)
        return status;
    RegDeleteKey(key, name); /* absent already is just as good */
    return RegCloseKey(key);
}
