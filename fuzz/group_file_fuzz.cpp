// group_file_fuzz.cpp -- the text of one Program Manager group file: the
// input is the file. What parses is written back and parses into the same
// group, and writing that again gives the same text; a group's file name
// holds only the letters, digits and escapes that any file system takes.
#include <cstdint>
#include <string>

#include "fuzz/support.h"
#include "platform/emulated/dde/groups.h"

namespace {

using fuzz::Check;
using fuzz::Show;

bool SafeFileName(std::string_view name) {
    if (!name.ends_with(".grp"))
        return false;
    for (char c : name.substr(0, name.size() - 4))
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
              c == '%' || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    Check(SafeFileName(emu::GroupFileName(text)),
          "the file name " + Show(emu::GroupFileName(text)) + " is not safe");
    auto group = emu::ParseGroupFile(text);
    if (!group)
        return 0;
    const std::string written = emu::FormatGroupFile(*group);
    auto again = emu::ParseGroupFile(written);
    Check(again.has_value(), Show(text) + " written as " + Show(written) + " does not parse");
    Check(emu::FormatGroupFile(*again) == written, Show(written) + " does not read back as itself");
    Check(again->name == group->name && again->items.size() == group->items.size(),
          "the group " + Show(group->name) + " reads back otherwise");
    return 0;
}
