// personality_fuzz.cpp -- win16.ini, the machine's personality: the input is
// the whole file.
//
// Invariants: the file means the same with CR LF line ends and behind a
// comment; what it sets, written back as a plain win16.ini, reads back the
// same (so every version it takes is one the file can state); and the
// machine it makes answers DOS's current drive and directory calls with a
// drive letter and a directory DOS could spell, inside the buffer's size.
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/support.h"
#include "platform/emulated/machine.h"

namespace {

using fuzz::Check;
using fuzz::Show;

struct Read {
    emu::Personality windows;
    dos::Personality dos;
};

Read Parse(std::string_view text) {
    Read r;
    emu::ReadPersonality(text, r.windows, r.dos);
    return r;
}

bool Same(const Read &a, const Read &b) {
    const emu::Personality &x = a.windows, &y = b.windows;
    return x.windows_major == y.windows_major && x.windows_minor == y.windows_minor &&
           x.winnt == y.winnt && x.progman_running == y.progman_running &&
           x.current_drive == y.current_drive && x.current_dirs == y.current_dirs &&
           x.stop_before_writes == y.stop_before_writes && a.dos.major == b.dos.major &&
           a.dos.minor == b.dos.minor && a.dos.long_file_names == b.dos.long_file_names &&
           a.dos.extended_open == b.dos.extended_open;
}

std::string Describe(const Read &r) {
    std::string out =
        "windows " + std::to_string(r.windows.windows_major) + "." +
        std::to_string(r.windows.windows_minor) + " nt " + std::to_string(r.windows.winnt) +
        " progman " + std::to_string(r.windows.progman_running) + " drive " +
        Show(std::string(1, r.windows.current_drive)) + " dos " + std::to_string(r.dos.major) +
        "." + std::to_string(r.dos.minor) + " lfn " + std::to_string(r.dos.long_file_names) +
        " extopen " + std::to_string(r.dos.extended_open);
    for (const auto &[drive, dir] : r.windows.current_dirs)
        out += " cwd " + Show(std::string(1, drive)) + "=" + Show(dir);
    for (std::size_t n : r.windows.stop_before_writes)
        out += " stop " + std::to_string(n);
    return out;
}

std::string Version(std::uint8_t major, std::uint8_t minor) {
    std::string fraction = std::to_string(minor);
    if (fraction.size() == 1)
        fraction = "0" + fraction;
    return std::to_string(major) + "." + fraction;
}

// What `r` holds, as a person would write it.
std::string Write(const Read &r) {
    const emu::Personality &w = r.windows;
    std::string out = "[windows]\nversion=" + Version(w.windows_major, w.windows_minor) +
                      "\nwinnt=" + (w.winnt ? "1" : "0") +
                      "\nprogman=" + (w.progman_running ? "yes" : "no") +
                      "\n[DOS]\nversion=" + Version(r.dos.major, r.dos.minor) +
                      "\nlfn=" + (r.dos.long_file_names ? "on" : "off") +
                      "\nextopen=" + (r.dos.extended_open ? "true" : "false") + "\ndrive=";
    out += w.current_drive;
    out += "\n";
    for (const auto &[drive, dir] : w.current_dirs) {
        out += "cwd_";
        out += drive;
        out += "=" + dir + "\n";
    }
    out += "stop_before_write=";
    for (std::size_t n : w.stop_before_writes)
        out += std::to_string(n) + ",";
    return out + "\n";
}

std::string WithCrLf(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

bool Spellable(std::string_view directory) {
    if (directory.empty())
        return true;
    if (directory.front() == '\\' || directory.back() == '\\' ||
        directory.find("\\\\") != std::string_view::npos)
        return false;
    std::size_t at = 0;
    while (at <= directory.size()) {
        std::size_t end = directory.find('\\', at);
        if (end == std::string_view::npos)
            end = directory.size();
        std::string_view part = directory.substr(at, end - at);
        if (part == "." || part == ".." || part.find_first_of("/:") != std::string_view::npos)
            return false;
        at = end + 1;
    }
    return true;
}

void CheckDosAnswers(const Read &r) {
    emu::Machine &m = emu::TheMachine();
    m.personality = r.windows;
    m.dos.personality = r.dos;
    DOSREGS regs{};
    regs.ax = 0x1900;
    DOS3Call(&regs);
    unsigned drive = regs.ax & 0xFF;
    Check(regs.carry == 0 && drive < 26, "19h answers drive " + std::to_string(drive));
    for (WORD function : {WORD{0x4700}, WORD{0x7147}}) {
        const std::size_t size = function == 0x4700 ? 64 : 260;
        char buffer[261];
        std::memset(buffer, 'X', sizeof buffer);
        regs = DOSREGS{};
        regs.ax = function;
        regs.dx = 0; // the current drive
        regs.ds_si = buffer;
        DOS3Call(&regs);
        if (regs.carry != 0)
            continue;
        const void *nul = std::memchr(buffer, 0, size);
        Check(nul != nullptr, "the current directory overruns its buffer");
        Check(buffer[size] == 'X', "DOS wrote past the buffer's size");
        Check(Spellable(buffer), "the current directory " + Show(buffer) + " from " + Describe(r));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::Boot("");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char *>(data), size);
    Read read = Parse(text);

    Check(Same(read, Parse(WithCrLf(text))),
          "CR LF line ends change what the file sets: " + Describe(read));
    Check(Same(read, Parse("; a comment\n# another\n" + std::string(text))),
          "a comment in front changes what the file sets");
    std::string written = Write(read);
    Read again = Parse(written);
    Check(Same(read, again), "written back as " + Show(written) + ", the file reads as " +
                                 Describe(again) + " instead of " + Describe(read));

    CheckDosAnswers(read);
    fuzz::EndRun();
    return 0;
}
