// make_seeds.cpp -- writes the seed corpora of the fuzz targets:
//
//   make_seeds SOURCE_DIR CORPUS_DIR
//
// Payload seeds are cut-down copies of the sample product (its documents,
// its main program first, files in FILTERS and FONTS) for several
// destinations and machines, and hand-made damaged archives; options seeds
// are typical and odd "vlrkopt.ini" files; path seeds are the paths the
// resolver and the expansion must get right; personality seeds are
// win16.ini files; PE, listing and vlrk.opt seeds are small installers of
// both kinds (made as the vlrkpack tests make theirs), resource images,
// payloads and product options files. The output is committed under
// fuzz/corpus; run this again after a change of the formats.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
#include <zlib.h>

#include "formats/installer_mark.h"
#include "formats/little_endian.h"
#include "formats/res_image.h"
#include "tools/vlrkpack/pack.h"
#include "tools/vlrkpack/pe_fixture.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::string;

// Set by main before the first seed is made; Write puts each file below it.
fs::path corpus;

void Write(const std::string &target, const std::string &name, const Bytes &bytes) {
    fs::create_directories(corpus / target);
    // Replaces a seed of the same name. Seeds of other names stay, so one that is renamed here
    // leaves its old file in the corpus.
    std::ofstream out(corpus / target / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open shows here too, since the stream stays in its error state through the write.
    if (!out)
        throw std::runtime_error("cannot write " + (corpus / target / name).string());
}

using Le = formats::LittleEndianWriter<Bytes>;

// The name is stored as given. A "!" in it divides the file's name from its folder, as in
// ARTIN.FLT!FILTERS.
struct Entry {
    std::string name;
    Bytes data;
};

// The archive as vlrkpack writes it; `count` replaces the true entry count.
Bytes Archive(const std::vector<Entry> &entries, int count = -1) {
    std::uint32_t total = 0;
    // Adds up the length byte, name, NUL and data of each entry, but not its four-byte size field:
    // A.TXT with "abc" counts 1 + 5 + 1 + 3 = 10.
    for (const Entry &e : entries)
        total += static_cast<std::uint32_t>(1 + e.name.size() + 1 + e.data.size());
    Bytes out;
    // A replaced count leaves the total true, so the two can be made to disagree.
    Le(out).u16(static_cast<std::uint16_t>(count < 0 ? entries.size() : count));
    Le(out).u32(total);
    for (const Entry &e : entries) {
        // The length byte includes the NUL: 6 for A.TXT. It is a single byte, so a name must stay
        // below 255 characters.
        out += static_cast<char>(e.name.size() + 1);
        out += e.name;
        out += '\0';
        Le(out).u32(static_cast<std::uint32_t>(e.data.size()));
        out += e.data;
    }
    return out;
}

// The payload resource: the length, one zlib stream at level 9, 20 trailing bytes.
Bytes Payload(const Bytes &archive) {
    // Goes into compress2 as the room available and comes back as the bytes used; the resize below
    // drops the rest.
    uLongf length = compressBound(archive.size());
    std::string stream(length, '\0');
    compress2(reinterpret_cast<Bytef *>(stream.data()), &length,
              reinterpret_cast<const Bytef *>(archive.data()), archive.size(), 9);
    stream.resize(length);
    Bytes out;
    // This is the length of the compressed stream alone. Neither these four bytes nor the 20 at
    // the end are counted.
    Le(out).u32(static_cast<std::uint32_t>(length));
    return out + stream + std::string(20, '\0');
}

Bytes Read(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    // The stream buffer iterator takes every byte, where formatted reading would skip white space.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Text with CR LF line ends, as DOS keeps it.
Bytes Dos(const Bytes &text) {
    Bytes out;
    // Expects bare LF. Text that already has CR LF would come out with two CRs.
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// A linear congruential generator: the same size and seed give the same bytes, so a new run does
// not change the committed seeds. The unsigned arithmetic wraps at 32 bits by definition, and the
// top byte is used because the low bits of such a generator repeat quickly.
Bytes Pattern(std::size_t size, std::uint32_t seed) {
    Bytes out(size, '\0');
    for (char &c : out) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return out;
}

// The configuration byte and the fault byte (`fault` 0: none).
Bytes Config(int archive, int destination, int flags = 0, int fault = 0) {
    // Bit 0 is 1 when a bare archive follows and 0 for a compressed payload, the destination fills
    // bits 1 to 3, and the flags begin at bit 4. Config(1, 6, kTrailing) gives 1 | 12 | 0x80 =
    // 0x8D. A destination above 7 would run into kNoLfn.
    return Bytes(1, static_cast<char>(archive | (destination << 1) | flags)) +
           Bytes(1, static_cast<char>(fault));
}

// The callers below put one number in the low three bits and a second from bit 3 up, so the second
// must stay below 16 to leave this bit alone: kAgain | 5 | (2 << 3) is 0x95.
constexpr int kAgain = 0x80; // in the fault byte: installed once before

// These belong to the first byte. kTrailing has the same value as kAgain but goes into the other
// one.
constexpr int kNoLfn = 0x10, kFull = 0x20, kTraps = 0x40, kTrailing = 0x80;

void PayloadSeeds(const fs::path &source) {
    const fs::path docs = source / "sample" / "docs";
    Bytes program = "MZ" + Pattern(700, 1);
    std::vector<Entry> sample = {
        {"VLRK.EXE", program},
        {"README.TXT", Dos(Read(docs / "readme.txt"))},
        {"ORDER.TXT", Dos(Read(docs / "order.txt"))},
        {"VENDOR.TXT", Dos(Read(docs / "vendor.txt"))},
        {"ARTIN.FLT!FILTERS", Pattern(300, 2)},
        {"BMPIN.FLT!FILTERS", Pattern(280, 3)},
        {"VLRKSAN.FON!FONTS", Dos(Read(docs / "quick.txt")) + Pattern(1200, 4)},
    };
    // Most seeds below share this archive and differ in the two bytes before it, so a change to
    // the sample rewrites them all.
    Bytes archive = Archive(sample);
    // The destination is part of the seed's name; of these five, 6 alone also sets kTrailing.
    for (int destination : {0, 1, 2, 5, 6})
        Write("payload_fuzz", "sample-archive-" + std::to_string(destination),
              Config(1, destination, destination == 6 ? kTrailing : 0) + archive);
    Write("payload_fuzz", "sample-payload", Config(0, 0) + Payload(archive));
    Write("payload_fuzz", "sample-payload-classic-dos", Config(0, 3, kNoLfn) + Payload(archive));
    Write("payload_fuzz", "sample-full-disk", Config(1, 0, kFull) + archive);
    Write("payload_fuzz", "sample-long-destination", Config(1, 7) + archive);
    Write("payload_fuzz", "sample-bang-destination", Config(1, 4) + archive);

    Write("payload_fuzz", "traps-replace-read-only",
          Config(1, 0, kTraps) + Archive({{"RO.TXT", "new"}, {"A!SUB", "a"}}));
    Write("payload_fuzz", "traps-link-out", Config(1, 0, kTraps) + Archive({{"OUTF", "x"}}));
    Write("payload_fuzz", "traps-link-out-folder",
          Config(1, 1, kTraps) + Archive({{"X!OUT", "x"}}));
    Write("payload_fuzz", "empty-archive", Config(1, 0) + Archive({}));
    Write("payload_fuzz", "again", Config(1, 0, 0, kAgain) + archive);
    Write("payload_fuzz", "again-write-fails", Config(1, 0, 0, kAgain | 5 | (2 << 3)) + archive);
    Write("payload_fuzz", "chunk-alloc-fails", Config(1, 0, 0, 1 | (3 << 3)) + archive);
    Write("payload_fuzz", "log-fails", Config(1, 1, 0, 3 | (1 << 3)) + archive);
    Write("payload_fuzz", "again-unlog-fails", Config(1, 0, 0, kAgain | 7) + archive);
    Write("payload_fuzz", "open-fails", Config(1, 2, kNoLfn, 6 | (2 << 3)) + archive);
    // 70000 does not fit 16 bits, so the upper halves of the size and total fields are in use
    // here, which the small sample leaves at zero.
    Write("payload_fuzz", "large",
          Config(1, 0) + Archive({{"VLRK.EXE", program},
                                  {"BIG.DAT", Pattern(70000, 5)},
                                  {"B.TXT!SUB", Pattern(20000, 6)}}));
    // 4097 is one byte over 4 KB, so a copy in pieces of that size ends with a single byte.
    // ZERO.DAT has a size field of 0 and no data at all.
    Write("payload_fuzz", "one-chunk-and-more",
          Config(1, 0) + Archive({{"BIG.DAT", Pattern(4097, 5)}, {"ZERO.DAT", ""}}));
    // Three pairs that Windows takes for the same name: two files that differ in case, two folders
    // that differ in case, and "D." and "D ", which both lose their last character.
    Write("payload_fuzz", "case-and-dots",
          Config(1, 0) + Archive({{"a.txt", "1"},
                                  {"A.TXT", "2"},
                                  {"B!sub", "3"},
                                  {"C!SUB", "4"},
                                  {"D.", "5"},
                                  {"D ", "6"}}));
    // The order matters: X exists as a file by the time the second entry needs a folder of that
    // name.
    Write("payload_fuzz", "file-then-folder",
          Config(1, 0) + Archive({{"X", "file"}, {"Y!X", "in a folder"}}));
    // The number in the seed's name is the position in this list (CON is 9), so a new name belongs
    // at the end; one put in the middle would rename the seeds after it. Each bad name follows a
    // good entry, so the fault is met after a file has been accepted.
    int bad = 0;
    for (const char *name : {"..!X", "X!..", "A\\B", "C:X", "A!B!C", "!X", "X!", "/ROOT", "...",
                             "CON", "A*B", "A\x01", "0123456789012345678901234567890123456789.TXT"})
        Write("payload_fuzz", "bad-name-" + std::to_string(bad++),
              Config(1, 0) + Archive({{"OK.TXT", "fine"}, {name, "?"}}));

    // Three bytes hold the entry count and the first byte of the total.
    Bytes header_only = Archive({{"A.TXT", "abc"}}).substr(0, 3);
    Write("payload_fuzz", "short-header", Config(1, 0) + header_only);
    Bytes cut = Archive({{"A.TXT", "abc"}, {"B.TXT", "defgh"}});
    // The last entry ends with four size bytes and five of data. Taking off 8 leaves one byte of
    // the size.
    Write("payload_fuzz", "cut-in-size", Config(1, 0) + cut.substr(0, cut.size() - 8));
    // Taking off 2 leaves "def", while the size field still says 5.
    Write("payload_fuzz", "cut-in-data", Config(1, 0) + cut.substr(0, cut.size() - 2));
    Write("payload_fuzz", "more-entries-than-data", Config(1, 0) + Archive({{"A.TXT", "abc"}}, 3));
    // Count and total are right, and the extra bytes come after everything they describe.
    Write("payload_fuzz", "garbage-after-last",
          Config(1, 0) + Archive({{"A.TXT", "abc"}}) + "trailing");
    Bytes odd = Archive({{"A.TXT", "abc"}});
    // Offset 6 follows the two-byte count and the four-byte total, so it is the length byte of the
    // first name, 6 when sound.
    odd[6] = 0; // name length 0
    Write("payload_fuzz", "name-length-0", Config(1, 0) + odd);
    // The archive has 20 bytes, 13 of them after this one, so a name of 51 also runs past the end.
    odd[6] = 51;
    Write("payload_fuzz", "name-length-51", Config(1, 0) + odd);
    // The five bytes end in T, and the NUL would then be read as the start of the size.
    odd[6] = 5; // "A.TXT" without its NUL
    Write("payload_fuzz", "name-without-nul", Config(1, 0) + odd);
    Bytes wrong_length = Payload(archive);
    // Makes the stream length 0xFFFFFFFF, far more than the bytes that follow.
    wrong_length[0] = wrong_length[1] = wrong_length[2] = wrong_length[3] = '\xFF';
    Write("payload_fuzz", "length-past-resource", Config(0, 0) + wrong_length);
    Bytes broken = Payload(Archive({{"A.TXT", Pattern(100, 6)}}));
    // The last 20 bytes are zeros and the four before them are the check value, so size - 22 is
    // its third byte. The data itself still inflates in full; the error comes at the very end.
    broken[broken.size() - 22] ^= 0x55; // inside the Adler-32
    Write("payload_fuzz", "bad-check-value", Config(0, 0) + broken);
}

void OptionsSeeds() {
    // The length 16 in the last entry keeps the NULs inside the text and also takes in the
    // literal's own closing NUL, so that seed ends in a NUL after its last line.
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"silent", "sSilent=1\r\nsDefPath16=C:\\VIEWLARK\r\nsAssoc=0\r\n"},
        {"blanks", "sDefPath16 = D:\\APPS  \nsAssoc  =0\ns Assoc=0\n"},
        {"odd-lines", "=value\n[Setup]\nwords without equals\n; a=b\na=b=c\nsSilent=\nsSilent\n"},
        {"line-ends", "a=1\rb=2\r\n\r\n   \tc=3\n\x1a\nd=4\x1a"},
        {"duplicates", "k=1\nk=2\nsLanguage= 3\nsLanguage=2x\n"},
        {"nul-bytes", Bytes("v=a\0b\nw=1\n\0x=2\n", 16)},
    };
    for (const auto &[name, text] : files)
        Write("options_fuzz", name, text);
    Bytes many;
    // The keys k0 to k519 all differ, so no line replaces an earlier one and each needs a place of
    // its own.
    for (int i = 0; i < 520; ++i)
        many += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    Write("options_fuzz", "beyond-capacity", many);
    // "long=" and 32763 letters make 32768, one more than a signed 16-bit length can hold. The
    // short line after it shows whether reading goes on in the right place.
    Write("options_fuzz", "line-of-32768", "long=" + Bytes(32763, 'x') + "\nshort=1\n");
}

void PathSeeds() {
    // The number is the configuration byte of the seed. The two long paths at the end both have
    // 259 characters, which with the NUL fill the 260 of MAX_PATH; the second has no drive, so
    // putting "C:" before it goes past that limit.
    const std::vector<std::pair<int, std::string>> paths = {
        {0, "C:\\VLRK"},
        {2, "C:/A/B/../C/."},
        {0, "\\\\server\\share\\DIR"},
        {0, "Q:X"},
        {2, "Q:\\X"},
        {0, "C:\\..\\X"},
        {1, "WORK\\File.txt"},
        {4, "C:\\LINKOUT\\SECRET.TXT"},
        {2, "C:\\LINKOUT\\NEW"},
        {6, "C:\\LINKIN\\File.txt"},
        {2, "c:\\mixed case\\x"},
        {6, "C:\\WORK\\LINKF"},
        {4, "C:\\DANGLE"},
        {2, "C:\\LOOP\\X"},
        {8, "D:"},
        {8, ""},
        {0, "..\\..\\.."},
        {4, "C:\\NAME. \\B  "},
        {0, "C:\\" + std::string(200, 'A') + "\\" + std::string(55, 'B')},
        {1, "\\" + std::string(258, 'Z')},
    };
    // Seeds are named by position, so new paths belong at the end of the list.
    int n = 0;
    // The configuration byte stands first, so the seed for the empty path is still one byte long.
    for (const auto &[config, path] : paths)
        Write("paths_fuzz", "path-" + std::to_string(n++),
              Bytes(1, static_cast<char>(config)) + path);
}

void RegistrySeeds(const fs::path &source) {
    // Shares the export with the registry's own test data, so SOURCE_DIR must be the root of the
    // source tree.
    Write("registry_fuzz", "regedit-export",
          Read(source / "platform/emulated/registry/testdata/regedit_export.reg"));
    // The damage is in small places: in broken-header the key b has no closing bracket and values
    // follow it, and the key a is deleted and then given a value. In continued, the last line ends
    // in a backslash with nothing after it. The journal has no line end after its last value.
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"journal", "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\Viewlark]\r\n@=\"Viewlark\"\r\n\r\n"
                    ";vlrk-journal\r\n[HKEY_CLASSES_ROOT\\.jpg]\r\n@=\"Viewlark\"\r\n\r\n"
                    ";vlrk-journal\r\n[HKEY_CLASSES_ROOT\\Viewlark\\installed\\A.EXE]\r\n@=\"\""},
        {"hand-written", "REGEDIT4\n; by hand\n[HKEY_CLASSES_ROOT\\.zzz]\n@=\"zzzfile\""},
        {"broken-header",
         "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\a]\r\n@=\"x\"\r\n[HKEY_CLASSES_ROOT\\b\r\n"
         "@=\"y\"\r\n\"n\"=dword:00000001\r\n[-HKEY_CLASSES_ROOT\\a]\r\n@=\"z\"\r\n"},
        {"continued", "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\Bin]\r\n\"b\"=hex:00,\\\r\n  01,\\\r\n"
                      "  02\r\n@=hex(1):41,00\r\n\"q\"=\"a \\\"quoted\\\" \\\\\"\r\n\"e\"=\\\r\n"},
        {"not-ours", "MZ\x90 [HKEY_CLASSES_ROOT\\x]\n"},
    };
    for (const auto &[name, text] : files)
        Write("registry_fuzz", name, text);
}

