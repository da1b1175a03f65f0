// build.cpp -- from a product folder to a payload: the archive in a fixed
// order, compressed at zlib level 9 behind its length.
#include <algorithm>
#include <fstream>
#include <map>
#include <zlib.h>

#include "formats/folded_text.h"
#include "formats/little_endian.h"
#include "formats/windows_names.h"
#include "payload/archive.h"
#include "tools/vlrkpack/pack.h"

namespace fs = std::filesystem;

namespace vlrkpack {

namespace {

// One zlib stream at level 9 (default window and memory: the stream starts 0x78 0xDA).
class Deflater {
  public:
    Deflater() {
        // When this throws, the destructor does not run, so deflateEnd is not called on a stream
        // that never started.
        if (deflateInit(&stream_, Z_BEST_COMPRESSION) != Z_OK)
            throw Error("zlib cannot start compressing");
    }
    // zlib's internal state belongs to one z_stream; a copy would lead two destructors to free the
    // same state.
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;
    ~Deflater() { deflateEnd(&stream_); }

    // Every PAYLOAD_FLUSH_SPACING bytes of archive the window is reset and an
    // empty stored block ends the deflate data so far: what follows never
    // refers back past it, so an installer can inflate the pieces at once.
    void feed(std::span<const std::byte> in) {
        while (!in.empty()) {
            // Takes no more than what is left before the next flush point. With 10 bytes left and
            // 25 given, it takes 10, flushes, then takes 15 and leaves since_flush_ at 15. Flush
            // points thus depend on the position in the archive, not on how callers cut it into
            // calls.
            std::size_t take =
                std::min<std::size_t>(in.size(), PAYLOAD_FLUSH_SPACING - since_flush_);
            since_flush_ += take;
            bool flush = since_flush_ == PAYLOAD_FLUSH_SPACING;
            run(in.first(take), flush ? Z_FULL_FLUSH : Z_NO_FLUSH);
            if (flush)
                since_flush_ = 0;
            in = in.subspan(take);
        }
    }
    std::vector<std::byte> finish() {
        // The loop in run() makes one pass even on empty input, which is what lets this call end
        // the stream. The output is then moved out, so finish() is the last call on a Deflater.
        run({}, Z_FINISH);
        return std::move(out_);
    }

  private:
    // `flush` applies once all of `in` is taken.
    void run(std::span<const std::byte> in, int flush) {
        constexpr std::size_t kStep = 64 * 1024;
        do {
            std::size_t take = std::min<std::size_t>(in.size(), kStep);
            // Only the last piece carries the caller's flush; flushing after each piece would add
            // flush points that feed() did not ask for.
            int step_flush = take == in.size() ? flush : Z_NO_FLUSH;
            // The cast is there because next_in is a pointer to non-const by default; deflate only
            // reads through it.
            stream_.next_in = reinterpret_cast<Bytef *>(const_cast<std::byte *>(in.data()));
            stream_.avail_in = static_cast<uInt>(take);
            int result;
            // An output buffer filled to the end may mean that more is pending, so deflate is
            // called again with the same flush until it leaves room or ends the stream.
            do {
                std::size_t used = out_.size();
                out_.resize(used + kStep);
                // Set anew after each resize, which may have moved the vector's storage.
                stream_.next_out = reinterpret_cast<Bytef *>(out_.data() + used);
                stream_.avail_out = static_cast<uInt>(kStep);
                result = deflate(&stream_, step_flush);
                // Cuts the vector back to what deflate wrote: avail_out is the part of the step
                // left unused.
                out_.resize(used + kStep - stream_.avail_out);
                // Z_BUF_ERROR is let through: it only says that there was nothing more to do, as
                // when the previous call filled its buffer exactly.
                if (result == Z_STREAM_ERROR)
                    throw Error("zlib failed while compressing");
            } while (stream_.avail_out == 0 && result != Z_STREAM_END);
            in = in.subspan(take);
        } while (!in.empty());
    }

