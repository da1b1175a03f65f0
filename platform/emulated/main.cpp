// main.cpp -- the Linux build's entry: build the machine, hand over to WinMain.
#include <cstdio>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

#include "platform/emulated/end_line.h"
#include "platform/emulated/machine.h"
#include "platform/emulated/paths.h"
#include "platform/win16.h"

int main(int argc, char **argv) {
    // A timer's wait ends when the tick is due, not up to the kernel's
    // default slack of 50 us later.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    emu::ResetMachine(emu::MachineConfig{});
    // Without its dialogs the installer could ask nothing and would end as
    // if the user had left at once: say why instead, and fail.
    if (!emu::CarriesDialogs(emu::TheMachine().resources)) {
        std::fprintf(stderr, "%s\n", emu::kNoDialogsLine);
        emu::ShutdownMachine();
        return emu::kNoDialogsStatus;
    }
    // Windows hands the command line over with its leading blank, as the
    // switches expect: " -noautorun -language=G".
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        commandLine += ' ';
        commandLine += argv[i];
    }
    int result = WinMain(1, 0, commandLine.data(), 1);
    std::string folder = emu::DosFolder(emu::TheMachine().dos.first_written_file), linux_folder;
    if (emu::ResolvedPath resolved;
        !folder.empty() && emu::ResolveDosPath(folder, emu::MachineLookup{}, resolved) == 0)
        linux_folder = resolved.linux_path();
    // What the machine could not save is an installation that failed,
    // whatever the installer made of the calls that reported success.
    constexpr int kInstallationFailed = 2;
    if (!emu::ShutdownMachine())
        result = kInstallationFailed;
    // A person at a terminal hears where the product went; a script reads
    // the exit status and stays undisturbed.
    if (isatty(STDERR_FILENO))
        std::fprintf(stderr, "%s\n", emu::EndLine(result, folder, linux_folder).c_str());
    return result;
}
