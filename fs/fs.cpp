/* fs.cpp -- the installer's file-system layer over the DOS services: the
   long-file-name function first when the system has long file names, the
   classic function of the same kind when it has not. */
#include "startup/setup.h"

#define CTRL_Z 0x1A

#define ACTION_OPEN 0x01
#define ACTION_REPLACE 0x02
#define ACTION_CREATE 0x10

#define ATTR_READONLY 0x01

static BYTE DosMajorVersion = 0xFF; /* not asked yet */
static BYTE HandleFlags[FS_HANDLE_SLOTS];

void ResetFs(void) {
    int i;

    DosMajorVersion = 0xFF;
    for (i = 0; i < FS_HANDLE_SLOTS; i++)
        HandleFlags[i] = 0;
}

void FsStartup(void) {
    DOSREGS regs = {};

    if (DosMajorVersion != 0xFF)
        return;
    regs.ax = 0x3000;
    DOS3Call(&regs);
    DosMajorVersion = LOBYTE(regs.ax);
}

WORD FsDosCall(DOSREGS *regs, WORD lfnFunction, WORD classicFunction) {
    DOSREGS arguments = *regs;

    if (InstallState.LongFileNamesAvailable) {
        regs->ax = lfnFunction;
        regs->carry = 1;
        DOS3Call(regs);
        if (!regs->carry)
            return 0;
        if (regs->ax != DOS_LFN_ABSENT)
            return regs->ax;
        *regs = arguments;
    }
    regs->ax = classicFunction;
    regs->carry = 0;
    DOS3Call(regs);
    return regs->carry ? regs->ax : 0;
}

void FsMakeDir(LPCSTR path) {
    DOSREGS regs = {};

    regs.ds_dx = path;
    FsDosCall(&regs, 0x7139, 0x3900);
}

WORD FsSetAttributes(LPCSTR path, WORD attributes) {
    DOSREGS regs = {};

    regs.ds_dx = path;
    regs.bx = 1; /* 7143h: set */
    regs.cx = attributes;
    return FsDosCall(&regs, 0x7143, 0x4301);
}

void FsDelete(LPCSTR path) {
    DOSREGS regs = {};

    regs.ds_dx = path;
    regs.si = 0; /* 7141h: the name as it is, no wildcards */
    FsDosCall(&regs, 0x7141, 0x4100);
}

/* The attributes of an open file's name: 7143h when long file names are
   available, 4300h otherwise and whenever 7143h fails for any reason. */
static WORD FsReadAttributes(LPCSTR path, WORD *attributes) {
    DOSREGS regs = {};

    if (InstallState.LongFileNamesAvailable) {
        regs.ax = 0x7143;
        regs.bx = 0; /* retrieve */
        regs.ds_dx = path;
        regs.carry = 1;
        DOS3Call(&regs);
        if (!regs.carry) {
            *attributes = regs.cx;
            return 0;
        }
    }
    regs = DOSREGS{};
    regs.ax = 0x4300;
    regs.ds_dx = path;
    DOS3Call(&regs);
    if (regs.carry)
        return regs.ax;
    *attributes = regs.cx;
    return 0;
}

static BOOL FsIsDevice(HFILE file) {
    DOSREGS regs = {};

    regs.ax = 0x4400;
    regs.bx = (WORD)file;
    DOS3Call(&regs);
    return !regs.carry && (regs.dx & 0x80) != 0;
}

/* A text file opened for reading and writing loses a final Ctrl-Z, the old
   end-of-file mark; the position then goes back to the start. */
static void FsCutCtrlZ(HFILE file) {
    char last;

    if (_llseek(file, -1L, 2) != HFILE_ERROR && _hread(file, &last, 1) == 1 && last == CTRL_Z) {
        if (_llseek(file, -1L, 2) != HFILE_ERROR)
            _hwrite(file, &last, 0); /* a write of nothing cuts the file here */
    }
    _llseek(file, 0L, 0);
}

HFILE FsOpen(LPCSTR path, WORD openFlags, WORD sharing, WORD permission) {
    DOSREGS regs = {};
    WORD access = openFlags & 0x0003;
    WORD action;
    WORD attributes = 0;
    BYTE flags = 0;
    HFILE file;

    FsStartup();
    regs.bx = (WORD)((DosMajorVersion >= 3 ? LOBYTE(sharing) : 0) | access);
    if ((openFlags & (O_TEXT | O_BINARY)) != O_BINARY)
        flags |= FSF_TEXT;

    if ((openFlags & O_CREAT) && (openFlags & O_EXCL))
        action = ACTION_CREATE;
    else {
        action = (openFlags & O_TRUNC) ? ACTION_REPLACE : ACTION_OPEN;
        if (openFlags & O_CREAT)
            action |= ACTION_CREATE;
    }
    if ((openFlags & O_CREAT) && !(permission & S_IWRITE))
        attributes = ATTR_READONLY;

    regs.cx = attributes;
    regs.dx = action;
    regs.ds_si = path;
    if (FsDosCall(&regs, 0x716C, 0x6C00) != 0)
        return -1;
    file = (HFILE)regs.ax;

    /* Only handles that fit the flags table are handed out; handle 0 never
       is, whatever DOS did with its standard input. Checked before anything
       else touches the file. */
    if (file <= 0 || file >= FS_HANDLE_SLOTS) {
        _lclose(file);
        return -1;
    }

    if (FsIsDevice(file))
        flags |= FSF_DEVICE;
    else {
        WORD found = 0;

        if (FsReadAttributes(path, &found) == 0 && (found & ATTR_READONLY))
            flags |= FSF_RDONLY;
        if ((flags & FSF_TEXT) && access == O_RDWR)
            FsCutCtrlZ(file);
    }
    if (openFlags & O_APPEND)
        flags |= FSF_APPEND;

    HandleFlags[file] = (BYTE)(flags | FSF_OPEN);
    return file;
}

BYTE FsHandleFlags(HFILE file) {
    if (file < 0 || file >= FS_HANDLE_SLOTS)
        return 0;
    return HandleFlags[file];
}
