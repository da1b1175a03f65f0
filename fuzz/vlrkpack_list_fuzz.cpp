// vlrkpack_list_fuzz.cpp -- `vlrkpack list` and vlrkpack's recognition of an
// installer of ours: the input is the whole file handed to them (a Linux or
// Windows installer, a .res image, a bare payload).
//
// Invariants: an installer is recognised only with the mark and the right
// kind of executable, and a payload embedded into one is found again,
// byte for byte, in an installer of the same kind; a listing without
// problems adds up (entries, TotalSize, the bytes inflated); what `list`
// prints, to either stream, is printable text whatever names the file
// carries.
#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support.h"
#include "payload/archive.h"
#include "formats/installer_mark.h"
#include "tools/vlrkpack/pack.h"
#include "tools/vlrkpack/pe_image.h"

namespace {

using fuzz::Check;
using fuzz::Show;

bool HasMark(std::span<const std::byte> file) {
    std::string_view text(reinterpret_cast<const char *>(file.data()), file.size());
    return text.find(VLRK_INSTALLER_MARK) != std::string_view::npos;
}

bool IsElf(std::span<const std::byte> file) {
    return file.size() >= 4 && std::memcmp(file.data(),
                                           "\x7F"
                                           "ELF",
                                           4) == 0;
}

void CheckRecognition(std::span<const std::byte> file) {
    vlrkpack::InstallerKind kind;
    try {
        kind = vlrkpack::KindOfInstaller(file, "installer");
    } catch (const vlrkpack::Error &) {
        return;
    }
    Check(HasMark(file), "an installer without the mark is taken for ours");
    Check(kind == vlrkpack::InstallerKind::Windows ? pe::IsPe32Plus(file) : IsElf(file),
          "an installer is taken for the wrong kind");

    const std::vector<std::byte> payload = {std::byte{1}, std::byte{2}, std::byte{3}};
    std::vector<std::byte> embedded;
    try {
        if (kind == vlrkpack::InstallerKind::Linux)
            embedded = vlrkpack::EmbedPayload(file, std::nullopt, payload);
        else
            embedded = vlrkpack::EmbedPayloadPe(file, std::nullopt, payload).file;
    } catch (const std::exception &) {
        return; // refused: damaged, or a layout the rewriter cannot move
    }
    vlrkpack::InstallerKind again = kind;
    try {
        again = vlrkpack::KindOfInstaller(embedded, "embedded");
        Check(vlrkpack::FindPayload(embedded, "embedded") == payload,
              "the payload embedded is not the payload found");
    } catch (const std::exception &e) {
        fuzz::Fail(std::string("the installer with a payload embedded is refused: ") + e.what());
    }
    Check(again == kind, "embedding a payload changed the installer's kind");
}

void CheckListing(std::span<const std::byte> file) {
    vlrkpack::Listing listing;
    try {
        listing = vlrkpack::InspectPayload(vlrkpack::FindPayload(file, "file"));
    } catch (const vlrkpack::Error &) {
        return;
    }
    if (!listing.problems.empty())
        return;
    Check(listing.entries.size() == listing.entry_count,
          "a sound listing has another number of entries than its count");
    // TotalSize counts each entry's length byte, its name field (the name,
    // its NUL, any bytes behind) and its data; the stream holds the header
    // and each entry's size field as well.
    std::uint64_t least = 0;
    for (const vlrkpack::ListedEntry &e : listing.entries) {
        Check(IsValidEntryName(e.name.c_str()), "a sound listing holds the name " + Show(e.name));
        least += 1 + (e.name.size() + 1) + e.size;
    }
    Check(least <= listing.total_size, "a sound listing's entries hold more than its TotalSize");
    Check(listing.decompressed == ARCHIVE_HEADER_SIZE + listing.total_size +
                                      std::uint64_t{ARCHIVE_SIZE_FIELD} * listing.entries.size(),
          "a sound listing inflated another number of bytes than its entries hold");
}

bool Printable(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return c == '\n' || (u >= 0x20 && u < 0x7F);
    });
}

void CheckPrinted(std::span<const std::byte> file) {
    const std::filesystem::path path = fuzz::Prefix() / "listed";
    fuzz::WriteFile(path,
                    std::string_view(reinterpret_cast<const char *>(file.data()), file.size()));
    std::ostringstream out, err;
    const std::vector<std::string> args = {"list", path.string()};
    int status = vlrkpack::Run(args, out, err);
    Check(status == 0 || status == 1, "list ends with status " + std::to_string(status));
    Check(Printable(out.str()), "list prints " + Show(out.str()));
    Check(Printable(err.str()), "list reports " + Show(err.str()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::span<const std::byte> file(reinterpret_cast<const std::byte *>(data), size);
    CheckRecognition(file);
    CheckListing(file);
    CheckPrinted(file);
    return 0;
}
