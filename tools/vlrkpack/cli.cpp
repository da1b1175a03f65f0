// cli.cpp -- the vlrkpack command line: build, embed, list, notices.
#include <charconv>
#include <iomanip>
#include <map>
#include <ostream>

#include "tools/vlrkpack/pack.h"
#include "tools/vlrkpack/pe_image.h"

namespace fs = std::filesystem;

namespace vlrkpack {

namespace {

// What each command takes, and a few lines on what it does.
struct Command {
    const char *name;
    const char *usage; // after "usage: "
    const char *about;
};

constexpr Command kCommands[] = {
    {"build", "vlrkpack build DIR --main FILE -o PAYLOAD\n",
     "Packs the product folder DIR into a payload: the main program first, then\n"
     "the other files, each subfolder's files as NAME!SUBDIR (one level), at zlib\n"
     "level 9. The same folder always gives the same bytes.\n"
     "  --main FILE   the product's main program, relative to DIR, in its exact case\n"
     "                (the installer writes it first and starts it at the end)\n"
     "  -o PAYLOAD    the payload to write, in an existing folder outside DIR\n"
     "                (or a device or pipe, such as /dev/stdout, written into)\n"},
    {"embed",
     "vlrkpack embed (--target linux|windows | --installer IN)\n"
     "                (--payload PAYLOAD | --no-payload) [--resources RES] -o OUT\n",
     "Writes the installer OUT: a bare installer carrying the payload.\n"
     "  --target linux      the bare Linux installer and its dialogs (vlrk.res),\n"
     "                      installed with vlrkpack\n"
     "  --target windows    the bare Windows installer, installed with vlrkpack\n"
     "  --installer IN      an installer of Viewlark Setup of your choice instead;\n"
     "                      a payload it carries is replaced\n"
     "  --payload PAYLOAD   a payload that vlrkpack build made\n"
     "  --no-payload        no payload: the installer without one\n"
     "  --resources RES     the dialogs and icon (a .res image) to use instead\n"
     "  -o OUT              the installer to write, in an existing folder\n"
     "                      (or a device or pipe, such as /dev/stdout, written into)\n"},
    {"list", "vlrkpack list FILE\n",
     "Lists the entries that an installer, a resource image or a payload carries,\n"
     "like unzip -l, and verifies the compressed stream to its end and its\n"
     "Adler-32. Exits 1 with the reason when anything is wrong.\n"},
    {"notices", "vlrkpack notices\n",
     "Prints the licence notices of the code of others that vlrkpack and the\n"
     "installers it makes contain or link (zlib, isa-l). Ship them with every\n"
     "installer you hand on, beside it or in its documentation. The Windows\n"
     "installer also carries them, as its resource NOTICES.\n"},
    {"help", "vlrkpack help [COMMAND]\n", "Says what COMMAND takes and does.\n"},
};

const Command *FindCommand(const std::string &name) {
    for (const Command &c : kCommands)
        if (name == c.name)
            return &c;
    return nullptr;
}

void PrintUsage(std::ostream &to) {
    const char *lead = "usage: ";
    for (const Command &c : kCommands) {
        to << lead << c.usage;
        lead = "       ";
    }
}

void PrintCommandHelp(std::ostream &to, const Command &c) {
    to << "usage: " << c.usage << "\n" << c.about;
}

// A command's --help or -h, wherever an option may stand.
struct HelpWanted {};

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

Options Parse(std::span<const std::string> args, std::initializer_list<const char *> valued,
              std::initializer_list<const char *> flags) {
    // Help first, whatever else the line holds.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h")
            throw HelpWanted{};
        for (const char *name : valued)
            if (args[i] == name) {
                ++i; // its value
                break;
            }
    }
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (arg.size() > 1 && arg[0] == '-') {
            bool known = false;
            for (const char *name : valued)
                if (arg == name) {
                    if (i + 1 == args.size())
                        throw UsageError(arg + " needs a value");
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

// Where the line about what was written goes: not into the output itself
// when that is the standard output (-o /dev/stdout).
std::ostream &Summary(const fs::path &target, std::ostream &out, std::ostream &err) {
    return IsStandardOutput(target) ? err : out;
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

int Build(std::span<const std::string> args, std::ostream &out, std::ostream &err) {
    // --length is for tests: it writes a chosen compressed length in front.
    Options options = Parse(args, {"--main", "-o", "--length"}, {});
    if (options.words.size() != 1)
        throw UsageError("build takes one product folder");
    fs::path dir = options.words[0];
    fs::path target = options.need("-o");
    std::string main = options.need("--main");
    CheckOutsideProduct(dir, target);
    CheckWritable(target);
    std::vector<ProductFile> files = CollectProduct(dir, main);
    std::optional<std::uint32_t> length;
    if (auto text = options.get("--length"))
        length = ParseLength(*text);
    std::vector<std::byte> payload = BuildPayload(files, length);
    WriteFileBytes(target, payload,
                   fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                       fs::perms::others_read);
    Summary(target, out, err) << target.string() << ": " << files.size() << " entries, "
                              << payload.size() << " bytes\n";
    return 0;
}

// The installer to embed into: the one --installer names, or the bare one of
// --target installed with vlrkpack.
BareInstaller ChosenInstaller(const Options &options, const fs::path &program_dir) {
    auto installer = options.get("--installer");
    auto target = options.get("--target");
    if (installer && target)
        throw UsageError("embed takes --target or --installer, not both");
    if (installer)
        return BareInstaller{*installer, std::nullopt};
    if (!target)
        throw UsageError("embed needs --target linux, --target windows or --installer IN");
    if (*target == "linux")
        return FindBareInstaller(InstallerKind::Linux, program_dir);
    if (*target == "windows")
        return FindBareInstaller(InstallerKind::Windows, program_dir);
    throw UsageError("--target takes linux or windows, not " + *target);
}

int Embed(std::span<const std::string> args, const fs::path &program_dir, std::ostream &out,
          std::ostream &err) {
    // --unchecked is for tests: it embeds a damaged payload as it is, to see
    // what the installer makes of it.
    Options options = Parse(args, {"--installer", "--target", "--payload", "--resources", "-o"},
                            {"--no-payload", "--unchecked"});
    if (!options.words.empty())
        throw UsageError("embed takes no words besides its options");
    bool no_payload = options.flags.contains("--no-payload");
    auto payload_path = options.get("--payload");
    if (no_payload == payload_path.has_value())
        throw UsageError("embed needs either --payload PAYLOAD or --no-payload");
    fs::path target = options.need("-o");
    BareInstaller chosen = ChosenInstaller(options, program_dir);
    const std::string installer_path = chosen.installer.string();
    auto resources_path = options.get("--resources");
    if (!resources_path && chosen.resources)
        resources_path = chosen.resources->string();
    CheckWritable(target);

    // Everything is read and checked before anything is written.
    std::vector<std::byte> installer = ReadFileBytes(installer_path);
    InstallerKind kind = KindOfInstaller(installer, installer_path);
    std::vector<std::byte> resources, payload;
    std::optional<std::span<const std::byte>> base_image, payload_bytes;
    if (resources_path) {
        resources = ReadFileBytes(*resources_path);
        base_image = resources;
    }
    if (payload_path) {
        payload = ReadFileBytes(*payload_path);
        if (!options.flags.contains("--unchecked"))
            CheckPayload(payload, *payload_path);
        payload_bytes = payload;
    }
    std::vector<std::byte> result;
    try {
        if (kind == InstallerKind::Windows) {
            EmbeddedPe embedded;
            try {
                embedded = EmbedPayloadPe(installer, base_image, payload_bytes);
            } catch (const pe::Error &e) {
                throw Error(installer_path + ": " + e.what());
            }
            if (embedded.dropped_signature)
                err << "vlrkpack: warning: " << installer_path
                    << " was signed; its signature cannot cover the new payload and is dropped "
                       "(sign "
                    << target.string() << " again)\n";
            result = std::move(embedded.file);
        } else {
            result = EmbedPayload(installer, base_image, payload_bytes);
        }
    } catch (const MissingDialogs &e) {
        std::string whose = resources_path ? "the resources " + *resources_path : installer_path;
        std::string advice =
            resources_path ? "give the image that the installer's build made (vlrk.res)"
                           : "give its dialogs with --resources RES (vlrk.res, made by "
                             "the build beside it), or use --target " +
                                 std::string(kind == InstallerKind::Linux ? "linux" : "windows");
        throw Error(whose + " " + e.what() +
                    ": the installer would stop where it shows one, having installed "
                    "nothing; " +
                    advice);
    }
    WriteFileBytes(target, result,
                   fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                       fs::perms::others_read | fs::perms::others_exec);
    Summary(target, out, err) << target.string() << ": " << result.size() << " bytes"
                              << (payload_path
                                      ? ", payload " + std::to_string(payload.size()) + " bytes"
                                      : "")
                              << "\n";
    return 0;
}

int List(std::span<const std::string> args, std::ostream &out, std::ostream &err) {
    Options options = Parse(args, {}, {});
    if (options.words.size() != 1)
        throw UsageError("list takes one file");
    const std::string &path = options.words[0];
    std::vector<std::byte> file = ReadFileBytes(path);
    if (pe::IsPe(file) || IsElf(file))
        KindOfInstaller(file, path); // another program: said before anything is listed
    Listing listing = InspectPayload(FindPayload(file, path));

    // An archive that gave no entry has no table to show: its error alone.
    if (!listing.entries.empty() || listing.problems.empty()) {
        out << "Archive:  " << path << "\n";
        out << "    Length  Name\n";
        out << "----------  ----\n";
        for (const ListedEntry &e : listing.entries)
            out << std::setw(10) << e.size << "  " << ShownName(e.name) << "\n";
        out << "----------  ----\n";
        std::uint64_t data = 0;
        for (const ListedEntry &e : listing.entries)
            data += e.size;
        out << std::setw(10) << data << "  " << listing.entries.size() << " files\n";
        out << "EntryCount " << listing.entry_count << ", TotalSize " << listing.total_size << ", "
            << listing.decompressed << " bytes from " << listing.compressed_length
            << " compressed\n";
    }
    if (listing.problems.empty()) {
        out << "No errors detected in the compressed data of " << path << ".\n";
        return 0;
    }
    for (const std::string &problem : listing.problems)
        err << "vlrkpack: " << path << ": " << problem << "\n";
    return 1;
}

int Notices(std::span<const std::string> args, std::ostream &out) {
    Options options = Parse(args, {}, {});
    if (!options.words.empty())
        throw UsageError("notices takes no words");
    out << ThirdPartyNotices();
    return 0;
}

} // namespace

int Run(std::span<const std::string> args, std::ostream &out, std::ostream &err,
        const fs::path &program_dir) {
    const Command *command = nullptr;
    try {
        if (args.empty()) {
            PrintUsage(err);
            return 2;
        }
        const std::string &name = args[0];
        if (name == "--help" || name == "-h" || (name == "help" && args.size() == 1)) {
            PrintUsage(out);
            out << "\nMore: vlrkpack help COMMAND (or vlrkpack COMMAND --help), and man "
                   "vlrkpack.\n";
            return 0;
        }
        command = FindCommand(name);
        if (!command)
            throw UsageError("unknown command " + name);
        auto rest = args.subspan(1);
        if (name == "help") {
            bool itself = rest.size() == 1 && (rest[0] == "--help" || rest[0] == "-h");
            const Command *about = itself             ? command
                                   : rest.size() == 1 ? FindCommand(rest[0])
                                                      : nullptr;
            command = nullptr; // its errors show every command's usage
            if (!about)
                throw UsageError("help takes one of the commands build, embed, list, notices");
            PrintCommandHelp(out, *about);
            return 0;
        }
        try {
            if (name == "build")
                return Build(rest, out, err);
            if (name == "embed")
                return Embed(rest, program_dir, out, err);
            if (name == "notices")
                return Notices(rest, out);
            return List(rest, out, err);
        } catch (const HelpWanted &) {
            PrintCommandHelp(out, *command);
            return 0;
        }
    } catch (const UsageError &e) {
        err << "vlrkpack: " << e.what() << "\n";
        if (command) {
            err << "usage: " << command->usage << "('vlrkpack " << command->name
                << " --help' says more)\n";
        } else {
            PrintUsage(err);
        }
        return 2;
    } catch (const Error &e) {
        err << "vlrkpack: " << e.what() << "\n";
        return 1;
    } catch (const std::exception &e) {
        err << "vlrkpack: " << e.what() << "\n";
        return 1;
    }
}

int Run(std::span<const std::string> args, std::ostream &out, std::ostream &err) {
    return Run(args, out, err, ProgramDir());
}

} // namespace vlrkpack
