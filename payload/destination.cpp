/* destination.cpp -- the destination directory: trimmed, expanded to a full
   path, and every level of it created before the copy. */
#include <cstring>

#include "formats/windows_names.h"
#include "startup/setup.h"

#define CURDIR_SIZE PATH_SIZE /* 7147h fills up to 260 bytes; 47h 64 of them */

static BOOL IsSeparator(char c) {
    return c == '\\' || c == '/';
}

static BOOL IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

static char UpperLetter(char c) {
    return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
}

/* The current drive's letter (19h). */
static char CurrentDrive(void) {
    DOSREGS regs = {};

    regs.ax = 0x1900;
    DOS3Call(&regs);
    return (char)('A' + (LOBYTE(regs.ax) % 26));
}

/* The current directory of drive (a letter) into directory (CURDIR_SIZE
   bytes), without drive or leading backslash: 7147h when long file names are
   available, 47h when they are not or 7147h does not exist. 0, or -1 when
   the drive has none, for instance because it does not exist. */
static std::int16_t CurrentDirectory(char drive, LPSTR directory) {
    DOSREGS regs = {};

    /* 47h fills 64 bytes at the most: the rest of the buffer stays NUL. */
    std::memset(directory, 0, CURDIR_SIZE);
    regs.dx = (WORD)(UpperLetter(drive) - 'A' + 1);
    regs.ds_si = directory;
    if (FsDosCall(&regs, 0x7147, 0x4700) != 0)
        return -1;
    directory[CURDIR_SIZE - 1] = '\0';
    return 0;
}

/* One run of names, walked from its end: pending counts the ".." still to
   apply, and each name that survives them is counted (kept) and measured
   (length, with its separator). Only kept names are ever written. */
typedef struct tagNAMEWALK {
    std::int16_t pending;
    std::int16_t kept;
    LONG length;
} NAMEWALK;

/* Visits the names of text[0..end) from the last to the first; with out,
   also writes the surviving ones, each behind a backslash, so that they end
   at out[*position] (which moves back as names are written). */
static void WalkNames(LPCSTR text, std::int16_t end, NAMEWALK *walk, LPSTR out, LONG *position) {
    std::int16_t i = end;

    while (i > 0) {
        std::int16_t stop, start;

        while (i > 0 && IsSeparator(text[i - 1]))
            i--;
        stop = i;
        while (i > 0 && !IsSeparator(text[i - 1]))
            i--;
        start = i;
        if (stop == start)
            break;
        if (stop - start == 1 && text[start] == '.')
            continue;
        if (stop - start == 2 && text[start] == '.' && text[start + 1] == '.') {
            walk->pending++;
            continue;
        }
        if (walk->pending > 0) {
            walk->pending--;
            continue;
        }
        walk->kept++;
        walk->length += 1 + (stop - start);
        if (out != NULL) {
            *position -= stop - start;
            std::memcpy(out + *position, text + start, (std::size_t)(stop - start));
            *position -= 1;
            out[*position] = '\\';
        }
    }
}

/* Full-path expansion into expanded (PATH_SIZE bytes):
   - "" is the current directory of the current drive;
   - "D:\X" is absolute already (the drive is not examined);
   - "\X" is absolute on the current drive;
   - "X" and "D:X" go on from the current directory of the current drive or
     of drive D, which must be obtainable;
   - "\\server\share\X" keeps its server and share;
   "/" counts as "\", "." is dropped, ".." takes back the name before it
   (never above the root); no trailing separator except on a drive's root;
   the result must fit. 0, or -1 when the path cannot be expanded. expanded
   is written only on success and never past PATH_SIZE bytes. */
