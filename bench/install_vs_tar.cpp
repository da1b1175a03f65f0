// install_vs_tar.cpp -- the whole installation of the sample product against
// unpacking the same product with `tar -xzf` and, where makeself is installed,
// with a makeself archive; each the median of several runs, in one run.
//
//   bench_install_vs_tar BUILD_DIR [RUNS]
//
// BUILD_DIR holds vlrksetup and product/ (a release build gives the fair figure).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

int Run(const std::string &command) {
    return std::system(command.c_str());
}

std::string Quoted(const fs::path &p) {
    return "'" + p.string() + "'";
}

// Median wall time of `runs` runs of `command`, with `prepare` before each (not timed).
double MedianMs(const std::string &prepare, const std::string &command, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (!prepare.empty() && Run(prepare) != 0)
            return -1;
        auto start = std::chrono::steady_clock::now();
        if (Run(command) != 0)
            return -1;
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s BUILD_DIR [RUNS]\n", argv[0]);
        return 2;
    }
    fs::path build = fs::absolute(argv[1]);
    int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    fs::path installer = build / "vlrksetup", product = build / "product";
    if (!fs::exists(installer) || !fs::is_directory(product)) {
        std::fprintf(stderr, "%s: no vlrksetup or product/ in %s\n", argv[0], build.c_str());
        return 2;
    }
    fs::path work = fs::temp_directory_path() / ("vlrk-bench-" + std::to_string(getpid()));
    fs::create_directories(work);
    fs::path prefix = work / "prefix", target = work / "target";

    // The installer answers itself but for the agreement; Program Manager is
    // off and nothing is associated, so the run is the copy and its log.
    std::ofstream(work / "script") << "click 1\n";
    std::ofstream(work / "vlrkopt.ini") << "sSilent=1\r\nsAssoc=0\r\n";
    fs::copy_file(installer, work / "vlrksetup");
    std::string reset_prefix =
        "rm -rf " + Quoted(prefix) + " && mkdir -p " + Quoted(prefix / "drive_c") +
        " && printf '[windows]\\nprogman=0\\n' > " + Quoted(prefix / "win16.ini");
    std::string install = "WIN16_PREFIX=" + Quoted(prefix) +
                          " WIN16_SCRIPT=" + Quoted(work / "script") + " " +
                          Quoted(work / "vlrksetup") + " -noautorun >/dev/null 2>&1";
    double setup_ms = MedianMs(reset_prefix, install, runs);

    std::string tarball = Quoted(work / "product.tar.gz");
    Run("tar -C " + Quoted(product) + " -czf " + tarball + " .");
    std::string reset_target = "rm -rf " + Quoted(target) + " && mkdir -p " + Quoted(target);
    double tar_ms = MedianMs(reset_target, "tar -C " + Quoted(target) + " -xzf " + tarball, runs);

    double makeself_ms = -1;
    if (Run("command -v makeself >/dev/null 2>&1") == 0) {
        std::string archive = Quoted(work / "product.run");
        if (Run("makeself --quiet --gzip " + Quoted(product) + " " + archive +
                " viewlark true >/dev/null 2>&1") == 0)
            makeself_ms = MedianMs(reset_target,
                                   archive + " --quiet --noexec --target " + Quoted(target) +
                                       " >/dev/null 2>&1",
                                   runs);
    }

    std::printf("sample product: %zu files, median of %d runs\n",
                static_cast<std::size_t>(std::count_if(
                    fs::recursive_directory_iterator(product), fs::recursive_directory_iterator(),
                    [](const fs::directory_entry &e) { return e.is_regular_file(); })),
                runs);
    std::printf("vlrksetup (whole installation, logged): %8.1f ms\n", setup_ms);
    std::printf("tar -xzf:                               %8.1f ms   ratio %.2f\n", tar_ms,
                tar_ms > 0 && setup_ms > 0 ? tar_ms / setup_ms : 0.0);
    if (makeself_ms > 0)
        std::printf("makeself --noexec:                      %8.1f ms   ratio %.2f\n", makeself_ms,
                    makeself_ms / setup_ms);
    else
        std::printf("makeself: not installed (apt-get install makeself), not measured\n");
    std::printf("(ratio = the other's time / vlrksetup's; above 1 means vlrksetup is faster)\n");
    fs::remove_all(work);
    return setup_ms > 0 && tar_ms > 0 ? 0 : 1;
}
