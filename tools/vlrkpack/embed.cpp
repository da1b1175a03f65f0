// embed.cpp -- puts a payload into a host installer: the executable part, then
// its resource image with the payload entry replaced, behind the trailer.
#include <algorithm>

#include "payload/archive.h"
#include "platform/host/resources.h"
#include "tools/vlrkpack/pack.h"

namespace vlrkpack {

namespace {

bool IsPayloadEntry(const host::ResEntry &e) {
    return e.type.is_int && e.type.id == PAYLOAD_RESOURCE_TYPE && e.name.is_int &&
           e.name.id == PAYLOAD_RESOURCE_NUMBER;
}

} // namespace

std::vector<std::byte> EmbedPayload(std::span<const std::byte> installer,
                                    std::optional<std::span<const std::byte>> base_image,
                                    std::optional<std::span<const std::byte>> payload) {
    std::vector<host::ResEntry> entries;
    if (base_image) {
        auto parsed = host::ParseResImage(*base_image);
        if (!parsed)
            throw Error("the resource image is not a valid .res image");
        entries = std::move(*parsed);
    } else if (auto appended = host::FindAppendedImage(installer)) {
        auto parsed = host::ParseResImage(*appended);
        if (!parsed)
            throw Error("the installer's appended resource image is damaged");
        entries = std::move(*parsed);
    }
    std::erase_if(entries, IsPayloadEntry);
    if (payload) {
        if (payload->size() > 0xFFFFFFFFu)
            throw Error("the payload does not fit a resource");
        host::ResEntry entry;
        entry.type = host::ResId{true, PAYLOAD_RESOURCE_TYPE, {}};
        entry.name = host::ResId{true, PAYLOAD_RESOURCE_NUMBER, {}};
        entry.data = *payload;
        entries.push_back(entry);
    }
    return host::AppendImage(host::WithoutAppendedImage(installer), host::WriteResImage(entries));
}

} // namespace vlrkpack
