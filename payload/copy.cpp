/* copy.cpp -- every archive entry written as a file under DestinationPath,
   each one logged as soon as it is open, then the data file's record, which
   the copy takes out first. */
#include <cstdio>

#include "payload/archive.h"
#include "startup/setup.h"

#define CHUNK_SIZE 2048
#define MESSAGE_SIZE 200

static BOOL EndsWithSeparator(LPCSTR path) {
    std::int16_t length = lstrlen(path);
    char last;

    if (length == 0)
        return FALSE;
    last = path[length - 1];
    return last == '\\' || last == '/' || last == ':';
}

/* Appends `part` (of `length` characters, -1 for all of it) to `path`;
   FALSE, leaving `path` as it was, when the result would not fit. */
static BOOL AppendPart(LPSTR path, LPCSTR part, std::int16_t length) {
    std::int16_t used = lstrlen(path), i;

    if (length < 0)
        length = lstrlen(part);
    if (used + length >= PATH_SIZE)
        return FALSE;
    for (i = 0; i < length; i++)
        path[used + i] = part[i];
    path[used + length] = '\0';
    return TRUE;
}

/* DestinationPath[\]NAME, or DestinationPath[\]SUBDIR\NAME after making
   SUBDIR. FALSE when the path does not fit. */
static BOOL BuildEntryPath(LPCSTR name, LPSTR path) {
    std::int16_t mark;

    lstrcpy(path, InstallState.DestinationPath);
    if (!EndsWithSeparator(path) && !AppendPart(path, "\\", -1))
        return FALSE;
    for (mark = 0; name[mark] != '\0' && name[mark] != '!'; mark++)
        ;
    if (name[mark] == '\0')
        return AppendPart(path, name, -1);
    if (!AppendPart(path, name + mark + 1, -1))
        return FALSE;
    FsMakeDir(path);
    return AppendPart(path, "\\", -1) && AppendPart(path, name, mark);
}

static void ReportCreateFailure(HFILE result, LPCSTR path) {
    char message[MESSAGE_SIZE];

    /* A long path is cut at the buffer's end rather than overrun it. */
    std::snprintf(message, sizeof message, LookupMessage("errDest"), (int)result, path);
    ReportFailureText(message);
}

static void ReleaseChunk(HGLOBAL block) {
    GlobalUnlock(block);
    GlobalFree(block);
}

/* One entry whose header has been read: 0, or -1 after its report. */
static std::int16_t CopyEntry(const ARCHIVEENTRY *entry, COPYPROGRESS progress) {
    char path[PATH_SIZE];
    HGLOBAL block;
    BYTE *chunk;
    HFILE file;
    DWORD size = entry->Size;

    /* A name that could leave the destination, or a size the signed chunk
       arithmetic cannot hold, is damage: nothing is created for it. */
    if (!IsValidEntryName(entry->Name) || size >= ARCHIVE_SIZE_LIMIT) {
        ReportFailure("corData");
        return -1;
    }
    block = GlobalAlloc(GMEM_MOVEABLE, CHUNK_SIZE);
    chunk = block ? (BYTE *)GlobalLock(block) : 0;
    if (chunk == 0) {
        if (block)
            GlobalFree(block);
        ReportFailure("noMem");
        return -1;
    }
    if (!BuildEntryPath(entry->Name, path)) {
        ReportCreateFailure(-1, path);
        ReleaseChunk(block);
        return -1;
    }
    if (InstallState.MainProgramPath[0] == '\0')
        lstrcpy(InstallState.MainProgramPath, path);
    FsSetAttributes(path, 0);
    FsDelete(path);
    file = FsOpen(path, O_BINARY | O_TRUNC | O_CREAT | O_WRONLY, SH_DENYNO, S_IREAD | S_IWRITE);
    if (file <= 0) {
        ReportCreateFailure(file, path);
        ReleaseChunk(block);
        return -1;
    }
    LogInstalledFile(path);
    while (size != 0) {
        WORD count = (WORD)(size > CHUNK_SIZE ? CHUNK_SIZE : size);
        /* Written straight from the inflated bytes where they lie whole,
           else copied into the chunk first: the same writes either way. */
        const BYTE *data = TakePayload(count);
        if (data == 0) {
            /* A stream that breaks inside the data must not leave stale
               bytes in the file and pass for a good copy. */
            if (ReadPayload(chunk, count) != count) {
                _lclose(file);
                ReleaseChunk(block);
                ReportFailure("corData");
                return -1;
            }
            data = chunk;
        }
        if (_hwrite(file, data, (LONG)count) != (LONG)count) {
            _lclose(file);
            ReleaseChunk(block);
            ReportFailure("errDest2");
            return -1;
        }
        size -= count;
        progress();
    }
    _lclose(file);
    ReleaseChunk(block);
    return 0;
}

std::int16_t CopyArchive(COPYPROGRESS progress) {
    ARCHIVEENTRY entry;
    char path[PATH_SIZE];
    std::int16_t i;

    /* The entry counter is signed 16-bit: a larger count is no archive of ours. */
    if (InstallState.EntryCount > ARCHIVE_ENTRY_LIMIT) {
        ReportFailure("corData");
        return -1;
    }
    /* The data file's record says the copy ended. Taken out before the
       first file is replaced, a copy killed over an earlier installation
       cannot pass for a complete one. */
    lstrcpy(path, InstallState.DestinationPath);
    if (AppendPart(path, "\\DEF.VKD", -1))
        UnlogInstalledFile(path);
    for (i = 0; i < (std::int16_t)InstallState.EntryCount; i++) {
        if (ReadEntryHeader(&entry) != 0) {
            ReportFailure("corData");
            return -1;
        }
        if (CopyEntry(&entry, progress) != 0)
            return -1;
    }
    /* The stream must end here with its check value intact, or the product
       on disk is not the one that was packed. */
    if (FinishPayload() != 0) {
        ReportFailure("corData");
        return -1;
    }
    lstrcpy(path, InstallState.DestinationPath);
    if (AppendPart(path, "\\DEF.VKD", -1))
        LogInstalledFile(path);
    return 0;
}
