/* win16.h -- the Windows 3.1 API subset that Viewlark Setup calls.

   Every name has its Win16 meaning. Handles are 16-bit, as on Windows 3.1;
   UINT, WPARAM, BOOL and int results are 16-bit; LONG and DWORD are 32-bit.
   The one widening: far pointers are the process's own flat pointers, so
   LPARAM is as wide as a pointer (it still carries packed 16:16 pairs in its
   low 32 bits).

   The installer includes this header and, of the rest of the system, only
   the C library, zlib (in payload/inflate_zlib.cpp), isa-l's inflate
   (payload/inflate_isal.cpp) and the SSE2 intrinsics (payload/checksum.cpp).
   Two builds implement it: platform/emulated (an emulated Windows on POSIX) and
   platform/win32 (the real Win32 API under a thin thunk). */
#ifndef VLRK_WIN16_H
#define VLRK_WIN16_H

#include <cstddef>
#include <cstdint>

/* ---- basic types ---- */
typedef std::uint8_t BYTE;
typedef std::uint16_t WORD;
typedef std::uint32_t DWORD;
typedef std::int32_t LONG;
typedef std::uint16_t UINT;
typedef std::int16_t BOOL;
typedef std::uint16_t WPARAM;
typedef std::intptr_t LPARAM;
typedef std::int32_t LRESULT;
typedef char *LPSTR;
typedef const char *LPCSTR;
typedef void *LPVOID;
typedef const void *LPCVOID;
typedef DWORD COLORREF;

typedef WORD HANDLE;
typedef HANDLE HWND;
typedef HANDLE HINSTANCE;
typedef HANDLE HMODULE;
typedef HANDLE HGLOBAL;
typedef HANDLE HRSRC;
typedef HANDLE HDC;
typedef HANDLE HGDIOBJ;
typedef HANDLE HBRUSH;
typedef HANDLE HFONT;
typedef std::int16_t HFILE;
typedef DWORD HKEY;

#define TRUE 1
#define FALSE 0
#define HFILE_ERROR ((HFILE)-1)
#define CALLBACK
#define WINAPI

#define LOWORD(l) ((WORD)((DWORD)(l)&0xFFFF))
#define HIWORD(l) ((WORD)(((DWORD)(l) >> 16) & 0xFFFF))
#define LOBYTE(w) ((BYTE)((w)&0xFF))
#define HIBYTE(w) ((BYTE)(((WORD)(w) >> 8) & 0xFF))
#define MAKELONG(lo, hi) ((LONG)(((DWORD)(WORD)(lo)) | (((DWORD)(WORD)(hi)) << 16)))
#define MAKELPARAM(lo, hi) ((LPARAM)(DWORD)MAKELONG(lo, hi))
#define RGB(r, g, b) ((COLORREF)((BYTE)(r) | ((WORD)(BYTE)(g) << 8) | ((DWORD)(BYTE)(b) << 16)))

/* Integer resource identifiers travel as pointers whose value is below 64K. */
#define MAKEINTRESOURCE(i) ((LPCSTR)(std::uintptr_t)(WORD)(i))
#define IS_INTRESOURCE(p) (((std::uintptr_t)(p) >> 16) == 0)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)

typedef struct tagRECT {
    std::int16_t left, top, right, bottom;
} RECT, *LPRECT;

#define LF_FACESIZE 32
typedef struct tagLOGFONT {
    std::int16_t lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight;
    BYTE lfItalic, lfUnderline, lfStrikeOut, lfCharSet;
    BYTE lfOutPrecision, lfClipPrecision, lfQuality, lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
} LOGFONT;

/* ---- KERNEL ---- */
std::int16_t WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine,
                            std::int16_t showCommand);

std::int16_t GetModuleFileName(HINSTANCE instance, LPSTR fileName, std::int16_t size);
DWORD GetVersion(void);
DWORD GetWinFlags(void);
#define WF_WINNT 0x4000
DWORD GetTickCount(void);
UINT WinExec(LPCSTR commandLine, UINT showCommand);
/* A running program's file cannot be deleted on Windows: a program about to
   remove its own folder calls this first. TRUE: a temporary copy of the
   program now runs with the same command line, does the work once this
   process has ended and leaves nothing behind; this process ends. FALSE:
   go on here (always so on the emulated machine, and in the copy), with
   `modulePath` the path of the program the work is for. */