    // Counts archive bytes, not compressed ones. It is below PAYLOAD_FLUSH_SPACING whenever feed()
    // starts a round, so each round takes at least one byte.
    std::size_t since_flush_ = 0;
    // The zeroed fields matter: deflateInit reads the allocator pointers, and null ones select
    // zlib's own allocator.
    z_stream stream_{};
    std::vector<std::byte> out_;
};

using Writer = formats::LittleEndianWriter<std::vector<std::byte>>;

std::vector<std::byte> HeaderBytes(std::uint16_t count, std::uint32_t total) {
    std::vector<std::byte> out;
    Writer(out).u16(count).u32(total);
    return out;
}

// Length byte, name and its NUL, size.
std::vector<std::byte> EntryHeaderBytes(const std::string &name, std::uint32_t size) {
    std::vector<std::byte> out;
    // The count includes the NUL: README.TXT has ten characters and gives 11. A name can have at
    // most 254 characters for the count to fit the byte.
    out.push_back(static_cast<std::byte>(name.size() + 1));
    for (char c : name)
        out.push_back(static_cast<std::byte>(c));
    out.push_back(std::byte{0});
    Writer(out).u32(size);
    return out;
}

std::vector<std::byte> WithLength(std::vector<std::byte> stream,
                                  std::optional<std::uint32_t> length_field) {
    // The constant is reduced instead of adding to the size, so the comparison cannot wrap where
    // size_t has 32 bits.
    if (stream.size() > 0xFFFFFFFFu - PAYLOAD_LENGTH_SIZE)
        throw Error("the compressed product does not fit a 32-bit length");
    std::vector<std::byte> out;
    out.reserve(stream.size() + PAYLOAD_LENGTH_SIZE);
    // A given length_field is written as it is, even if it differs from the stream's size; without
    // one the real size is written.
    Writer(out).u32(length_field.value_or(static_cast<std::uint32_t>(stream.size())));
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

// A name as the user reads it: control characters as \xHH.
std::string Shown(const std::string &name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string shown;
    // Unsigned, because a byte such as 0xE9 in a signed char would be negative, pass the test for
    // control characters and index hex out of range.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) {
            shown += "\\x";
            shown += hex[c >> 4];
            shown += hex[c & 15];
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

// A file or folder name as it will travel: checked on its own, before it is
// joined into NAME!SUBDIR, against the rule for what Windows can create.
void CheckPart(const std::string &part, const fs::path &where) {
    if (part.find(ARCHIVE_SUBDIR_MARK) != std::string::npos)
        throw Error(Shown(where.string()) + ": a \"!\" in a file or folder name would be read as "
                                            "the mark between file and subfolder");
    winnames::NameFault fault = winnames::CheckName(part.data(), part.size());
    if (fault != winnames::kNameFine)
        throw Error(Shown(where.string()) + ": the name \"" + Shown(part) +
                    "\" cannot be installed: " + winnames::NameFaultText(fault));
}

void CheckName(const ProductFile &file) {
    // The limit applies to the joined name: A.VKP in the folder SAMPLES counts as the 13
    // characters of A.VKP!SAMPLES.
    if (file.name.size() > ARCHIVE_NAME_MAX)
        throw Error(Shown(file.source.string()) + ": the name \"" + Shown(file.name) + "\" has " +
                    std::to_string(file.name.size()) + " characters; the installer takes at most " +
                    std::to_string(ARCHIVE_NAME_MAX));
    if (!IsValidEntryName(file.name.c_str()))
        throw Error(Shown(file.source.string()) + ": the installer would refuse the name \"" +
                    Shown(file.name) + "\"");
    // A file of exactly the limit is refused too. BuildPayload narrows each size to 32 bits and
    // relies on this check.
    if (file.size >= ARCHIVE_SIZE_LIMIT)
        throw Error(file.source.string() + ": " + std::to_string(file.size) +
                    " bytes; the installer takes files below 2^31 bytes");
}

// A subfolder and its checked files, whose names already have the NAME!SUBDIR form. A subfolder
// without files still gets a Folder, so that CheckCollisions sees its name.
struct Folder {
    std::string name; // empty: the product folder itself
    std::vector<ProductFile> files;
};

// A symbolic link is followed only while it stays inside the product folder
// `root` (canonical): what it leads to elsewhere is no part of the product.
void CheckLink(const fs::path &path, const fs::path &root) {
    std::error_code ec;
    // symlink_status looks at the link itself; status would follow it and never report a link.
    if (!fs::is_symlink(fs::symlink_status(path, ec)))
        return;
    fs::path target = fs::canonical(path, ec);
    if (ec)
        throw Error(path.string() + ": a symbolic link that leads nowhere");
    // A comparison of text is enough because both paths are canonical. With the root /p, the
    // target /p/sub/x gives sub/x and passes, while /q/x gives ../q/x and is refused.
    fs::path relative = target.lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..")
        throw Error(path.string() + ": a symbolic link that leads out of the product folder, to " +
                    target.string());
}

// The regular files of `dir`, checked; subfolders go to `subfolders` when given,
// and are refused otherwise (one level only).
std::vector<ProductFile> FilesOf(const fs::path &dir, const fs::path &root,
                                 const std::string &subdir, std::vector<fs::path> *subfolders) {
    std::vector<ProductFile> files;
    std::error_code ec;
    // An error in opening or advancing the iterator ends the loop without an exception; the test
    // of ec after the loop tells it from a normal end.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path path = it->path();
        const std::string part = path.filename().string();
        CheckLink(path, root);
        // Follows links, so a link that passed CheckLink is treated as the file or folder it leads
        // to, under the link's own name.
        fs::file_status status = fs::status(path, ec);
        if (ec)
            throw Error(path.string() + ": " + ec.message());
        if (fs::is_directory(status)) {
            // CollectProduct passes a list for the product folder and null for its subfolders,
            // which is how the depth stays at one level.
            if (!subfolders)
                throw Error(path.string() + ": folders more than one level deep cannot be "
                                            "installed");
            CheckPart(part, path);
            subfolders->push_back(path);
            continue;
        }
        if (!fs::is_regular_file(status))
            throw Error(path.string() + ": not a regular file");
        CheckPart(part, path);
        ProductFile file;
        file.name = subdir.empty() ? part : part + ARCHIVE_SUBDIR_MARK + subdir;
        file.source = path;
        // The size goes into the archive ahead of the data, and BuildPayload holds the file to it
        // when it reads the contents later.
        file.size = fs::file_size(path, ec);
        if (ec)
            throw Error(path.string() + ": " + ec.message());
        CheckName(file);
        files.push_back(std::move(file));
    }
    if (ec)
        throw Error(dir.string() + ": " + ec.message());
    // A directory is listed in no fixed order; sorting by byte value makes the same folder give
    // the same archive.
    std::sort(files.begin(), files.end(),
              [](const ProductFile &a, const ProductFile &b) { return a.name < b.name; });
    return files;
}

// Windows compares names without case, as code page 1252 folds it (\xC9 is
// the capital of \xE9): two names that differ only in case, or a file and a
// subfolder of one name, would land on one file.
void CheckCollisions(const std::vector<ProductFile> &plain, const std::vector<Folder> &folders) {
    std::map<std::string, fs::path> seen;
    // Records the folded name with its path, or throws naming both paths: Readme.txt and
    // README.TXT fold to one key. Names of files in subfolders contain the mark, which CheckPart
    // bars from plain names, so they can only collide with each other.
    auto claim = [&seen](const std::string &key, const fs::path &path) {
        auto [it, fresh] = seen.emplace(ansi::Folded(key), path);
        if (!fresh)
            throw Error(Shown(path.string()) + " and " + Shown(it->second.string()) +
                        " have the same name on Windows, where case does not count "
                        "(code page 1252)");
    };
    for (const ProductFile &f : plain)
        claim(f.name, f.source);
    for (const Folder &folder : folders) {
        // An empty subfolder has no file to take the path from, so the message shows its bare
        // name.
        claim(folder.name, folder.files.empty() ? fs::path(folder.name)
                                                : folder.files.front().source.parent_path());
        for (const ProductFile &f : folder.files)
            claim(f.name, f.source);
    }
}

} // namespace

// Returns the main program first, then the other files of the product folder by name, then those
// of each subfolder in turn. Anything that cannot be packed ends in an Error, not in a file left
// out.
std::vector<ProductFile> CollectProduct(const fs::path &dir, const fs::path &main) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        throw Error(dir.string() + ": not a folder");

