// make_files.cpp -- writes the files of the sample product into a folder.
//
//   make_files DOCS OUT
//
// The five documents come from DOCS (converted to CR LF, as DOS keeps text);
// everything else is generated from fixed seeds, so every run writes the same
// bytes. VLRK.EXE, the main program, is copied in by the build. The shape
// follows a real release: 13 files at the top (VLRK.EXE included), 88 picture
// filters in FILTERS and 2 fonts in FONTS, about 1.5 MB, mostly text and
// program-like data that compresses well, with some picture data that does not.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "formats/little_endian.h"

namespace fs = std::filesystem;

namespace {

// xorshift64*: small, fast and the same everywhere.
class Random {
  public:
    // Each byte of the seed is XORed in and the state then multiplied, wrapping at 64 bits, so the
    // order of the letters counts as well: GIFIN.FLT and GIFOUT.FLT get unrelated sequences.
    explicit Random(std::string_view seed) {
        state_ = 0x9E3779B97F4A7C15ull;
        for (unsigned char c : seed)
            state_ = (state_ ^ c) * 0x100000001B3ull;
        // A zero state would stay zero through every shift and XOR in next(), and the generator
        // would return nothing but zeros.
        if (state_ == 0)
            state_ = 1;
    }
    // Only the shifted state is kept; the multiplied value goes to the caller and does not feed
    // the next step.
    std::uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }
    // A number from 0 to n - 1, taken from the upper 31 bits of the draw; n must not be 0.
    unsigned below(unsigned n) { return static_cast<unsigned>(next() >> 33) % n; }
    std::uint8_t byte() { return static_cast<std::uint8_t>(next() >> 56); }

  private:
    std::uint64_t state_;
};

using Bytes = std::vector<std::uint8_t>;

// The words are picked by index out of the table's size, so adding, removing or moving one changes
// the generated texts and the help file.
constexpr std::string_view kWords[] = {
    "picture",  "viewer",   "colour",  "palette", "filter",     "format",  "window", "zoom",
    "display",  "driver",   "memory",  "file",    "directory",  "print",   "scroll", "image",
    "the",      "a",        "of",      "to",      "and",        "in",      "is",     "with",
    "for",      "when",     "each",    "this",    "that",       "from",    "you",    "can",
    "slide",    "show",     "dither",  "pixel",   "resolution", "scale",   "rotate", "crop",
    "option",   "menu",     "choose",  "open",    "save",       "convert", "gamma",  "bright",
    "contrast", "Viewlark", "Windows", "GIF",     "JPEG",       "TIFF",    "Targa",  "Photo CD",
};

// `bytes` is the size `out` shall have in the end, counting what it already holds, not the amount
// to add. AppendCode counts the same way; AppendPixels takes the amount to add.
void AppendText(Bytes &out, Random &random, std::size_t bytes) {
    std::size_t column = 0;
    bool capital = true;
    while (out.size() < bytes) {
        std::string word(kWords[random.below(std::size(kWords))]);
        if (capital && word[0] >= 'a' && word[0] <= 'z')
            word[0] = static_cast<char>(word[0] - 'a' + 'A');
        capital = false;
        // The second draw happens only when the first gives no full stop. Each draw moves the
        // generator on, so one more or one less here changes all the text behind it.
        if (random.below(9) == 0) {
            word += '.';
            capital = true;
        } else if (random.below(12) == 0) {
            word += ',';
        }
        // The 1 is the blank before the word. With column 65 a word of 6 makes 72 and still fits;
        // with column 66 it makes 73 and opens a new line, without a blank in front.
        if (column + word.size() + 1 > 72) {
            out.push_back('\r');
            out.push_back('\n');
            column = 0;
            // One line break in eight is doubled, which leaves an empty line between paragraphs.
            if (random.below(8) == 0) {
                out.push_back('\r');
                out.push_back('\n');
            }
        } else if (column > 0) {
            out.push_back(' ');
            ++column;
        }
        out.insert(out.end(), word.begin(), word.end());
        column += word.size();
    }
    // The loop stops only after a whole word, so the text may be a little too long; the cut makes
    // the size exact, if need be inside a word.
    out.resize(bytes);
}

