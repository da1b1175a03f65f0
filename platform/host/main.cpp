// main.cpp -- the host build's entry: build the machine, hand over to WinMain.
#include <string>

#include "platform/host/machine.h"
#include "platform/installer_mark.h"
#include "platform/win16.h"

// Kept in the executable though nothing reads it: vlrkpack looks for it.
[[gnu::used]] static const char kInstallerMark[] = VLRK_INSTALLER_MARK;

int main(int argc, char **argv) {
    host::ResetMachine(host::MachineConfig{});
    // Windows hands the command line over with its leading blank, as the
    // switches expect: " -noautorun -language=G".
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        commandLine += ' ';
        commandLine += argv[i];
    }
    int result = WinMain(1, 0, commandLine.data(), 1);
    // What the machine could not save is an installation that failed,
    // whatever the installer made of the calls that reported success.
    constexpr int kInstallationFailed = 2;
    return host::ShutdownMachine() ? result : kInstallationFailed;
}
