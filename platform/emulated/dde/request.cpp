// request.cpp -- what Program Manager answers a request on its topic: the
// names of its groups, or one group with its items.
#include <optional>
#include <string>

#include "platform/emulated/dde/progman.h"

namespace emu {

namespace {

std::string Number(const std::optional<std::int32_t> &value) {
    return std::to_string(value.value_or(0));
}

} // namespace

std::optional<std::string> ProgramManager::request(std::string_view item) {
    // Outside a conversation it is one of its own: the answer comes from
    // the files as they are.
    begin_conversation();
    std::optional<std::string> answer = answer_request(item);
    end_conversation();
    return answer;
}

std::optional<std::string> ProgramManager::answer_request(std::string_view item) const {
    std::string answer;
    if (SameProgmanName(item, "Groups") || SameProgmanName(item, "Progman")) {
        for (const ProgmanGroup &group : groups_)
            answer += group.name + "\r\n";
        return answer;
    }
    const ProgmanGroup *found = group(item);
    if (found == nullptr)
        return std::nullopt;
    answer = "\"" + found->name + "\"," + found->file.filename().string() + "," +
             std::to_string(found->items.size()) + "\r\n";
    for (const ProgmanItem &i : found->items)
        answer += "\"" + i.name + "\",\"" + i.command_line + "\"," + i.default_dir + "," +
                  i.icon_path + "," + Number(i.x) + "," + Number(i.y) + "," + Number(i.icon_index) +
                  "," + Number(i.hotkey) + "," + Number(i.minimize) + "\r\n";
    return answer;
}

} // namespace emu