// Program-like bytes: a small set of repeated instruction patterns with
// varying operands, so that it compresses about as well as real code does.
void AppendCode(Bytes &out, Random &random, std::size_t bytes) {
    // A 0x00 here marks the place of an operand and is not written as such; the loop below puts an
    // even number from 0 to 46 there.
    static const std::uint8_t kPatterns[][6] = {
        {0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x00}, {0x8B, 0x46, 0x00, 0x50, 0x9A, 0x00},
        {0xC4, 0x5E, 0x00, 0x26, 0x8B, 0x07}, {0x83, 0xC4, 0x00, 0x0B, 0xC0, 0x75},
        {0xFF, 0x76, 0x00, 0xFF, 0x76, 0x00}, {0x8B, 0xE5, 0x5D, 0xCB, 0x90, 0x90},
        {0xB8, 0x00, 0x00, 0x89, 0x46, 0x00}, {0xE8, 0x00, 0x00, 0xEB, 0x00, 0x33},
    };
    while (out.size() < bytes) {
        const std::uint8_t *pattern = kPatterns[random.below(std::size(kPatterns))];
        for (int i = 0; i < 6; ++i)
            out.push_back(pattern[i] == 0x00 ? static_cast<std::uint8_t>(random.below(24) * 2)
                                             : pattern[i]);
    }
    // Patterns go in six bytes at a time; this cuts the last one where the wanted size falls
    // inside it.
    out.resize(bytes);
}

// Picture-like bytes: a smooth ramp under noise; compresses poorly.
void AppendPixels(Bytes &out, Random &random, std::size_t bytes, unsigned width) {
    // Positions count from here, so the ramp starts at its dark corner whatever header or code
    // stands before it.
    std::size_t start = out.size();
    while (out.size() - start < bytes) {
        std::size_t i = out.size() - start;
        unsigned x = static_cast<unsigned>(i % width), y = static_cast<unsigned>(i / width);
        // The sum wraps at 256. In a picture of 512 by 384 the last pixel has (511 + 383) / 3 =
        // 298, which becomes 42 before the noise of 0 to 47 is added.
        out.push_back(static_cast<std::uint8_t>((x + y) / 3 + random.below(48)));
    }
}

using Le = formats::LittleEndianWriter<Bytes>;

void PutText(Bytes &out, std::string_view text) {
    for (char c : text)
        out.push_back(static_cast<std::uint8_t>(c));
}

Bytes Text(std::string_view seed, std::string_view heading, std::size_t bytes) {
    Random random(seed);
    Bytes out;
    PutText(out, heading);
    PutText(out, "\r\n\r\n");
    // Two bytes are held back for the closing CR LF, so the file has exactly `bytes` bytes;
    // `bytes` must be at least 2.
    AppendText(out, random, bytes - 2);
    PutText(out, "\r\n");
    return out;
}

// An 8-bit BMP with a grey palette.
Bytes Bitmap(std::string_view seed, unsigned width, unsigned height) {
    Random random(seed);
    Bytes out;
    // The pixels start behind the file header (14), the info header (40) and 256 palette entries
    // of 4 bytes, at 1078. BMP rows are padded to a multiple of 4 bytes and no padding is written
    // here, so `width` must be such a multiple, as 512 is.
    const std::uint32_t offset = 14 + 40 + 256 * 4, image = width * height;
    PutText(out, "BM");
    Le(out).u32(offset + image);
    Le(out).u32(0);
    Le(out).u32(offset);
    Le(out).u32(40);
    Le(out).u32(width);
    Le(out).u32(height);
    Le(out).u16(1);
    Le(out).u16(8);
    Le(out).u32(0);
    Le(out).u32(image);
    // Pixels per metre, across and down: about 72 to the inch.
    Le(out).u32(2835);
    Le(out).u32(2835);
    Le(out).u32(256);
    Le(out).u32(0);
    // The multiplication copies i into the blue, green and red bytes and leaves the fourth at 0:
    // 0x80 gives 0x00808080.
    for (unsigned i = 0; i < 256; ++i)
        Le(out).u32(i * 0x010101u);
    AppendPixels(out, random, image, width);
    return out;
}