// A string literal with the NUL bytes inside it.
template <std::size_t N> Bytes Literal(const char (&text)[N]) {
    // N counts the closing NUL, which is left off; building from a plain pointer would stop at the
    // first NUL inside. A seed that must end in NUL therefore writes its own \0.
    return Bytes(text, N - 1);
}

void ProgmanSeeds() {
    // A NUL ends one message, and a message may carry several commands in brackets. Adjacent
    // literals are joined before Literal sees them, so each run arrives as one array with its full
    // length.
    const std::vector<std::pair<std::string, Bytes>> runs = {
        {"installation",
         Literal("[CreateGroup(Viewlark)]\0[ShowGroup(Viewlark,1)]\0"
                 "[DeleteItem(\"Viewlark Viewer\")]\0"
                 "[AddItem(C:\\VLRK\\VLRK.EXE,\"Viewlark Viewer\",C:\\VLRK\\VLRK.EXE)]\0"
                 "[AddItem(C:\\VLRK\\VLRK.EXE . -u,\"Uninstall Viewlark\",C:\\VLRK\\VLRK.EXE,1)]\0"
                 "[AddItem(C:\\VLRK\\quick.txt,\"Quick Start Guide\",C:\\VLRK\\VLRK.EXE,2)]")},
        {"every-command",
         Literal("[CreateGroup(G, g.grp)][AddItem(a.exe,A,,3,10,-20,C:\\,123,1)]\0"
                 "[ReplaceItem(A)][AddItem(\"b, (c) [d]\")]\0[ShowGroup(G,7)][DeleteItem(a)]\0"
                 "[ deletegroup ( G ) ]\0[CreateGroup(\"%41\t\xE9\")][AddItem(x)]")},
        {"malformed", Literal("[AddItem(\"open)]\0[Create Group(X)]\0[]\0CreateGroup(X)\0[A(,)]")},
    };
    for (const auto &[name, text] : runs)
        Write("progman_fuzz", name, text);
}

