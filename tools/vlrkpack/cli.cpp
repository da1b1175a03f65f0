// cli.cpp -- the vlrkpack command line: build, embed, list.
#include <charconv>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <map>
#include <ostream>
#include <unistd.h>

#include "tools/vlrkpack/pack.h"
#include "tools/vlrkpack/pe_image.h"

namespace fs = std::filesystem;

namespace vlrkpack {

namespace {

// Goes to standard output's stream when help is asked for and to the error stream after a wrong
// command line. The options meant for tests, --length and --unchecked, are left out of it.
constexpr const char *kUsage =
    "usage: vlrkpack build DIR --main FILE -o PAYLOAD\n"
    "       vlrkpack embed --installer IN (--payload PAYLOAD | --no-payload)\n"
    "                      [--resources RES] -o OUT\n"
    "       vlrkpack list FILE\n";

// Marks a mistake in the command line as opposed to a failure of the work: Run answers it with the
// usage text and exit code 2. As it is also an Error, it must be caught first.
struct UsageError : Error {
    using Error::Error;
};

// Options of one command: "--name value" pairs, "--flag"s and positional words.
struct Options {
    // Keyed by the option as typed, dashes included. An option given twice keeps its last value.
    std::map<std::string, std::string> values;
    // Only given flags are entered, so a test for the key is enough.
    std::map<std::string, bool> flags;
    std::vector<std::string> words;

    std::optional<std::string> get(const std::string &name) const {
        auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional(it->second);
    }
    std::string need(const std::string &name) const {
        auto value = get(name);
        if (!value)
            throw UsageError("missing " + name);
        return *value;
    }
};

// `valued` and `flags` list what the command accepts; any other argument of two or more characters
// that starts with '-' is an error. A lone "-" counts as a word. Values are separate arguments, so
// "--main=X" is unknown, and a word that starts with a dash has to be written as "./-x".
Options Parse(std::span<const std::string> args, std::initializer_list<const char *> valued,
              std::initializer_list<const char *> flags) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (arg.size() > 1 && arg[0] == '-') {
            bool known = false;
            for (const char *name : valued)
                if (arg == name) {
                    if (i + 1 == args.size())
                        throw UsageError(arg + " needs a value");
                    // The next argument is taken whatever it looks like: "-o --main" sets -o to
                    // "--main". `arg` still refers to the option after the step, so the
                    // comparisons that follow are not affected.
                    options.values[arg] = args[++i];
                    known = true;
                }
            for (const char *name : flags)
                if (arg == name) {
                    options.flags[arg] = true;
                    known = true;
                }
            if (!known)
                throw UsageError("unknown option " + arg);
        } else {
            options.words.push_back(arg);
        }
    }
    return options;
}

std::uint32_t ParseLength(const std::string &text) {
    std::uint32_t value = 0;
    // from_chars accepts no sign or leading blanks and reports overflow. "12x" stops at the x and
    // fails the test on `end`; "4294967296" and an empty text fail through `ec`.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        throw UsageError("--length needs a number from 0 to 4294967295");
    return value;
}

// A payload written into the product folder would be packed into the next one.
void CheckOutsideProduct(const fs::path &dir, const fs::path &target) {
    std::error_code ec;
    // The output need not exist yet, hence the weak form, which resolves the part of the path that
    // does. Links and ".." are thereby settled before the two paths are compared.
    fs::path root = fs::weakly_canonical(fs::absolute(dir, ec), ec);
    fs::path out = fs::weakly_canonical(fs::absolute(target, ec), ec);
    // Compared part by part, not as a string prefix: for the folder /p, /p/out gives "out" and is
    // refused, /p2 gives "../p2" and passes. The folder itself gives "." and is refused too.
    fs::path relative = out.lexically_relative(root);
    if (!relative.empty() && *relative.begin() != "..")
        throw Error(target.string() + ": the output would land inside the product folder " +
                    dir.string() + "; write it elsewhere");
}

