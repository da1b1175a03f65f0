/* files.cpp -- the product's files: every file the install log names under
   the destination, then the folders that removal left empty, then a look at
   what stayed. DOS calls go through the long-file-name function first and
   the classic one when DOS has no long file names. */
#include <cstring>

#include "uninstall/steps.h"

#define DOS_LFN_ABSENT 0x7100
#define DOS_FILE_NOT_FOUND 0x02
#define DOS_PATH_NOT_FOUND 0x03
#define ATTR_HIDDEN 0x02
#define ATTR_SYSTEM 0x04
#define ATTR_DIRECTORY 0x10

/* The long-file-name search record: attributes first, the long name at 2Ch. */
#define FIND_RECORD_SIZE 0x13E
#define FIND_NAME_OFFSET 0x2C

static WORD UninstallDosCall(DOSREGS *regs, WORD lfnFunction, WORD classicFunction) {
    DOSREGS arguments = *regs;

    if (UninstallState.LongFileNames) {
        regs->ax = lfnFunction;
        regs->carry = 1;
        DOS3Call(regs);
        if (!regs->carry)
            return 0;
        if (regs->ax != DOS_LFN_ABSENT)
            return regs->ax;
        UninstallState.LongFileNames = FALSE;
        *regs = arguments;
    }
    if (classicFunction == 0)
        return DOS_LFN_ABSENT;
    regs->ax = classicFunction;
    regs->carry = 0;
    DOS3Call(regs);
    return regs->carry ? regs->ax : 0;
}

static BOOL IsMissing(WORD error) {
    return error == DOS_FILE_NOT_FOUND || error == DOS_PATH_NOT_FOUND;
}

static BOOL IsRoot(LPCSTR path) {
    std::size_t n = std::strlen(path);
    return n <= 3 && n >= 2 && path[1] == ':';
}

/* `destination`, a separator unless it ends in one, `rest`; FALSE when it
   does not fit. */
static BOOL JoinPath(LPSTR out, LPCSTR destination, LPCSTR rest) {
    std::size_t n = std::strlen(destination);
    BOOL separator = n > 0 && destination[n - 1] != '\\' && destination[n - 1] != '/' &&
                     destination[n - 1] != ':';
    if (n + (separator ? 1 : 0) + std::strlen(rest) >= UNINSTALL_PATH)
        return FALSE;
    lstrcpy(out, destination);
    if (separator)
        lstrcat(out, "\\");
    lstrcat(out, rest);
    return TRUE;
}

/* A logged name stays inside the destination: no drive, no empty part, no
   "." or ".." part. The log lives in a database any program may write. */
static BOOL IsSafeLoggedName(LPCSTR name) {
    LPCSTR part = name;

    if (*name == '\0' || std::strchr(name, ':') != NULL || std::strchr(name, '\\') != NULL ||
        std::strchr(name, '/') != NULL)
        return FALSE;
    for (;;) {
        LPCSTR end = std::strchr(part, '$');
        std::size_t length = end ? (std::size_t)(end - part) : std::strlen(part);
        if (length == 0 || (length == 1 && part[0] == '.') ||
            (length == 2 && part[0] == '.' && part[1] == '.'))
            return FALSE;
        if (!end)
            return TRUE;
        part = end + 1;
    }
}

static void NoteName(char names[UNINSTALL_NAMED][UNINSTALL_PATH], WORD count, LPCSTR name) {
    std::size_t n = std::strlen(name);

    if (count >= UNINSTALL_NAMED)
        return;
    if (n >= UNINSTALL_PATH)
        n = UNINSTALL_PATH - 1;
    std::memcpy(names[count], name, n);
    names[count][n] = '\0';
}

/* Every folder on the way from the destination to `path`, each kept once. */
static void NoteFolders(LPCSTR path) {
    std::size_t base = std::strlen(UninstallState.Destination);
    std::size_t i;
    WORD f;

    for (i = std::strlen(path); i > base; i--) {
        if (path[i] != '\\')
            continue;
        char folder[UNINSTALL_PATH];
        std::memcpy(folder, path, i);
        folder[i] = '\0';
        for (f = 0; f < UninstallState.FolderCount; f++)
            if (lstrcmp(UninstallState.Folders[f], folder) == 0)
                break;
        if (f == UninstallState.FolderCount && f < UNINSTALL_FOLDERS) {
            lstrcpy(UninstallState.Folders[f], folder);
            UninstallState.FolderCount++;
        }
    }
}

/* 0 when the file is gone now, DOS_FILE_NOT_FOUND when it was not there,
   else the DOS error. Read-only is cleared first, so DOS lets it go. */
static WORD DeleteFile(LPCSTR path) {
    DOSREGS regs = {};
    WORD error;

    regs.ds_dx = path;
    regs.bx = 1; /* 7143h: set */
    regs.cx = 0;
    error = UninstallDosCall(&regs, 0x7143, 0x4301);
    if (IsMissing(error))
        return DOS_FILE_NOT_FOUND;
    regs = DOSREGS{};
    regs.ds_dx = path;
    regs.si = 0; /* 7141h: the name as it is */
    error = UninstallDosCall(&regs, 0x7141, 0x4100);
    return IsMissing(error) ? DOS_FILE_NOT_FOUND : error;
}

