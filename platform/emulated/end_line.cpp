// end_line.cpp -- the installer's own words outside the emulated Windows.
#include "platform/emulated/end_line.h"

#include <algorithm>

namespace emu {

// An empty list gives false, because any_of finds nothing to match.
bool CarriesDialogs(const Resources &resources) {
    return std::any_of(resources.entries.begin(), resources.entries.end(), [](const ResEntry &e) {
        return e.type == formats::IntResource(formats::kRtDialog);
    });
}

std::string DosFolder(std::string_view dos_path) {
    // Either slash counts, whichever comes last. "C:\A.EXE" cuts at 2, which becomes 3 and gives
    // "C:\". A path with no slash, or with its only slash in front, gives an empty string, which
    // EndLine reads as no file written.
    std::size_t cut = dos_path.find_last_of("\\/");
    if (cut == std::string_view::npos)
        return {};
    // "C:\NAME": the folder is the drive's root, with its backslash.
    if (cut == 2 && dos_path[1] == ':')
        ++cut;
    return std::string(dos_path.substr(0, cut));
}

std::string EndLine(int status, std::string_view dos_folder, std::string_view linux_folder) {
    std::string where;
    // The Linux folder is used just as an addition to the DOS one: without a DOS folder it is
    // ignored and `where` stays empty, which selects the wording for no file.
    if (!dos_folder.empty()) {
        where = std::string(dos_folder);
        if (!linux_folder.empty())
            where += ", that is " + std::string(linux_folder);
    }
    std::string line = "vlrksetup: ";
    switch (status) {
    case 0:
        line += where.empty() ? "installed, without a file" : "installed in " + where;
        break;
    case 1:
        line += "left before anything was installed";
        break;
    case 2:
        line += where.empty() ? "the installation failed before it wrote a file"
                              : "the installation failed; what it wrote is in " + where;
        break;
    // A status without a meaning here gets neutral words, and the number added at the end tells
    // such endings apart.
    default:
        line += "ended";
        if (!where.empty())
            line += "; its first file went to " + where;
        break;
    }
    return line + "; exit status " + std::to_string(status);
}

} // namespace emu
