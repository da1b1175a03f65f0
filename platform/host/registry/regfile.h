// regfile.h -- the REGEDIT4 text of the registration database.
//
// Reading follows regedit: a "REGEDIT4" first line, sections "[ROOT\KEY]"
// that create the key and the keys above it, "[-ROOT\KEY]" that delete a
// key with everything under it, value lines "@=..." and "\"name\"=...",
// comments from ";", blank lines, and lines continued by a backslash at
// their end. Strings escape only the backslash and the double quote.
//
// The file is also a journal that can be cut short by a crash at any byte,
// so reading drops what a torn append leaves: a last line without its line
// feed, and a last section that has neither a value nor the blank line that
// ends every section we write.
#pragma once

#include <string>
#include <string_view>

#include "platform/host/registry/tree.h"

namespace host {

// Applies the file's text to the tree below `top` (whose children are the
// roots). False, with the tree untouched, when the text is not a REGEDIT4 file.
bool ApplyRegFile(std::string_view text, RegKey &top);
// The whole tree as a REGEDIT4 file.
std::string FormatRegFile(const RegKey &top);
// One journal record: the section of the key at `path` (from its root),
// with its default value when `value` is given.
std::string FormatSection(std::string_view path, const std::string *value);

} // namespace host
