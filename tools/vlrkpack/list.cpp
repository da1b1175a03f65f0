// list.cpp -- reads a payload through to its end and says what is in it and
// what is wrong with it.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <set>
#include <zlib.h>

#include "formats/folded_text.h"
#include "formats/res_image.h"
#include "formats/script.h"
#include "payload/archive.h"
#include "tools/vlrkpack/pack.h"
#include "tools/vlrkpack/pe_image.h"

namespace vlrkpack {

namespace {

// The decompressed stream, read forward in pieces of any size.
class Inflater {
  public:
    // The compressed bytes are not copied, so `stream` must outlive this object. InspectPayload
    // passes a span whose length came from a 32-bit field, so the cast to uInt keeps its value.
    explicit Inflater(std::span<const std::byte> stream) : buffer_(64 * 1024) {
        if (inflateInit(&stream_) != Z_OK)
            throw Error("zlib cannot start decompressing");
        ready_ = true;
        // zlib declares its input pointer without const by default, but inflate only reads through
        // it.
        stream_.next_in = reinterpret_cast<Bytef *>(const_cast<std::byte *>(stream.data()));
        stream_.avail_in = static_cast<uInt>(stream.size());
    }
    // A copy would share zlib's internal state, and both destructors would then free it.
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;
    ~Inflater() {
        if (ready_)
            inflateEnd(&stream_);
    }

    // Up to `n` bytes into `out` (null: dropped). Returns how many there were.
    std::uint64_t read(std::byte *out, std::uint64_t n) {
        // Takes what the buffer holds and refills it when empty. With full buffers, a read of
        // 100000 bytes copies 65536, refills, then copies 34464. A result below `n` means the
        // stream can give no more, and the caller must check for that.
        std::uint64_t got = 0;
        while (got < n) {
            if (pos_ == have_ && !fill())
                break;
            std::size_t take =
                static_cast<std::size_t>(std::min<std::uint64_t>(n - got, have_ - pos_));
            // Dropped bytes are still decompressed, so the position and the Adler-32 check advance
            // as usual and large entries need no memory of their own.
            if (out)
                std::memcpy(out + got, buffer_.data() + pos_, take);
            pos_ += take;
            got += take;
        }
        return got;
    }
    // The count is out of reach, so the loop ends only when fill() fails. After this result_ is no
    // longer Z_OK, which failure() needs to give a final verdict.
    std::uint64_t drain() { return read(nullptr, UINT64_MAX); }

    // Counts bytes inflated into the buffer, whether or not read() has handed them out, so it is
    // the full size only after drain().
    std::uint64_t produced() const { return produced_; }
    bool ended() const { return result_ == Z_STREAM_END; }
    // Compressed bytes left over behind the end of the stream.
    std::uint64_t unused_input() const { return stream_.avail_in; }
    // Why the stream stopped early, or empty.
    std::string failure() const {
        // Z_OK only means that nothing has gone wrong so far, so an undrained stream gives an
        // empty text even if damage lies ahead.
        if (result_ == Z_OK || result_ == Z_STREAM_END)
            return "";
        // fill() always offers an empty 64 KiB buffer, so when zlib can make no progress and no
        // input is left, it is input that is missing.
        if (result_ == Z_BUF_ERROR && stream_.avail_in == 0)
            return "the compressed stream is cut short: its end and Adler-32 are missing";
        // zlib may leave msg null, in which case the result number stands in for the text.
        std::string message = stream_.msg ? stream_.msg : "error " + std::to_string(result_);
        if (message == "incorrect data check")
            return "the Adler-32 check value does not match the data";
        // Needing a dictionary is a request and not a data error in zlib, so the text is set here.
        if (result_ == Z_NEED_DICT)
            message = "it asks for a preset dictionary";
        return "the compressed data is damaged (zlib: " + message + ")";
    }

  private:
    // Any result other than Z_OK is final: later calls return false at once and inflate is not
    // called again on a finished or failed stream.
    bool fill() {
        if (result_ != Z_OK)
            return false;
        stream_.next_out = reinterpret_cast<Bytef *>(buffer_.data());
        stream_.avail_out = static_cast<uInt>(buffer_.size());
        result_ = inflate(&stream_, Z_NO_FLUSH);
        have_ = buffer_.size() - stream_.avail_out;
        pos_ = 0;
        produced_ += have_;
        // The last call can deliver bytes together with Z_STREAM_END or an error, and those bytes
        // must still reach the reader. Z_OK without output also counts as success, and read() then
        // simply calls again.
        return have_ > 0 || result_ == Z_OK;
    }

