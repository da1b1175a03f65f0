// installer_mark.cpp -- the installer mark, carried. Linked into each
// installer executable as an object of its own (never through an archive,
// which would leave it out), and kept though nothing refers to it.
#include "formats/installer_mark.h"

extern const char kInstallerMark[];
[[gnu::used]] const char kInstallerMark[] = VLRK_INSTALLER_MARK;
