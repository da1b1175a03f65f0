// capture.cpp -- a window's rectangle copied off the screen, and BMP files.
#include "tools/wine-driver/capture.h"

#include <cstdio>
#include <cstring>

namespace driver {

namespace {

// Copies the part of the screen a window covers into a frame of 24-bit rows, bottom row first, and
// writes such a frame out as a BMP file. Both halves rely on the same row layout: three bytes per
// pixel, padded to a multiple of four, so 5 pixels take 15 bytes and are stored as 16. A failed
// capture yields an empty frame, and WriteBmp refuses to write one.
int Stride(int width) {
    return (width * 3 + 3) & ~3;
}

} // namespace

Frame CaptureWindow(HWND window) {
    Frame frame;
    RECT r{};
    if (!GetWindowRect(window, &r) || r.right <= r.left || r.bottom <= r.top)
        return frame;
    int width = r.right - r.left, height = r.bottom - r.top;
    // The copy comes from the whole screen at the window's position, so whatever lies over the
    // window is in it too.
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // bottom-up, as BMP files keep it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        if (BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY | CAPTUREBLT)) {
            // GDI may still be batching the copy; it has to be finished before the bits are read
            // directly.
            GdiFlush();
            frame.width = width;
            frame.height = height;
            const auto *start = static_cast<const std::uint8_t *>(bits);
            frame.pixels.assign(start, start + static_cast<std::size_t>(Stride(width)) * height);
        }
        // A bitmap must not be deleted while it is selected into a device context.
        SelectObject(memory, old);
    }
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return frame;
}

bool WriteBmp(const std::string &path, const Frame &frame) {
    if (frame.empty())
        return false;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = frame.width;
    info.biHeight = frame.height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<DWORD>(frame.pixels.size());
    file.bfType = 0x4D42; // "BM"
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + info.biSizeImage;
    std::FILE *out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    bool ok = std::fwrite(&file, sizeof file, 1, out) == 1 &&
              std::fwrite(&info, sizeof info, 1, out) == 1 &&
              std::fwrite(frame.pixels.data(), frame.pixels.size(), 1, out) == 1;
    // Closing comes first, so the file is closed even after a failed write, and an error in
    // flushing counts as well.
    return std::fclose(out) == 0 && ok;
}

} // namespace driver