BOOL RunFromTemporaryCopy(HINSTANCE instance, LPSTR modulePath, std::int16_t size);

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block); /* 0 on success */
/* Flat memory has no selectors: the handle of the block that holds p. */
HGLOBAL GlobalHandle(LPCVOID p);

HRSRC FindResource(HINSTANCE instance, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HINSTANCE instance, HRSRC resource);
LPVOID LockResource(HGLOBAL resource);
BOOL FreeResource(HGLOBAL resource);
DWORD SizeofResource(HINSTANCE instance, HRSRC resource);

/* Copies `count` bytes between huge pointers (blocks of any size). */
void hmemcpy(LPVOID dest, LPCVOID src, LONG count);
/* The installer's own, not Windows 3.1's: `count` bytes of a locked resource
   at `bytes` are read for the last time, so the memory pages wholly inside
   them may leave the process's memory (they are read again from the
   installer's file if touched). Any thread may ask it. */
void DiscardResourceBytes(LPCVOID bytes, DWORD count);

LPSTR lstrcpy(LPSTR dest, LPCSTR src);
LPSTR lstrcat(LPSTR dest, LPCSTR src);
std::int16_t lstrlen(LPCSTR s);
std::int16_t lstrcmp(LPCSTR a, LPCSTR b);

/* A second thread, which Windows 3.1 does not have: the installer's own,
   below the Windows API, for work that calls nothing of this header but the
   functions here, hmemcpy and DiscardResourceBytes (the payload inflated
   ahead of the copy). */
typedef struct tagWORKER *HWORKER;
typedef struct tagCOUNTER *HCOUNTER;
typedef void (*WORKERPROC)(LPVOID argument);
/* Runs proc(argument) on a thread of its own; 0 when none can be had, and
   the caller does the work itself. */
HWORKER StartWorker(WORKERPROC proc, LPVOID argument);
/* The processors the machine runs threads on (at least 1): how many workers
   can run beside the caller at all. */
WORD WorkerProcessors(void);
/* Waits until the worker's proc has returned, then forgets the worker. */
void JoinWorker(HWORKER worker);
/* A count one thread raises and another waits on; 0 when out of memory. */
HCOUNTER CreateCounter(WORD initial);
void RaiseCounter(HCOUNTER counter);
/* Waits for the count to be above zero and takes one: TRUE. FALSE, at once
   and for good, after AbandonCounter (or when the machine ends). */
BOOL LowerCounter(HCOUNTER counter);
void AbandonCounter(HCOUNTER counter);
void DeleteCounter(HCOUNTER counter);

/* File handles of DOS. Byte counts are 32-bit; -1 (HFILE_ERROR) on failure. */
LONG _hread(HFILE file, LPVOID buffer, LONG count);
LONG _hwrite(HFILE file, LPCVOID buffer, LONG count);
LONG _llseek(HFILE file, LONG offset, std::int16_t origin);
HFILE _lclose(HFILE file);

/* DOS3Call issues interrupt 21h with this register block. Far pointers
   (DS:DX, DS:SI, ES:DI) are separate fields; `carry` is the carry flag,
   in before the call and out after it. */
typedef struct tagDOSREGS {
    WORD ax, bx, cx, dx, si, di;
    LPCSTR ds_dx;
    LPCSTR ds_si;
    LPVOID es_di;
    BYTE carry;
} DOSREGS;
void DOS3Call(DOSREGS *regs);

/* ---- USER ---- */
typedef BOOL(CALLBACK *DLGPROC)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
typedef void(CALLBACK *TIMERPROC)(HWND window, UINT message, UINT id, DWORD time);

#define WM_CLOSE 0x0010
#define WM_CTLCOLOR 0x0019
#define WM_SETFONT 0x0030
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_TIMER 0x0113
#define WM_USER 0x0400