std::int16_t ExpandPath(LPCSTR path, LPSTR expanded) {
    char root[PATH_SIZE];
    char directory[CURDIR_SIZE];
    std::int16_t rootLength;
    LPCSTR rest;
    BOOL relative = FALSE;
    NAMEWALK walk = {0, 0, 0};
    LONG total, position;
    std::size_t restLength;

    directory[0] = '\0';
    if (std::strlen(path) >= 0x7FFF) /* far beyond any path; keeps the 16-bit indexes sound */
        return -1;
    if (IsSeparator(path[0]) && IsSeparator(path[1])) {
        /* \\server\share: both names present, copied as they are. */
        std::int16_t i = 2, serverStart = 2, shareStart;

        while (path[i] != '\0' && !IsSeparator(path[i]))
            i++;
        if (i == serverStart || path[i] == '\0')
            return -1;
        shareStart = ++i;
        while (path[i] != '\0' && !IsSeparator(path[i]))
            i++;
        if (i == shareStart || i >= PATH_SIZE)
            return -1;
        std::memcpy(root, path, (std::size_t)i);
        root[0] = root[1] = root[shareStart - 1] = '\\';
        rootLength = i;
        rest = path + i;
    } else {
        char drive;

        if (path[0] != '\0' && path[1] == ':') {
            if (!IsLetter(path[0]))
                return -1;
            drive = UpperLetter(path[0]);
            rest = path + 2;
        } else {
            drive = CurrentDrive();
            rest = path;
        }
        if (!IsSeparator(rest[0])) {
            relative = TRUE;
            if (CurrentDirectory(drive, directory) != 0)
                return -1;
        }
        root[0] = drive;
        root[1] = ':';
        rootLength = 2;
    }

    /* The names of the path itself first, from the end; the ".." left over
       then eat into the current directory's names. */
    restLength = std::strlen(rest);
    WalkNames(rest, (std::int16_t)restLength, &walk, NULL, NULL);
    if (relative)
        WalkNames(directory, (std::int16_t)std::strlen(directory), &walk, NULL, NULL);
    if (walk.pending > 0)
        return -1; /* above the root */

    total = rootLength + (walk.kept == 0 && rootLength == 2 ? 1 : walk.length);
    if (total >= PATH_SIZE)
        return -1;

    /* Written back to front, straight into expanded: the names of the path
       at the end, those of the current directory before them. */
    std::memcpy(expanded, root, (std::size_t)rootLength);
    expanded[total] = '\0';
    if (walk.kept == 0 && rootLength == 2)
        expanded[2] = '\\';
    position = total;
    walk.pending = walk.kept = 0;
    walk.length = 0;
    WalkNames(rest, (std::int16_t)restLength, &walk, expanded, &position);
    if (relative)
        WalkNames(directory, (std::int16_t)std::strlen(directory), &walk, expanded, &position);
    return 0;
}

/* Every name of the expanded path below its root (the drive's, or a
   network path's server and share) is one Windows can create: no device
   (C:\CON, C:\VLRK\NUL), no character Windows refuses in a name. */
static BOOL HoldsOnlyWindowsNames(LPCSTR expanded) {
    std::int16_t i = 3, start;

    if (IsSeparator(expanded[0]) && IsSeparator(expanded[1])) {
        std::int16_t skipped = 0;
        for (i = 2; expanded[i] != '\0' && skipped < 2; i++)
            if (IsSeparator(expanded[i]))
                skipped++;
    }
    while (expanded[i] != '\0') {
        start = i;
        while (expanded[i] != '\0' && !IsSeparator(expanded[i]))
            i++;
        if (i > start &&
            winnames::CheckName(expanded + start, (std::size_t)(i - start)) != winnames::kNameFine)
            return FALSE;
        if (expanded[i] != '\0')
            i++;
    }
    return TRUE;
}

std::int16_t PrepareDestination(void) {
    char expanded[PATH_SIZE];
    char prefix[PATH_SIZE];
    LPSTR destination = InstallState.DestinationPath;
    std::int16_t i;

    destination[PATH_SIZE - 1] = '\0'; /* whatever wrote it, it ends inside its buffer */
    while (destination[0] == ' ' || destination[0] == '\t')
        std::memmove(destination, destination + 1, std::strlen(destination + 1) + 1);

    /* A path Windows cannot create is one the copy could not fill, and a
       device name would take the product's files to a port. */
    if (ExpandPath(destination, expanded) != 0 || !HoldsOnlyWindowsNames(expanded))
        return 1;

    /* Every level from the first below the root: C:\A, C:\A\B, ... */
    i = 3;
    while (expanded[i] != '\0') {
        while (expanded[i] != '\0' && expanded[i] != '\\' && expanded[i] != '/')
            i++;
        std::memcpy(prefix, expanded, (std::size_t)i);
        prefix[i] = '\0';
        FsMakeDir(prefix);
        if (expanded[i] == '\0')
            break;
        i++;
        if (expanded[i] == '\0')
            break;
    }
    return 0;
}
