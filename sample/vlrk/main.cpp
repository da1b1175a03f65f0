// main.cpp -- VLRK.EXE of the sample product: a stand-in for the viewer that
// tells how it was started and what the installer handed it in vlrk.opt.
// Started with ". -u" it is the uninstaller instead: a program of the
// emulated Windows, on the machine that WIN16_PREFIX names, as the installer is.
//
// vlrk.opt is read as sample/vlrk/options.h reads it.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/emulated/machine.h"
#include "sample/vlrk/options.h"
#include "uninstall/uninstall.h"

namespace fs = std::filesystem;

namespace {

// The installer writes "vlrk.opt" through DOS, which keeps no case: look for
// it beside the program whatever its case.
fs::path FindOptions(const fs::path &dir) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        for (char &c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == "vlrk.opt")
            return it->path();
    }
    return {};
}

// A text as printed: printable ASCII as it is, the rest (and the backslash) as \xNN.
std::string Shown(const std::string &text) {
    return vlrk::Shown(text, true);
}

void PrintOptions(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const std::string &line : vlrk::ReportOptions(vlrk::ReadOptionsFile(bytes), true))
        std::printf("%s\n", line.c_str());
}

// Windows hands the arguments over as one line, ". -u"; a shell as several
// words. Either way: a first word "." and a "-u" after it.
bool AsksUninstall(const std::string &line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line + ' ') {
        if (c == ' ' || c == '\t') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (words.empty() || words.front() != ".")
        return false;
    for (const std::string &w : words)
        if (w == "-u" || w == "-U")
            return true;
    return false;
}

} // namespace

int main(int argc, char **argv) {
    std::string line;
    for (int i = 1; i < argc; ++i)
        line += (i > 1 ? " " : "") + std::string(argv[i]);
    if (AsksUninstall(line)) {
        emu::ResetMachine(emu::MachineConfig{});
        std::int16_t status = RunUninstaller(1, line.c_str());
        emu::ShutdownMachine();
        if (status != UNINSTALL_NOT_ASKED)
            return status;
    }
    std::printf("Viewlark sample viewer started\n");
    std::printf("command line: \"%s\"\n", Shown(line).c_str());

    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        self = fs::absolute(argv[0], ec);
    fs::path options = FindOptions(self.parent_path());
    if (options.empty())
        std::printf("vlrk.opt: none beside %s\n", self.filename().string().c_str());
    else
        PrintOptions(options);
    return 0;
}
