// strings.cpp -- KERNEL's string and block calls, the same on both
// platforms: the lstr* calls and hmemcpy.
#include <cstring>

#include "platform/strings/copied_pages.h"
#include "platform/win16.h"

void hmemcpy(LPVOID dest, LPCVOID src, LONG count) {
    if (count <= 0)
        return;
    std::memcpy(dest, src, static_cast<std::size_t>(count));
    strings::ReleaseCopiedPages(src, static_cast<std::size_t>(count));
}

LPSTR lstrcpy(LPSTR dest, LPCSTR src) {
    return std::strcpy(dest, src);
}
LPSTR lstrcat(LPSTR dest, LPCSTR src) {
    return std::strcat(dest, src);
}
std::int16_t lstrlen(LPCSTR s) {
    return s ? static_cast<std::int16_t>(std::strlen(s)) : 0;
}
std::int16_t lstrcmp(LPCSTR a, LPCSTR b) {
    int r = std::strcmp(a, b);
    return static_cast<std::int16_t>(r < 0 ? -1 : r > 0 ? 1 : 0);
}