#define EM_GETSEL (WM_USER + 0)
#define EM_SETSEL (WM_USER + 1)
#define EM_LINESCROLL (WM_USER + 6)
#define EM_REPLACESEL (WM_USER + 18)
#define EM_SETREADONLY (WM_USER + 31)

#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7
#define MB_OK 0x0000
#define MB_YESNO 0x0004
#define MB_ICONQUESTION 0x0020
#define MB_ICONINFORMATION 0x0040
#define MB_DEFBUTTON2 0x0100

#define SW_HIDE 0
#define SW_SHOWNORMAL 1

#define BST_UNCHECKED 0
#define BST_CHECKED 1

std::int16_t DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC dialogProc);
void EndDialog(HWND dialog, std::int16_t result);
HWND GetDlgItem(HWND dialog, std::int16_t id);
void SetDlgItemText(HWND dialog, std::int16_t id, LPCSTR text);
std::int16_t GetDlgItemText(HWND dialog, std::int16_t id, LPSTR text, std::int16_t size);
void SetWindowText(HWND window, LPCSTR text);
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendDlgItemMessage(HWND dialog, std::int16_t id, UINT message, WPARAM wParam,
                           LPARAM lParam);
void CheckDlgButton(HWND dialog, std::int16_t id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, std::int16_t id);
HWND SetFocus(HWND window);
BOOL ShowWindow(HWND window, std::int16_t showCommand);
std::int16_t MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
UINT SetTimer(HWND window, UINT id, UINT milliseconds, TIMERPROC timerProc);
BOOL KillTimer(HWND window, UINT id);
void GetClientRect(HWND window, LPRECT rect);

/* ---- GDI ---- */
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define SYSTEM_FONT 13

#define DT_CENTER 0x0001
#define DT_VCENTER 0x0004
#define DT_SINGLELINE 0x0020
#define DT_NOCLIP 0x0100

#define CLIP_LH_ANGLES 0x10
#define PROOF_QUALITY 2
#define VARIABLE_PITCH 2
#define ANSI_CHARSET 0
#define FW_NORMAL 400

HDC GetDC(HWND window);
std::int16_t ReleaseDC(HWND window, HDC dc);
std::int16_t FillRect(HDC dc, const RECT *rect, HBRUSH brush);
void InvertRect(HDC dc, const RECT *rect);
std::int16_t DrawText(HDC dc, LPCSTR text, std::int16_t count, LPRECT rect, UINT format);
COLORREF SetBkColor(HDC dc, COLORREF color);
HGDIOBJ GetStockObject(std::int16_t object);
HFONT CreateFontIndirect(const LOGFONT *font);
BOOL DeleteObject(HGDIOBJ object);

/* ---- SHELL: the registration database ---- */
#define HKEY_CLASSES_ROOT ((HKEY)1)
#define REG_SZ 1
#define ERROR_SUCCESS 0L
#define ERROR_BADDB 1L
#define ERROR_BADKEY 2L
#define ERROR_CANTOPEN 3L
#define ERROR_CANTREAD 4L
#define ERROR_CANTWRITE 5L
#define ERROR_OUTOFMEMORY 6L
#define ERROR_INVALID_PARAMETER 7L
#define ERROR_ACCESS_DENIED 8L
#define ERROR_NO_MORE_ITEMS 259L

LONG RegCreateKey(HKEY key, LPCSTR subKey, HKEY *result);
LONG RegOpenKey(HKEY key, LPCSTR subKey, HKEY *result);
LONG RegSetValue(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD size);
LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR value, LONG *size);
LONG RegCloseKey(HKEY key);
/* Deletes the key `subKey` names below `key` (neither null nor empty) and
   every key below it; ERROR_BADKEY when it does not exist. */
LONG RegDeleteKey(HKEY key, LPCSTR subKey);
/* The name of the `index`th subkey of `key` (0 = the first) into `name`
   (`size` bytes, cut to fit); ERROR_NO_MORE_ITEMS past the last. */
LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD size);

/* Windows' list of installed programs, which Windows 3.1 does not have: the
   emulated machine keeps nothing and succeeds. The platform puts the entry
   where the run wrote its classes (per user, or machine-wide). Values left
   null are not written; `estimatedKilobytes` 0 writes no size. */
