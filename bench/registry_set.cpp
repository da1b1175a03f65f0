// registry_set.cpp -- what one RegSetValue costs with 10 and with 100,000
// keys in the database: time and bytes written per call.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench.h"
#include "platform/emulated/machine.h"
#include "platform/win16.h"

namespace {

constexpr int kCalls = 200;

// Seeds a registry.reg with `keys` keys, starts the machine on that prefix, then times kCalls new
// keys and prints the averages per call.
void Measure(const std::filesystem::path &prefix, int keys) {
    std::filesystem::create_directories(prefix / "drive_c");
    {
        // The stream lives in this block so that it is flushed and closed before ResetMachine is
        // given the prefix.
        std::ofstream out(prefix / "registry.reg", std::ios::binary);
        out << "REGEDIT4\r\n\r\n";
        char name[64];
        for (int k = 0; k < keys; ++k) {
            std::snprintf(name, sizeof name, "Viewlark\\installed\\FILE%06d.DAT", k);
            out << "[HKEY_CLASSES_ROOT\\" << name << "]\r\n@=\"\"\r\n\r\n";
        }
    }
    emu::ResetMachine(emu::MachineConfig{prefix, {}, false});
    auto &registry = emu::TheMachine().registry;
    // Read after the reset, so that only what the timed calls add is counted.
    const std::uint64_t before = registry.bytes_written();
    char name[64];
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < kCalls; ++k) {
        // The seeded names begin with FILE, so each NEW name is a new key: the small run grows
        // from 10 to 210 keys, the large one from 100,000 to 100,200.
        std::snprintf(name, sizeof name, "Viewlark\\installed\\NEW%06d.DAT", k);
        if (RegSetValue(HKEY_CLASSES_ROOT, name, REG_SZ, "", 1) != ERROR_SUCCESS) {
            std::fprintf(stderr, "RegSetValue failed\n");
            std::exit(1);
        }
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // An average, not a best round: 10 ms in all over 200 calls prints as 50 us.
    const double us = std::chrono::duration<double, std::micro>(elapsed).count() / kCalls;
    const double bytes = static_cast<double>(registry.bytes_written() - before) / kCalls;
    std::printf("%7d keys: %9.1f us per RegSetValue, %6.1f bytes written per call\n", keys, us,
                bytes);
    emu::ShutdownMachine();
}

} // namespace

int main() {
    const bench::ScratchDir dir;
    if (!dir.ok())
        return 1;
    const std::filesystem::path &root = dir.path();
    std::printf("RegSetValue, each call written to the file (%d calls per size)\n", kCalls);
    // Each size has its own prefix, so the second run doesn't start from the first one's keys.
    Measure(root / "small", 10);
    Measure(root / "large", 100000);
    return 0;
}
