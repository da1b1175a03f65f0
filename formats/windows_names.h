// windows_names.h -- the one rule for a file or folder name that Windows
// can create, for the names the installer takes from its payload and its
// destination, the names vlrkpack packs, and the emulated machine's disk.
// The installer includes it too, so it holds to the C library.
#pragma once

#include <cstddef>

#include "formats/ansi_case.h"

namespace winnames {

// The names Windows opens as devices rather than files, whatever extension
// follows them and whatever blanks end them ("NUL.TXT", "com1 .log"). The
// digits include 0 and the superscripts 1, 2 and 3 of code page 1252 (B9,
// B2, B3), which Windows 10 and 11 take as port numbers too.
inline constexpr const char *kDeviceNames[] = {
    "CON",     "PRN",     "AUX",  "NUL",     "CLOCK$",  "CONIN$",  "CONOUT$", "COM0", "COM1",
    "COM2",    "COM3",    "COM4", "COM5",    "COM6",    "COM7",    "COM8",    "COM9", "COM\xB9",
    "COM\xB2", "COM\xB3", "LPT0", "LPT1",    "LPT2",    "LPT3",    "LPT4",    "LPT5", "LPT6",
    "LPT7",    "LPT8",    "LPT9", "LPT\xB9", "LPT\xB2", "LPT\xB3",
};

// What is wrong with a name, if anything.
enum NameFault {
    kNameFine,
    kNameEmpty,     // no characters
    kNameDots,      // "." or "..", which name folders that are there already
    kNameCharacter, // one of \ / : * ? " < > |
    kNameControl,   // a control character (below 32)
    kNameTrailing,  // ends in a dot or a blank, which Windows drops
    kNameDevice,    // a device (kDeviceNames)
};

// A character that no Windows name holds: the separators, the drive colon,
// the wildcards, the quote and the redirections, and the control characters.
constexpr bool IsForbiddenCharacter(char c) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20)
        return true;
    switch (c) {
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
        return true;
    default:
        return false;
    }
}

// The `length` characters at `name` name a device: the part before the
// first dot, its trailing blanks dropped, is one of kDeviceNames in either
// case.
constexpr bool IsDeviceName(const char *name, std::size_t length) {
    std::size_t base = 0;
    while (base < length && name[base] != '.')
        base++;
    while (base > 0 && name[base - 1] == ' ')
        base--;
    for (const char *device : kDeviceNames) {
        std::size_t size = 0;
        while (device[size] != '\0')
            size++;
        if (size == base && ansi::SameFolded(name, device, base))
            return true;
    }
    return false;
}

// The fault of the `length` characters at `name`, the first found in the
// order of NameFault.
constexpr NameFault CheckName(const char *name, std::size_t length) {
    if (length == 0)
        return kNameEmpty;
    if (name[0] == '.' && (length == 1 || (length == 2 && name[1] == '.')))
        return kNameDots;
    for (std::size_t i = 0; i < length; i++)
        if (IsForbiddenCharacter(name[i]))
            return static_cast<unsigned char>(name[i]) < 0x20 ? kNameControl : kNameCharacter;
    if (name[length - 1] == '.' || name[length - 1] == ' ')
        return kNameTrailing;
    if (IsDeviceName(name, length))
        return kNameDevice;
    return kNameFine;
}

// The rule a fault breaks, in words, for messages.
constexpr const char *NameFaultText(NameFault fault) {
    switch (fault) {
    case kNameFine:
        return "a name Windows can create";
    case kNameEmpty:
        return "a name must not be empty";
    case kNameDots:
        return "\".\" and \"..\" name folders that are there already";
    case kNameCharacter:
        return "Windows names cannot hold \\ / : * ? \" < > or |";
    case kNameControl:
        return "Windows names cannot hold control characters";
    case kNameTrailing:
        return "Windows drops a dot or blank at the end of a name";
    case kNameDevice:
        return "Windows opens a device for CON, PRN, AUX, NUL, CLOCK$, CONIN$, CONOUT$, "
               "COM0-9, LPT0-9 and COM or LPT with a superscript 1, 2 or 3, whatever "
               "extension follows";
    }
    return "";
}

} // namespace winnames
