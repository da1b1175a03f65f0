// copied_pages.h -- the one place hmemcpy differs between the platforms.
// Each platform defines ReleaseCopiedPages (platform/emulated/kernel.cpp,
// platform/win32/win16_win32.cpp); the strings library calls it.
#pragma once

#include <cstddef>

namespace strings {

// Called after hmemcpy has copied `count` bytes from `src`. Where `src` lies
// in the installer's own file or image, its whole pages are given back: the
// bytes are used where they were copied to, so the memory of a payload read
// from front to back does not grow with the payload. Memory elsewhere is
// left alone.
void ReleaseCopiedPages(const void *src, std::size_t count);

} // namespace strings