// The help file: topic text with pictures between the topics.
Bytes Help(std::size_t bytes) {
    Random random("VLRK.HLP");
    Bytes out;
    Le(out).u32(0x00035F3F); // the help file's magic
    Le(out).u32(16);
    Le(out).u32(0xFFFFFFFF);
    Le(out).u32(static_cast<std::uint32_t>(bytes));
    unsigned topic = 0;
    while (out.size() < bytes) {
        std::string title = "Topic " + std::to_string(++topic) + "\r\n";
        PutText(out, title);
        // AppendText wants a final size, so the topic's 2500 to 5499 bytes are added to what is
        // there already.
        AppendText(out, random, out.size() + 2500 + random.below(3000));
        if (topic % 3 == 0)
            AppendPixels(out, random, 4000 + random.below(6000), 96);
    }
    // The last topic usually runs past the end; the cut makes the file as long as the size written
    // in its header says.
    out.resize(bytes);
    return out;
}

// A picture filter: a small DLL-like header, code and a string table.
Bytes Filter(const std::string &name, const std::string &format, bool writes) {
    // Seeded with the file's own name, so each filter has its own code, length and icon.
    Random random(name);
    Bytes out;
    PutText(out, "MZ");
    Le(out).u16(0x0090);
    Le(out).u16(3);
    // Fills the first header with zeros up to 64, where "NE" follows. The second resize does the
    // same up to 128, where the code starts; a description too long for that space would be cut.
    out.resize(64, 0);
    PutText(out, "NE");
    PutText(out, "VLRK filter: " + format + (writes ? " writer" : " reader") + "\r\n");
    out.resize(128, 0);
    std::size_t code = 4000 + random.below(5000);
    AppendCode(out, random, out.size() + code);
    std::string strings = format + " pictures (*." + format + ")|" + "Unsupported " + format +
                          " variant|" + "The " + format + " file is damaged|Out of memory|";
    PutText(out, strings);
    AppendPixels(out, random, 200 + random.below(600), 32); // a small icon
    return out;
}

Bytes Font(std::string_view seed, std::size_t bytes) {
    Random random(seed);
    Bytes out;
    PutText(out, "MZ");
    out.resize(64, 0);
    PutText(out, "NE FONTDIR Viewlark captions\r\n");
    // One byte a turn, so the loop ends exactly at `bytes` and needs no cut.
    while (out.size() < bytes) {
        // Glyph rows: mostly blank, with a few bits set.
        std::uint8_t row = random.below(3) == 0 ? random.byte() : 0;
        out.push_back(row);
    }
    return out;
}

