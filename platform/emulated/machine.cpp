// machine.cpp -- building the emulated machine from its prefix.
#include "platform/emulated/machine.h"

#include "platform/emulated/text.h"

#include <array>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace emu {

namespace {

// The owner of the one machine. The view TheMachine reads is forgotten
// only once the machine is gone, as the owner alone was before.
struct Owner {
    struct ForgetView {
        ~ForgetView() { detail::the_machine = nullptr; }
    } forget; // destroyed after `machine`
    std::unique_ptr<Machine> machine;
};

std::unique_ptr<Machine> &Current() {
    static Owner owner;
    return owner.machine;
}

std::string Lower(std::string s) {
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool Flag(const std::string &value) {
    std::string v = Lower(value);
    return v == "1" || v == "yes" || v == "on" || v == "true";
}

// "3.95" -> major 3, minor 95; "7.1" -> 7, 10 (DOS minor versions are
// hundredths). Anything else (a sign, a major above 255, three digits behind
// the dot) is no version either system reports: the version stays as it was.
void Version(const std::string &value, std::uint8_t &major, std::uint8_t &minor) {
    std::size_t dot = value.find('.');
    std::string whole = value.substr(0, dot);
    std::string fraction = dot == std::string::npos ? "" : value.substr(dot + 1);
    auto digits = [](const std::string &s, std::size_t most) {
        return !s.empty() && s.size() <= most && s.find_first_not_of("0123456789") == s.npos;
    };
    if (!digits(whole, 3) || (dot != std::string::npos && !digits(fraction, 2)))
        return;
    int number = std::stoi(whole);
    if (number > 255)
        return;
    if (fraction.size() == 1)
        fraction += '0';
    major = static_cast<std::uint8_t>(number);
    minor = static_cast<std::uint8_t>(fraction.empty() ? 0 : std::stoi(fraction));
}

// "4000, 4001" -> {4000, 4001}; what is not a number is skipped.
std::set<std::size_t> Numbers(const std::string &value) {
    std::set<std::size_t> numbers;
    std::size_t at = 0;
    while (at < value.size()) {
        std::size_t end = value.find(',', at);
        if (end == std::string::npos)
            end = value.size();
        std::string item(Trim(std::string_view(value).substr(at, end - at)));
        if (!item.empty() && item.find_first_not_of("0123456789") == std::string::npos)
            numbers.insert(std::strtoull(item.c_str(), nullptr, 10));
        at = end + 1;
    }
    return numbers;
}

void LoadPersonality(Machine &m) {
    std::ifstream in(m.prefix / "win16.ini", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ReadPersonality(text, m.personality, m.dos.personality);
}

} // namespace

void ReadPersonality(std::string_view text, Personality &windows, dos::Personality &dos) {
    std::istringstream in{std::string(text)};
    std::string line, section;
    while (std::getline(in, line)) {
        line = std::string(Trim(line));
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = Lower(line.substr(1, line.size() - 2));
            continue;
        }
        std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = Lower(std::string(Trim(std::string_view(line).substr(0, eq))));
        std::string value(Trim(std::string_view(line).substr(eq + 1)));
        if (section == "windows") {
            if (key == "version")
                Version(value, windows.windows_major, windows.windows_minor);
            else if (key == "winnt")
                windows.winnt = Flag(value);
            else if (key == "progman")
                windows.progman_running = Flag(value);
        } else if (section == "dos") {
            if (key == "version")
                Version(value, dos.major, dos.minor);
            else if (key == "lfn")
                dos.long_file_names = Flag(value);
            else if (key == "extopen")
                dos.extended_open = Flag(value);
            else if (key == "drive" && !value.empty())
                windows.current_drive =
                    static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
            else if (key.size() == 5 && key.starts_with("cwd_"))
                windows.current_dirs[static_cast<char>(
                    std::toupper(static_cast<unsigned char>(key[4])))] = value;
            else if (key == "stop_before_write")
                windows.stop_before_writes = Numbers(value);
        }
    }
}

namespace {

std::filesystem::path DefaultPrefix() {
    if (const char *p = std::getenv("WIN16_PREFIX"); p && *p)
        return p;
    if (const char *home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".vlrk16";
    return ".vlrk16";
}

bool HasDrive(const std::filesystem::path &prefix) {
    std::error_code ec;
    for (char letter = 'a'; letter <= 'z'; ++letter)
        if (std::filesystem::is_directory(prefix / (std::string("drive_") + letter), ec))
            return true;
    return false;
}

// The installer's own path as DOS sees it: inside a drive folder of the
// prefix when it lives there, else on a drive of its own whose root is its
// folder. That drive is never one of the prefix's: one letter naming two
// folders would let the installer read another folder's options file.
void PlaceModule(Machine &m, const std::filesystem::path &module) {
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(module, ec);
    if (ec)
        canonical = module;
    m.module_host_path = canonical;
    m.module_drive = 0;
    // Each drive folder is looked for once, for both rounds below.
    std::array<std::optional<std::filesystem::path>, 26> roots;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        roots[letter - 'A'] = DriveRoot(letter);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const auto &root = roots[letter - 'A'];
        if (!root)
            continue;
        auto relative = canonical.lexically_relative(std::filesystem::weakly_canonical(*root, ec));
        if (relative.empty() || *relative.begin() == "..")
            continue;
        std::string dos(1, letter);
        dos += ':';
        for (const auto &part : relative) {
            dos += '\\';
            dos += part.string();
        }
        m.module_dos_path = dos;
        return;
    }
    m.module_dos_path.clear();
    for (char letter = 'Z'; letter >= 'A'; --letter) {
        if (roots[letter - 'A'])
            continue;
        m.module_drive = letter;
        m.module_dos_path = std::string(1, letter) + ":\\" + canonical.filename().string();
        return;
    }
}

} // namespace

namespace detail {

constinit Machine *the_machine = nullptr;

// Made out of line: the check in TheMachine, asked on every call of the
// platform, then needs no registers saved.
[[gnu::noinline]] Machine &MakeMachine() {
    auto &current = Current();
    if (!current)
        current = std::make_unique<Machine>();
    the_machine = current.get();
    return *current;
}

} // namespace detail

std::optional<std::filesystem::path> DriveRoot(char letter) {
    Machine &m = TheMachine();
    letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    if (letter < 'a' || letter > 'z' || m.prefix.empty())
        return std::nullopt;
    std::error_code ec;
    auto folder = m.prefix / (std::string("drive_") + letter);
    if (std::filesystem::is_directory(folder, ec))
        return folder;
    if (m.module_drive != 0 && letter == std::tolower(static_cast<unsigned char>(m.module_drive)) &&
        !m.module_host_path.empty())
        return m.module_host_path.parent_path();
    return std::nullopt;
}

void ResetMachine(const MachineConfig &config) {
    auto &current = Current();
    if (current) {
        current->workers.stop_all();
        current->transcript.close();
    }
    detail::the_machine = nullptr;
    current.reset();
    current = std::make_unique<Machine>();
    detail::the_machine = current.get();
    Machine &m = *current;

    m.prefix = config.prefix.empty() ? DefaultPrefix() : config.prefix;
    std::error_code ec;
    std::filesystem::create_directories(m.prefix, ec);
    if (!HasDrive(m.prefix))
        std::filesystem::create_directories(m.prefix / "drive_c", ec);
    m.prefix = std::filesystem::canonical(m.prefix, ec);
    LoadPersonality(m);
    m.umask = ::umask(0);
    ::umask(static_cast<mode_t>(m.umask));
    m.dos.keep_log = config.log_dos_calls;
    // The breakpoints count the writes themselves: the shipped programs'
    // DOS keeps no counts (platform/dos/dos3call.h).
    if (!m.personality.stop_before_writes.empty())
        m.dos.on_issue = [&m, writes = std::size_t{0}](std::uint16_t function) mutable {
            if (function == 0x40 && m.personality.stop_before_writes.count(++writes) != 0) {
                m.registry.end_lease(); // whoever watches may use the registry meanwhile
                std::raise(SIGSTOP);
            }
        };

    std::filesystem::path module = config.module_path;
    if (module.empty())
        module = std::filesystem::read_symlink("/proc/self/exe", ec);
    PlaceModule(m, module);
    m.resources.load_file(m.module_host_path.string());
    // The transcript first: what the loads below have to say goes to it.
    if (config.load_environment) {
        if (const char *t = std::getenv("WIN16_TRANSCRIPT"); t && *t) {
            if (std::string(t) == "-") {
                m.transcript.out = stderr;
            } else if ((m.transcript.out = std::fopen(t, "w")) != nullptr) {
                m.transcript.owns_out = true;
            }
        }
    }
    m.registry.load(m.prefix / "registry.reg");
    for (const std::string &notice : m.registry.take_notices())
        Notice(notice);
    m.dde.start(m.prefix / "progman", m.personality.progman_running, &m.transcript);
    for (const std::string &notice : m.dde.progman().take_notices())
        Notice(notice);

    if (config.load_environment)
        m.user.load_environment(); // WIN16_SCRIPT, else the person at standard input
}

void Notice(std::string_view text) {
    Machine &m = TheMachine();
    m.user.release_terminal(); // the line goes to a normal screen
    std::fprintf(stderr, "win16: %.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
    m.transcript.event("notice " + Quote(text));
}

bool ShutdownMachine() {
    Machine &m = TheMachine();
    m.workers.stop_all();
    m.registry.allow_lease(false);
    // The folder index's notices are closed beside the saves below: the
    // kernel takes milliseconds to free their watches, and the saves wait on
    // the disk. Nothing is looked up through the index from here on.
    // Without watches the close is quick: no thread is started for it.
    std::jthread closing; // joined on every way out of here
    bool watching = m.folders.watching();
    if (int notices = m.folders.release_notices(); notices >= 0 && !watching) {
        ::close(notices);
    } else if (notices >= 0) {
        try {
            closing = std::jthread([notices] { ::close(notices); });
        } catch (const std::system_error &) {
            ::close(notices);
        }
    }
    // What could not be saved while the program ran is tried once more.
    m.registry.compact();
    m.dde.shut_down();
    bool saved = true;
    for (const std::string &report :
         {m.registry.unsaved_report(), m.dde.progman().unsaved_report()})
        if (!report.empty()) {
            Notice(report);
            saved = false;
        }
    m.transcript.close();
    return saved;
}

} // namespace emu
