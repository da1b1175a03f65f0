// targets.cpp -- where `embed --target` finds the bare installers: beside an
// installed vlrkpack, or in the build folder it was built in.
#include <system_error>

#include "tools/vlrkpack/pack.h"

namespace fs = std::filesystem;

namespace vlrkpack {

namespace {

// Relative to the folder of vlrkpack: `cmake --install` and the Debian
// package put vlrkpack in bin/ and the bare installers in lib/vlrkpack/.
constexpr const char *kInstalledDir = "../lib/vlrkpack";

bool IsFile(const fs::path &path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

} // namespace

BareInstaller FindBareInstaller(InstallerKind kind, const fs::path &program_dir) {
    if (program_dir.empty())
        throw Error("cannot tell where vlrkpack lives, so not where its bare installers are; "
                    "name one with --installer");
    const fs::path installed = (program_dir / kInstalledDir).lexically_normal();
    std::vector<BareInstaller> candidates;
    if (kind == InstallerKind::Linux) {
        candidates = {{installed / "vlrksetup-bare", installed / "vlrk.res"},
                      {program_dir / "vlrksetup-bare", program_dir / "vlrk.res"}};
    } else {
        candidates = {
            {installed / "vlrksetup.exe", std::nullopt},
            {(program_dir / "../windows/bare/vlrksetup.exe").lexically_normal(), std::nullopt}};
    }
    std::string looked;
    for (const BareInstaller &c : candidates) {
        if (IsFile(c.installer) && (!c.resources || IsFile(*c.resources)))
            return c;
        looked += (looked.empty() ? "" : ", ") + c.installer.string();
        if (c.resources)
            looked += " with " + c.resources->string();
    }
    if (kind == InstallerKind::Linux)
        throw Error("no bare Linux installer beside vlrkpack (looked for " + looked +
                    "); install vlrkpack with its installers (cmake --install, or the Debian "
                    "package), or name one with --installer and --resources");
    throw Error("no bare Windows installer beside vlrkpack (looked for " + looked +
                "); install vlrkpack with it (the Debian package of scripts/package.sh), build "
                "it with scripts/windows-build.sh, or name one with --installer");
}

fs::path ProgramDir() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self.parent_path();
}

} // namespace vlrkpack
