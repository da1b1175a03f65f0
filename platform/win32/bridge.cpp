// bridge.cpp -- KERNEL, USER, GDI and the registry of the Windows build,
// against windows.h (bridge.h says which other files include it).
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/page_range.h"
#include "platform/win32/ansi_names.h"
#include "platform/win32/bridge.h"
#include "platform/win32/foreground.h"
#include "platform/win32/machine_classes.h"

namespace w32 {

namespace {

template <typename T> T As(Handle h) {
    return reinterpret_cast<T>(h);
}
template <typename T> Handle From(T p) {
    return reinterpret_cast<Handle>(p);
}

RECT ToRect(const Rect &r) {
    return RECT{r.left, r.top, r.right, r.bottom};
}

HKEY Key(Handle key) {
    return key == 1 ? HKEY_CLASSES_ROOT : As<HKEY>(key);
}

struct DialogContext {
    DialogCallback callback;
    void *context;
};

// Every timer with a procedure goes through here to the one callback the
// Win16 side gave.
TimerCallback timer_callback = nullptr;

void CALLBACK TimerThunk(HWND window, UINT, UINT_PTR id, DWORD time) {
    if (timer_callback)
        timer_callback(From(window), id, time);
}

// Posted at WM_INITDIALOG, so that it arrives once the modal loop runs with
// the dialog shown; never handed to the installer's procedure.
constexpr UINT kBringForward = WM_APP + 0x56;

// A dialog the installer shows is what the user types into: in front of the
// windows another program opened meanwhile (the shell's folder windows for
// CreateGroup and ShowGroup), with the keyboard focus on one of its controls.
void BringForward(HWND dialog) {
    if (!IsWindowVisible(dialog))
        ShowWindow(dialog, SW_SHOWNORMAL);
    if (GetForegroundWindow() != dialog)
        SetForegroundWindow(dialog);
    HWND focus = GetFocus();
    if (!focus || (focus != dialog && !IsChild(dialog, focus))) {
        if (HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE))
            SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
    }
}

// An edit field's text in the ANSI code page, a path in it named by short
// names where it must be (AnsiPath); nothing where it cannot be named.
std::wstring FieldText(HWND field) {
    int length = GetWindowTextLengthW(field);
    std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
    wide.resize(static_cast<std::size_t>(GetWindowTextW(field, wide.data(), length + 1)));
    return wide;
}
std::optional<std::string> FieldInAnsi(HWND field) {
    return AnsiPath(FieldText(field));
}

// OK is not handed to the installer while a field the user can type into
// holds a name that the ANSI calls cannot reach: the user is told why, and
// the dialog stays for another name.
bool FieldsNameable(HWND dialog) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsEdit(From(child)) || (GetWindowLongW(child, GWL_STYLE) & ES_READONLY))
            continue;
        if (FieldInAnsi(child))
            continue;
        std::wstring text =
            L"This name cannot be used:\n\n" + FieldText(child) +
            L"\n\nIt holds characters that this Windows' code page (" +
            std::to_wstring(AnsiCodePage()) +
            L") has no place for, in a folder that does not exist yet or that Windows keeps "
            L"no short name for. Choose a folder whose new part has none of these characters.";
        MessageBoxW(dialog, text.c_str(), L"Viewlark Setup", MB_OK | MB_ICONWARNING);
        SetFocus(child);
        return false;
    }
    return true;
}

INT_PTR CALLBACK Thunk(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (ForegroundMessage(From(dialog), message, wParam))
        return TRUE;
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED &&
        !FieldsNameable(dialog))
        return TRUE;
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        PostMessageA(dialog, kBringForward, 0, 0);
    } else if (message == kBringForward) {
        BringForward(dialog);
        return TRUE;
    }
    auto *dc = reinterpret_cast<DialogContext *>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (!dc)
        return FALSE;
    return dc->callback(From(dialog), message, wParam, lParam, dc->context);
}

// The installer's own image in memory, as the loader laid it out, and the
// size of a page: read once, they never change while the process runs.
struct Image {
    std::uintptr_t begin = 0, end = 0, page = 0;
};
const Image &OwnImage() {
    static const Image image = [] {
        Image i;
        auto *base = reinterpret_cast<const unsigned char *>(GetModuleHandleA(nullptr));
        auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
        auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
        SYSTEM_INFO system{};
        GetSystemInfo(&system);
        i.begin = reinterpret_cast<std::uintptr_t>(base);
        i.end = i.begin + nt->OptionalHeader.SizeOfImage;
        i.page = system.dwPageSize;
        return i;
    }();
    return image;
}

} // namespace

