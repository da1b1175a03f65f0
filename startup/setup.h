/* setup.h -- Viewlark Setup: the installer-wide state and every operation
   one part of the installer offers another.

   Conventions: plain functions over the one InstallState record; results 0
   for success and -1 for failure unless a function says otherwise (those
   returning LONG or WORD codes, a count, a handle or BOOL say so); texts are
   8-bit ANSI strings ending in NUL; paths hold at most 259 characters. A
   function that reports a failure to the user says so; the others report
   nothing and leave the message to their caller. */
#ifndef VLRK_SETUP_H
#define VLRK_SETUP_H

#include "platform/win16.h"

#define PATH_SIZE 260        /* 259 characters and the NUL */
#define ASSOCIATION_COUNT 10 /* .gif .jpg .pcx .png .bmp .rle .dib .tif .tga .pcd */
#define OPTION_CAPACITY 500  /* pairs in OptionList, "prefLanguage" included */
#define LANGUAGE_COUNT 6

/* The installer options, in file order; pair i is Keys[i] = Values[i]. */
typedef struct tagOPTIONLIST {
    std::int16_t Count;
    HGLOBAL KeyTableHandle;
    HGLOBAL ValueTableHandle;
    LPSTR *Keys; /* OPTION_CAPACITY slots, or null when the tables are not held */
    LPSTR *Values;
} OPTIONLIST;

typedef struct tagINSTALLSTATE {
    HINSTANCE InstanceHandle;
    char InstallerDirectory[PATH_SIZE]; /* with its trailing separator, or empty */
    BYTE OfferRun;                      /* 1 at start; "-noautorun" clears it */
    std::int16_t LanguageForced;        /* "-language=" seen */
    BYTE LongFileNamesAvailable;
    std::int16_t LanguageIndex;      /* 0..5, into LanguageLetters */
    char DestinationPath[PATH_SIZE]; /* "C:\VLRK" at start */
    BYTE AssociationFlags[ASSOCIATION_COUNT];
    WORD EntryCount;
    DWORD TotalSize;
    DWORD BytesRead;
    char MainProgramPath[PATH_SIZE];
    OPTIONLIST OptionList;
    char LanguagePreference[4]; /* value of the "prefLanguage" pair */
} INSTALLSTATE;

extern INSTALLSTATE InstallState;
extern const char LanguageLetters[]; /* "EGFSIP" */

/* ---- startup ---- */
void InitInstance(HINSTANCE instance);
void ReadCommandLine(LPCSTR commandLine);
std::int16_t CompareNoCase(LPCSTR text, LPCSTR pattern, std::int16_t count);
std::int16_t GetWindowsClass(void); /* 0 Windows 3.x, 1 Windows 95 family, 2 NT */
void DetectLongFileNames(void);
/* The installation; its result is the process's exit status, one of these. */
std::int16_t RunInstallSequence(void);
#define STATUS_INSTALLED 0 /* every step ran; the product may or may not have been started */
#define STATUS_LEFT 1      /* the user ended the wizard (or a dialog could not be shown) */
#define STATUS_FAILED 2    /* a failure, after its message: what was written stays */

/* ---- settings: messages ---- */
/* The text of `key` in the current language, else in English, else `key`
   itself; never null. */
LPCSTR LookupMessage(LPCSTR key);
/* Runs the dialog `dialog` + InstallState.LanguageIndex where the module has
   it, else `dialog`. Returns what DialogBox returns: the EndDialog result,
   or -1 when the dialog cannot be made. */
std::int16_t ShowLocalizedDialog(HINSTANCE instance, std::int16_t dialog, HWND owner,
                                 DLGPROC dialogProc);
/* The failure report: an owner-less MB_OK box, text of key, caption of "err". */
void ReportFailure(LPCSTR key);
void ReportFailureText(LPCSTR text);
BOOL LanguageHasMessages(std::int16_t language);

/* ---- settings: installer options ---- */
void LoadInstallerOptions(void);
/* The value of the option `key` (compared exactly), or null when it is not set. */
LPCSTR LookupOption(LPCSTR key);
LONG ReadDecimal(LPCSTR text);          /* 32-bit, wrapping; callers use the low 16 bits */
BOOL AddOption(LPSTR key, LPSTR value); /* FALSE when the list is full or absent */

/* ---- fs ---- */
#define O_RDONLY 0x0000
#define O_WRONLY 0x0001
#define O_RDWR 0x0002
#define O_APPEND 0x0008
#define O_CREAT 0x0100
#define O_TRUNC 0x0200
#define O_EXCL 0x0400
#define O_TEXT 0x4000
#define O_BINARY 0x8000
#define SH_DENYNO 0x40
/* The DOS run-time's values, not those of a POSIX <sys/stat.h> seen earlier. */
#undef S_IREAD
#undef S_IWRITE
#define S_IREAD 0x0100
#define S_IWRITE 0x0080

