/* setup.h -- Viewlark Setup: the installer-wide state and every operation
   one part of the installer offers another.

   Conventions: plain functions over the one InstallState record; results 0
   for success and -1 for failure unless a function says otherwise; texts are
   8-bit ANSI strings ending in NUL; paths hold at most 259 characters. */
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
LPCSTR LookupMessage(LPCSTR key);
std::int16_t ShowLocalizedDialog(HINSTANCE instance, std::int16_t dialog, HWND owner,
                                 DLGPROC dialogProc);
/* The failure report: an owner-less MB_OK box, text of key, caption of "err". */
void ReportFailure(LPCSTR key);
void ReportFailureText(LPCSTR text);
BOOL LanguageHasMessages(std::int16_t language);

/* ---- settings: installer options ---- */
void LoadInstallerOptions(void);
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
void FsMakeDir(LPCSTR path);
WORD FsSetAttributes(LPCSTR path, WORD attributes);
void FsDelete(LPCSTR path);
HFILE FsOpen(LPCSTR path, WORD openFlags, WORD sharing, WORD permission);
BYTE FsHandleFlags(HFILE file);

/* ---- payload ---- */
#define ENTRY_NAME_SIZE 50

typedef struct tagARCHIVEENTRY {
    char Name[ENTRY_NAME_SIZE];
    DWORD Size;
} ARCHIVEENTRY;

std::int16_t OpenPayload(void);
WORD ReadPayload(LPVOID destination, WORD count);
void ClosePayload(void);
/* After the last entry: the rest of the stream must be zlib's end with its
   check value verified. 0 when it is, -1 otherwise. */
std::int16_t FinishPayload(void);
std::int16_t ReadEntryHeader(ARCHIVEENTRY *entry);

typedef void (*COPYPROGRESS)(void);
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
LONG LogInstalledFile(LPCSTR installedPath);
/* Takes the record of `installedPath` out of the log again, if it is there. */
LONG UnlogInstalledFile(LPCSTR installedPath);
std::int16_t SetClassKeyValue(LPCSTR keyPath, LPCSTR value);
std::int16_t QueryClassKeyValue(LPCSTR keyPath, LPSTR buffer, DWORD bufferSize);
void AssociateExtensions(void);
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

/* ---- for tests: the installer's state put back, substituted, or looked at ---- */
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
/* `table` (closed by a null entry) stands in for the table of `language`
   until it is substituted by null again, or the installer is reset. */
void SubstituteMessageTable(std::int16_t language, LPCSTR const *table);
BOOL PayloadHeld(void);        /* whether the payload resource is held */
HFONT AgreementFontHeld(void); /* the agreement text's font, 0 when none is held */

#endif
