// registry_memory.cpp -- what the registration database holds in memory
// for an install log of 32,767 entries (the archive's limit), logged as the
// installer logs them, and what a compaction and the next run's load add
// to the peak: heap in use per entry and the process's peak resident size.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>

#include "bench/bench.h"
#include "platform/emulated/registry/registry.h"
#include "platform/win16.h"

namespace {

constexpr int kEntries = 32767;

std::size_t HeapInUse() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

long PeakResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

void Log(emu::Registry &reg, int n) {
    char name[64];
    // The shapes of a product's files: most in the main folder, some in
    // one level of subfolders, as "DIR$NAME.EXT".
    if (n % 4 == 0)
        std::snprintf(name, sizeof name, "FILTERS$FLT%05d.DLL", n);
    else
        std::snprintf(name, sizeof name, "PICTURE%05d.JPG", n);
    std::uint32_t key = 0;
    if (reg.create_key(1, "Viewlark\\installed", &key) != ERROR_SUCCESS ||
        reg.set_value(key, name, REG_SZ, "", 1) != ERROR_SUCCESS || reg.close_key(key) != 0) {
        std::fprintf(stderr, "logging failed\n");
        std::exit(1);
    }
}

} // namespace

int main() {
    const bench::ScratchDir dir;
    if (!dir.ok())
        return 1;
    const std::filesystem::path file = dir.path() / "registry.reg";
    std::printf("registry memory, %d install-log entries\n", kEntries);
    {
        const std::size_t before = HeapInUse();
        emu::Registry reg;
        reg.load(file);
        for (int n = 0; n < kEntries; ++n)
            Log(reg, n);
        const std::size_t tree = HeapInUse() - before;
        std::printf("  first run: tree %7.2f MB (%5.0f bytes per entry), peak resident %6.1f MB "
                    "before the exit\n",
                    tree / 1e6, static_cast<double>(tree) / kEntries, PeakResidentKb() / 1e3);
        reg.compact();
        std::printf("  after the exit's compaction: peak resident %6.1f MB, file %5.2f MB\n",
                    PeakResidentKb() / 1e3, std::filesystem::file_size(file) / 1e6);
    }
    {
        const std::size_t before = HeapInUse();
        emu::Registry reg;
        reg.load(file);
        const std::size_t tree = HeapInUse() - before;
        for (int n = 0; n < kEntries; ++n)
            Log(reg, n); // a re-installation logs the same names again
        reg.compact();
        std::printf(
            "  next run: tree %7.2f MB after its load, peak resident %6.1f MB at its exit\n",
            tree / 1e6, PeakResidentKb() / 1e3);
    }
    return 0;
}