#define FS_HANDLE_SLOTS 20
#define FSF_OPEN 0x01
#define FSF_RDONLY 0x10
#define FSF_APPEND 0x20
#define FSF_DEVICE 0x40
#define FSF_TEXT 0x80

/* The error of a 71xxh function on a DOS without long file names. */
#define DOS_LFN_ABSENT 0x7100

void FsStartup(void); /* reads the DOS version once */
/* Issues the call in regs as the long-file-name function lfnFunction, then
   as the classic function classicFunction when long file names are not
   available or lfnFunction answers DOS_LFN_ABSENT; each sees the same
   arguments. Returns 0 or the DOS error code; regs holds the answer of the
   function that counted. */
WORD FsDosCall(DOSREGS *regs, WORD lfnFunction, WORD classicFunction);
/* Makes the one folder `path` (its parent must exist). No result: a folder
   that exists already, or cannot be made, shows when a file in it is opened. */
void FsMakeDir(LPCSTR path);
/* Sets the DOS attributes of `path` (01h read-only, 02h hidden, 04h system,
   20h archive). Returns 0, or the DOS error code (2 not found, 3 path not
   found, 5 access denied, ...); on an error the attributes are unchanged. */
WORD FsSetAttributes(LPCSTR path, WORD attributes);
/* Deletes the file `path` as named (no wildcards). No result: a file that is
   not there, or cannot go, is left for the caller's next open to show. */
void FsDelete(LPCSTR path);
/* Opens `path` as the C run-time's open does: openFlags of O_RDONLY,
   O_WRONLY or O_RDWR with O_CREAT, O_TRUNC, O_EXCL, O_APPEND and O_TEXT or
   O_BINARY (text unless O_BINARY); `sharing` SH_DENYNO or another DOS
   sharing mode (ignored before DOS 3); `permission` S_IREAD and S_IWRITE for
   a file it creates (without S_IWRITE it is created read-only). A text file
   opened O_RDWR loses a final Ctrl-Z. Returns a handle from 1 to
   FS_HANDLE_SLOTS - 1 whose flags FsHandleFlags gives, or -1 when DOS refused
   the open or gave a handle outside that range (which is closed again).
   Reports nothing. The handle is closed with _lclose. */
HFILE FsOpen(LPCSTR path, WORD openFlags, WORD sharing, WORD permission);
/* The FSF_* flags FsOpen recorded for `file`: FSF_OPEN with FSF_RDONLY (a
   read-only file), FSF_APPEND, FSF_DEVICE, FSF_TEXT; 0 for a handle outside
   the table or never opened. The flags stay after _lclose until the handle
   is given out again. */
BYTE FsHandleFlags(HFILE file);

/* ---- payload ---- */
#define ENTRY_NAME_SIZE 50

typedef struct tagARCHIVEENTRY {
    char Name[ENTRY_NAME_SIZE];
    DWORD Size;
} ARCHIVEENTRY;

/* Finds the payload (resource 301 of type 512 in InstallState.InstanceHandle),
   checks that its length field and the stream it announces lie inside the
   resource, takes the buffers and the inflater, starts inflating (on a
   second thread where one can be had) and reads the archive's header into
   InstallState.EntryCount and TotalSize, with BytesRead 0. Returns 0, or -1
   after reporting "dataNotFound", "corData" (a damaged payload) or "noMem";
   after -1 what it took is still held until ClosePayload. */
std::int16_t OpenPayload(void);
/* Copies the next `count` bytes of the inflated archive to `destination`.
   Returns how many it copied: `count`, or fewer where the stream ends or is
   damaged (every later call then returns 0). InstallState.BytesRead grows by
   the result. Reports nothing. */
WORD ReadPayload(LPVOID destination, WORD count);
/* The next `count` bytes (at least 1) where they lie whole in the buffer
   inflated ahead: a pointer to them there, good until the next read of the
   payload, with InstallState.BytesRead grown by `count`. NULL, having taken
   nothing, where they lie across two buffers or the stream ends or breaks
   before them: ReadPayload then copies what there is. */
const BYTE *TakePayload(WORD count);
/* Stops the second thread and gives back everything OpenPayload took; safe
   after a failed OpenPayload and a second time. */
void ClosePayload(void);
/* After the last entry: the rest of the stream must be zlib's end with its
   check value verified. 0 when it is, -1 otherwise. */
std::int16_t FinishPayload(void);
/* Reads the next entry's header into `entry`: its name (1 to 49 characters
   and the NUL, the length byte counting the NUL) and its size. Returns 0, or
   -1 when the payload ends or the header is malformed; then entry->Name is
   empty and entry->Size 0. Reports nothing. */