void GroupFileSeeds() {
    // The first line is the group's name, and an item has nine fields with eight tabs, which stay
    // even when the fields are empty. The line in bad-item has three fields. %25 and %09 are
    // percent notation for a percent sign and a tab, the character that divides the fields.
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"viewlark",
         "Viewlark\nC:\\VLRK\\VLRK.EXE\tViewlark Viewer\tC:\\VLRK\\VLRK.EXE\t\t\t\t\t\t\n"
         "C:\\VLRK\\VLRK.EXE . -u\tUninstall Viewlark\tC:\\VLRK\\VLRK.EXE\t1\t\t\t\t\t\n"},
        {"every-field", "G%25%09\r\na.exe\tA\ti.ico\t3\t-10\t20\tC:\\\t123\t1\r\n\r\n"},
        {"bad-item", "G\nonly\tthree\tfields\n"},
    };
    for (const auto &[name, text] : files)
        Write("group_file_fuzz", name, text);
}

void PersonalitySeeds() {
    // In odd, the first section header is not closed, so version=3.95 follows a broken line. The
    // versions after it have too many parts, do not fit a byte or are negative, and the number
    // list has a word and an empty place. windows-31 varies the case of names and uses CR LF.
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"empty", ""},
        {"every-key", "[windows]\nversion=3.95\nwinnt=0\nprogman=1\n[dos]\nversion=7.10\nlfn=1\n"
                      "extopen=1\ndrive=C\ncwd_C=\\WORK\\SUB\ncwd_D=\\\n"
                      "stop_before_write=4000, 4001\n"},
        {"windows-31", "[Windows]\r\nVersion = 3.10\r\n[DOS]\r\nversion=5\r\nlfn=no\r\n"
                       "extopen=off\r\ndrive=d\r\n"},
        {"odd", "; comment\n# comment\n[windows\nversion=3.95\n[ windows ]\n\tversion\t=\t4.0 "
                "\n[dos]\nversion=7.1.2\nversion=300\nversion=-1\ncwd_c=..\\..\\..\nCWD_E=X\\.\\Y\n"
                "stop_before_write=1,x,,2\nwinnt=TRUE\n[other]\nversion=1\n"},
    };
    for (const auto &[name, text] : files)
        Write("personality_fuzz", name, text);
}

