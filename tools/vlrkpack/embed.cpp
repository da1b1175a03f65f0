// embed.cpp -- puts a payload into an installer: for the Linux one, the
// executable part, then its resource image with the payload entry replaced,
// behind the trailer; for the Windows one, its resource section rebuilt.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

#include "formats/installer_mark.h"
#include "formats/res_image.h"
#include "payload/archive.h"
#include "tools/vlrkpack/pack.h"
#include "tools/vlrkpack/pe_image.h"

namespace vlrkpack {

namespace {

// An entry whose type or name is a string never matches: both is_int flags are tested before the
// numbers, so a leftover number beside a string name is not taken for the payload.
bool IsPayloadEntry(const formats::ResEntry &e) {
    return e.type.is_int && e.type.id == PAYLOAD_RESOURCE_TYPE && e.name.is_int &&
           e.name.id == PAYLOAD_RESOURCE_NUMBER;
}

// The language is not compared, so a payload in any language matches. EmbedPayloadPe relies on
// this to drop every old copy, not just the one whose language it keeps.
bool IsPayloadResource(const pe::Resource &r) {
    return r.type == pe::Number(PAYLOAD_RESOURCE_TYPE) &&
           r.name == pe::Number(PAYLOAD_RESOURCE_NUMBER);
}

// The licence notices of the code linked into the Windows installer
// (resources/vlrksetup_win32.rc): they stay with that code.
bool IsNoticesResource(const pe::Resource &r) {
    constexpr std::uint16_t kRtRcdata = 10;
    return r.type == pe::Number(kRtRcdata) && r.name == pe::Name("NOTICES");
}

// The mark is looked for across the whole file, since nothing here fixes its offset.
bool HasMark(std::span<const std::byte> file) {
    constexpr std::string_view mark = VLRK_INSTALLER_MARK;
    const char *begin = reinterpret_cast<const char *>(file.data());
    const char *end = begin + file.size();
    return std::search(begin, end, std::boyer_moore_searcher(mark.begin(), mark.end())) != end;
}

std::vector<formats::ResEntry> ImageEntries(std::span<const std::byte> image, const char *what) {
    auto parsed = formats::ParseResImage(image);
    if (!parsed)
        throw Error(what);
    return std::move(*parsed);
}

// Image entries and Windows resources use different id types. Converting both halves keeps strings
// as strings and numbers as numbers, so IsPayloadResource works on either source.
pe::Id ToPe(const formats::ResId &id) {
    return id.is_int ? pe::Number(id.id) : pe::Name(id.name);
}

// The wizard's dialogs: an installer that lacks one stops where it would show it.
constexpr std::uint16_t kWizardDialogs[] = {200, 210, 220, 230, 240};

// Throws MissingDialogs unless `has(number)` holds for every wizard dialog.
template <typename Has> void CheckDialogs(Has has) {
    std::string missing;
    std::size_t count = 0;
    for (std::uint16_t number : kWizardDialogs)
        if (!has(number)) {
            missing += (missing.empty() ? "" : ", ") + std::to_string(number);
            ++count;
        }
    if (count == std::size(kWizardDialogs))
        throw MissingDialogs("carries no dialog resources");
    if (count > 0)
        throw MissingDialogs("lacks the dialog" + std::string(count > 1 ? "s " : " ") + missing);
}

} // namespace

bool IsElf(std::span<const std::byte> file) {
    static constexpr unsigned char kElf[] = {0x7F, 'E', 'L', 'F'};
    return file.size() >= sizeof kElf && std::memcmp(file.data(), kElf, sizeof kElf) == 0;
}

InstallerKind KindOfInstaller(std::span<const std::byte> installer, const std::string &path) {
    bool elf = IsElf(installer);
    if (pe::IsPe(installer)) {
        if (!pe::IsPe32Plus(installer))
            throw Error(path + ": a Windows program, but not a 64-bit (PE32+) one: it is not "
                               "Viewlark Setup's installer");
        if (!HasMark(installer))
            throw Error(path + ": a Windows program, but not Viewlark Setup's installer");
        return InstallerKind::Windows;
    }
    if (elf) {
        if (!HasMark(installer))
            throw Error(path + ": a Linux program, but not Viewlark Setup's installer");
        return InstallerKind::Linux;
    }
    throw Error(path + ": neither a Linux nor a Windows installer of Viewlark Setup");
}

void CheckPayload(std::span<const std::byte> payload, const std::string &path) {
    Listing listing = InspectPayload(payload);
    // InspectPayload reports a bad payload in its list and does not throw for it. The first
    // problem found becomes the error text here.
    if (!listing.problems.empty())
        throw Error(path + ": not a payload the installer can read: " + listing.problems.front() +
                    " (vlrkpack list says more)");
}

std::vector<std::byte> EmbedPayload(std::span<const std::byte> installer,
                                    std::optional<std::span<const std::byte>> base_image,
                                    std::optional<std::span<const std::byte>> payload) {
    std::vector<formats::ResEntry> entries;
    if (base_image)
        entries = ImageEntries(*base_image, "the resource image is not a valid .res image");
    else if (auto appended = formats::FindAppendedImage(installer))
        entries = ImageEntries(*appended, "the installer's appended resource image is damaged");
    std::erase_if(entries, IsPayloadEntry);
    CheckDialogs([&entries](std::uint16_t number) {
        return std::any_of(entries.begin(), entries.end(), [number](const formats::ResEntry &e) {
            return e.type == formats::IntResource(formats::kRtDialog) &&
                   e.name == formats::IntResource(number);
        });
    });
    if (payload) {
        if (payload->size() > 0xFFFFFFFFu)
            throw Error("the payload does not fit a resource");
        formats::ResEntry entry;
        entry.type = formats::IntResource(PAYLOAD_RESOURCE_TYPE);
        entry.name = formats::IntResource(PAYLOAD_RESOURCE_NUMBER);
        entry.data = *payload;
        entries.push_back(entry);
    }
    return formats::AppendImage(formats::WithoutAppendedImage(installer),
                                formats::WriteResImage(entries));
}

EmbeddedPe EmbedPayloadPe(std::span<const std::byte> installer,
                          std::optional<std::span<const std::byte>> base_image,
                          std::optional<std::span<const std::byte>> payload) {
    std::vector<pe::Resource> resources;
    if (base_image) {
        for (const formats::ResEntry &e :
             ImageEntries(*base_image, "the resource image is not a valid .res image")) {
            pe::Resource r;
            r.type = ToPe(e.type);
            r.name = ToPe(e.name);
            r.language = e.language;
            r.data.assign(e.data.begin(), e.data.end());
            resources.push_back(std::move(r));
        }
        // Other dialogs and icons, but the same code inside: its notices stay.
        if (std::none_of(resources.begin(), resources.end(), IsNoticesResource))
            for (pe::Resource &r : pe::ReadResources(installer))
                if (IsNoticesResource(r))
                    resources.push_back(std::move(r));
    } else {
        resources = pe::ReadResources(installer);
    }
    // The payload keeps the language of the one it replaces.
    std::uint16_t language = 0;
    for (const pe::Resource &r : resources)
        if (IsPayloadResource(r))
            language = r.language;
    std::erase_if(resources, IsPayloadResource);
    CheckDialogs([&resources](std::uint16_t number) {
        return std::any_of(resources.begin(), resources.end(), [number](const pe::Resource &r) {
            return r.type == pe::Number(formats::kRtDialog) && r.name == pe::Number(number);
        });
    });
    if (payload) {
        if (payload->size() > 0x7FFFFFFFu)
            throw Error("the payload does not fit a Windows resource");
        pe::Resource r;
        r.type = pe::Number(PAYLOAD_RESOURCE_TYPE);
        r.name = pe::Number(PAYLOAD_RESOURCE_NUMBER);
        r.language = language;
        r.data.assign(payload->begin(), payload->end());
        resources.push_back(std::move(r));
    }
    pe::Rewritten rewritten = pe::ReplaceResources(installer, resources);
    return EmbeddedPe{std::move(rewritten.file), rewritten.dropped_certificate};
}

} // namespace vlrkpack
