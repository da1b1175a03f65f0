// capture.h -- pictures of windows as the screen shows them, kept as 24-bit
// BMP files (the test scripts turn them into PNG).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace driver {

struct Frame {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels; // bottom-up rows of BGR, each padded to 4 bytes

    bool empty() const { return pixels.empty(); }
    bool operator==(const Frame &other) const = default;
};

// What the screen shows inside the window's rectangle, frame included.
Frame CaptureWindow(HWND window);

bool WriteBmp(const std::string &path, const Frame &frame);

} // namespace driver