Bytes FromBytes(std::span<const std::byte> bytes) {
    // Copies the bytes, so the result outlives the vector that the span points into.
    return Bytes(reinterpret_cast<const char *>(bytes.data()), bytes.size());
}

std::vector<std::byte> ToBytes(const Bytes &text) {
    std::vector<std::byte> out(text.size());
    // Each character is cast by itself, as char does not convert to std::byte without a cast.
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = static_cast<std::byte>(text[i]);
    return out;
}

// A sound payload of three small files, and one whose second name holds
// a control character.
std::vector<std::byte> SmallPayload(bool odd_name = false) {
    // ESC [2J is the terminal sequence that clears the screen, so a listing that printed this name
    // as it is would act on the terminal.
    std::vector<vlrkpack::MemoryEntry> entries = {
        {"VLRK.EXE", ToBytes("MZ the program")},
        {odd_name ? "RE\x1B[2JAD.TXT" : "README.TXT", ToBytes("Read me.\r\n")},
        {"A.FLT!FILTERS", ToBytes(Bytes(40, 'f'))},
    };
    // Made with vlrkpack's own functions, unlike Archive and Payload above, which lay out the
    // bytes by hand so that they can be damaged.
    return vlrkpack::CompressPayload(vlrkpack::ArchiveBytes(entries));
}

