// files.h -- whole files read and written by tests, in binary: what a test
// compares is every byte the code under test wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace test_files {

// The whole file; empty when it cannot be read.
inline std::string ReadText(const std::filesystem::path &file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::byte> ReadBytes(const std::filesystem::path &file) {
    std::string text = ReadText(file);
    std::vector<std::byte> bytes(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        bytes[i] = static_cast<std::byte>(text[i]);
    return bytes;
}

inline void WriteText(const std::filesystem::path &file, std::string_view text) {
    std::ofstream(file, std::ios::binary)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Bytes that deflate cannot shrink, so a compressed stream is as long as
// its data; the same seed gives the same bytes.
inline std::vector<std::byte> Noise(std::size_t size, std::uint32_t seed) {
    std::vector<std::byte> out(size);
    for (std::byte &b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<std::byte>(seed >> 24);
    }
    return out;
}

} // namespace test_files
