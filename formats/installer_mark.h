// installer_mark.h -- the bytes that every build of the installer carries in
// its executable, so that vlrkpack can tell this installer from any other
// program before it embeds a payload into it. Each installer executable links
// formats/installer_mark.cpp, the one place the mark is carried.
#pragma once

#define VLRK_INSTALLER_MARK "VLRKSETUP-INSTALLER: payload in resource 301 of type 512"
