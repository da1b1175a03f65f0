// ansi_names.h -- names of files and folders as the installer's ANSI calls
// can use them. Windows hands an ANSI program "?" for every character of a
// name that its ANSI code page lacks (C:\Users\日本語\Downloads), and no
// file has such a name; the short 8.3 name Windows keeps for such a folder
// has none of them.
#pragma once

#include <optional>
#include <string>

namespace w32 {

// `path` in the ANSI code page where every character is in it, else its
// short name (each part of it that Windows keeps one for) where that is;
// nothing where neither is.
std::optional<std::string> AnsiName(const std::wstring &path);

// A path typed by the user, in the ANSI code page: as it stands where it
// can be, else with the longest part of it that exists named by its short
// name and the rest as typed; nothing where a character of a part that
// does not exist yet (a folder still to make) has no place in the code page.
std::optional<std::string> AnsiPath(const std::wstring &path);

// The ANSI code page's number (1252, 932, ...), for messages.
unsigned AnsiCodePage();

} // namespace w32