typedef struct tagUNINSTALLENTRY {
    LPCSTR keyName; /* below Software\Microsoft\Windows\CurrentVersion\Uninstall */
    LPCSTR displayName;
    LPCSTR installLocation;
    LPCSTR uninstallString;
    LPCSTR quietUninstallString;
    LPCSTR displayIcon;
    DWORD estimatedKilobytes;
} UNINSTALLENTRY;
LONG RegSetUninstallEntry(const UNINSTALLENTRY *entry);
LONG RegDeleteUninstallEntry(LPCSTR keyName);

/* ---- DDEML ---- */
/* DDEML's handles are 32-bit even on Windows 3.1. */
typedef DWORD HCONV;
typedef DWORD HSZ;
typedef DWORD HDDEDATA;
typedef HDDEDATA(CALLBACK *PFNCALLBACK)(UINT type, UINT format, HCONV conversation, HSZ hsz1,
                                        HSZ hsz2, HDDEDATA data, DWORD data1, DWORD data2);

typedef struct tagCONVCONTEXT {
    UINT cb; /* sizeof(CONVCONTEXT) */
    UINT wFlags;
    UINT wCountryID;
    std::int16_t iCodePage;
    DWORD dwLangID;
    DWORD dwSecurity;
} CONVCONTEXT;

#define CF_TEXT 1
#define CP_WINANSI 1004

#define APPCLASS_STANDARD 0x00000000
#define APPCLASS_MONITOR 0x00000001
#define APPCMD_CLIENTONLY 0x00000010
#define CBF_FAIL_ADVISES 0x00004000
#define CBF_SKIP_REGISTRATIONS 0x00080000
#define CBF_SKIP_UNREGISTRATIONS 0x00100000
#define CBF_SKIP_DISCONNECTS 0x00200000

#define XCLASS_BOOL 0x1000
#define XCLASS_DATA 0x2000
#define XCLASS_FLAGS 0x4000
#define XCLASS_NOTIFICATION 0x8000
#define XTYP_ADVSTART 0x1030
#define XTYP_REQUEST 0x20B0
#define XTYP_EXECUTE 0x4050
#define XTYP_POKE 0x4090
#define XTYP_ADVSTOP 0x8040
#define XTYP_REGISTER 0x80A2
#define XTYP_DISCONNECT 0x80C2
#define XTYP_UNREGISTER 0x80D2

#define TIMEOUT_ASYNC 0xFFFFFFFF
#define DDE_FACK 0x8000
#define DDE_FNOTPROCESSED 0x0000

#define DMLERR_NO_ERROR 0
#define DMLERR_BUSY 0x4001
#define DMLERR_DLL_NOT_INITIALIZED 0x4003
#define DMLERR_DLL_USAGE 0x4004
#define DMLERR_EXECACKTIMEOUT 0x4005
#define DMLERR_INVALIDPARAMETER 0x4006
#define DMLERR_NOTPROCESSED 0x4009
#define DMLERR_NO_CONV_ESTABLISHED 0x400A
#define DMLERR_SYS_ERROR 0x400F

UINT DdeInitialize(DWORD *instance, PFNCALLBACK callback, DWORD command, DWORD reserved);
BOOL DdeUninitialize(DWORD instance);
HSZ DdeCreateStringHandle(DWORD instance, LPCSTR text, std::int16_t codePage);
BOOL DdeFreeStringHandle(DWORD instance, HSZ hsz);
HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, CONVCONTEXT *context);
BOOL DdeDisconnect(HCONV conversation);
/* `result` receives the DDE_ flags of the partner's answer to a synchronous
   transaction; it may be null. */
HDDEDATA DdeClientTransaction(LPVOID data, DWORD size, HCONV conversation, HSZ item, UINT format,
                              UINT type, DWORD timeout, DWORD *result);
UINT DdeGetLastError(DWORD instance); /* and clears it */
/* Copies up to `size` bytes of the data from `offset` on into `dest`; the
   size of the data when `dest` is null. */
DWORD DdeGetData(HDDEDATA data, LPVOID dest, DWORD size, DWORD offset);
BOOL DdeFreeDataHandle(HDDEDATA data);

#endif
