// bridge.h -- the Win32 calls the Windows build needs, in neutral types, so
// that win16.h and windows.h never meet in one file. Handles travel as
// pointer-sized integers. Calls go one way, from the Win16 side (the files
// that include win16.h: win16_win32.cpp with the process's main,
// dde_win32.cpp, worker_win32.cpp) down to the files that include windows.h
// (bridge.cpp, dde_bridge.cpp, worker_bridge.cpp, foreground.cpp,
// ansi_names.cpp, machine_classes_refused.cpp, and disk_win32.cpp below the
// DOS services); those call nothing above them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace w32 {

using Handle = std::uintptr_t;

struct Rect {
    std::int32_t left, top, right, bottom;
};

struct Font {
    std::int32_t height, width, escapement, orientation, weight;
    std::uint8_t italic, underline, strikeOut, charSet, outPrecision, clipPrecision, quality,
        pitchAndFamily;
    char faceName[32];
};

// Called with every Win32 message of a dialog, untranslated; returns what
// the Win32 dialog procedure returns.
using DialogCallback = std::intptr_t (*)(Handle dialog, std::uint32_t message,
                                         std::uintptr_t wParam, std::intptr_t lParam,
                                         void *context);

// KERNEL
std::uint32_t ModuleFileName(Handle instance, char *name, std::uint32_t size);
std::uint32_t Version();
bool IsNt();
std::uint32_t TickCount();
std::uint32_t Exec(const char *commandLine, std::uint32_t show);
// temporary_copy.cpp: true when a temporary copy of this program now runs
// with its arguments and this process is to end; false in the copy (with
// `modulePath` set to the original's path, as the original named it) and
// where no copy could be started.
bool HandToTemporaryCopy(char *modulePath, std::uint32_t size);
Handle GlobalAllocate(std::uint32_t flags, std::uint32_t bytes);
void *GlobalLockBlock(Handle block);
bool GlobalUnlockBlock(Handle block);
Handle GlobalFreeBlock(Handle block);
Handle GlobalHandleOf(const void *p);
Handle FindResourceEntry(Handle instance, const char *name, const char *type);
Handle LoadResourceData(Handle instance, Handle resource);
void *LockResourceData(Handle resource);
std::uint32_t ResourceSize(Handle instance, Handle resource);
// Takes the whole pages of the installer's own image that a copy of `count`
// bytes from `p` is done with out of the working set; memory outside the
// image is never touched.
void GiveBackImagePages(const void *p, std::size_t count);

// USER
std::intptr_t RunDialog(Handle instance, const char *templateName, Handle owner,
                        DialogCallback callback, void *context);
void EndDialogWith(Handle dialog, std::intptr_t result);
Handle DialogItem(Handle dialog, int id);
void SetItemText(Handle dialog, int id, const char *text);
std::uint32_t GetItemText(Handle dialog, int id, char *text, int size);
void SetText(Handle window, const char *text);
std::intptr_t Send(Handle window, std::uint32_t message, std::uintptr_t wParam,
                   std::intptr_t lParam);
void CheckButton(Handle dialog, int id, std::uint32_t check);
std::uint32_t ButtonChecked(Handle dialog, int id);
Handle Focus(Handle window);
bool Show(Handle window, int command);
int MessageBoxText(Handle owner, const char *text, const char *caption, std::uint32_t type);
// A timer procedure's call: the window, the Win32 timer id and the time.
using TimerCallback = void (*)(Handle window, std::uintptr_t id, std::uint32_t time);
// The Win32 id (the given one for a window's timer), 0 on failure. With a
// callback the timer calls it instead of posting WM_TIMER.
std::uintptr_t StartTimer(Handle window, std::uintptr_t id, std::uint32_t ms,
                          TimerCallback callback);
bool StopTimer(Handle window, std::uintptr_t id);
Rect ClientRect(Handle window);
bool IsEdit(Handle window); // of the window class "Edit"

// GDI
Handle WindowDc(Handle window);
int ReleaseWindowDc(Handle window, Handle dc);
int Fill(Handle dc, const Rect &rect, Handle brush);
void Invert(Handle dc, const Rect &rect);
int Draw(Handle dc, const char *text, int count, Rect &rect, std::uint32_t format);
std::uint32_t BackgroundColor(Handle dc, std::uint32_t color);
Handle StockObject(int object);
Handle NewFont(const Font &font);
bool DeleteGdiObject(Handle object);

// The registration database: 1 is the classes root.
std::int32_t CreateKey(Handle key, const char *subKey, Handle *result);
std::int32_t OpenKey(Handle key, const char *subKey, Handle *result);
std::int32_t SetKey(Handle key, const char *subKey, std::uint32_t type, const char *data,
                    std::uint32_t size);
std::int32_t QueryKey(Handle key, const char *subKey, char *value, std::int32_t *size);
std::int32_t CloseKey(Handle key);
std::int32_t DeleteKey(Handle key, const char *subKey);
std::int32_t EnumKey(Handle key, std::uint32_t index, char *name, std::uint32_t size);
// Windows' list of installed programs: the entry goes per user, or
// machine-wide where this run's classes went machine-wide; null values are
// not written, a size of 0 neither.
struct UninstallValues {
    const char *keyName, *displayName, *installLocation, *uninstallString, *quietUninstallString,
        *displayIcon;
    std::uint32_t estimatedKilobytes;
};
std::int32_t SetUninstallEntry(const UninstallValues &values);
// Deletes the entry wherever it is (per user and machine-wide); an entry
// that is not there is no error.
std::int32_t DeleteUninstallEntry(const char *keyName);

// What the process was started with, for the Win16 side's main: the
// module's instance, the command line without the program's name (as Windows
// hands it to WinMain) and the show command.
struct Startup {
    Handle instance;
    const char *arguments;
    int show;
};
Startup StartupInfo();

} // namespace w32