pe::Resource Resource(pe::Id type, pe::Id name, std::span<const std::byte> data) {
    pe::Resource r;
    r.type = std::move(type);
    r.name = std::move(name);
    r.language = 0x409;
    // The data is copied, so the caller's buffer need not outlive the resource.
    r.data.assign(data.begin(), data.end());
    return r;
}

void PeSeeds() {
    const std::vector<std::byte> dialog = ToBytes(Bytes(60, '\x01'));
    const std::vector<std::byte> payload = SmallPayload();
    pe_fixture::Layout layout = pe_fixture::Of({
        Resource(pe::Number(5), pe::Number(200), dialog),
        Resource(pe::Number(512), pe::Number(301), payload),
        Resource(pe::Name("VLRK"), pe::Name("ICON"), ToBytes("icon")),
    });
    // Set before the layouts below are copied from this one, so they all carry the mark. Each copy
    // then changes one thing, which keeps the seeds one step apart. The image without resources
    // starts from an empty layout and has no mark.
    layout.code = VLRK_INSTALLER_MARK;
    Write("pe_image_fuzz", "installer", FromBytes(pe_fixture::Make(layout)));
    pe_fixture::Layout signed_layout = layout;
    signed_layout.certificate = ToBytes(Bytes(24, 'C'));
    Write("pe_image_fuzz", "signed", FromBytes(pe_fixture::Make(signed_layout)));
    pe_fixture::Layout data_after = layout;
    data_after.data_after_resources = true;
    Write("pe_image_fuzz", "data-after-resources", FromBytes(pe_fixture::Make(data_after)));
    pe_fixture::Layout pe32 = layout;
    pe32.pe32 = true;
    Write("pe_image_fuzz", "pe32", FromBytes(pe_fixture::Make(pe32)));
    Write("pe_image_fuzz", "no-resources", FromBytes(pe_fixture::Make(pe_fixture::Of({}))));

    // The listing: the same Windows installer, a Linux one, a .res image, bare payloads.
    Write("vlrkpack_list_fuzz", "windows-installer", FromBytes(pe_fixture::Make(layout)));
    formats::ResEntry entry;
    // The same type and name, 512 and 301, as the payload in the Windows image above, so both
    // kinds of installer hold it under one identity.
    entry.type = formats::IntResource(512);
    entry.name = formats::IntResource(301);
    entry.data = payload;
    const std::vector<formats::ResEntry> entries = {entry};
    std::vector<std::byte> image = formats::WriteResImage(entries);
    // The literal is split because E is a hex digit and \x7FE would be read as one number. With
    // the 12 zeros the start is 16 bytes, the length of an ELF identification; there is no real
    // header after it.
    Bytes elf = "\x7F"
                "ELF" +
                Bytes(12, '\0') + VLRK_INSTALLER_MARK + Bytes(4, '\0');
    // The resource image goes behind the program's bytes, where the Windows installer has a
    // resource section.
    Write("vlrkpack_list_fuzz", "linux-installer",
          FromBytes(formats::AppendImage(ToBytes(elf), image)));
    Write("vlrkpack_list_fuzz", "resource-image", FromBytes(image));
    Write("vlrkpack_list_fuzz", "payload", FromBytes(payload));
    Write("vlrkpack_list_fuzz", "payload-odd-name", FromBytes(SmallPayload(true)));
    // The two names are the same under the case rule, so this payload has a clash as well as the
    // wrong number.
    std::vector<vlrkpack::MemoryEntry> wrong = {{"A.TXT", ToBytes("a")}, {"a.txt", ToBytes("b")}};
    Write("vlrkpack_list_fuzz", "payload-wrong-totals",
          FromBytes(vlrkpack::CompressPayload(vlrkpack::ArchiveBytes(wrong, 99))));
}

