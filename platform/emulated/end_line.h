// end_line.h -- what the Linux installer says on its own, outside the
// emulated Windows: why it cannot start, and, at a terminal, how it ended.
#pragma once

#include <string>
#include <string_view>

#include "platform/emulated/resources.h"

namespace emu {

// Whether the installer's resources hold any dialog: one embedded without
// its resources has none, and could ask the user nothing.
bool CarriesDialogs(const Resources &resources);

inline constexpr const char *kNoDialogsLine =
    "vlrksetup: this installer carries no dialogs, so it can ask nothing and installs "
    "nothing: it was embedded without its resources (vlrkpack embed --resources vlrk.res)";
inline constexpr int kNoDialogsStatus = 2;

// The folder of a DOS file path ("C:\VLRK\VLRK.EXE" gives "C:\VLRK").
std::string DosFolder(std::string_view dos_path);

// One line: where the installation's first file went (`dos_folder`, and
// `linux_folder` when it could be found; both empty when nothing was
// written) and the exit status, read as the installer's statuses mean it.
std::string EndLine(int status, std::string_view dos_folder, std::string_view linux_folder);

} // namespace emu