static void RemoveLoggedFile(LPCSTR name) {
    char path[UNINSTALL_PATH];
    char literal[UNINSTALL_PATH];
    WORD error;
    std::size_t i;

    if (!IsSafeLoggedName(name) || !JoinPath(path, UninstallState.Destination, name))
        return;
    lstrcpy(literal, path);
    /* The log flattened each separator into "$"; a "$" of a file's own name
       looks the same, so the name as it stands is tried when the other is
       not there. */
    for (i = std::strlen(UninstallState.Destination); path[i]; i++)
        if (path[i] == '$')
            path[i] = '\\';
    NoteFolders(path);
    error = DeleteFile(path);
    if (error == DOS_FILE_NOT_FOUND && lstrcmp(path, literal) != 0)
        error = DeleteFile(literal);
    if (error == 0) {
        UninstallState.FilesRemoved++;
    } else if (error != DOS_FILE_NOT_FOUND) {
        NoteName(UninstallState.Failed, UninstallState.FilesFailed, name);
        UninstallState.FilesFailed++;
    }
}

void RemoveLoggedFiles(void) {
    char name[UNINSTALL_PATH];
    HKEY log;
    DWORD index;

    if (RegOpenKey(HKEY_CLASSES_ROOT, "Viewlark\\installed", &log) != ERROR_SUCCESS)
        return;
    for (index = 0; RegEnumKey(log, index, name, sizeof name) == ERROR_SUCCESS; index++)
        RemoveLoggedFile(name);
    RegCloseKey(log);
}

static BOOL RemoveFolder(LPCSTR path) {
    DOSREGS regs = {};

    regs.ds_dx = path;
    return UninstallDosCall(&regs, 0x713A, 0x3A00) == 0;
}

void RemoveEmptiedFolders(void) {
    WORD f, g;

    /* The deepest first: a folder empties when those inside it have gone. */
    for (f = 0; f < UninstallState.FolderCount; f++)
        for (g = (WORD)(f + 1); g < UninstallState.FolderCount; g++)
            if (std::strlen(UninstallState.Folders[g]) > std::strlen(UninstallState.Folders[f])) {
                char swap[UNINSTALL_PATH];
                lstrcpy(swap, UninstallState.Folders[f]);
                lstrcpy(UninstallState.Folders[f], UninstallState.Folders[g]);
                lstrcpy(UninstallState.Folders[g], swap);
            }
    for (f = 0; f < UninstallState.FolderCount; f++)
        RemoveFolder(UninstallState.Folders[f]);
    if (!IsRoot(UninstallState.Destination))
        UninstallState.DestinationRemoved = RemoveFolder(UninstallState.Destination);
}

/* One entry of a search: a file is noted, a folder looked into while
   `depth` allows. */
static void ListEntry(LPCSTR folder, LPCSTR shown, int depth, const BYTE *record);

/* The files in `folder` and, `depth` levels on, in its folders, each named
   by its path below the destination. */
static void ListFolder(LPCSTR folder, LPCSTR shown, int depth) {
    char spec[UNINSTALL_PATH];
    BYTE record[FIND_RECORD_SIZE];
    DOSREGS regs = {};
    WORD handle;

    if (!JoinPath(spec, folder, "*.*"))
        return;
    regs.ds_dx = spec;
    regs.cx = ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY;
    regs.si = 1; /* times as DOS keeps them */
    regs.es_di = record;
    if (UninstallDosCall(&regs, 0x714E, 0) != 0)
        return;
    handle = regs.ax;
    for (;;) {
        record[FIND_RECORD_SIZE - 1] = '\0';
        ListEntry(folder, shown, depth, record);
        regs = DOSREGS{};
        regs.ax = 0x714F;
        regs.bx = handle;
        regs.es_di = record;
        DOS3Call(&regs);
        if (regs.carry)
            break;
    }
    regs = DOSREGS{};
    regs.ax = 0x71A1;
    regs.bx = handle;
    DOS3Call(&regs);
}

static void ListEntry(LPCSTR folder, LPCSTR shown, int depth, const BYTE *record) {
    LPCSTR name = (LPCSTR)record + FIND_NAME_OFFSET;
    char inner[UNINSTALL_PATH];
    char innerShown[UNINSTALL_PATH];

    if (lstrcmp(name, ".") == 0 || lstrcmp(name, "..") == 0 || !JoinPath(inner, folder, name))
        return;
    if (*shown) {
        if (!JoinPath(innerShown, shown, name))
            return;
    } else {
        lstrcpy(innerShown, name); /* no longer than `inner` */
    }
    if (record[0] & ATTR_DIRECTORY) {
        if (depth > 0)
            ListFolder(inner, innerShown, depth - 1);
        return;
    }
    NoteName(UninstallState.Kept, UninstallState.FilesKept, innerShown);
    UninstallState.FilesKept++;
}

void ListKeptFiles(void) {
    if (UninstallState.DestinationRemoved || IsRoot(UninstallState.Destination))
        return;
    ListFolder(UninstallState.Destination, "", 3);
    /* Folders only, or a DOS that cannot search: the folder is what stays. */
    UninstallState.FolderKept = UninstallState.FilesKept == 0;
}
