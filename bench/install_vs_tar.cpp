// install_vs_tar.cpp -- the whole installation of a real-sized product against
// the tools a user would pick instead, side by side in one run.
//
//   bench_install_vs_tar BUILD_DIR [ROUNDS]     (bench/setup.sh installs makeself)
//   bench_install_vs_tar BUILD_DIR --make DIR   (makes and packs the products in
//                                               DIR and stops: for profiling by hand)
//
// BUILD_DIR holds vlrksetup, vlrkpack and product/VLRK.EXE (a release build
// gives the fair figure). In a fresh folder under $TMPDIR it makes, from fixed
// seeds, a mixed product of about 200 MB in a few thousand files (text that
// compresses well, pictures that do not, program-like data between, at the top
// and in subfolders) and flat products of 1,000, 10,000 and 32,767 small files
// in one folder, and a product of one file (the installer's fixed cost).
// Each is packed as an installer, a tar.gz and (where makeself is installed)
// a makeself archive. Every round runs each tool once on each product,
// interleaved, in an order that turns from round to round, each time into a
// folder never used before (nothing is removed until the end, so no tool
// places its files among the inodes another just freed) and after a sync, so
// that none waits on the writeback another left behind: the installation
// through a script that answers the defaults, `tar -xzf`, the makeself
// archive, and zlib and the installer's own inflate (isa-l where it is
// linked) inflating the installer's stream without writing anything. The
// flat products run again on a file system that is only memory (/dev/shm)
// where there is one. Then strace (where installed) counts the system calls
// a file of the installer and of tar on 10,000 files, and one more run of the
// installer on the mixed and the largest flat product samples its private
// memory, the installer file's own mapping counted apart. The installer's
// CPU time (user and system, all its threads) is printed beside its wall time.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "bench/bench.h"
#include "payload/inflater.h"

extern char **environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// xorshift64*: the same bytes on every machine.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull | 1) {}
    std::uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }
    std::uint64_t below(std::uint64_t n) { return next() % n; }

  private:
    std::uint64_t state_;
};

const char *const kWords[] = {
    "picture", "viewer",  "palette", "colour", "display", "window",  "format", "image",
    "convert", "printer", "scale",   "rotate", "filter",  "the",     "of",     "and",
    "to",      "a",       "file",    "open",   "save",    "select",  "zoom",   "slide",
    "show",    "thumb",   "gallery", "dither", "gamma",   "channel", "pixel",  "bitmap"};

// Text that compresses about 4:1, in CR LF lines, as DOS keeps text.
void Text(Random &r, std::size_t size, std::string &out) {
    out.clear();
    std::size_t line = 0;
    while (out.size() < size) {
        out += kWords[r.below(std::size(kWords))];
        if (++line % 11 == 0)
            out += "\r\n";
        else
            out += ' ';
    }
    out.resize(size);
}

// Picture data: already compressed, so it does not compress again.
void Noise(Random &r, std::size_t size, std::string &out) {
    out.resize(size);
    for (std::size_t i = 0; i < size; i += 8) {
        std::uint64_t v = r.next();
        std::memcpy(out.data() + i, &v, std::min<std::size_t>(8, size - i));
    }
}

// Program-like data: runs of repeated instruction patterns and tables among
// operand bytes, compressing about 3:1.
void Program(Random &r, std::size_t size, std::string &out) {
    out.clear();
    while (out.size() < size) {
        std::size_t run = 16 + r.below(240);
        if (r.below(4) != 0) {
            std::uint64_t v = r.next();
            for (std::size_t i = 0; i < run; ++i)
                out += static_cast<char>((v >> (8 * (i % 4))) & 0xFF);
        } else {
            for (std::size_t i = 0; i < run; ++i) // operands: few distinct bytes
                out += static_cast<char>(0x40 + (r.next() & 0x3F));
        }
    }
    out.resize(size);
}

void WriteFile(const fs::path &path, const std::string &data) {
    std::ofstream(path, std::ios::binary)
        .write(data.data(), static_cast<std::streamsize>(data.size()));
}