int Build(std::span<const std::string> args, std::ostream &out) {
    // --length is for tests: it writes a chosen compressed length in front.
    Options options = Parse(args, {"--main", "-o", "--length"}, {});
    if (options.words.size() != 1)
        throw UsageError("build takes one product folder");
    fs::path dir = options.words[0];
    fs::path target = options.need("-o");
    // Comes before the folder is read, so a misplaced output costs no packing.
    CheckOutsideProduct(dir, target);
    std::vector<ProductFile> files = CollectProduct(dir, options.need("--main"));
    std::optional<std::uint32_t> length;
    if (auto text = options.get("--length"))
        length = ParseLength(*text);
    std::vector<std::byte> payload = BuildPayload(files, length);
    WriteFileBytes(target, payload,
                   fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                       fs::perms::others_read);
    out << target.string() << ": " << files.size() << " entries, " << payload.size() << " bytes\n";
    return 0;
}

int Embed(std::span<const std::string> args, std::ostream &out, std::ostream &err) {
    // --unchecked is for tests: it embeds a damaged payload as it is, to see
    // what the installer makes of it.
    Options options = Parse(args, {"--installer", "--payload", "--resources", "-o"},
                            {"--no-payload", "--unchecked"});
    if (!options.words.empty())
        throw UsageError("embed takes no words besides its options");
    bool no_payload = options.flags.contains("--no-payload");
    auto payload_path = options.get("--payload");
    // The two are equal when both options are given and when neither is, and both cases are
    // refused.
    if (no_payload == payload_path.has_value())
        throw UsageError("embed needs either --payload PAYLOAD or --no-payload");
    std::string installer_path = options.need("--installer");
    fs::path target = options.need("-o");

    // Everything is read and checked before anything is written.
    std::vector<std::byte> installer = ReadFileBytes(installer_path);
    InstallerKind kind = KindOfInstaller(installer, installer_path);
    // These vectors own the bytes that the optional spans view, so they must outlive the embedding
    // and keep their size once a span is taken. An empty optional means that the option was not
    // given, which differs from a file of no bytes.
    std::vector<std::byte> resources, payload;
    std::optional<std::span<const std::byte>> base_image, payload_bytes;
    if (auto path = options.get("--resources")) {
        resources = ReadFileBytes(*path);
        base_image = resources;
    }
    if (payload_path) {
        payload = ReadFileBytes(*payload_path);
        if (!options.flags.contains("--unchecked"))
            CheckPayload(payload, *payload_path);
        payload_bytes = payload;
    }
    std::vector<std::byte> result;
    if (kind == InstallerKind::Windows) {
        EmbeddedPe embedded;
        // The message of a pe::Error is given the installer's path here and passed on as the Error
        // that Run reports.
        try {
            embedded = EmbedPayloadPe(installer, base_image, payload_bytes);
        } catch (const pe::Error &e) {
            throw Error(installer_path + ": " + e.what());
        }
        // A dropped signature is only a warning: the output is still written and the command
        // returns 0.
        if (embedded.dropped_signature)
            err << "vlrkpack: warning: " << installer_path
                << " was signed; its signature cannot cover the new payload and is dropped "
                   "(sign "
                << target.string() << " again)\n";
        result = std::move(embedded.file);
    } else {
        result = EmbedPayload(installer, base_image, payload_bytes);
    }
    // Unlike the payload that Build writes, the result is a program, so it gets execute
    // permission.
    WriteFileBytes(target, result,
                   fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                       fs::perms::others_read | fs::perms::others_exec);
    out << target.string() << ": " << result.size() << " bytes"
        << (payload_path ? ", payload " + std::to_string(payload.size()) + " bytes" : "") << "\n";
    return 0;
}