Bytes ReadDocument(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    Bytes raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The iterators read from the buffer and leave the stream's state alone, so what this catches
    // is a document that could not be opened; an empty one passes.
    if (!in.eof() && !in)
        throw std::runtime_error(path.string() + ": cannot be read");
    Bytes out;
    for (std::uint8_t c : raw) {
        // Expects lines that end in LF alone: a CR already there is copied too, and CR LF would
        // become CR CR LF.
        if (c == '\n')
            out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

void Write(const fs::path &path, const Bytes &bytes) {
    // Creates OUT, FILTERS and FONTS when the first file goes into each.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error(path.string() + ": cannot be written");
}

// Each name becomes two files, GIF for example GIFIN.FLT and GIFOUT.FLT. Three letters keep these
// within the eight that DOS allows before the dot, and a name given twice would overwrite its own
// files.
constexpr std::string_view kFormats[] = {
    "GIF", "JPG", "PCX", "PNG", "BMP", "RLE", "DIB", "TIF", "TGA", "PCD", "WMF",
    "EPS", "IFF", "LBM", "PSD", "RAS", "SGI", "XBM", "XPM", "PPM", "PGM", "PBM",
    "ICO", "CUR", "MAC", "PCT", "IMG", "WPG", "CGM", "DXF", "CDR", "EMF", "JIF",
    "KDC", "FPX", "DCX", "MSP", "CUT", "PIC", "GEM", "HRZ", "SUN", "ART", "FLI",
};
static_assert(std::size(kFormats) == 44, "44 formats, a reader and a writer each");

} // namespace

// Returns 2 for a wrong call and 1 when a file cannot be read or written; the files written before
// the failure stay in OUT.
int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_files DOCS OUT\n");
        return 2;
    }
    try {
        const fs::path docs = argv[1], out = argv[2];
        for (const char *doc : {"quick", "readme", "order", "mci", "vendor"}) {
            std::string upper;
            // This arithmetic holds for the letters a to z only, so the names in the list must be
            // lower case without digits or signs.
            for (const char *c = doc; *c; ++c)
                upper += static_cast<char>(*c - 'a' + 'A');
            Write(out / (upper + ".TXT"), ReadDocument(docs / (std::string(doc) + ".txt")));
        }
        Write(out / "WHATSNEW.TXT", Text("WHATSNEW.TXT", "What is new in Viewlark", 14000));
        Write(out / "LICENSE.TXT", Text("LICENSE.TXT", "Viewlark licence agreement", 5200));
        Write(out / "TIPS.TXT", Text("TIPS.TXT", "Viewlark tips of the day", 6400));
        Bytes id;
        PutText(id, "Viewlark - picture viewer for Windows\r\nGIF JPEG PCX PNG BMP TIFF "
                    "Targa Photo CD\r\nView, print, convert, slide show. Shareware.\r\n");
        Write(out / "FILE_ID.DIZ", id);
        Write(out / "VLRK.HLP", Help(568256));
        Write(out / "SAMPLE.BMP", Bitmap("SAMPLE.BMP", 512, 384));
        Random palette("VLRK.PAL");
        Bytes pal;
        PutText(pal, "RIFF");
        // A RIFF size leaves out its own 8 bytes: 4 for "PAL ", 8 for the head of the data chunk,
        // 4 for version and count, 1024 for the colours, 1040 in all. The chunk's size below is
        // the last two, 1028.
        Le(pal).u32(4 + 8 + 4 + 256 * 4);
        PutText(pal, "PAL data");
        Le(pal).u32(4 + 256 * 4);
        Le(pal).u16(0x0300);
        Le(pal).u16(256);
        // The index is split into three bits of red, three of green and two of blue, each moved to
        // the top of its byte, with red in the lowest byte: 0x25 gives 0x00402020.
        for (unsigned i = 0; i < 256; ++i)
            Le(pal).u32((i & 0xE0) | ((i & 0x1C) << 11) | ((i & 0x03) << 22));
        Write(out / "VLRK.PAL", pal);

        for (std::string_view format : kFormats) {
            std::string f(format);
            Write(out / "FILTERS" / (f + "IN.FLT"), Filter(f + "IN.FLT", f, false));
            Write(out / "FILTERS" / (f + "OUT.FLT"), Filter(f + "OUT.FLT", f, true));
        }
        Write(out / "FONTS" / "VLRKSAN.FON", Font("VLRKSAN.FON", 31744));
        Write(out / "FONTS" / "VLRKSER.FON", Font("VLRKSER.FON", 34304));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "make_files: %s\n", e.what());
        return 1;
    }
    return 0;
}
