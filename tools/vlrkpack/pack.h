// pack.h -- vlrkpack: builds install archives and payloads, embeds them into
// installers, and lists and verifies them. The format itself is payload/archive.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vlrkpack {

// A refusal or an I/O failure, with the text the user sees.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An installer that would lack the wizard's dialogs: the text says which.
struct MissingDialogs : Error {
    using Error::Error;
};

// ---- building ----

// One file of the product, as the archive will carry it.
struct ProductFile {
    std::string name;             // NAME or NAME!SUBDIR
    std::filesystem::path source; // the file in the product folder
    std::uint64_t size = 0;
};

// The files of the product folder `dir` in archive order: the main program
// (`main`, relative to `dir` or a path inside it) first, then the plain files
// by name, then each subfolder by name with its files by name. Throws Error
// for anything the installer could not install.
std::vector<ProductFile> CollectProduct(const std::filesystem::path &dir,
                                        const std::filesystem::path &main);

// The payload for `files`: the compressed length, then the archive as one zlib
// stream at level 9. `length_field` replaces the length written in front
// (to make damaged payloads for tests). Throws Error when a file cannot be read.
std::vector<std::byte> BuildPayload(std::span<const ProductFile> files,
                                    std::optional<std::uint32_t> length_field = {});

// An entry held in memory, for archives made by hand (tests, fixtures).
struct MemoryEntry {
    std::string name;
    std::vector<std::byte> data;
};

// The archive bytes for `entries`, as they are: no name or count checks, and
// TotalSize computed unless given.
std::vector<std::byte> ArchiveBytes(std::span<const MemoryEntry> entries,
                                    std::optional<std::uint32_t> total_size = {});
// `archive` compressed at level 9 as one zlib stream behind its 32-bit length
// (or `length_field` instead of the true length).
std::vector<std::byte> CompressPayload(std::span<const std::byte> archive,
                                       std::optional<std::uint32_t> length_field = {});

// ---- embedding ----

enum class InstallerKind { Linux, Windows };

// Whether `file` starts as an ELF executable does.
bool IsElf(std::span<const std::byte> file);

// A bare installer for `embed --target`, and the resources it takes.
struct BareInstaller {
    std::filesystem::path installer;
    std::optional<std::filesystem::path> resources; // the Linux one's dialogs
};

// The bare installer of `kind` installed with vlrkpack, which lives in
// `program_dir`: under ../lib/vlrkpack/ where it is installed, else in a
// build folder (the Linux one beside vlrkpack, the Windows one in
// ../windows/bare/). Throws Error naming where it looked.
BareInstaller FindBareInstaller(InstallerKind kind, const std::filesystem::path &program_dir);

// The folder of the running vlrkpack; empty when it cannot be told.
std::filesystem::path ProgramDir();

// Which of our installers `installer` is: an ELF or a PE32+ executable that
// carries the installer's mark. Throws Error, naming `path`, for anything else.
InstallerKind KindOfInstaller(std::span<const std::byte> installer, const std::string &path);

// Throws Error, naming `path`, unless `payload` is one the installer reads to
// its end: its length word, a stream that inflates, an archive whose entry
// count and TotalSize match its entries.
void CheckPayload(std::span<const std::byte> payload, const std::string &path);

// The Linux installer `installer` (an executable, with or without an appended
// resource image) carrying `payload` (none: no payload entry). The resource
// entries are those of `base_image` when given, else of the installer's own
// appended image, less any payload entry. Throws MissingDialogs when they
// lack one of the wizard's dialogs.
std::vector<std::byte> EmbedPayload(std::span<const std::byte> installer,
                                    std::optional<std::span<const std::byte>> base_image,
                                    std::optional<std::span<const std::byte>> payload);

struct EmbeddedPe {
    std::vector<std::byte> file;
    bool dropped_signature = false; // the installer was signed; the new file is not
};

// The same for a Windows installer (PE32+): its resource section rebuilt
// with the payload as resource 301 of type 512, from the entries of
// `base_image` when given, else from the installer's own resources.
EmbeddedPe EmbedPayloadPe(std::span<const std::byte> installer,
                          std::optional<std::span<const std::byte>> base_image,
                          std::optional<std::span<const std::byte>> payload);

// ---- listing ----

struct ListedEntry {
    std::string name;
    std::uint32_t size = 0;
};

struct Listing {
    std::uint64_t resource_size = 0;     // bytes of the payload resource
    std::uint32_t compressed_length = 0; // its length field
    std::uint16_t entry_count = 0;
    std::uint32_t total_size = 0;
    std::uint64_t decompressed = 0; // bytes the stream gave
    std::vector<ListedEntry> entries;
    std::vector<std::string> problems; // empty: the payload is sound
};

// The payload resource inside `file`: a Windows installer, a Linux installer
// with an appended image, a bare .res image, or else the file itself taken as
// a payload. Throws Error when an installer or image carries no payload,
// and, naming `path`, when the file cannot be a payload either.
std::vector<std::byte> FindPayload(std::span<const std::byte> file, const std::string &path);

// A name from a payload as vlrkpack prints it: as it is when it is printable
// ASCII, else quoted with C escapes, so that no byte of a file reaches the
// terminal as a control character.
std::string ShownName(std::string_view name);

// Reads the whole payload as the installer would, and more strictly: every
// entry, the stream to its end and its Adler-32, the totals and the names.
Listing InspectPayload(std::span<const std::byte> payload);

// ---- notices ----

// The licence notices of the code of others in vlrkpack and its installers:
// THIRD-PARTY-NOTICES.txt of the sources, compiled in by the build.
std::string_view ThirdPartyNotices();

// ---- files and the command line ----

std::vector<std::byte> ReadFileBytes(const std::filesystem::path &path);
// Throws Error saying what to do when `path` cannot be written: its folder
// is missing, is no folder or is not writable, or the path is a folder; a
// device or a pipe must be writable itself.
void CheckWritable(const std::filesystem::path &path);
// How WriteFileBytes writes `path`. Throws Error for a folder or a socket.
enum class OutputWay {
    Replace,      // a new file, a file or a link to one (the link itself is
                  // replaced): through a temporary file renamed over the name,
                  // so a kill leaves the old file or the new one whole
    Into,         // a device or a pipe, or a link to one: written into as it is
    IntoTruncated // a file behind an open descriptor (/dev/stdout, /dev/fd/N):
                  // emptied and written into, as a shell's > does
};
OutputWay WayToWrite(const std::filesystem::path &path);
// Whether `path` is what this process's standard output writes to.
bool IsStandardOutput(const std::filesystem::path &path);
// Writes `bytes` to `path` the way WayToWrite says; `perms` are a new file's.
void WriteFileBytes(const std::filesystem::path &path, std::span<const std::byte> bytes,
                    std::filesystem::perms perms);

// The whole program: args without the program name, `program_dir` where
// --target looks for the bare installers (ProgramDir() when not given).
// Returns the exit status.
int Run(std::span<const std::string> args, std::ostream &out, std::ostream &err,
        const std::filesystem::path &program_dir);
int Run(std::span<const std::string> args, std::ostream &out, std::ostream &err);

} // namespace vlrkpack