void ProductOptionsSeeds() {
    // A two-byte count, low byte first, then a name and a value for each option, each ended by
    // NUL. In cut-short the count is 3 but three strings follow where six are due; trailing has
    // text after its one pair; one-byte holds half a count.
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"installer", Literal("\x02\0sDefPath16\0C:\\VLRK\0prefLanguage\0E\0")},
        {"cut-short", Literal("\x03\0a\0b\0c\0")},
        {"trailing", Literal("\x01\0k\0v\0more")},
        {"none", Literal("\0\0")},
        {"one-byte", Literal("\x01")},
        {"odd-bytes", Literal("\x01\0\x1B[2J\\\0\x7F\xE9\x9B\0")},
    };
    for (const auto &[name, text] : files)
        Write("vlrk_options_fuzz", name, text);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_seeds SOURCE_DIR CORPUS_DIR\n");
        return 2;
    }
    try {
        // Must come before the seed functions, which all write through it.
        corpus = argv[2];
        PayloadSeeds(argv[1]);
        OptionsSeeds();
        PathSeeds();
        RegistrySeeds(argv[1]);
        ProgmanSeeds();
        GroupFileSeeds();
        PersonalitySeeds();
        PeSeeds();
        ProductOptionsSeeds();
    } catch (const std::exception &e) {
        // The first failure ends the run. Seeds written up to then stay in place, and a new run
        // writes over them.
        std::fprintf(stderr, "make_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
