// registry_load.cpp -- what loading registry.reg costs per megabyte for a
// value continued over many lines (the shape regedit gives a large binary
// value) and for as many bytes of ordinary keys: loading is linear in the
// file's size when the two stay close at every size.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench.h"
#include "platform/emulated/registry/registry.h"

namespace {

// A REGEDIT4 file of one binary value over `lines` continuation lines.
std::string LongValue(int lines) {
    std::string text = "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\Big]\r\n\"Blob\"=hex:00,\\\r\n";
    for (int i = 0; i < lines; ++i)
        text += i + 1 < lines ? "  01,\\\r\n" : "  01\r\n";
    return text + "\r\n";
}

// Ordinary keys, as many bytes.
std::string ManyKeys(std::size_t bytes) {
    std::string text = "REGEDIT4\r\n\r\n";
    char line[80];
    for (int k = 0; text.size() < bytes; ++k) {
        std::snprintf(line, sizeof line, "[HKEY_CLASSES_ROOT\\K%07d]\r\n@=\"v\"\r\n\r\n", k);
        text += line;
    }
    return text;
}

// Keys made and then deleted one by one, as many bytes.
std::string Deletions(std::size_t bytes) {
    std::string made = "REGEDIT4\r\n\r\n", deleted;
    char line[80];
    for (int k = 0; made.size() + deleted.size() < bytes; ++k) {
        std::snprintf(line, sizeof line, "[HKEY_CLASSES_ROOT\\K%07d]\r\n\r\n", k);
        made += line;
        std::snprintf(line, sizeof line, "[-HKEY_CLASSES_ROOT\\K%07d]\r\n\r\n", k);
        deleted += line;
    }
    return made + deleted;
}

double LoadSeconds(const std::filesystem::path &file, const std::string &text) {
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        emu::Registry registry;
        auto start = std::chrono::steady_clock::now();
        registry.load(file);
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

} // namespace

int main() {
    const bench::ScratchDir dir;
    if (!dir.ok())
        return 1;
    const std::filesystem::path file = dir.path() / "registry.reg";
    std::printf("registry.reg load, best of 3 (a value of N continuation lines vs keys of the "
                "same size)\n");
    for (int lines : {25000, 50000, 100000, 200000}) {
        std::string value = LongValue(lines);
        double long_s = LoadSeconds(file, value);
        double keys_s = LoadSeconds(file, ManyKeys(value.size()));
        double gone_s = LoadSeconds(file, Deletions(value.size()));
        double mb = static_cast<double>(value.size()) / 1e6;
        std::printf("%7d lines, %5.2f MB: value %7.1f ms (%6.1f ms/MB), keys %7.1f ms "
                    "(%6.1f ms/MB), deletions %7.1f ms, ratio %.2f\n",
                    lines, mb, long_s * 1e3, long_s * 1e3 / mb, keys_s * 1e3, keys_s * 1e3 / mb,
                    gone_s * 1e3, long_s / keys_s);
    }
    return 0;
}
