// ansi_names.cpp -- names as the ANSI calls can use them (ansi_names.h).
#include <windows.h>

#include <vector>

#include "platform/win32/ansi_names.h"

namespace w32 {

namespace {

// The text in the ANSI code page, or nothing where a character would be
// replaced (by "?" or by a look-alike: a best fit names another file).
std::optional<std::string> Lossless(const std::wstring &text) {
    if (text.empty())
        return std::string();
    // Where the code page is UTF-8 every character has its bytes, and
    // Windows takes no flags and no default character for it.
    bool utf8 = GetACP() == CP_UTF8;
    BOOL lossy = FALSE;
    DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    int count = static_cast<int>(text.size());
    int n = WideCharToMultiByte(CP_ACP, flags, text.data(), count, nullptr, 0, nullptr,
                                utf8 ? nullptr : &lossy);
    if (n <= 0 || lossy)
        return std::nullopt;
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, flags, text.data(), count, out.data(), n, nullptr,
                        utf8 ? nullptr : &lossy);
    if (lossy)
        return std::nullopt;
    return out;
}

} // namespace

std::optional<std::string> AnsiName(const std::wstring &path) {
    if (auto as_is = Lossless(path))
        return as_is;
    DWORD n = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (n == 0)
        return std::nullopt;
    std::vector<wchar_t> short_name(n);
    DWORD written = GetShortPathNameW(path.c_str(), short_name.data(), n);
    if (written == 0 || written >= n)
        return std::nullopt;
    return Lossless(std::wstring(short_name.data(), written));
}

std::optional<std::string> AnsiPath(const std::wstring &path) {
    if (auto as_is = Lossless(path))
        return as_is;
    for (std::size_t cut = path.size(); cut > 0;) {
        std::wstring head = path.substr(0, cut);
        if (GetFileAttributesW(head.c_str()) != INVALID_FILE_ATTRIBUTES) {
            std::optional<std::string> named = AnsiName(head);
            std::optional<std::string> rest = Lossless(path.substr(cut));
            if (!named || !rest)
                return std::nullopt;
            return *named + *rest;
        }
        std::size_t separator = path.find_last_of(L"\\/", cut - 1);
        if (separator == std::wstring::npos)
            break;
        cut = separator;
    }
    return std::nullopt;
}

unsigned AnsiCodePage() {
    return GetACP();
}

} // namespace w32
