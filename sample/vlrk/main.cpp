// main.cpp -- VLRK.EXE of the sample product: a stand-in for the viewer that
// tells how it was started and what the installer handed it in vlrk.opt.
//
// vlrk.opt: a 16-bit little-endian pair count, then each pair as key NUL value NUL.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

// A text as printed: printable ASCII as it is, the rest as \xNN.
std::string Shown(const std::string &text) {
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

void PrintOptions(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 2) {
        std::printf("vlrk.opt: too short for its pair count\n");
        return;
    }
    unsigned count = static_cast<unsigned char>(bytes[0]) |
                     static_cast<unsigned>(static_cast<unsigned char>(bytes[1])) << 8;
    std::printf("vlrk.opt: %u pairs\n", count);
    std::size_t at = 2;
    auto next = [&bytes, &at](std::string &text) {
        text.clear();
        while (at < bytes.size() && bytes[at] != '\0')
            text += bytes[at++];
        if (at == bytes.size())
            return false;
        ++at; // the NUL
        return true;
    };
    for (unsigned i = 0; i < count; ++i) {
        std::string key, value;
        if (!next(key) || !next(value)) {
            std::printf("vlrk.opt: ends inside pair %u of %u\n", i + 1, count);
            return;
        }
        std::printf("  %s=%s\n", Shown(key).c_str(), Shown(value).c_str());
    }
    if (at != bytes.size())
        std::printf("vlrk.opt: %zu bytes after the last pair\n", bytes.size() - at);
}

} // namespace

int main(int argc, char **argv) {
    std::string line;
    for (int i = 1; i < argc; ++i)
        line += (i > 1 ? " " : "") + std::string(argv[i]);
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