    z_stream stream_{};
    bool ready_ = false;
    int result_ = Z_OK;
    std::vector<std::byte> buffer_;
    std::size_t pos_ = 0, have_ = 0;
    std::uint64_t produced_ = 0;
};

std::string EntryLabel(std::size_t index, std::uint16_t count) {
    return "entry " + std::to_string(index + 1) + " of " + std::to_string(count);
}

// Reads the entries; returns false when the archive stops making sense.
bool ReadEntries(Inflater &in, Listing &listing) {
    std::set<std::string> seen;
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < listing.entry_count; ++i) {
        const std::string label = EntryLabel(i, listing.entry_count);
        BYTE length = 0;
        if (in.read(reinterpret_cast<std::byte *>(&length), 1) != 1) {
            listing.problems.push_back("the archive ends before " + label +
                                       ": the entry count does not match the entries");
            return false;
        }
        if (length == 0 || length > ARCHIVE_NAME_FIELD) {
            listing.problems.push_back(label + ": name length " + std::to_string(length) +
                                       " (it must be 1 to 50)");
            return false;
        }
        std::array<char, ARCHIVE_NAME_FIELD> field{};
        if (in.read(reinterpret_cast<std::byte *>(field.data()), length) != length) {
            listing.problems.push_back("the archive ends inside the name of " + label);
            return false;
        }
        const char *nul = static_cast<const char *>(std::memchr(field.data(), 0, length));
        if (!nul) {
            listing.problems.push_back(label + ": its name has no NUL within its " +
                                       std::to_string(length) + " bytes");
            return false;
        }
        std::string name(field.data(), static_cast<std::size_t>(nul - field.data()));
        if (!IsValidEntryName(name.c_str()))
            listing.problems.push_back(label + ": the installer refuses the name " +
                                       formats::Quote(name));
        if (!seen.insert(ansi::Folded(name)).second)
            listing.problems.push_back(label + ": the name " + formats::Quote(name) +
                                       " comes again (case does not count on DOS)");
        std::array<BYTE, ARCHIVE_SIZE_FIELD> size_field{};
        if (in.read(reinterpret_cast<std::byte *>(size_field.data()), size_field.size()) !=
            size_field.size()) {
            listing.problems.push_back("the archive ends inside the size of " + label + " (" +
                                       ShownName(name) + ")");
            return false;
        }
        std::uint32_t size = GetLittle32(size_field.data());
        if (size >= ARCHIVE_SIZE_LIMIT)
            listing.problems.push_back(label + " (" + ShownName(name) + "): size " +
                                       std::to_string(size) + " is not below 2^31");
        listing.entries.push_back(ListedEntry{name, size});
        std::uint64_t got = in.read(nullptr, size);
        if (got != size) {
            listing.problems.push_back("the archive ends inside the data of " + label + " (" +
                                       ShownName(name) + "): " + std::to_string(got) + " of " +
                                       std::to_string(size) + " bytes");
            return false;
        }
        sum += 1 + length + size;
    }
    if (sum != listing.total_size)
        listing.problems.push_back("TotalSize " + std::to_string(listing.total_size) +
                                   " does not match the entries, whose 1 + n + size add up to " +
                                   std::to_string(sum));
    return true;
}

bool IsResImage(std::span<const std::byte> file) {
    // The empty entry that starts every .res image.
    static constexpr unsigned char kStart[] = {0,    0,    0, 0, 0x20, 0,    0, 0,
                                               0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0};
    // The length is tested first so that a shorter file is never compared past its end. Only these
    // 16 bytes are looked at; ParseResImage judges the rest.
    return file.size() >= sizeof kStart && std::memcmp(file.data(), kStart, sizeof kStart) == 0;
}

// A length word, then a zlib stream header: deflate, a window of at most
// 32 KiB, and the check bits that make the two bytes a multiple of 31.
bool StartsAsPayload(std::span<const std::byte> file) {
    if (file.size() < PAYLOAD_LENGTH_SIZE + 2)
        return false;
    unsigned cmf = std::to_integer<unsigned>(file[PAYLOAD_LENGTH_SIZE]);
    unsigned flg = std::to_integer<unsigned>(file[PAYLOAD_LENGTH_SIZE + 1]);
    return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0;
}

std::string NoPayload(const char *what) {
    return std::string(what) + " carries no payload (resource type 512, number 301)";
}

std::vector<std::byte> PayloadInImage(std::span<const std::byte> image, const char *what) {
    auto entries = formats::ParseResImage(image);
    if (!entries)
        throw Error(std::string(what) + " is damaged");
    // The first match is returned as a copy, so the result does not depend on `image` staying
    // alive.
    for (const formats::ResEntry &e : *entries)
        if (e.type == formats::IntResource(PAYLOAD_RESOURCE_TYPE) &&
            e.name == formats::IntResource(PAYLOAD_RESOURCE_NUMBER))
            return {e.data.begin(), e.data.end()};
    throw Error(NoPayload(what));
}

} // namespace