    // CheckLink compares canonical link targets with this path, so it must be canonical as well.
    // The files keep the caller's spelling of dir in their source paths.
    fs::path root = fs::canonical(dir, ec);
    if (ec)
        throw Error(dir.string() + ": " + ec.message());
    std::vector<fs::path> subfolder_paths;
    std::vector<ProductFile> plain = FilesOf(dir, root, "", &subfolder_paths);
    std::sort(subfolder_paths.begin(), subfolder_paths.end());
    std::vector<Folder> folders;
    for (const fs::path &sub : subfolder_paths) {
        std::string name = sub.filename().string();
        folders.push_back(Folder{name, FilesOf(sub, root, name, nullptr)});
    }
    CheckCollisions(plain, folders);

    std::vector<ProductFile> files = std::move(plain);
    for (Folder &folder : folders)
        for (ProductFile &f : folder.files)
            files.push_back(std::move(f));
    // Subfolders add only their files, so a product made of empty folders ends here too.
    if (files.empty())
        throw Error(dir.string() + ": the product folder holds no files");
    if (files.size() > ARCHIVE_ENTRY_LIMIT)
        throw Error(dir.string() + ": " + std::to_string(files.size()) +
                    " files; the installer takes at most " + std::to_string(ARCHIVE_ENTRY_LIMIT));