// File `i` of a product: its kind and size from the seed, its name 8.3.
void MakeFile(Random &r, const fs::path &dir, int i, std::size_t scale, std::string &data) {
    static const char *const kExt[] = {".TXT", ".BMP", ".DLL"};
    int kind = static_cast<int>(r.below(20));
    kind = kind < 9 ? 0 : kind < 12 ? 1 : 2;
    // Sizes spread over two orders of magnitude, a few large ones.
    std::size_t size = scale / 8 + r.below(scale);
    if (r.below(40) == 0)
        size *= 12;
    if (kind == 0)
        Text(r, size, data);
    else if (kind == 1)
        Noise(r, size, data);
    else
        Program(r, size, data);
    char name[16];
    std::snprintf(name, sizeof name, "F%05d%s", i, kExt[kind]);
    WriteFile(dir / name, data);
}

// The mixed product: 400 files at the top and 2,550 in 15 subfolders.
void MakeMixed(const fs::path &dir, const fs::path &main) {
    fs::create_directories(dir);
    fs::copy_file(main, dir / "VLRK.EXE");
    Random r(1);
    std::string data;
    int n = 0;
    for (int i = 0; i < 400; ++i)
        MakeFile(r, dir, n++, 84 * 1024, data);
    for (int s = 0; s < 15; ++s) {
        char sub[16];
        std::snprintf(sub, sizeof sub, "SUB%02d", s);
        fs::create_directories(dir / sub);
        for (int i = 0; i < 170; ++i)
            MakeFile(r, dir / sub, n++, 84 * 1024, data);
    }
}

// `entries` entries in one folder, VLRK.EXE the first of them.
void MakeFlat(const fs::path &dir, const fs::path &main, int entries) {
    fs::create_directories(dir);
    fs::copy_file(main, dir / "VLRK.EXE");
    Random r(2);
    std::string data;
    for (int i = 1; i < entries; ++i)
        MakeFile(r, dir, i, 1024, data);
}

