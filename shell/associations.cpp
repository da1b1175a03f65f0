/* associations.cpp -- the product's class "Viewlark", its open command, and
   the chosen extensions pointed at it with their previous classes backed up. */
#include "startup/setup.h"

#define CLASS_NAME "Viewlark"
#define KEY_NAME_SIZE 200
#define WORK_SIZE 260
#define BACKUP_NAME_SIZE 100
#define BACKUP_PREFIX "Viewlark\\license\\install\\"
#define BACKUP_PREFIX_LENGTH 25
#define GMEM_DDESHARE 0x2000

static LPCSTR const Extensions[ASSOCIATION_COUNT] = {
    ".gif", ".jpg", ".pcx", ".png", ".bmp", ".rle", ".dib", ".tif", ".tga", ".pcd",
};

/* Copies a key path into the 200-byte key name buffer; FALSE when it does not fit. */
static BOOL CopyKeyName(LPSTR keyName, LPCSTR keyPath) {
    if (lstrlen(keyPath) >= KEY_NAME_SIZE)
        return FALSE;
    lstrcpy(keyName, keyPath);
    return TRUE;
}

std::int16_t SetClassKeyValue(LPCSTR keyPath, LPCSTR value) {
    char keyName[KEY_NAME_SIZE];
    HKEY key;

    if (RegCreateKey(HKEY_CLASSES_ROOT, CLASS_NAME, &key) == ERROR_SUCCESS) {
        RegSetValue(key, 0, REG_SZ, CLASS_NAME, 0);
        RegCloseKey(key);
    }
    if (!CopyKeyName(keyName, keyPath))
        return -1;
    if (RegCreateKey(HKEY_CLASSES_ROOT, keyName, &key) != ERROR_SUCCESS)
        return -1;
    RegSetValue(key, 0, REG_SZ, value, 0);
    RegCloseKey(key);
    return 0;
}

std::int16_t QueryClassKeyValue(LPCSTR keyPath, LPSTR buffer, DWORD bufferSize) {
    char keyName[KEY_NAME_SIZE];
    HKEY key;
    LONG length;

    if (bufferSize == 0 || !CopyKeyName(keyName, keyPath))
        return -1;
    if (RegOpenKey(HKEY_CLASSES_ROOT, keyName, &key) != ERROR_SUCCESS)
        return -1;
    length = (LONG)bufferSize;
    /* A value that cannot be read is an empty class. */
    if (RegQueryValue(key, 0, buffer, &length) != ERROR_SUCCESS || length < 0)
        length = 0;
    /* The text ends where the read says; the terminator stays inside. */
    buffer[(DWORD)length < bufferSize ? (DWORD)length : bufferSize - 1] = '\0';
    RegCloseKey(key);
    return 0;
}

void AssociateExtensions(void) {
    static char backupName[BACKUP_NAME_SIZE] = BACKUP_PREFIX;
    HGLOBAL block;
    LPSTR work;
    std::int16_t k;

    /* A main program path that leaves no room for the five characters of
       the open command would give a command that starts nothing: then
       nothing is associated at all. */
    if (lstrlen(InstallState.MainProgramPath) + 5 >= WORK_SIZE)
        return;
    block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, WORK_SIZE);
    if (block == 0)
        return;
    work = (LPSTR)GlobalLock(block);
    if (work == 0) {
        GlobalFree(block);
        return;
    }
    lstrcpy(work, InstallState.MainProgramPath);
    lstrcat(work, " \"%1\"");
    SetClassKeyValue(CLASS_NAME "\\shell\\open\\command", work);
    for (k = 0; k < ASSOCIATION_COUNT; k++) {
        if (InstallState.AssociationFlags[k] == 0)
            continue;
        if (QueryClassKeyValue(Extensions[k], work, WORK_SIZE) != 0)
            work[0] = '\0';
        if (lstrcmp(work, CLASS_NAME) != 0) {
            lstrcpy(backupName + BACKUP_PREFIX_LENGTH, Extensions[k]);
            SetClassKeyValue(backupName, work);
        }
        SetClassKeyValue(Extensions[k], CLASS_NAME);
    }
    GlobalUnlock(block);
    GlobalFree(block);
}