int List(std::span<const std::string> args, std::ostream &out, std::ostream &err) {
    Options options = Parse(args, {}, {});
    if (options.words.size() != 1)
        throw UsageError("list takes one file");
    const std::string &path = options.words[0];
    std::vector<std::byte> file = ReadFileBytes(path);
    // Faults in the payload that are collected in `problems` do not stop the listing: the table is
    // printed first, then the problems go to `err` and the exit code becomes 1.
    Listing listing = InspectPayload(FindPayload(file));

    out << "Archive:  " << path << "\n";
    out << "    Length  Name\n";
    out << "----------  ----\n";
    for (const ListedEntry &e : listing.entries)
        out << std::setw(10) << e.size << "  " << e.name << "\n";
    out << "----------  ----\n";
    // Adds up file data only, so it is normally smaller than TotalSize, which ArchiveBytes and
    // BuildPayload make to count names as well: a single VLRK.EXE of 3000 bytes shows 3000 here
    // and 3010 there.
    std::uint64_t data = 0;
    for (const ListedEntry &e : listing.entries)
        data += e.size;
    out << std::setw(10) << data << "  " << listing.entries.size() << " files\n";
    out << "EntryCount " << listing.entry_count << ", TotalSize " << listing.total_size << ", "
        << listing.decompressed << " bytes from " << listing.compressed_length << " compressed\n";
    if (listing.problems.empty()) {
        out << "No errors detected in the compressed data of " << path << ".\n";
        return 0;
    }
    for (const std::string &problem : listing.problems)
        err << "vlrkpack: " << path << ": " << problem << "\n";
    return 1;
}

} // namespace

std::vector<std::byte> ReadFileBytes(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Error(path.string() + ": cannot be opened");
    // Stream buffer iterators deliver the bytes unformatted, with no skipping of blanks. The extra
    // parentheses keep the line from being parsed as a function declaration.
    std::vector<char> text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw Error(path.string() + ": cannot be read");
    std::vector<std::byte> bytes(text.size());
    if (!text.empty()) // an empty file has no buffer to copy from
        std::memcpy(bytes.data(), text.data(), text.size());
    return bytes;
}

// Writes to a temporary file next to the target and renames it into place, so a failed write
// leaves an earlier file at `path` as it was. Being in the same folder keeps the rename within one
// file system, and the process number keeps two runs from sharing a temporary: PAYLOAD goes
// through a name like PAYLOAD.tmp4242.
void WriteFileBytes(const fs::path &path, std::span<const std::byte> bytes, fs::perms perms) {
    fs::path temporary = path;
    temporary += ".tmp" + std::to_string(::getpid());
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        // Buffered bytes may reach the disk only on closing, so the state is tested after it. The
        // one test also covers a file that could not be opened and a write that failed.
        file.close();
        if (!file) {
            std::error_code ec;
            fs::remove(temporary, ec);
            throw Error(path.string() + ": cannot be written");
        }
    }
    std::error_code ec;
    // Permissions are applied while the file still has its temporary name, ahead of the rename
    // that puts it in place.
    fs::permissions(temporary, perms, ec);
    fs::rename(temporary, path, ec);
    if (ec) {
        fs::remove(temporary, ec);
        throw Error(path.string() + ": cannot be written");
    }
}

// `args` starts with the command, not the program name. Returns 0 on success, 1 when the work
// fails or List finds problems, and 2 for a wrong command line. Exceptions derived from
// std::exception end here as one message on `err`.
int Run(std::span<const std::string> args, std::ostream &out, std::ostream &err) {
    try {
        if (args.empty() || args[0] == "--help" || args[0] == "help") {
            (args.empty() ? err : out) << kUsage;
            return args.empty() ? 2 : 0;
        }
        const std::string &command = args[0];
        // `args` is not empty at this point, so the first element can be dropped; the rest may be
        // empty, which each command judges for itself.
        auto rest = args.subspan(1);
        if (command == "build")
            return Build(rest, out);
        if (command == "embed")
            return Embed(rest, out, err);
        if (command == "list")
            return List(rest, out, err);
        throw UsageError("unknown command " + command);
    } catch (const UsageError &e) {
        err << "vlrkpack: " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const Error &e) {
        err << "vlrkpack: " << e.what() << "\n";
        return 1;
    } catch (const std::exception &e) {
        // Takes what the standard library throws, such as a failed allocation, and gives it the
        // same prefix and exit code as an Error.
        err << "vlrkpack: " << e.what() << "\n";
        return 1;
    }
}

} // namespace vlrkpack
