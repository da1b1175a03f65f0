// main.cpp -- vlrk-driver: runs the Windows installer and plays an action
// script against its real windows, as the emulated Windows plays it.
//
//   vlrk-driver [--script FILE] [--transcript FILE|-] [--shots DIR]
//               [--product-report FILE] [--settle MS] [--timeout S] [--verbose]
//               [--slow-motion] [--cover DIALOG] [--leave-folders] [--hands-off]
//               PROGRAM [ARGUMENT...]
//
// Exit status: the installer's, or 3 when the script failed (a failed
// expectation, a control that is not there, a script that ran out while a
// window waits, a window that never settles).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/wine-driver/session.h"

namespace {

int Usage() {
    std::fprintf(
        stderr,
        "usage: vlrk-driver [--script FILE] [--transcript FILE|-] [--shots DIR]\n"
        "                   [--product-report FILE] [--settle MS] [--timeout S] [--verbose]\n"
        "                   [--slow-motion] [--cover DIALOG] [--leave-folders] [--hands-off]\n"
        "                   PROGRAM [ARGUMENT...]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    driver::Options options;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        std::string flag = argv[i];
        if (flag == "--") {
            ++i;
            break;
        }
        if (flag == "--verbose" || flag == "--slow-motion") {
            (flag == "--verbose" ? options.verbose : options.slow_motion) = true;
            continue;
        }
        if (flag == "--leave-folders" || flag == "--hands-off") {
            (flag == "--leave-folders" ? options.leave_folders : options.hands_off) = true;
            continue;
        }
        if (i + 1 >= argc)
            return Usage();
        const char *value = argv[++i];
        if (flag == "--script")
            options.script = value;
        else if (flag == "--transcript")
            options.transcript = value;
        else if (flag == "--shots")
            options.shots = value;
        else if (flag == "--product-report")
            options.product_report = value;
        else if (flag == "--cover")
            options.cover = static_cast<std::uint16_t>(std::strtoul(value, nullptr, 10));
        else if (flag == "--settle")
            options.settle_ms = static_cast<DWORD>(std::strtoul(value, nullptr, 10));
        else if (flag == "--timeout")
            options.timeout_ms = static_cast<DWORD>(std::strtoul(value, nullptr, 10)) * 1000;
        else
            return Usage();
    }
    if (i >= argc)
        return Usage();
    for (; i < argc; ++i)
        options.command.emplace_back(argv[i]);
    driver::Session session(std::move(options));
    return session.Run();
}