    // The main program: a file of the product, named relative to its folder
    // or by a path that leads into it.
    fs::path wanted = fs::weakly_canonical(main.is_absolute() ? main : dir / main, ec);
    // If the path could not be resolved, wanted is empty and so is relative; the search is skipped
    // and the plain error at the end is thrown.
    fs::path relative = wanted.lexically_relative(root);
    auto found = files.end();
    if (!relative.empty() && *relative.begin() != "..") {
        std::vector<std::string> parts;
        for (const fs::path &p : relative)
            parts.push_back(p.string());
        // Builds the name as the archive has it: SAMPLES/A.VKP becomes A.VKP!SAMPLES. For a deeper
        // path the name stays empty and matches no file.
        std::string name;
        if (parts.size() == 1)
            name = parts[0];
        else if (parts.size() == 2)
            name = parts[1] + ARCHIVE_SUBDIR_MARK + parts[0];
        found = std::find_if(files.begin(), files.end(),
                             [&name](const ProductFile &f) { return f.name == name; });
    }
    if (found == files.end()) {
        // DOS would take the name in any case, but the archive carries one
        // spelling: the packager chooses it, and is shown the file that matches.
        if (!relative.empty() && *relative.begin() != "..") {
            std::string wanted_name = ansi::Folded(relative.string());
            // Each source path starts with dir as the caller wrote it, which may be relative or
            // pass through a link. Its form relative to root may then be of no use, so the form
            // relative to dir is compared as well.
            for (const ProductFile &f : files)
                if (ansi::Folded(f.source.lexically_relative(root).string()) == wanted_name ||
                    ansi::Folded(f.source.lexically_relative(dir).string()) == wanted_name)
                    throw Error("the main program " + main.string() + " is not a file of " +
                                dir.string() + ", but " + f.source.string() +
                                " is: the names differ only in case; give --main " +
                                f.source.lexically_relative(dir).string() +
                                " (the installer writes each name as the archive spells it)");
        }
        throw Error("the main program " + main.string() + " is not a file of " + dir.string());
    }
    // Brings the main program to the front and keeps the others in order: A, B, M, Z becomes M, A,
    // B, Z. A swap would leave A in the place of M.
    std::rotate(files.begin(), found, found + 1);
    return files;
}

// Takes names and data as given, without the checks of CollectProduct. A given total_size replaces
// the computed one in the header.
std::vector<std::byte> ArchiveBytes(std::span<const MemoryEntry> entries,
                                    std::optional<std::uint32_t> total_size) {
    std::uint32_t total = 0;
    // Counts the length byte, the name, its NUL and the data, but not the entry's size field:
    // VLRK.EXE with 3000 bytes adds 1 + 8 + 1 + 3000 = 3010. BuildPayload counts the same way.
    for (const MemoryEntry &e : entries)
        total += static_cast<std::uint32_t>(1 + e.name.size() + 1 + e.data.size());
    std::vector<std::byte> out =
        HeaderBytes(static_cast<std::uint16_t>(entries.size()), total_size.value_or(total));
    for (const MemoryEntry &e : entries) {
        std::vector<std::byte> header =
            EntryHeaderBytes(e.name, static_cast<std::uint32_t>(e.data.size()));
        out.insert(out.end(), header.begin(), header.end());
        out.insert(out.end(), e.data.begin(), e.data.end());
    }
    return out;
}

std::vector<std::byte> CompressPayload(std::span<const std::byte> archive,
                                       std::optional<std::uint32_t> length_field) {
    Deflater deflater;
    deflater.feed(archive);
    return WithLength(deflater.finish(), length_field);
}

// Reads the files in chunks, so only the compressed stream is held whole in memory. For the same
// names and contents it gives the same payload as CompressPayload over ArchiveBytes.
std::vector<std::byte> BuildPayload(std::span<const ProductFile> files,
                                    std::optional<std::uint32_t> length_field) {
    // TotalSize and BytesRead are 32-bit: the whole archive must stay below 4 GiB.
    std::uint64_t total = 0;
    for (const ProductFile &f : files)
        total += 1 + f.name.size() + 1 + f.size;
    // The header and the size fields are added here because total leaves them out, though they are
    // part of the archive. The sum is made in 64 bits, so it cannot wrap before the comparison.
    if (ARCHIVE_HEADER_SIZE + total + ARCHIVE_SIZE_FIELD * files.size() > 0xFFFFFFFFu)
        throw Error("the product is too large: the archive must stay below 4 GiB");

    Deflater deflater;
    deflater.feed(
        HeaderBytes(static_cast<std::uint16_t>(files.size()), static_cast<std::uint32_t>(total)));
    std::vector<std::byte> chunk(64 * 1024);
    for (const ProductFile &f : files) {
        deflater.feed(EntryHeaderBytes(f.name, static_cast<std::uint32_t>(f.size)));
        std::ifstream in(f.source, std::ios::binary);
        if (!in)
            throw Error(f.source.string() + ": cannot be read");
        // The entry header already promises f.size bytes, so exactly that many must follow or
        // later entries would be read from the wrong place. A file of 100000 bytes is fed as 65536
        // and 34464; an empty one skips the loop.
        std::uint64_t left = f.size;
        while (left > 0) {
            std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
            in.read(reinterpret_cast<char *>(chunk.data()), static_cast<std::streamsize>(want));
            if (static_cast<std::size_t>(in.gcount()) != want)
                throw Error(f.source.string() + ": shorter than when the folder was read");
            deflater.feed(std::span(chunk).first(want));
            left -= want;
        }
        // Looks one byte past the recorded size, since a file that grew would otherwise be cut
        // short unnoticed.
        if (in.peek() != std::char_traits<char>::eof())
            throw Error(f.source.string() + ": longer than when the folder was read");
    }
    return WithLength(deflater.finish(), length_field);
}

} // namespace vlrkpack
