// regfile.h -- the REGEDIT4 text of the registration database.
//
// Reading follows regedit: a "REGEDIT4" first line, sections "[ROOT\KEY]"
// that create the key and the keys above it, "[-ROOT\KEY]" that delete a
// key with everything under it, value lines "@=..." and "\"name\"=...",
// comments from ";", blank lines, and lines continued by a backslash at
// their end. Strings escape only the backslash and the double quote.
//
// What the Windows 3.1 model has no place for is kept verbatim where it
// stood: comments, named values and values of other types, lines that do
// not parse, and a section whose header does not parse with its lines.
// Only the lines below a "[-KEY]" header, which belong to no key, are dropped.
//
// The file is also a journal, cut short by a kill at any byte. Every
// section the journal appends starts with the mark line kJournalMark and
// ends with a blank line, and counts only once that blank line is there; a
// last line without its line feed is dropped only inside such a section (or
// when it is the start of a mark). A file a person wrote carries no mark,
// so its last line and its last section are taken as they stand.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/emulated/registry/tree.h"
#include "platform/emulated/store_files.h"

namespace emu {

inline constexpr std::string_view kJournalMark = ";vlrk-journal";

// Applies the file's text to the tree below `top` (whose children are the
// roots). False, with the tree untouched, when the text is not a REGEDIT4
// file. `journal_tail` tells whether the text ends in a journal section,
// whole or torn: the file's last bytes are the journal's own.
bool ApplyRegFile(std::string_view text, RegKey &top, bool *journal_tail = nullptr);
// Why a text that ApplyRegFile refuses is not a REGEDIT4 file, for a person.
std::string WhyNotRegFile(std::string_view text);
// Applies journal sections that follow what was read already (no header
// line) and returns how many bytes of `text` were whole sections; the rest
// is an append still torn, left unread.
std::size_t ApplyRegRecords(std::string_view text, RegKey &top);
// Whether `text` (what follows the whole sections) starts like a journal
// section: a torn append of a writer that is gone.
bool StartsLikeRecord(std::string_view text);

// The whole tree as a REGEDIT4 file, handed to `sink` in pieces of a few
// kilobytes so that no image of the whole file is ever held; false when the
// sink refused a piece.
bool WriteRegFile(const RegKey &top, const TextSink &sink);
std::string FormatRegFile(const RegKey &top);
// One journal section: the key at `path` (from its root), with its default
// value when `value` is given.
std::string FormatSection(std::string_view path, const std::string *value);
// The same section added to the end of `out`, for the key whose path is
// `head`, then `key`'s path, then the parts of `below` (a path under it).
void AppendSection(std::string &out, std::string_view head, const RegKey *key,
                   std::string_view below, const std::string_view *value);

} // namespace emu