std::uint32_t ModuleFileName(Handle instance, char *name, std::uint32_t size) {
    // Asked for in UTF-16: the ANSI call hands back "?" for what the code
    // page lacks, and the installer would look for its options file in a
    // folder that does not exist.
    std::wstring wide(32768, L'\0');
    DWORD n =
        GetModuleFileNameW(As<HMODULE>(instance), wide.data(), static_cast<DWORD>(wide.size()));
    if (n == 0 || n >= wide.size() || size == 0)
        return 0;
    wide.resize(n);
    std::optional<std::string> ansi = AnsiName(wide);
    if (!ansi) {
        // Said once, and the installer goes on as one that knows no folder of
        // its own: it reads nothing from beside itself.
        static bool said = false;
        if (!said) {
            said = true;
            std::wstring text =
                L"Setup cannot use the name of the folder it was started from:\n\n" +
                wide.substr(0, wide.find_last_of(L"\\/") + 1) +
                L"\n\nThe name holds characters that this Windows' code page (" +
                std::to_wstring(AnsiCodePage()) +
                L") has no place for, and Windows keeps no short name for the folder. Setup "
                L"goes on without what lies beside it, such as its options file "
                L"vlrkopt.ini.\n\nTo have them used, move Setup and the files beside it to a "
                L"folder whose name has none of these characters, such as C:\\Setup, and "
                L"start it from there.";
            MessageBoxW(nullptr, text.c_str(), L"Viewlark Setup",
                        MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
        }
        return 0;
    }
    // Cut to the buffer and terminated, as Windows does with a name too long.
    std::size_t count = std::min<std::size_t>(ansi->size(), size - 1);
    std::memcpy(name, ansi->data(), count);
    name[count] = '\0';
    return count < ansi->size() ? size : static_cast<std::uint32_t>(count);
}
std::uint32_t Version() {
    return GetVersion();
}
bool IsNt() {
    return (GetVersion() & 0x80000000u) == 0;
}
std::uint32_t TickCount() {
    return GetTickCount();
}
std::uint32_t Exec(const char *commandLine, std::uint32_t show) {
    // The program started comes up in front, as the user asked for it.
    ReleaseForeground();
    UINT started = WinExec(commandLine, show);
    if (started < 32)
        ResumeForeground();
    return started;
}
Handle GlobalAllocate(std::uint32_t flags, std::uint32_t bytes) {
    return From(GlobalAlloc(flags, bytes));
}
void *GlobalLockBlock(Handle block) {
    return GlobalLock(As<HGLOBAL>(block));
}
bool GlobalUnlockBlock(Handle block) {
    return GlobalUnlock(As<HGLOBAL>(block)) != 0;
}
Handle GlobalFreeBlock(Handle block) {
    return From(GlobalFree(As<HGLOBAL>(block)));
}
Handle GlobalHandleOf(const void *p) {
    return From(GlobalHandle(p));
}
Handle FindResourceEntry(Handle instance, const char *name, const char *type) {
    return From(FindResourceA(As<HMODULE>(instance), name, type));
}
Handle LoadResourceData(Handle instance, Handle resource) {
    return From(LoadResource(As<HMODULE>(instance), As<HRSRC>(resource)));
}
void *LockResourceData(Handle resource) {
    return LockResource(As<HGLOBAL>(resource));
}
std::uint32_t ResourceSize(Handle instance, Handle resource) {
    return SizeofResource(As<HMODULE>(instance), As<HRSRC>(resource));
}
void GiveBackImagePages(const void *p, std::size_t count) {
    const Image &image = OwnImage();
    pages::Range done = pages::FinishedPages(reinterpret_cast<std::uintptr_t>(p), count,
                                             image.begin, image.end, image.page);
    // On pages that are not locked, VirtualUnlock takes them out of the
    // working set and answers FALSE with ERROR_NOT_LOCKED: that is the point,
    // not a failure. An image's pages are backed by its file, so they cost
    // nothing to drop and are read again if touched.
    if (!done.empty())
        VirtualUnlock(reinterpret_cast<void *>(done.from), done.size());
}

std::intptr_t RunDialog(Handle instance, const char *templateName, Handle owner,
                        DialogCallback callback, void *context) {
    DialogContext dc{callback, context};
    // A dialog whose procedure ends it in WM_INITDIALOG is never shown on
    // Windows; Wine shows a template's WS_VISIBLE dialog for an instant even
    // then. Without WS_VISIBLE in the template, the modal loop shows the
    // dialog once it runs, and a dialog ended before that never appears.
    HMODULE module = As<HMODULE>(instance);
    HRSRC found = FindResourceA(module, templateName, MAKEINTRESOURCEA(5)); // RT_DIALOG
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void *bytes = loaded ? LockResource(loaded) : nullptr;
    DWORD size = found ? SizeofResource(module, found) : 0;
    if (!bytes || size < 4)
        return DialogBoxParamA(As<HINSTANCE>(instance), templateName, As<HWND>(owner), Thunk,
                               reinterpret_cast<LPARAM>(&dc));
    // DWORD-aligned, as DLGTEMPLATE wants it.
    std::vector<DWORD> copy((size + 3) / 4);
    std::memcpy(copy.data(), bytes, size);
    // DLGTEMPLATEEX starts with its version 1 and 0xFFFF, its style 12 bytes in.
    bool extended = (copy[0] & 0xFFFF) == 1 && (copy[0] >> 16) == 0xFFFF;
    std::size_t style = extended ? 3 : 0;
    if (size >= (style + 1) * 4)
        copy[style] &= ~static_cast<DWORD>(WS_VISIBLE);
    // A dialog of UTF-16 windows: its fields hold what the user types,
    // characters outside the ANSI code page too (a folder named in
    // Japanese), which the layer then names in ANSI (ReadField).
    return DialogBoxIndirectParamW(As<HINSTANCE>(instance),
                                   reinterpret_cast<LPCDLGTEMPLATEW>(copy.data()), As<HWND>(owner),
                                   Thunk, reinterpret_cast<LPARAM>(&dc));
}
void EndDialogWith(Handle dialog, std::intptr_t result) {
    EndDialog(As<HWND>(dialog), result);
}
Handle DialogItem(Handle dialog, int id) {
    return From(GetDlgItem(As<HWND>(dialog), id));
}
void SetItemText(Handle dialog, int id, const char *text) {
    SetDlgItemTextA(As<HWND>(dialog), id, text);
}
std::uint32_t GetItemText(Handle dialog, int id, char *text, int size) {
    HWND item = GetDlgItem(As<HWND>(dialog), id);
    std::optional<std::string> named =
        item && IsWindowUnicode(item) ? FieldInAnsi(item) : std::nullopt;
    if (!named || size <= 0)
        return GetDlgItemTextA(As<HWND>(dialog), id, text, size);
    std::size_t count = std::min<std::size_t>(named->size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(text, named->data(), count);
    text[count] = '\0';
    return static_cast<std::uint32_t>(count);
}
void SetText(Handle window, const char *text) {
    SetWindowTextA(As<HWND>(window), text);
}
std::intptr_t Send(Handle window, std::uint32_t message, std::uintptr_t wParam,
                   std::intptr_t lParam) {
    return SendMessageA(As<HWND>(window), message, wParam, lParam);
}
void CheckButton(Handle dialog, int id, std::uint32_t check) {
    CheckDlgButton(As<HWND>(dialog), id, check);
}
std::uint32_t ButtonChecked(Handle dialog, int id) {
    return IsDlgButtonChecked(As<HWND>(dialog), id);
}
Handle Focus(Handle window) {
    return From(SetFocus(As<HWND>(window)));
}
bool Show(Handle window, int command) {
    return ShowWindow(As<HWND>(window), command) != 0;
}
int MessageBoxText(Handle owner, const char *text, const char *caption, std::uint32_t type) {
    // In front, as every dialog of the installer (BringForward).
    return MessageBoxA(As<HWND>(owner), text, caption, type | MB_SETFOREGROUND);
}
std::uintptr_t StartTimer(Handle window, std::uintptr_t id, std::uint32_t ms,
                          TimerCallback callback) {
    if (callback)
        timer_callback = callback;
    UINT_PTR started = SetTimer(As<HWND>(window), id, ms, callback ? TimerThunk : nullptr);
    // Win32 answers a window's timer with a nonzero value, not always its id.
    return started == 0 ? 0 : window ? id : started;
}
bool StopTimer(Handle window, std::uintptr_t id) {
    return KillTimer(As<HWND>(window), id) != 0;
}
bool IsEdit(Handle window) {
    char name[8] = {};
    return GetClassNameA(As<HWND>(window), name, sizeof name) > 0 && lstrcmpiA(name, "Edit") == 0;
}
Rect ClientRect(Handle window) {
    RECT r{};
    GetClientRect(As<HWND>(window), &r);
    return Rect{r.left, r.top, r.right, r.bottom};
}

Handle WindowDc(Handle window) {
    return From(GetDC(As<HWND>(window)));
}
int ReleaseWindowDc(Handle window, Handle dc) {
    return ReleaseDC(As<HWND>(window), As<HDC>(dc));
}
int Fill(Handle dc, const Rect &rect, Handle brush) {
    RECT r = ToRect(rect);
    return FillRect(As<HDC>(dc), &r, As<HBRUSH>(brush));
}
void Invert(Handle dc, const Rect &rect) {
    RECT r = ToRect(rect);
    InvertRect(As<HDC>(dc), &r);
}
int Draw(Handle dc, const char *text, int count, Rect &rect, std::uint32_t format) {
    RECT r = ToRect(rect);
    int height = DrawTextA(As<HDC>(dc), text, count, &r, format);
    rect = Rect{r.left, r.top, r.right, r.bottom};
    return height;
}
std::uint32_t BackgroundColor(Handle dc, std::uint32_t color) {
    return SetBkColor(As<HDC>(dc), color);
}
Handle StockObject(int object) {
    return From(GetStockObject(object));
}
Handle NewFont(const Font &font) {
    // The installer's fonts are sized in pixels of a 96 DPI screen, as every
    // screen of Windows 3.1 had; the process tells Windows it knows the real
    // DPI (the manifest), so the pixels are the screen's and the sizes are
    // scaled here, as Windows scales the dialogs' own font.
    static const int dpi = [] {
        HDC screen = GetDC(nullptr);
        int found = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
        if (screen)
            ReleaseDC(nullptr, screen);
        return found > 0 ? found : 96;
    }();
    LOGFONTA f{};
    f.lfHeight = MulDiv(font.height, dpi, 96);
    f.lfWidth = MulDiv(font.width, dpi, 96);
    f.lfEscapement = font.escapement;
    f.lfOrientation = font.orientation;
    f.lfWeight = font.weight;
    f.lfItalic = font.italic;
    f.lfUnderline = font.underline;
    f.lfStrikeOut = font.strikeOut;
    f.lfCharSet = font.charSet;
    f.lfOutPrecision = font.outPrecision;
    f.lfClipPrecision = font.clipPrecision;
    f.lfQuality = font.quality;
    f.lfPitchAndFamily = font.pitchAndFamily;
    std::memcpy(f.lfFaceName, font.faceName, sizeof f.lfFaceName);
    f.lfFaceName[sizeof f.lfFaceName - 1] = '\0';
    return From(CreateFontIndirectA(&f));
}
bool DeleteGdiObject(Handle object) {
    return DeleteObject(As<HGDIOBJ>(object)) != 0;
}

namespace {

// Writes to the classes root. A user without administrator rights cannot
// create keys there on Windows (new keys go to the machine-wide store): the
// first write that Windows refuses sends this write and every later one of
// the run to HKEY_CURRENT_USER\Software\Classes, which the classes root's
// merged view shows first, so that one installation's keys stay together.
// Reads keep the merged view; once writes go per user, a key of our own is
// looked for there first (Wine does not merge the two).
enum class ClassesWrites { Undecided, MachineWide, PerUser };

ClassesWrites &Decision() {
    static ClassesWrites decision = ClassesWrites::Undecided;
    return decision;
}

// HKEY_CURRENT_USER\Software\Classes, opened at the first look for the
// rest of the run: the copy logs every file through the classes root, and
// each would open and close it again.
class UserClasses {
  public:
    UserClasses() {
        static HKEY key = nullptr;
        if (!key && RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Classes", &key) != ERROR_SUCCESS)
            key = nullptr;
        key_ = key;
    }
    HKEY get() const { return key_; }
    // Whether `subKey` is there (the key itself for none).
    bool holds(const char *subKey) const {
        HKEY probe = nullptr;
        if (!key_ || RegOpenKeyA(key_, subKey, &probe) != ERROR_SUCCESS)
            return false;
        RegCloseKey(probe);
        return true;
    }

  private:
    HKEY key_ = nullptr;
};

// Runs `write` on the classes root, or per user where the machine-wide
// store refuses it. A key that is there per user is written there, as
// Windows writes through the merged view (another run, such as the
// uninstaller's, finds the keys where the installation put them).
template <typename Write> LONG WriteClasses(const char *subKey, Write write) {
    if (Decision() != ClassesWrites::PerUser && subKey && *subKey) {
        UserClasses user;
        if (user.holds(subKey))
            return write(user.get());
    }
    if (Decision() != ClassesWrites::PerUser) {
        LONG status = MachineClassesRefused() ? ERROR_ACCESS_DENIED : write(HKEY_CLASSES_ROOT);
        if (status == ERROR_SUCCESS && Decision() == ClassesWrites::Undecided)
            Decision() = ClassesWrites::MachineWide;
        if (status != ERROR_ACCESS_DENIED || Decision() == ClassesWrites::MachineWide)
            return status;
        Decision() = ClassesWrites::PerUser;
    }
    UserClasses user;
    return user.get() ? write(user.get()) : ERROR_ACCESS_DENIED;
}

// Runs `read` where the merged view would find `subKey`: per user first, as
// Windows shows it (Wine does not merge the two).
template <typename Read> LONG ReadClasses(const char *subKey, Read read) {
    if (subKey && *subKey) {
        UserClasses user;
        if (user.holds(subKey))
            return read(user.get());
    }
    return read(HKEY_CLASSES_ROOT);
}

} // namespace

std::int32_t CreateKey(Handle key, const char *subKey, Handle *result) {
    HKEY opened = nullptr;
    LONG status =
        key == 1
            ? WriteClasses(subKey, [&](HKEY root) { return RegCreateKeyA(root, subKey, &opened); })
            : RegCreateKeyA(Key(key), subKey, &opened);
    *result = From(opened);
    return status;
}
std::int32_t OpenKey(Handle key, const char *subKey, Handle *result) {
    HKEY opened = nullptr;
    LONG status =
        key == 1
            ? ReadClasses(subKey, [&](HKEY root) { return RegOpenKeyA(root, subKey, &opened); })
            : RegOpenKeyA(Key(key), subKey, &opened);
    *result = From(opened);
    return status;
}
std::int32_t SetKey(Handle key, const char *subKey, std::uint32_t type, const char *data,
                    std::uint32_t size) {
    if (key == 1)
        return WriteClasses(
            subKey, [&](HKEY root) { return RegSetValueA(root, subKey, type, data, size); });
    return RegSetValueA(Key(key), subKey, type, data, size);
}
std::int32_t QueryKey(Handle key, const char *subKey, char *value, std::int32_t *size) {
    auto query = [&](HKEY from) -> LONG {
        LONG n = *size;
        LONG status = RegQueryValueA(from, subKey, value, &n);
        if (status == ERROR_MORE_DATA && value && *size > 0) {
            // Win16 hands back what fits, cut and terminated; Win32 refuses and
            // leaves the buffer as it was.
            std::string whole(static_cast<std::size_t>(n) + 1, '\0');
            LONG whole_size = static_cast<LONG>(whole.size());
            status = RegQueryValueA(from, subKey, whole.data(), &whole_size);
            if (status == ERROR_SUCCESS) {
                std::size_t count = std::min(std::strlen(whole.c_str()), std::size_t(*size) - 1);
                std::memcpy(value, whole.data(), count);
                value[count] = '\0';
                n = static_cast<LONG>(count + 1);
            }
        }
        *size = n;
        return status;
    };
    return key == 1 ? ReadClasses(subKey, query) : query(Key(key));
}
std::int32_t CloseKey(Handle key) {
    return key == 1 ? ERROR_SUCCESS : RegCloseKey(Key(key));
}
// The classes root through the merged view, as reads see it.
std::int32_t EnumKey(Handle key, std::uint32_t index, char *name, std::uint32_t size) {
    if (!name || size == 0)
        return ERROR_INVALID_PARAMETER;
    LONG status = RegEnumKeyA(key == 1 ? HKEY_CLASSES_ROOT : Key(key), index, name, size);
    if (status == ERROR_MORE_DATA) {
        // Win16 hands back the name cut to the buffer.
        char whole[MAX_PATH + 1] = {};
        status = RegEnumKeyA(key == 1 ? HKEY_CLASSES_ROOT : Key(key), index, whole, sizeof whole);
        if (status == ERROR_SUCCESS) {
            std::size_t count = std::min(std::strlen(whole), std::size_t(size) - 1);
            std::memcpy(name, whole, count);
            name[count] = '\0';
        }
    }
    return status;
}
// Win16 deletes the keys below too; RegDeleteKeyA refuses a key that has any.
std::int32_t DeleteKey(Handle key, const char *subKey) {
    if (!subKey || !*subKey)
        return ERROR_INVALID_PARAMETER;
    if (key == 1)
        return WriteClasses(subKey, [&](HKEY root) { return RegDeleteTreeA(root, subKey); });
    return RegDeleteTreeA(Key(key), subKey);
}

namespace {

constexpr char kUninstallRoot[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

std::int32_t SetString(HKEY key, const char *name, const char *value) {
    if (!value)
        return ERROR_SUCCESS;
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value),
                          static_cast<DWORD>(std::strlen(value) + 1));
}

std::int32_t SetNumber(HKEY key, const char *name, DWORD value) {
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value),
                          sizeof value);
}

} // namespace