std::int16_t ReadEntryHeader(ARCHIVEENTRY *entry);

typedef void (*COPYPROGRESS)(void);
/* Writes every entry of the open payload under InstallState.DestinationPath
   ("NAME!SUB" into the folder SUB, made as needed), replacing files of the
   same name, and logs each in the install log as soon as it is open; the
   data file's record (DEF.VKD) is taken out first and logged again last,
   once the stream has ended with its check value intact. `progress` is
   called after every chunk written. Returns 0, or -1 after reporting
   "corData", "noMem", "errDest" (a file that cannot be created) or "errDest2"
   (a short write); the files written before the failure stay, logged. */
std::int16_t CopyArchive(COPYPROGRESS progress);
/* Makes every level of InstallState.DestinationPath that is missing, after
   cutting its leading blanks. 0 when the path is one the copy can use, 1
   when it cannot be expanded to a full path: the user is asked for another.
   A level that cannot be made is left to the copy to report. */
std::int16_t PrepareDestination(void);
std::int16_t ExpandPath(LPCSTR path, LPSTR expanded); /* 0, or -1 when it cannot */

/* ---- payload: the copy progress dialog ---- */
BOOL CALLBACK CopyDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void UpdateCopyProgress(void);

/* ---- shell ---- */
/* Records `installedPath` (a path under InstallState.DestinationPath) in the
   install log: a subkey of "Viewlark\installed" under HKEY_CLASSES_ROOT named
   by the path behind the destination, separators as '$'. Returns a registry
   code: ERROR_SUCCESS, ERROR_INVALID_PARAMETER for a path with nothing, or
   too much, behind the destination (nothing is written), or the error of
   opening the log's key. A record that cannot be set is not reported: the
   result is then that of closing the key. */
LONG LogInstalledFile(LPCSTR installedPath);
/* Takes the record of `installedPath` out of the log again, if it is there.
   Returns a registry code as LogInstalledFile does; where there is no log,
   the error of opening it, and nothing is created. */
LONG UnlogInstalledFile(LPCSTR installedPath);
/* Sets the value of the key `keyPath` (under HKEY_CLASSES_ROOT, created as
   needed) to `value`, after setting the class key "Viewlark" to its name.
   Returns 0, or -1 when the path does not fit 200 bytes or the key cannot be
   created; a value that cannot be set is not reported. */
std::int16_t SetClassKeyValue(LPCSTR keyPath, LPCSTR value);
/* Reads the value of the key `keyPath` under HKEY_CLASSES_ROOT into `buffer`
   (`bufferSize` bytes, always ending in NUL; a longer value is cut). Returns
   0 (an unreadable value reads as empty), or -1, `buffer` unchanged, when
   bufferSize is 0, the path does not fit 200 bytes or the key is not there. */
std::int16_t QueryClassKeyValue(LPCSTR keyPath, LPSTR buffer, DWORD bufferSize);
void AssociateExtensions(void);
/* The product's entry in Windows' list of installed programs (name, folder,
   the group item's uninstall command and its silent form, icon, size); no
   failure is reported: the list is a convenience. */
void RegisterUninstallEntry(void);
std::int16_t CreateProgramGroup(void); /* 0, or -1 when a command that stops the rest failed */
/* Builds and sends "[AddItem(" D fileName itemField P ",2)]" in `command`
   (520 bytes), D being the main program's directory; 0, or -1 when it failed. */
std::int16_t AddDocumentItem(LPSTR command, LPCSTR fileName, LPCSTR itemField, HCONV conversation);
HDDEDATA CALLBACK ProgmanDdeCallback(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2,
                                     HDDEDATA data, DWORD data1, DWORD data2);

/* ---- settings: product options ---- */
void AddLanguagePreference(void);
void WriteProductOptions(void);

/* ---- wizard ---- */
BOOL CALLBACK LanguageDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK PathDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK AgreementDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK AssociationDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK CompletionDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
/* WM_CTLCOLOR on the light grey: LTGRAY_BRUSH (after SetBkColor on the
   context in wParam) when the kind in lParam's high word is the dialog or a
   static, or a button when `buttons` is set; 0 for every other kind. */
BOOL PaintGrey(WPARAM dc, LPARAM lParam, BOOL buttons);

/* ---- the installer's state put back, for WinMain and for tests ---- */
/* Puts InstallState and every private state of the installer back to its
   value at load, as a fresh process has it, with each reset below and no
   message table substituted. WinMain starts with it too. */
void ResetInstaller(void);
void ResetWindowsClass(void);
void ResetFs(void);
void ResetPayload(void);
void ResetCopyProgress(void);
void ResetWizard(void);
void ResetMessages(void);
/* What tests substitute or look at is declared in startup/test_hooks.h and
   linked into the tests alone. */

#endif
