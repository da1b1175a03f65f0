/* classes.cpp -- the registration database: the extensions still pointing
   at "Viewlark" go back to the class each had before, and the class goes. */
#include <cstring>

#include "uninstall/steps.h"

#define CLASS_NAME "Viewlark"
#define BACKUP_PREFIX "Viewlark\\license\\install\\"
#define VALUE_SIZE 260

LPCSTR const UninstallExtensions[UNINSTALL_EXTENSIONS] = {".gif", ".jpg", ".pcx", ".png", ".bmp",
                                                          ".rle", ".dib", ".tif", ".tga", ".pcd"};

/* The default value of `keyPath`; FALSE when there is no such key. */
static BOOL QueryKey(LPCSTR keyPath, LPSTR value) {
    HKEY key;
    LONG size = VALUE_SIZE;

    value[0] = '\0';
    if (RegOpenKey(HKEY_CLASSES_ROOT, keyPath, &key) != ERROR_SUCCESS)
        return FALSE;
    if (RegQueryValue(key, NULL, value, &size) != ERROR_SUCCESS)
        value[0] = '\0';
    value[VALUE_SIZE - 1] = '\0';
    RegCloseKey(key);
    return TRUE;
}

static BOOL HasSubkeys(LPCSTR keyPath) {
    char name[VALUE_SIZE];
    HKEY key;
    BOOL any;

    if (RegOpenKey(HKEY_CLASSES_ROOT, keyPath, &key) != ERROR_SUCCESS)
        return FALSE;
    any = RegEnumKey(key, 0, name, sizeof name) == ERROR_SUCCESS;
    RegCloseKey(key);
    return any;
}

BOOL IsViewlarkInstalled(void) {
    HKEY key;

    if (RegOpenKey(HKEY_CLASSES_ROOT, CLASS_NAME, &key) != ERROR_SUCCESS)
        return FALSE;
    RegCloseKey(key);
    return TRUE;
}

void RestoreExtensions(void) {
    char value[VALUE_SIZE];
    char backup[VALUE_SIZE];
    char backupKey[100];
    int i;

    for (i = 0; i < UNINSTALL_EXTENSIONS; i++) {
        LPCSTR extension = UninstallExtensions[i];
        BOOL hasBackup;

        lstrcpy(backupKey, BACKUP_PREFIX);
        lstrcat(backupKey, extension);
        hasBackup = QueryKey(backupKey, backup);
        if (!QueryKey(extension, value))
            continue;
        if (lstrcmp(value, CLASS_NAME) != 0) {
            /* Ours once, another program's now: it keeps it. */
            if (hasBackup) {
                if (UninstallState.ExtensionsLeft)
                    lstrcat(UninstallState.Left, ", ");
                lstrcat(UninstallState.Left, extension);
                UninstallState.ExtensionsLeft++;
            }
            continue;
        }
        if (hasBackup && backup[0] != '\0') {
            RegSetValue(HKEY_CLASSES_ROOT, extension, REG_SZ, backup, (DWORD)lstrlen(backup));
            UninstallState.ExtensionsRestored++;
        } else if (HasSubkeys(extension)) {
            /* Keys below it are not ours to take: only the class goes. */
            RegSetValue(HKEY_CLASSES_ROOT, extension, REG_SZ, "", 0);
            UninstallState.ExtensionsDeleted++;
        } else {
            RegDeleteKey(HKEY_CLASSES_ROOT, extension);
            UninstallState.ExtensionsDeleted++;
        }
    }
}

/* Does the record stay: its file could not be deleted? Past the names noted,
   every record stays; a later run passes over the files already gone. */
static BOOL LoggedFileStays(LPCSTR name) {
    WORD f;

    if (UninstallState.FilesFailed > UNINSTALL_NAMED)
        return TRUE;
    for (f = 0; f < UninstallState.FilesFailed; f++)
        if (lstrcmp(UninstallState.Failed[f], name) == 0)
            return TRUE;
    return FALSE;
}

void RemoveClass(void) {
    char name[UNINSTALL_PATH];
    HKEY log;
    DWORD index = 0;

    if (UninstallState.FilesFailed == 0) {
        RegDeleteKey(HKEY_CLASSES_ROOT, CLASS_NAME);
        return;
    }
    /* Files that could not go keep their records, so a later run finds them. */
    RegDeleteKey(HKEY_CLASSES_ROOT, "Viewlark\\shell");
    RegDeleteKey(HKEY_CLASSES_ROOT, "Viewlark\\license");
    if (RegOpenKey(HKEY_CLASSES_ROOT, "Viewlark\\installed", &log) != ERROR_SUCCESS)
        return;
    while (RegEnumKey(log, index, name, sizeof name) == ERROR_SUCCESS) {
        if (LoggedFileStays(name))
            index++;
        else
            RegDeleteKey(log, name);
    }
    RegCloseKey(log);
}