std::int32_t SetUninstallEntry(const UninstallValues &values) {
    if (!values.keyName || !*values.keyName)
        return ERROR_INVALID_PARAMETER;
    std::string path = std::string(kUninstallRoot) + values.keyName;
    // Beside the run's classes: the list a user sees shows both stores.
    HKEY root = Decision() == ClassesWrites::MachineWide ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    HKEY key = nullptr;
    std::int32_t status =
        RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    const std::pair<const char *, const char *> strings[] = {
        {"DisplayName", values.displayName},
        {"InstallLocation", values.installLocation},
        {"UninstallString", values.uninstallString},
        {"QuietUninstallString", values.quietUninstallString},
        {"DisplayIcon", values.displayIcon}};
    for (const auto &[name, value] : strings)
        if (status == ERROR_SUCCESS)
            status = SetString(key, name, value);
    if (status == ERROR_SUCCESS && values.estimatedKilobytes != 0)
        status = SetNumber(key, "EstimatedSize", values.estimatedKilobytes);
    if (status == ERROR_SUCCESS)
        status = SetNumber(key, "NoModify", 1);
    if (status == ERROR_SUCCESS)
        status = SetNumber(key, "NoRepair", 1);
    RegCloseKey(key);
    return status;
}

std::int32_t DeleteUninstallEntry(const char *keyName) {
    if (!keyName || !*keyName)
        return ERROR_INVALID_PARAMETER;
    // The uninstaller is another process than the installer: it does not
    // know where the entry went, so it looks in both stores.
    std::string path = std::string(kUninstallRoot) + keyName;
    std::int32_t result = ERROR_SUCCESS;
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        LONG status = RegDeleteTreeA(root, path.c_str());
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND && result == ERROR_SUCCESS)
            result = status;
    }
    return result;
}

} // namespace w32

namespace {

// The command line without the program's name, as Windows hands it to WinMain.
const char *Arguments(const char *line) {
    if (*line == '"') {
        for (++line; *line && *line != '"'; ++line) {
        }
        if (*line == '"')
            ++line;
    } else {
        while (*line && *line != ' ' && *line != '\t')
            ++line;
    }
    while (*line == ' ' || *line == '\t')
        ++line;
    return line;
}

} // namespace

namespace w32 {
Startup StartupInfo() {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
    return Startup{reinterpret_cast<Handle>(GetModuleHandleA(nullptr)),
                   Arguments(GetCommandLineA()), show};
}
} // namespace w32
