// payload_fuzz.cpp -- the payload reader, the archive and the copy, run the
// way the installation runs them: OpenPayload, PrepareDestination,
// CopyArchive, ClosePayload, on a machine whose drives are wiped between
// inputs.
//
// Input: a configuration byte, a fault byte, then the body.
//   bit 0     the body is an install archive, which is compressed here into
//             a payload (so mutations reach the entries), else the body is
//             the payload resource as it is
//   bits 1-3  the destination, from kDestinations
//   bit 4     a DOS without long file names
//   bit 5     the destination drive is full after 4,096 bytes
//   bit 6     the destination already holds a read-only file and links that
//             lead out of the drive
//   bit 7     with an archive: 20 bytes trail the stream inside the resource
// The fault byte:
//   bits 0-2  the platform call that fails, from kFaults (0: none)
//   bits 3-6  at which of its calls (1 to 16)
//   bit 7     the payload is installed once before, without a fault, and the
//             run is its installation again over it: the files, the
//             registration database and its journal are kept in between
// An input of odd length is read by three lanes over segments at least 64
// compressed bytes apart, and an archive in it is compressed with a full
// flush after every 256 bytes; the rest by one thread, as shipped.
//
// Invariants: nothing is written outside the destination folder (and the
// folders on the way to it); no name with "!" is created; every run shows
// exactly one report when it fails and none when it succeeds; memory blocks
// and DOS handles all go back; a failed copy leaves no record of the data
// file; and a success means the zlib stream ended with its check value,
// every entry came out whole and the files on disk and the install log are
// the archive's (a failing registry call, which the copy does not notice,
// leaves out records, never adds one).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>
#include <zlib.h>

#include "fuzz/support.h"
#include "payload/archive.h"
#include "payload/inflater.h"
#include "platform/emulated/machine.h"
#include "startup/setup.h"
#include "startup/test_hooks.h"

namespace {

namespace fs = std::filesystem;
using fuzz::Check;
using fuzz::Node;
using fuzz::Show;
using fuzz::Tree;
using fuzz::Upper;

struct Destination {
    const char *dos;  // DestinationPath as the user left it
    const char *host; // its folder, relative to the prefix
    const char *trimmed;
    char drive;
};

const std::string kLong = "C:\\" + std::string(120, 'L') + "\\" + std::string(110, 'M');
const std::string kLongHost = "drive_c/" + std::string(120, 'L') + "/" + std::string(110, 'M');

const Destination kDestinations[8] = {
    {"C:\\VLRK", "drive_c/VLRK", "C:\\VLRK", 'C'},
    {"C:\\VLRK\\", "drive_c/VLRK", "C:\\VLRK\\", 'C'},
    {"C:/A/B", "drive_c/A/B", "C:/A/B", 'C'},
    {" \t C:\\VLRK", "drive_c/VLRK", "C:\\VLRK", 'C'},
    {"C:\\A!B", "drive_c/A!B", "C:\\A!B", 'C'},
    {"VLRK", "drive_c/WORK/VLRK", "VLRK", 'C'}, // C:'s current directory is \WORK
    {"D:", "drive_d", "D:", 'D'},               // D:'s is its root
    {kLong.c_str(), kLongHost.c_str(), kLong.c_str(), 'C'},
};

// The platform calls a run can fail: by name, or a DOS function (0x40
// write; 0x6C open, the long-file-name or the classic extended open).
struct Fault {
    const char *function;
    std::uint16_t dos;
};
const Fault kFaults[8] = {{nullptr, 0},       {"GlobalAlloc", 0},  {"GlobalLock", 0},
                          {"RegSetValue", 0}, {"RegCreateKey", 0}, {nullptr, 0x40},
                          {nullptr, 0x6C},    {"RegDeleteKey", 0}};

constexpr std::size_t kTrailing = 20;
constexpr std::uint64_t kSpace = 4096;
constexpr char kKeep[] = "drive_c/WORK/KEEP.TXT";
constexpr char kSecret[] = "outside/SECRET.TXT";

// ---- the archive as the format defines it ----

struct Entry {
    std::string name; // up to its NUL
    std::uint8_t length = 0;
    std::string data;
};

struct Model {
    bool opened = false;     // OpenPayload can succeed
    bool stream_end = false; // the stream reached its end, check value verified
    std::uint16_t count = 0;
    bool complete = false; // count entries, each whole and of a name the copy takes
    std::vector<Entry> entries;
};

// Inflates the compressed stream whole, as far as the inflater the installer
// links gets (isa-l takes some Huffman tables zlib refuses, so zlib cannot
// stand in for it here), behind the zlib header as zlib checks it; `ended`
// when the data ended and the four bytes after it are the output's Adler-32.
std::string Inflate(const std::uint8_t *stream, std::size_t length, bool &ended) {
    std::string out;
    ended = false;
    if (length < 2)
        return out;
    const unsigned method = stream[0], flags = stream[1];
    if (((method << 8) | flags) % 31 != 0 || (method & 0x0F) != 8 || (method >> 4) > 7 ||
        (flags & 0x20) != 0)
        return out;
    void *state = PayloadInflater->Open();
    if (state == nullptr)
        return out;
    INFLATESTEP step{};
    step.In = stream + 2;
    step.InLeft = static_cast<DWORD>(length - 2);
    for (;;) {
        BYTE buffer[4096];
        step.Out = buffer;
        step.OutLeft = sizeof buffer;
        std::int16_t result = PayloadInflater->Run(state, &step);
        const std::size_t got = sizeof buffer - step.OutLeft;
        out.append(reinterpret_cast<const char *>(buffer), got);
        if (result == INFLATE_ENDED) {
            const std::uint8_t *trailer = stream + length - step.InLeft;
            if (step.InLeft >= 4) {
                const uLong check =
                    adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(out.data()),
                            static_cast<uInt>(out.size()));
                const uLong stored = (uLong{trailer[0]} << 24) | (uLong{trailer[1]} << 16) |
                                     (uLong{trailer[2]} << 8) | uLong{trailer[3]};
                ended = check == stored;
            }
            break;
        }
        if (result != INFLATE_GOING || (step.InLeft == 0 && got == 0))
            break;
    }
    PayloadInflater->Close(state);
    return out;
}