std::string ShownName(std::string_view name) {
    bool plain = std::all_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F &&
               c != '"';
    });
    return plain ? std::string(name) : formats::Quote(name);
}

std::vector<std::byte> FindPayload(std::span<const std::byte> file, const std::string &path) {
    // A signed Windows installer ends in its certificate table: the
    // resources are found through the headers, never from the file's end.
    if (pe::IsPe(file)) {
        std::vector<pe::Resource> resources;
        try {
            resources = pe::ReadResources(file);
        } catch (const pe::Error &e) {
            throw Error(std::string("the Windows installer cannot be read: ") + e.what());
        }
        for (pe::Resource &r : resources)
            if (r.type == pe::Number(PAYLOAD_RESOURCE_TYPE) &&
                r.name == pe::Number(PAYLOAD_RESOURCE_NUMBER))
                return std::move(r.data);
        throw Error(NoPayload("the Windows installer"));
    }
    if (auto image = formats::FindAppendedImage(file))
        return PayloadInImage(*image, "the installer's resource image");
    if (IsResImage(file))
        return PayloadInImage(file, "the resource image");
    if (!StartsAsPayload(file))
        throw Error(path + ": neither an installer of Viewlark Setup nor a resource image or "
                           "payload (a payload is a 32-bit length and a zlib stream, as "
                           "vlrkpack build writes it)");
    return {file.begin(), file.end()};
}

Listing InspectPayload(std::span<const std::byte> payload) {
    Listing listing;
    listing.resource_size = payload.size();
    // Without the whole length field there is nothing to decompress, so the listing ends here with
    // one problem.
    if (payload.size() < PAYLOAD_LENGTH_SIZE) {
        listing.problems.push_back("the payload is too short to hold its compressed length");
        return listing;
    }
    listing.compressed_length = GetLittle32(reinterpret_cast<const BYTE *>(payload.data()));
    std::uint64_t after = payload.size() - PAYLOAD_LENGTH_SIZE;
    // Must hold before subspan below, whose behaviour is undefined when the count passes the end.
    // If 100 bytes follow the field, a length of 100 is accepted and 101 is refused.
    if (listing.compressed_length > after) {
        listing.problems.push_back(
            "the compressed length " + std::to_string(listing.compressed_length) +
            " is larger than the " + std::to_string(after) + " bytes that follow it");
        return listing;
    }

    Inflater in(payload.subspan(PAYLOAD_LENGTH_SIZE, listing.compressed_length));
    std::array<BYTE, ARCHIVE_HEADER_SIZE> header{};
    if (in.read(reinterpret_cast<std::byte *>(header.data()), header.size()) == header.size()) {
        listing.entry_count = GetLittle16(header.data());
        listing.total_size = GetLittle32(header.data() + 2);
        // Too many entries is noted but does not stop the reading, so the entries are still
        // listed.
        if (listing.entry_count > ARCHIVE_ENTRY_LIMIT)
            listing.problems.push_back("the entry count " + std::to_string(listing.entry_count) +
                                       " is above " + std::to_string(ARCHIVE_ENTRY_LIMIT));
        // Extra bytes are reported only when every entry was read. After a broken entry the
        // remainder is unread data, not proof of a wrong count.
        if (ReadEntries(in, listing)) {
            std::uint64_t extra = in.drain();
            if (extra > 0)
                listing.problems.push_back(std::to_string(extra) +
                                           " bytes follow the last entry: the entry count "
                                           "does not match the entries");
        }
    } else {
        listing.problems.push_back("the archive header is cut short");
    }
    // Needed when the header or an entry stopped the reading early: only at the stream's end are
    // the decompressed size and the checksum result known. After the drain above it adds nothing.
    in.drain();
    listing.decompressed = in.produced();
    // Leftover input is reported only for a stream that ended properly; in a damaged one the
    // unread rest merely follows from the failure.
    if (std::string failure = in.failure(); !failure.empty())
        listing.problems.push_back(failure);
    else if (in.ended() && in.unused_input() > 0)
        listing.problems.push_back(std::to_string(in.unused_input()) +
                                   " bytes inside the compressed length follow the end of "
                                   "the zlib stream");
    return listing;
}

} // namespace vlrkpack
