// temporary_copy.cpp -- a program that removes its own folder runs from a
// copy of itself in the temporary folder, since Windows does not delete the
// file of a running program.
//
// The original copies its file to a fresh name in %TEMP%, opens that copy
// with FILE_FLAG_DELETE_ON_CLOSE and an inheritable handle, and starts it
// with its own arguments, in the temporary folder (so no process keeps the
// destination as its current folder), handing down that handle and a
// handle to its own process. Then it ends. The copy waits for the original
// to end, does the work on the original's folder, and ends: the last handle
// to its file, the inherited one, closes with it and Windows deletes the
// file, so nothing stays in the temporary folder.
//
// What the copy is handed travels in one environment variable, which the
// copy takes out again so that nothing it starts inherits it.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win32/bridge.h"

namespace w32 {

namespace {

constexpr char kHandOver[] = "VIEWLARK_TEMPORARY_COPY_OF";
constexpr DWORD kWaitForOriginalMs = 60000;

// The arguments of this process's command line, the program's name left out
// as Windows parses it (quoted, or up to the first blank).
const wchar_t *OwnArguments() {
    const wchar_t *line = GetCommandLineW();
    if (*line == L'"') {
        ++line;
        while (*line && *line != L'"')
            ++line;
        if (*line)
            ++line;
    } else {
        while (*line && *line != L' ' && *line != L'\t')
            ++line;
    }
    while (*line == L' ' || *line == L'\t')
        ++line;
    return line;
}

class OwnedHandle {
  public:
    explicit OwnedHandle(HANDLE handle = nullptr) : handle_(handle) {}
    OwnedHandle(const OwnedHandle &) = delete;
    OwnedHandle &operator=(const OwnedHandle &) = delete;
    ~OwnedHandle() {
        if (handle_ && handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

// In the copy: waits for the original, takes its path; false when this
// process is not a copy.
bool TakeHandOver(char *modulePath, std::uint32_t size) {
    char value[32 + MAX_PATH * 2];
    DWORD n = GetEnvironmentVariableA(kHandOver, value, sizeof value);
    if (n == 0 || n >= sizeof value)
        return false;
    SetEnvironmentVariableA(kHandOver, nullptr);
    unsigned long long original = 0;
    int used = 0;
    if (std::sscanf(value, "%llx %n", &original, &used) != 1 || used <= 0)
        return false;
    const char *path = value + used;
    OwnedHandle process(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(original)));
    WaitForSingleObject(process.get(), kWaitForOriginalMs);
    if (std::strlen(path) >= size)
        return false;
    std::strcpy(modulePath, path);
    return true;
}

} // namespace

bool HandToTemporaryCopy(char *modulePath, std::uint32_t size) {
    if (TakeHandOver(modulePath, size))
        return false;

    wchar_t self[MAX_PATH + 1];
    DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH)
        return false;
    wchar_t folder[MAX_PATH + 1], copy[MAX_PATH + 1];
    n = GetTempPathW(MAX_PATH + 1, folder);
    if (n == 0 || n > MAX_PATH || GetTempFileNameW(folder, L"vlk", 0, copy) == 0)
        return false;
    if (!CopyFileW(self, copy, FALSE)) {
        DeleteFileW(copy);
        return false;
    }
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    // Closing this handle now deletes the copy; the copy's inherited one
    // keeps it while it runs.
    OwnedHandle file(CreateFileW(copy, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                 &inherited, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        DeleteFileW(copy);
        return false;
    }
    HANDLE me = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &me,
                         SYNCHRONIZE, TRUE, 0))
        return false;
    OwnedHandle process(me);

    char handOver[32 + MAX_PATH * 2];
    std::snprintf(handOver, sizeof handOver, "%llx %s",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(me)),
                  modulePath);
    std::wstring line = L"\"" + std::wstring(copy) + L"\" " + OwnArguments();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    SetEnvironmentVariableA(kHandOver, handOver);
    BOOL ok = CreateProcessW(copy, line.data(), nullptr, nullptr, TRUE, 0, nullptr, folder,
                             &startup, &started);
    SetEnvironmentVariableA(kHandOver, nullptr);
    if (!ok)
        return false;
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return true;
}

} // namespace w32