Model Expect(const std::vector<std::uint8_t> &resource) {
    Model m;
    if (resource.size() < PAYLOAD_LENGTH_SIZE)
        return m;
    DWORD length = GetLittle32(resource.data());
    if (length > resource.size() - PAYLOAD_LENGTH_SIZE)
        return m;
    std::string archive = Inflate(resource.data() + PAYLOAD_LENGTH_SIZE, length, m.stream_end);
    if (archive.size() < ARCHIVE_HEADER_SIZE)
        return m;
    m.opened = true;
    const auto *bytes = reinterpret_cast<const BYTE *>(archive.data());
    m.count = GetLittle16(bytes);
    if (m.count > ARCHIVE_ENTRY_LIMIT)
        return m;
    std::size_t p = ARCHIVE_HEADER_SIZE;
    for (std::uint16_t i = 0; i < m.count; ++i) {
        if (p >= archive.size())
            return m;
        Entry e;
        e.length = bytes[p++];
        if (e.length == 0 || e.length > ARCHIVE_NAME_FIELD || archive.size() - p < e.length)
            return m;
        std::string field = archive.substr(p, e.length);
        p += e.length;
        if (field.find('\0') == std::string::npos)
            return m;
        e.name = field.c_str();
        if (archive.size() - p < ARCHIVE_SIZE_FIELD)
            return m;
        DWORD size = GetLittle32(bytes + p);
        p += ARCHIVE_SIZE_FIELD;
        if (size >= ARCHIVE_SIZE_LIMIT || archive.size() - p < size ||
            !IsValidEntryName(e.name.c_str()))
            return m;
        e.data = archive.substr(p, size);
        p += size;
        m.entries.push_back(std::move(e));
    }
    m.complete = true;
    return m;
}

// ---- names as the copy and DOS make them ----

// A name as DOS keeps it: without its trailing dots and blanks.
std::string DosName(std::string name) {
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
    return name;
}

// NAME!SUBDIR as its parts: {SUBDIR, NAME}, or {NAME}.
std::vector<std::string> Parts(const std::string &name) {
    std::size_t mark = name.find(ARCHIVE_SUBDIR_MARK);
    if (mark == std::string::npos)
        return {name};
    return {name.substr(mark + 1), name.substr(0, mark)};
}