// Runs argv with `env` added; waits; the wall time in ms (-1 when it failed),
// and its CPU time (user and system) in `cpu_ms` when asked.
double Run(const std::vector<std::string> &argv, const std::vector<std::string> &env = {},
           pid_t *started = nullptr, const std::function<void(pid_t)> *watch = nullptr,
           double *cpu_ms = nullptr) {
    std::vector<std::string> environment(env);
    for (char **e = environ; *e; ++e)
        environment.emplace_back(*e);
    std::vector<char *> args, envp;
    for (const auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    for (const auto &e : environment)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto start = Clock::now();
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    if (started)
        *started = pid;
    if (watch)
        (*watch)(pid);
    int status = 0;
    struct rusage usage {};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (cpu_ms)
        *cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                  (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

bool Shell(const std::string &command) {
    return std::system(command.c_str()) == 0;
}

std::string Quoted(const fs::path &p) {
    return "'" + p.string() + "'";
}

// zlib alone: the installer's stream inflated into one 64 KB buffer, again
// and again, nothing written.
double InflateOnly(const std::vector<unsigned char> &payload) {
    auto start = Clock::now();
    z_stream stream{};
    inflateInit(&stream);
    stream.next_in = const_cast<Bytef *>(payload.data() + 4);
    stream.avail_in = static_cast<uInt>(payload.size() - 4);
    static std::vector<Bytef> sink(1 << 16);
    int result = bench::InflateToEnd(stream, sink);
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The installer's own inflate alone (isa-l where it is linked), the same
// way: raw deflate behind the two header bytes, one 64 KB buffer.
double InstallerInflateOnly(const std::vector<unsigned char> &payload) {
    auto start = Clock::now();
    void *state = PayloadInflater->Open();
    static std::vector<BYTE> sink(1 << 16);
    INFLATESTEP step{};
    step.In = payload.data() + 6;
    step.InLeft = static_cast<DWORD>(payload.size() - 6);
    std::int16_t result;
    do {
        step.Out = sink.data();
        step.OutLeft = static_cast<DWORD>(sink.size());
        result = PayloadInflater->Run(state, &step);
    } while (result == INFLATE_GOING && (step.InLeft != 0 || step.OutLeft == 0));
    PayloadInflater->Close(state);
    if (result != INFLATE_ENDED)
        return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The system calls of one run of `argv`, counted by strace -c -f; -1 when
// strace cannot count them.
long CountCalls(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                const fs::path &out) {
    std::vector<std::string> traced = {"strace", "-f", "-c", "-o", out.string()};
    traced.insert(traced.end(), argv.begin(), argv.end());
    if (Run(traced, env) < 0)
        return -1;
    std::ifstream in(out);
    std::string line, last;
    while (std::getline(in, line))
        if (line.find(" total") != std::string::npos)
            last = line;
    double percent = 0, seconds = 0;
    long per_call = 0, calls = 0;
    if (std::sscanf(last.c_str(), "%lf %lf %ld %ld", &percent, &seconds, &per_call, &calls) != 4)
        return -1;
    return calls;
}

struct Product {
    std::string name;
    fs::path dir;
    int files = 0;
    std::uint64_t bytes = 0;
    fs::path installer, tarball, makeself;
    std::vector<unsigned char> payload;
    std::map<std::string, std::vector<double>> times; // tool -> ms per round
    std::vector<double> cpu;                          // the installer's CPU ms per round
    bool on_memory = false;                           // installed on /dev/shm
};

double Min(std::vector<double> v) {
    return v.empty() ? -1 : *std::min_element(v.begin(), v.end());
}

double Median(std::vector<double> v) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Peak private memory of a running process, in KB: every mapping's private
// pages but those of `own_file` (the installer's executable, mapped to serve
// its resources), which are counted apart, as resident pages.
struct Memory {
    long private_kb = 0;
    long own_file_rss_kb = 0;
};

void Sample(pid_t pid, const fs::path &own_file, Memory &peak) {
    std::string path = "/proc/" + std::to_string(pid) + "/smaps";
    std::string own = fs::weakly_canonical(own_file).string();
    for (;;) {
        std::ifstream in(path);
        if (!in)
            return;
        long priv = 0, own_rss = 0;
        bool in_own = false, any = false;
        std::string line;
        while (std::getline(in, line)) {
            any = true;
            if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
                line.find('-') != std::string::npos && line.find(':') > line.find(' ')) {
                in_own = line.size() >= own.size() && line.ends_with(own);
                continue;
            }
            long kb = 0;
            if (std::sscanf(line.c_str(), "Private_Clean: %ld kB", &kb) == 1 ||
                std::sscanf(line.c_str(), "Private_Dirty: %ld kB", &kb) == 1) {
                if (!in_own)
                    priv += kb;
            } else if (in_own && std::sscanf(line.c_str(), "Rss: %ld kB", &kb) == 1) {
                own_rss += kb;
            }
        }
        if (!any) // ended: a zombie has no mappings
            return;
        peak.private_kb = std::max(peak.private_kb, priv);
        peak.own_file_rss_kb = std::max(peak.own_file_rss_kb, own_rss);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s BUILD_DIR [ROUNDS]\n", argv[0]);
        return 2;
    }
    fs::path build = fs::absolute(argv[1]);
    bool make_only = argc > 3 && std::string(argv[2]) == "--make";
    int rounds = argc > 2 && !make_only ? std::max(5, std::atoi(argv[2])) : 5;
    fs::path setup = build / "vlrksetup", pack = build / "vlrkpack",
             main_program = build / "product" / "VLRK.EXE";
    for (const auto &p : {setup, pack, main_program})
        if (!fs::exists(p)) {
            std::fprintf(stderr, "%s: no %s\n", argv[0], p.c_str());
            return 2;
        }
    std::string pattern = (fs::temp_directory_path() / "vlrk-bench-XXXXXX").string();
    if (make_only) {
        pattern = fs::absolute(argv[3]).string();
        fs::create_directories(pattern);
    } else if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    fs::path work = pattern;
    bool have_makeself = Shell("command -v makeself >/dev/null 2>&1");

    std::vector<Product> products;
    products.emplace_back();
    products.back().name = "mixed";
    products.back().dir = work / "mixed";
    MakeMixed(products.back().dir, main_program);
    for (int n : {1, 1000, 10000, 32767}) {
        products.emplace_back();
        products.back().name = n == 1 ? "one file" : "flat " + std::to_string(n);
        products.back().dir = work / ("flat" + std::to_string(n));
        MakeFlat(products.back().dir, main_program, n);
    }
    for (auto &p : products) {
        for (const auto &e : fs::recursive_directory_iterator(p.dir))
            if (e.is_regular_file()) {
                ++p.files;
                p.bytes += e.file_size();
            }
        fs::path base = work / (p.dir.filename().string());
        fs::path payload = base.string() + ".vlp";
        p.installer = base.string() + ".setup";
        p.tarball = base.string() + ".tar.gz";
        p.makeself = base.string() + ".run";
        if (Run({pack.string(), "build", p.dir.string(), "--main", "VLRK.EXE", "-o",
                 payload.string()}) < 0 ||
            Run({pack.string(), "embed", "--installer", setup.string(), "--payload",
                 payload.string(), "-o", p.installer.string()}) < 0 ||
            !Shell("tar -C " + Quoted(p.dir) + " -czf " + Quoted(p.tarball) + " .")) {
            std::fprintf(stderr, "%s: packing %s failed\n", argv[0], p.name.c_str());
            return 1;
        }
        fs::permissions(p.installer, fs::perms::owner_exec, fs::perm_options::add);
        if (have_makeself && !Shell("makeself --quiet --gzip " + Quoted(p.dir) + " " +
                                    Quoted(p.makeself) + " viewlark true >/dev/null 2>&1"))
            have_makeself = false;
        std::ifstream in(payload, std::ios::binary);
        p.payload.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    if (make_only)
        return 0;

    // The flat products again, written to memory where /dev/shm takes a folder.
    fs::path memory;
    {
        std::string shm = "/dev/shm/vlrk-bench-XXXXXX";
        if (fs::is_directory("/dev/shm") && mkdtemp(shm.data()) != nullptr)
            memory = shm;
    }
    if (!memory.empty()) {
        std::size_t flat = products.size();
        for (std::size_t i = 1; i < flat; ++i) {
            if (products[i].files == 1)
                continue;
            Product copy = products[i];
            copy.name += " on memory";
            copy.on_memory = true;
            products.push_back(copy);
        }
    }

    // The defaults: the offered path, the agreement, the offered formats; the
    // product is not started (-noautorun), so the run ends at the last dialog.
    fs::path script = work / "answers";
    std::ofstream(script) << "expect dialog 200\nclick 1\nexpect dialog 210\nclick 1\n"
                             "expect dialog 240\nclick 1\nexpect dialog 230\nkey Enter\n";
    // Every run writes into a folder never used before, on the product's file system.
    long runs = 0;
    auto fresh_folder = [&](const Product &p) {
        fs::path dir = (p.on_memory ? memory : work) / "runs" / std::to_string(++runs);
        fs::create_directories(dir);
        return dir;
    };
    fs::path prefix;
    auto install = [&](const Product &p, pid_t *pid = nullptr,
                       const std::function<void(pid_t)> *watch = nullptr, double *cpu = nullptr) {
        prefix = fresh_folder(p);
        fs::create_directories(prefix / "drive_c");
        return Run({p.installer.string(), "-noautorun"},
                   {"WIN16_PREFIX=" + prefix.string(), "WIN16_SCRIPT=" + script.string()}, pid,
                   watch, cpu);
    };
    // Each round runs the tools in a different order, so that none always
    // follows the same one (and the writeback of its files).
    std::vector<std::string> tools = {"vlrksetup", "tar -xzf"};
    if (have_makeself)
        tools.push_back("makeself");
    tools.push_back("zlib inflate");
    std::string own_inflate = std::string(PayloadInflater->Name) + " inflate";
    if (PayloadInflater != &ZlibInflater)
        tools.push_back(own_inflate);
    auto run_tool = [&](Product &p, const std::string &tool) {
        if (tool == "vlrksetup") {
            double cpu = 0;
            double ms = install(p, nullptr, nullptr, &cpu);
            p.cpu.push_back(cpu);
            // The installation must have written every file.
            std::uintmax_t count = 0;
            for (const auto &e : fs::recursive_directory_iterator(prefix / "drive_c" / "VLRK"))
                count += e.is_regular_file();
            if (ms < 0 || count != static_cast<std::uintmax_t>(p.files))
                return false;
            p.times[tool].push_back(ms);
        } else if (tool == "tar -xzf") {
            fs::path target = fresh_folder(p);
            p.times[tool].push_back(
                Run({"tar", "-C", target.string(), "-xzf", p.tarball.string()}));
        } else if (tool == "makeself") {
            fs::path target = fresh_folder(p) / "x";
            p.times[tool].push_back(
                Run({p.makeself.string(), "--quiet", "--noexec", "--target", target.string()}));
        } else if (tool == own_inflate) {
            p.times[tool].push_back(InstallerInflateOnly(p.payload));
        } else {
            p.times[tool].push_back(InflateOnly(p.payload));
        }
        return true;
    };
    for (int round = 0; round < rounds; ++round) {
        for (auto &p : products) {
            for (std::size_t i = 0; i < tools.size(); ++i) {
                // What the last tool wrote reaches the disk first, untimed:
                // the installer's few fsyncs would otherwise wait for the
                // writeback of the hundreds of MB the tool before it left.
                ::sync();
                if (!run_tool(p, tools[(round + i) % tools.size()])) {
                    std::fprintf(stderr, "%s: the installation of %s failed\n", argv[0],
                                 p.name.c_str());
                    return 1;
                }
            }
        }
    }

    Product &largest = products[4]; // flat 32767, on disk
    Memory mixed_memory, flat_memory;
    for (auto [p, m] :
         {std::pair{&products.front(), &mixed_memory}, std::pair{&largest, &flat_memory}}) {
        std::function<void(pid_t)> watch = [&, p = p, m = m](pid_t pid) {
            Sample(pid, p->installer, *m);
        };
        install(*p, nullptr, &watch);
    }

    // System calls a file, on 10,000 files: the installer's and tar's.
    struct Calls {
        std::string where;
        long setup = -1, tar = -1;
    };
    std::vector<Calls> calls;
    bool have_strace = Shell("command -v strace >/dev/null 2>&1");
    if (have_strace) {
        Product *flat_on_memory = nullptr;
        for (Product &p : products)
            if (p.on_memory && p.files == 10000)
                flat_on_memory = &p;
        for (Product *p : {&products[3], flat_on_memory}) {
            if (p == nullptr)
                continue;
            Calls c;
            c.where = p->on_memory ? "on memory" : "on disk";
            fs::path dir = fresh_folder(*p);
            fs::create_directories(dir / "drive_c");
            c.setup =
                CountCalls({p->installer.string(), "-noautorun"},
                           {"WIN16_PREFIX=" + dir.string(), "WIN16_SCRIPT=" + script.string()},
                           work / "strace.txt");
            fs::path target = fresh_folder(*p);
            c.tar = CountCalls({"tar", "-C", target.string(), "-xzf", p->tarball.string()}, {},
                               work / "strace.txt");
            calls.push_back(c);
        }
    }
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);

    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    std::printf("Viewlark Setup against tar -xzf and makeself, %d rounds interleaved, %ld cores, "
                "load average %.2f %.2f %.2f at the end; the installer inflates with %s\n",
                rounds, cores, load[0], load[1], load[2], PayloadInflater->Name);
    if (!have_makeself)
        std::printf("makeself: not installed (bench/setup.sh installs it), not measured\n");
    for (auto &p : products) {
        std::printf("\n%s: %d files, %.1f MB, payload %.1f MB\n", p.name.c_str(), p.files,
                    p.bytes / 1e6, p.payload.size() / 1e6);
        std::printf("  %-14s %10s %10s %12s\n", "", "min ms", "median ms", "per file us");
        for (const std::string &tool :
             {std::string("vlrksetup"), std::string("tar -xzf"), std::string("makeself"),
              std::string("zlib inflate"), own_inflate}) {
            auto it = p.times.find(tool);
            if (it == p.times.end() || (tool == own_inflate && PayloadInflater == &ZlibInflater))
                continue;
            std::printf("  %-14s %10.1f %10.1f %12.1f\n", tool.c_str(), Min(it->second),
                        Median(it->second), Median(it->second) * 1e3 / p.files);
        }
        std::printf("  vlrksetup CPU  %10.1f %10.1f %12.1f   (user and system, all threads)\n",
                    Min(p.cpu), Median(p.cpu), Median(p.cpu) * 1e3 / p.files);
        double setup_ms = Median(p.times["vlrksetup"]);
        std::printf("  vlrksetup / tar -xzf: %.2f", setup_ms / Median(p.times["tar -xzf"]));
        if (have_makeself)
            std::printf("   vlrksetup / makeself: %.2f", setup_ms / Median(p.times["makeself"]));
        std::printf("   vlrksetup / zlib inflate: %.2f",
                    setup_ms / Median(p.times["zlib inflate"]));
        if (PayloadInflater != &ZlibInflater)
            std::printf("   vlrksetup / %s: %.2f", own_inflate.c_str(),
                        setup_ms / Median(p.times[own_inflate]));
        std::printf("\n");
        // The machine's own speed drifts from round to round; a round's tools
        // run side by side, so the ratio within each round drifts less.
        std::printf("  round by round, median (least to most):");
        const char *separator = " ";
        for (const std::string &tool :
             {std::string("tar -xzf"), std::string("makeself"), own_inflate}) {
            auto it = p.times.find(tool);
            if (tool == own_inflate && PayloadInflater == &ZlibInflater)
                continue;
            if (it == p.times.end())
                continue;
            std::vector<double> ratios;
            for (std::size_t r = 0; r < it->second.size(); ++r)
                ratios.push_back(p.times["vlrksetup"][r] / it->second[r]);
            std::printf("%svlrksetup / %s %.2f (%.2f to %.2f)", separator, tool.c_str(),
                        Median(ratios), Min(ratios),
                        *std::max_element(ratios.begin(), ratios.end()));
            separator = ", ";
        }
        std::printf("\n");
    }
    auto per_file = [&](const Product &p) { return Median(p.times.at("vlrksetup")) / p.files; };
    std::printf("\nfixed cost (a one-file product, the copy timer's 50 ms included): %.1f ms "
                "median, %.1f ms least; CPU %.1f ms\n",
                Median(products[1].times.at("vlrksetup")), Min(products[1].times.at("vlrksetup")),
                Median(products[1].cpu));
    std::printf("per-file time in one folder: 1,000 files %.1f us, 10,000 %.1f us, 32,767 "
                "%.1f us; 32,767 / 1,000: %.2f\n",
                per_file(products[2]) * 1e3, per_file(products[3]) * 1e3,
                per_file(products[4]) * 1e3, per_file(products[4]) / per_file(products[2]));
    for (const Calls &c : calls)
        std::printf("system calls a file, 10,000 files %s: vlrksetup %.1f, tar -xzf %.1f\n",
                    c.where.c_str(), c.setup / 10000.0, c.tar / 10000.0);
    if (!have_strace)
        std::printf("system calls: strace is not installed (bench/setup.sh installs it)\n");
    // The whole run's time per file carries the start and the dialogs; what
    // one more file costs is the slope between the flat products.
    auto slope = [&](const Product &a, const Product &b) {
        return (Median(b.times.at("vlrksetup")) - Median(a.times.at("vlrksetup"))) /
               (b.files - a.files);
    };
    std::printf("cost of one more file: from 1,000 to 10,000 %.1f us, from 10,000 to 32,767 "
                "%.1f us; ratio %.2f\n",
                slope(products[2], products[3]) * 1e3, slope(products[3], products[4]) * 1e3,
                slope(products[3], products[4]) / slope(products[2], products[3]));
    std::printf("installer private memory (peak, the installer file's mapping apart): mixed "
                "%.1f MB, 32,767 files %.1f MB\n",
                mixed_memory.private_kb / 1024.0, flat_memory.private_kb / 1024.0);
    std::printf("installer file's mapping resident (peak): mixed %.1f MB of %.1f MB, 32,767 "
                "files %.1f MB of %.1f MB\n",
                mixed_memory.own_file_rss_kb / 1024.0,
                fs::file_size(products.front().installer) / 1048576.0,
                flat_memory.own_file_rss_kb / 1024.0, fs::file_size(largest.installer) / 1048576.0);
    std::printf("(ratios are vlrksetup's median over the other's; below 1 means vlrksetup is "
                "faster)\n");
    std::fflush(stdout); // the figures before the long removal of every run's files
    std::error_code ec;
    fs::remove_all(work, ec);
    if (!memory.empty())
        fs::remove_all(memory, ec);
    return 0;
}
