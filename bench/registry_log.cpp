// registry_log.cpp -- what the install log's record of one file costs, made
// as the copy makes it (LogInstalledFile: RegCreateKey, RegSetValue,
// RegCloseKey) inside one message, so under the registry's lease: time and
// CPU per record with the journal's append (on memory where /dev/shm takes
// a folder, as the benchmark's flat products), and with the database in
// memory only, which is the emulation's own cost.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "bench/bench.h"
#include "platform/emulated/machine.h"
#include "startup/setup.h"

namespace {

constexpr int kFiles = 10000;
constexpr int kRounds = 5;

// The thread's CPU time, user and system, to the nanosecond (rusage counts
// in ticks, too coarse for a round).
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The best of kRounds rounds of kFiles records each, into a fresh database.
void Measure(const char *what, const std::filesystem::path &prefix, bool on_file) {
    double best_wall = 1e9, best_cpu = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        std::error_code ec;
        std::filesystem::remove_all(prefix, ec);
        std::filesystem::create_directories(prefix / "drive_c");
        emu::ResetMachine(emu::MachineConfig{prefix, {}, false});
        auto &registry = emu::TheMachine().registry;
        if (!on_file)
            registry.load({});
        lstrcpy(InstallState.DestinationPath, "C:\\VLRK");
        char path[PATH_SIZE];
        registry.allow_lease(true); // as inside the copy dialog's timer message
        const double cpu = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < kFiles; ++k) {
            std::snprintf(path, sizeof path, "C:\\VLRK\\F%05d.DAT", k);
            if (LogInstalledFile(path) != ERROR_SUCCESS) {
                std::fprintf(stderr, "LogInstalledFile failed\n");
                std::exit(1);
            }
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        best_cpu = std::min(best_cpu, CpuSeconds() - cpu);
        registry.allow_lease(false);
        best_wall = std::min(best_wall, std::chrono::duration<double>(elapsed).count());
        if (registry.subkeys("Viewlark\\installed").size() != kFiles) {
            std::fprintf(stderr, "not every file was logged\n");
            std::exit(1);
        }
        emu::ShutdownMachine();
    }
    const double us = 1e6 / kFiles;
    std::printf("%-26s %6.2f us wall, %6.2f us CPU per record\n", what, best_wall * us,
                best_cpu * us);
}

} // namespace

int main() {
    const bench::ScratchDir dir;
    if (!dir.ok())
        return 1;
    std::filesystem::path memory;
    char pattern[] = "/dev/shm/vlrk-bench-XXXXXX";
    if (access("/dev/shm", W_OK) == 0 && mkdtemp(pattern))
        memory = pattern;
    std::printf("The install log's record of one file (%d files, best of %d rounds)\n", kFiles,
                kRounds);
    Measure("database in memory only:", dir.path() / "memory", false);
    Measure("journal on /tmp:", dir.path() / "disk", true);
    if (!memory.empty()) {
        Measure("journal on /dev/shm:", memory / "prefix", true);
        std::error_code ec;
        std::filesystem::remove_all(memory, ec);
    }
    return 0;
}