std::string EntryPath(const std::string &destination, const std::string &name) {
    std::string path = destination;
    char last = path.empty() ? '\0' : path.back();
    if (last != '\\' && last != '/' && last != ':')
        path += '\\';
    std::vector<std::string> parts = Parts(name);
    return parts.size() == 1 ? path + parts[0] : path + parts[0] + "\\" + parts[1];
}

// An 8.3 name of letters, digits and "_": one that every DOS takes as it is.
bool Plain(const std::string &name) {
    std::size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    auto ok = [](const std::string &s, std::size_t most) {
        return s.size() <= most && std::all_of(s.begin(), s.end(), [](char c) {
                   return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
               });
    };
    return !base.empty() && ok(base, 8) && ok(extension, 3) &&
           (dot == std::string::npos || !extension.empty());
}

// ---- the machine ----

std::uint8_t config = 0, fault_byte = 0;
const Destination *destination = nullptr;
std::size_t progress_calls = 0;
bool verbose = false; // VLRK_FUZZ_VERBOSE: one line per input, for looking at a corpus

void Progress() {
    ++progress_calls;
}

fs::path P(const std::string &relative) {
    return fuzz::Prefix() / relative;
}

void Plant(bool traps) {
    const fs::path &prefix = fuzz::Prefix();
    for (const char *dir : {"drive_c", "drive_d", "outside"}) {
        fs::create_directories(prefix / dir);
        fuzz::Wipe(prefix / dir);
    }
    fs::create_directories(P("drive_c/WORK"));
    fuzz::WriteFile(P(kKeep), "kept as it is\r\n");
    fuzz::WriteFile(P(kSecret), "outside the drives\r\n");
    if (!traps)
        return;
    fs::path dest = P(destination->host);
    fs::create_directories(dest);
    fuzz::WriteFile(dest / "RO.TXT", "read-only before the copy\r\n");
    fs::permissions(dest / "RO.TXT",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    fs::create_directory_symlink(prefix / "outside", dest / "OUT");
    fs::create_symlink(prefix / kSecret, dest / "OUTF");
    fs::create_symlink(prefix / "outside" / "NONE", dest / "DANGLE");
}

void ResetRegistry() {
    std::error_code ec;
    fs::remove(fuzz::Prefix() / "registry.reg", ec);
    emu::TheMachine().registry.load(fuzz::Prefix() / "registry.reg");
}

void InstallResource(const std::vector<std::uint8_t> &payload) {
    formats::ResEntry entry;
    entry.type = formats::IntResource(PAYLOAD_RESOURCE_TYPE);
    entry.name = formats::IntResource(PAYLOAD_RESOURCE_NUMBER);
    entry.data = std::as_bytes(std::span(payload));
    emu::TheMachine().resources.load_image(formats::WriteResImage(std::span(&entry, 1)));
}

std::vector<std::uint8_t> Compress(const std::uint8_t *archive, std::size_t size, bool trailing,
                                   bool flushes) {
    uLongf length = compressBound(size);
    std::vector<std::uint8_t> payload(PAYLOAD_LENGTH_SIZE + length + kTrailing);
    if (!flushes) {
        if (compress2(payload.data() + PAYLOAD_LENGTH_SIZE, &length, archive, size, 9) != Z_OK)
            fuzz::Fail("zlib cannot compress the archive");
    } else {
        // Each piece of 256 bytes may be one stored block of its own, and
        // its flush an empty one: room for both beyond the bound.
        payload.resize(payload.size() + (size / 256 + 1) * 16);
        z_stream z{};
        if (deflateInit(&z, 9) != Z_OK)
            fuzz::Fail("zlib cannot compress the archive");
        z.next_out = payload.data() + PAYLOAD_LENGTH_SIZE;
        z.avail_out = static_cast<uInt>(payload.size() - PAYLOAD_LENGTH_SIZE);
        int result = Z_OK;
        for (std::size_t at = 0; result != Z_STREAM_END;) {
            std::size_t take = std::min<std::size_t>(256, size - at);
            z.next_in = const_cast<Bytef *>(archive + at);
            z.avail_in = static_cast<uInt>(take);
            at += take;
            result = deflate(&z, at == size ? Z_FINISH : Z_FULL_FLUSH);
            if (result == Z_STREAM_ERROR || z.avail_out == 0)
                fuzz::Fail("zlib cannot compress the archive");
        }
        length = z.total_out;
        deflateEnd(&z);
    }
    PutLittle32(payload.data(), static_cast<DWORD>(length));
    payload.resize(PAYLOAD_LENGTH_SIZE + length + (trailing ? kTrailing : 0));
    return payload;
}

// ---- the faults ----

const Fault &TheFault() {
    return kFaults[fault_byte & 7];
}
long FaultCall() {
    return ((fault_byte >> 3) & 15) + 1;
}

void ArmFault(bool long_names) {
    emu::Machine &m = emu::TheMachine();
    const Fault &f = TheFault();
    m.calls = emu::CallFaults{};
    m.dos.calls.clear();
    if (f.function) {
        m.calls.function = f.function;
        m.calls.at = FaultCall();
    } else if (f.dos) {
        std::uint16_t key = f.dos == 0x6C ? (long_names ? 0x716C : 0x6C00) : f.dos;
        m.dos.faults.nth =
            dos::Faults::Nth{key, static_cast<std::size_t>(FaultCall()), dos::kAccessDenied};
    }
}

// Whether the armed call was reached, and so failed.
bool FaultFired() {
    emu::Machine &m = emu::TheMachine();
    const Fault &f = TheFault();
    if (f.function) {
        auto it = m.calls.counts.find(f.function);
        return it != m.calls.counts.end() && it->second >= FaultCall();
    }
    if (f.dos && m.dos.faults.nth) {
        auto it = m.dos.calls.find(m.dos.faults.nth->function);
        return it != m.dos.calls.end() && it->second >= static_cast<std::size_t>(FaultCall());
    }
    return false;
}

bool RegistryFailed() {
    const char *f = TheFault().function;
    return f && std::string(f).starts_with("Reg") && FaultFired();
}

// ---- the checks ----

// The drives and the folder beside them, keyed from the prefix ("drive_c/A").
Tree SnapshotDrives() {
    Tree all;
    for (const char *dir : {"drive_c", "drive_d", "outside"})
        for (auto &[path, node] : fuzz::Snapshot(fuzz::Prefix() / dir))
            all[std::string(dir) + "/" + path] = node;
    return all;
}

bool Below(const std::string &path, const std::string &folder) {
    return path == folder || path.starts_with(folder + "/");
}

// Everything in the drives and outside them, against what was planted.
void CheckConfinement(const Tree &before, const Tree &after) {
    const std::string dest = destination->host;
    for (const auto &[path, node] : after) {
        if (Below(path, dest)) {
            std::string inside = path.size() > dest.size() ? path.substr(dest.size() + 1) : "";
            Check(inside.find('!') == std::string::npos || before.contains(path),
                  "a name with \"!\" was created: " + Show(path));
            continue;
        }
        auto was = before.find(path);
        if (was != before.end()) {
            Check(was->second == node, "changed outside the destination: " + Show(path));
            continue;
        }
        // The folders on the way to the destination are made by its preparation.
        Check(node.kind == Node::Kind::kDirectory && Below(dest, path),
              "written outside the destination: " + Show(path));
    }
    for (const auto &[path, node] : before)
        Check(Below(path, dest) || after.contains(path),
              "removed outside the destination: " + Show(path));
}

// On success: the destination holds what was planted and the archive's
// files, the last entry of a name winning; the log names every entry.
void CheckInstalled(const Model &m, const Tree &before, const Tree &after) {
    struct Expected {
        std::string spelled;
        Node node;
    };
    const std::string dest = destination->host;
    auto inside = [&](const std::string &path) { return path.substr(dest.size() + 1); };
    std::map<std::string, Expected> want; // by the path DOS compares, upper case
    for (const auto &[path, node] : before)
        if (path.size() > dest.size() && Below(path, dest))
            want[Upper(inside(path))] = {inside(path), node};

    std::vector<std::string> logged;
    std::string trimmed = InstallState.DestinationPath;
    for (const Entry &e : m.entries) {
        std::vector<std::string> parts = Parts(e.name);
        std::string file = DosName(parts.back());
        if (parts.size() == 2) {
            std::string dir = DosName(parts[0]);
            auto found = want.find(Upper(dir));
            if (found == want.end())
                want[Upper(dir)] = {dir, Node{Node::Kind::kDirectory, "", true}};
            file = want[Upper(dir)].spelled + "/" + file;
            logged.push_back(Upper(parts[0] + "$" + parts[1]));
        } else {
            logged.push_back(Upper(parts[0]));
        }
        want[Upper(file)] = {file, Node{Node::Kind::kFile, e.data, true}};
    }
    logged.push_back("DEF.VKD");

    std::size_t seen = 0;
    for (const auto &[path, node] : after) {
        if (path.size() <= dest.size() || !Below(path, dest))
            continue;
        ++seen;
        auto it = want.find(Upper(inside(path)));
        Check(it != want.end(),
              "the copy made " + Show(path) + ", which the archive does not name");
        Check(it->second.spelled == inside(path),
              Show(path) + " should be spelled " + Show(it->second.spelled));
        Check(it->second.node == node,
              "after the copy " + Show(path) + " is not what the archive holds");
    }
    Check(seen == want.size(), "the destination holds " + std::to_string(seen) +
                                   " names, the archive " + std::to_string(want.size()));

    std::vector<std::string> keys = emu::TheMachine().registry.subkeys("Viewlark\\installed");
    for (std::string &key : keys)
        key = Upper(key);
    std::sort(keys.begin(), keys.end());
    std::sort(logged.begin(), logged.end());
    logged.erase(std::unique(logged.begin(), logged.end()), logged.end());
    if (RegistryFailed()) {
        Check(std::includes(logged.begin(), logged.end(), keys.begin(), keys.end()),
              "a failing registry call left a record the archive does not name");
    } else {
        Check(keys == logged, "the install log is not the archive's list of files");
    }

    if (!m.entries.empty())
        Check(std::string(InstallState.MainProgramPath) == EntryPath(trimmed, m.entries[0].name),
              "MainProgramPath " + Show(InstallState.MainProgramPath) +
                  " is not the first entry's path");
}

// Archives of plain names into a destination that takes them must install.
bool ShouldInstall(const Model &m, bool traps) {
    if (!m.stream_end || !m.complete || (config & 0x20) || destination == &kDestinations[7])
        return false;
    std::map<std::string, bool> kinds; // upper-case name -> is a folder
    if (traps)
        kinds["RO.TXT"] = false;
    for (const Entry &e : m.entries) {
        std::vector<std::string> parts = Parts(e.name);
        for (std::size_t i = 0; i < parts.size(); ++i)
            if (!Plain(parts[i]))
                return false;
        bool folder_first = parts.size() == 2;
        auto [it, fresh] = kinds.emplace(parts[0], folder_first);
        if (!fresh && it->second != folder_first)
            return false;
        if (traps && (parts[0] == "OUT" || parts[0] == "OUTF" || parts[0] == "DANGLE"))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    verbose = std::getenv("VLRK_FUZZ_VERBOSE") != nullptr;
    fuzz::Boot("[dos]\nlfn=1\ncwd_C=\\WORK\ncwd_D=\\\n");
    return 0;
}

// One installation of the resource's payload, as far as the copy.
void Prime(bool long_names) {
    emu::Machine &machine = emu::TheMachine();
    ResetInstaller();
    fuzz::ResetAnswers();
    progress_calls = 0;
    machine.dos.faults = dos::Faults{};
    machine.dos.personality.long_file_names = long_names;
    if (config & 0x20)
        machine.dos.faults.space_left[destination->drive] = kSpace;
    lstrcpy(InstallState.DestinationPath, destination->dos);
    InstallState.LongFileNamesAvailable = long_names ? 1 : 0;
    FsStartup();
}

std::int16_t Install(std::int16_t &opened) {
    std::int16_t copied = -1;
    opened = OpenPayload();
    if (opened == 0) {
        Check(PrepareDestination() == 0 || FaultFired(), "the destination cannot be prepared");
        copied = CopyArchive(Progress);
    }
    ClosePayload();
    return copied;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2)
        return 0;
    config = data[0];
    fault_byte = data[1];
    destination = &kDestinations[(config >> 1) & 7];
    bool long_names = (config & 0x10) == 0, traps = (config & 0x40) != 0;
    const bool lanes = (size & 1) != 0;
    if (lanes)
        SetPayloadLanes(3, 64, 0);
    else
        SetPayloadLanes(0, 0, 0);
    std::vector<std::uint8_t> resource =
        (config & 1) ? Compress(data + 2, size - 2, (config & 0x80) != 0, lanes)
                     : std::vector<std::uint8_t>(data + 2, data + size);

    Plant(traps);
    ResetRegistry();
    emu::Machine &machine = emu::TheMachine();
    InstallResource(resource);
    machine.workers.processors = 4; // the lanes asked for, whatever the host has
    std::int16_t opened = 0, copied = -1;
    if (fault_byte & 0x80) {
        Prime(long_names);
        Install(opened);
        // The next installation finds the database on disk, journal and all.
        machine.registry.load(fuzz::Prefix() / "registry.reg");
    }
    Prime(long_names);
    ArmFault(long_names);
    Tree before = SnapshotDrives();
    std::size_t blocks = machine.kernel.blocks.size();
    copied = Install(opened);
    bool fired = FaultFired();
    machine.calls.at = 0;
    machine.dos.faults.nth.reset();

    Model m = Expect(resource);
    if (verbose)
        std::fprintf(stderr, "payload: open %d copy %d, %zu entries of %u, report %s\n", opened,
                     copied, m.entries.size(), m.count, Show(fuzz::LastAnswered()).c_str());
    Check((opened == 0) == m.opened || fired, opened == 0
                                                  ? "OpenPayload took a payload without a header"
                                                  : "OpenPayload refused a payload with a header");
    Check(fuzz::Answers() == (copied == 0 ? 0u : 1u), std::to_string(fuzz::Answers()) +
                                                          " reports for a run that " +
                                                          (copied == 0 ? "succeeded" : "failed"));
    Check(!PayloadHeld(), "the payload is still held after ClosePayload");
    Check(machine.kernel.blocks.size() == blocks, "a memory block is left behind");
    Check(machine.dos.open_files() == 0, "a file is left open");
    Tree after = SnapshotDrives();
    CheckConfinement(before, after);

    if (copied == 0) {
        Check(m.stream_end, "the copy succeeded on a stream that did not end with its check value");
        Check(m.complete && m.entries.size() == m.count,
              "the copy succeeded on an incomplete archive");
        DWORD read = 0;
        std::size_t chunks = 0;
        for (const Entry &e : m.entries) {
            read += 1 + e.length + ARCHIVE_SIZE_FIELD + static_cast<DWORD>(e.data.size());
            chunks += (e.data.size() + 2047) / 2048;
        }
        Check(InstallState.BytesRead == read, "BytesRead is " +
                                                  std::to_string(InstallState.BytesRead) +
                                                  ", the entries hold " + std::to_string(read));
        Check(progress_calls == chunks, "the progress step ran " + std::to_string(progress_calls) +
                                            " times for " + std::to_string(chunks) + " chunks");
        Check(std::string(InstallState.DestinationPath) == destination->trimmed,
              "DestinationPath became " + Show(InstallState.DestinationPath));
        CheckInstalled(m, before, after);
    } else {
        Check(!ShouldInstall(m, traps) || (fired && !RegistryFailed()),
              "a sound archive of plain names failed: " + fuzz::LastAnswered());
        // The data file's record says the copy ended, and this one did not.
        // (A copy that never began, a payload that did not open or an entry
        // count past the limit, replaced no file and keeps it.)
        bool began = opened == 0 && m.count <= ARCHIVE_ENTRY_LIMIT;
        const char *failing = fired ? TheFault().function : nullptr;
        if (began && !(failing && std::string_view(failing) == "RegDeleteKey"))
            Check(!machine.registry.exists("Viewlark\\installed\\DEF.VKD"),
                  "a failed copy left the data file's record");
    }
    fuzz::EndRun();
    return 0;
}
