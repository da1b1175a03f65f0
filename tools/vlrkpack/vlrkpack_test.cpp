// vlrkpack_test.cpp -- building, embedding and listing payloads.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <zlib.h>

#include "formats/installer_mark.h"
#include "formats/res_image.h"
#include "payload/archive.h"
#include "tools/vlrkpack/pack.h"
#include "tools/vlrkpack/pe_fixture.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::byte>;
using pe_fixture::B;

// Each test works in a fresh folder of its own: root_ is the temporary folder and dir_ the product
// folder inside it. Payloads, installers and outputs belong in root_, beside the product, because
// whatever lies in dir_ would be collected as part of it and `build` refuses to write its output
// there.
class VlrkpackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the six X, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/vlrkpack-test-XXXXXX";
        root_ = mkdtemp(pattern);
        dir_ = root_ / "product";
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // With an error code, remove_all reports a failed deletion there and not by a
        // filesystem_error thrown out of TearDown.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // `relative` may name a subfolder, as in "ZFILTERS/B.FLT"; the folders on the way are created
    // first, and dir_ itself too if a test has removed it. The name reaches the file system byte
    // for byte, which the code page 1252 cases below depend on.
    void Write(const std::string &relative, std::string_view text) {
        fs::path path = dir_ / relative;
        fs::create_directories(path.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the next call already sees the whole file.
        std::ofstream(path, std::ios::binary) << text;
    }
    // A small product: the main program, plain files and two subfolders.
    void MakeProduct() {
        // The contents add up to 12 + 7 + 0 + 5000 + 8 + 4 = 5031 bytes, and the sizes expected in
        // the archive test follow from that. The files are deliberately not created in archive
        // order, and one is empty, so changing a name or a text here means recalculating the
        // totals there.
        Write("VLRK.EXE", "main program");
        Write("README.TXT", "read me");
        Write("A.TXT", "");
        Write("ZFILTERS/B.FLT", std::string(5000, 'b'));
        Write("ZFILTERS/A.FLT", "a filter");
        Write("FONTS/X.FON", "font");
    }
    // Runs the command line; returns the exit status, output in out_/err_.
    int Run(std::vector<std::string> args) {
        // The command line runs inside the test process with string streams for its output. out_
        // and err_ are overwritten by each call, so a check on them has to come before the next
        // Run.
        std::ostringstream out, err;
        int status = vlrkpack::Run(args, out, err);
        out_ = out.str();
        err_ = err.str();
        return status;
    }
    // Writes `bytes` to a file under the test folder and returns its path.
    std::string File(const std::string &name, const Bytes &bytes) {
        // The file gets no execute permission, so an installer made from it can only be executable
        // if `embed` sets the mode itself. Writing the same name again replaces the earlier
        // contents, which the table-driven tests rely on.
        fs::path path = root_ / name;
        vlrkpack::WriteFileBytes(path, bytes, fs::perms::owner_read | fs::perms::owner_write);
        return path.string();
    }

    fs::path root_, dir_;
    std::string out_, err_;
};

// Decompresses a payload with zlib directly, as a check independent of vlrkpack's own reader. The
// first four bytes are the little-endian length of the zlib stream behind them and are used as
// they stand, so callers must pass a payload whose length word is right. The checks are EXPECT
// because the ASSERT macros return without a value and do not compile in a function that returns
// one.
Bytes Inflate(const Bytes &payload) {
    std::uint32_t length = GetLittle32(reinterpret_cast<const BYTE *>(payload.data()));
    Bytes out(1 << 20);
    // Going in, `size` is the room in the buffer; coming out, it is the number of bytes produced.
    // An archive above 1 MiB would end in Z_BUF_ERROR, not Z_OK; the archives here are a few
    // kilobytes.
    uLongf size = out.size();
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef *>(out.data()), &size,
                         reinterpret_cast<const Bytef *>(payload.data() + 4), length),
              Z_OK);
    out.resize(size);
    return out;
}

// Checks the order of the entries, the bytes around the compressed stream, the start of the
// archive itself, and finally that the reader behind `list` agrees with the same numbers.
TEST_F(VlrkpackTest, BuildWritesTheArchiveInItsFixedOrder) {
    MakeProduct();
    auto files = vlrkpack::CollectProduct(dir_, "VLRK.EXE");
    std::vector<std::string> names;
    for (const auto &f : files)
        names.push_back(f.name);
    // The main program leads, the other files of the product folder follow by name, then the files
    // of the subfolders, FONTS before ZFILTERS and A.FLT before B.FLT. A file in a subfolder is
    // stored as file name, "!", folder name.
    EXPECT_EQ(names, (std::vector<std::string>{"VLRK.EXE", "A.TXT", "README.TXT", "X.FON!FONTS",
                                               "A.FLT!ZFILTERS", "B.FLT!ZFILTERS"}));

    Bytes payload = vlrkpack::BuildPayload(files);
    // The length word does not count its own four bytes.
    EXPECT_EQ(GetLittle32(reinterpret_cast<const BYTE *>(payload.data())), payload.size() - 4);
    // 0x78 0xDA is the zlib header for deflate with a 32 KiB window at the highest compression
    // level. Another level would still decompress, but would change these bytes.
    EXPECT_EQ(payload[4], std::byte{0x78});
    EXPECT_EQ(payload[5], std::byte{0xDA});

    // The archive, byte for byte, for the first entries.
    Bytes archive = Inflate(payload);
    // TotalSize of the six entries (VLRK.EXE 12 bytes, A.TXT 0, README.TXT 7,
    // X.FON!FONTS 4, A.FLT!ZFILTERS 8, B.FLT!ZFILTERS 5000).
    const std::uint32_t total = 5105;
    // The archive starts with a 16-bit entry count, low byte first, followed by the 32-bit
    // TotalSize. That total counts each entry's length byte, name, NUL and data, but not its size
    // field: 62 characters of names + 6 length bytes + 6 NULs + 5031 bytes of data = 5105.
    Bytes expected = {std::byte{6}, std::byte{0}};
    BYTE t[4];
    PutLittle32(t, total);
    for (BYTE b : t)
        expected.push_back(std::byte{b});
    // The length byte is 9 because it counts the NUL behind the 8 characters of VLRK.EXE. The
    // explicit 26 (1 + 8 + 1 + 4 + 12) keeps the string from ending at its first NUL.
    for (std::byte b : B(std::string("\x09VLRK.EXE\0\x0c\0\0\0main program", 26)))
        expected.push_back(b);
    ASSERT_GE(archive.size(), expected.size());
    EXPECT_EQ(Bytes(archive.begin(), archive.begin() + expected.size()), expected);

    vlrkpack::Listing listing = vlrkpack::InspectPayload(payload);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(listing.problems.empty()) << listing.problems.front();
    EXPECT_EQ(listing.total_size, total);
    // 5105 + 6 bytes of header + 6 entries of 4 size bytes = 5135.
    EXPECT_EQ(listing.decompressed, 5135u); // with the header and each entry's 32-bit size
}

TEST_F(VlrkpackTest, BuildIsByteIdenticalForTheSameFolder) {
    MakeProduct();
    std::string a = (root_ / "a.vlp").string(), b = (root_ / "b.vlp").string();
    ASSERT_EQ(Run({"build", dir_.string(), "--main", "VLRK.EXE", "-o", a}), 0) << err_;
    // Touching the files changes nothing that travels.
    fs::last_write_time(dir_ / "README.TXT", fs::file_time_type::clock::now());
    // The second run also names the main program by its full path where the first gave it relative
    // to the product folder; both forms must pick the same entry and give the same bytes.
    ASSERT_EQ(Run({"build", dir_.string(), "--main", (dir_ / "VLRK.EXE").string(), "-o", b}), 0)
        << err_;
    EXPECT_EQ(vlrkpack::ReadFileBytes(a), vlrkpack::ReadFileBytes(b));
}

TEST_F(VlrkpackTest, MainProgramInASubfolderComesFirst) {
    MakeProduct();
    auto files = vlrkpack::CollectProduct(dir_, "FONTS/X.FON");
    EXPECT_EQ(files.front().name, "X.FON!FONTS");
    // Still six entries: the main program is moved to the front, not listed there and again in its
    // folder.
    EXPECT_EQ(files.size(), 6u);
}

// Each case fills an empty product folder with a few files and expects CollectProduct to throw an
// Error with the text in `says`. The files have no contents, so the refusal comes from names,
// folders or the choice of main program.
TEST_F(VlrkpackTest, BuildRefusesWhatTheInstallerCannotInstall) {
    struct Case {
        const char *what;
        std::vector<std::string> files; // relative paths, empty contents
        const char *main;
        const char *says;
        std::string named = ""; // what the refusal must name
    };
    // One more letter, added in the first case, makes 50 and must be refused; the name as it
    // stands is accepted at the end of the test.
    const std::string long_name = std::string(46, 'N') + ".EX"; // 49 characters
    // The limit applies to the stored name, folder included: 44 letters and ".TXT" are 48
    // characters and would fit, but "!SUB" brings them to 52. Names count as equal when they
    // differ only in case, also for letters above 0x7F: in code page 1252, 0xC9 and 0xE9 are one
    // letter in upper and lower case, and so are 0xDE and 0xFE.
    const Case cases[] = {
        {"name of 50 characters", {"M.EXE", long_name + "E"}, "M.EXE", "at most 49"},
        {"subfolder pushes the name over 49",
         {"M.EXE", "SUB/" + std::string(44, 'N') + ".TXT"},
         "M.EXE",
         "at most 49"},
        {"two folder levels", {"M.EXE", "A/B/C.TXT"}, "M.EXE", "more than one level"},
        {"missing main program", {"A.TXT"}, "M.EXE", "main program"},
        {"main program outside the folder", {"A.TXT"}, "../A.TXT", "main program"},
        {"empty product", {}, "M.EXE", "no files"},
        {"colon in a name", {"M.EXE", "A:B.TXT"}, "M.EXE", "cannot hold \\ / :"},
        {"backslash in a name", {"M.EXE", "A\\B.TXT"}, "M.EXE", "cannot hold \\ / :"},
        {"star",
         {"M.EXE", "A*B.TXT"},
         "M.EXE",
         "cannot hold \\ / :",
         "/A*B.TXT: the name \"A*B.TXT\""},
        {"question mark", {"M.EXE", "Q?.TXT"}, "M.EXE", "cannot hold \\ / :", "/Q?.TXT"},
        {"bar", {"M.EXE", "P|Q.TXT"}, "M.EXE", "cannot hold \\ / :"},
        {"angle brackets", {"M.EXE", "LT<GT>.TXT"}, "M.EXE", "cannot hold \\ / :"},
        {"double quote", {"M.EXE", "Q\"T.TXT"}, "M.EXE", "cannot hold \\ / :"},
        {"trailing dot", {"M.EXE", "TRAIL."}, "M.EXE", "dot or blank at the end"},
        {"trailing blank", {"M.EXE", "TRAIL "}, "M.EXE", "dot or blank at the end"},
        {"folder with a trailing dot", {"M.EXE", "SUB./A.TXT"}, "M.EXE", "dot or blank", "/SUB.: "},
        {"control character", {"M.EXE", "A\x01.TXT"}, "M.EXE", "control characters", "/A\\x01.TXT"},
        {"tab", {"M.EXE", "A\tB.TXT"}, "M.EXE", "control characters", "\"A\\x09B.TXT\""},
        {"device name", {"M.EXE", "con.txt"}, "M.EXE", "device"},
        {"device as a folder", {"M.EXE", "LPT1/A.TXT"}, "M.EXE", "device"},
        {"port 0", {"M.EXE", "COM0.TXT"}, "M.EXE", "device"},
        {"superscript port", {"M.EXE", "com\xB9.log"}, "M.EXE", "device", "/com\xB9.log"},
        {"superscript printer", {"M.EXE", "LPT\xB3"}, "M.EXE", "device"},
        {"console input", {"M.EXE", "CONIN$"}, "M.EXE", "device"},
        {"console output as a folder", {"M.EXE", "conout$/A.TXT"}, "M.EXE", "device"},
        {"names equal in code page 1252",
         {"M.EXE", "\xC9.TXT", "\xE9.TXT"},
         "M.EXE",
         "same name",
         "\xE9.TXT and "},
        {"file and folder equal in code page 1252",
         {"M.EXE", "\xDEORN", "\xFEorn/A.TXT"},
         "M.EXE",
         "same name"},
        {"mark in a file name", {"M.EXE", "A!B.TXT"}, "M.EXE", "\"!\""},
        {"mark in a folder name", {"M.EXE", "S!T/A.TXT"}, "M.EXE", "\"!\""},
        {"names equal without case", {"M.EXE", "a.txt", "A.TXT"}, "M.EXE", "same name"},
        {"file and folder of one name", {"M.EXE", "DOCS", "docs/A.TXT"}, "M.EXE", "same name"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Files left from the case before could cause a refusal of their own and hide the one
        // under test. The folder is created here because the empty product writes no file that
        // would create it.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (const std::string &f : c.files)
            Write(f, "");
        try {
            // Called directly and not through Run, so the exception itself is seen. An exception
            // of another type is not caught here and fails the test.
            vlrkpack::CollectProduct(dir_, c.main);
            ADD_FAILURE() << "accepted";
        } catch (const vlrkpack::Error &e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            // It names the file (control characters shown) and the name.
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
    }
    // 49 characters is the limit, and it is fine.
    fs::remove_all(dir_);
    // The product folder has just been removed; Write creates it again on the way to the file.
    Write("M.EXE", "");
    Write(long_name, "");
    EXPECT_EQ(vlrkpack::CollectProduct(dir_, "M.EXE").size(), 2u);
}

TEST_F(VlrkpackTest, BuildRefusesAFileOf2GiB) {
    Write("M.EXE", "");
    std::ofstream(dir_ / "BIG.DAT").close();
    // 2^31 bytes is one more than the largest size a signed 32-bit number holds, 2147483647. The
    // constant is widened before the shift because 1 << 31 does not fit an int.
    fs::resize_file(dir_ / "BIG.DAT", std::uintmax_t{1} << 31); // sparse
    EXPECT_NE(Run({"build", dir_.string(), "--main", "M.EXE", "-o", (root_ / "p").string()}), 0);
    EXPECT_NE(err_.find("below 2^31"), std::string::npos) << err_;
    // The refusal must come without leaving an output file behind.
    EXPECT_FALSE(fs::exists(root_ / "p"));
}

TEST_F(VlrkpackTest, BuildRefusesMoreThan32767Entries) {
    Write("M.EXE", "");
    // The loop makes 32766 files, F1 to F32766; with M.EXE that is 32767, the largest count
    // accepted and the largest signed 16-bit number. ONEMORE then takes it one over.
    for (int i = 1; i < 32767; ++i)
        std::ofstream(dir_ / ("F" + std::to_string(i))).close();
    EXPECT_EQ(vlrkpack::CollectProduct(dir_, "M.EXE").size(), 32767u);
    std::ofstream(dir_ / "ONEMORE").close();
    EXPECT_THROW(vlrkpack::CollectProduct(dir_, "M.EXE"), vlrkpack::Error);
}

TEST_F(VlrkpackTest, LengthOptionWritesTheGivenLength) {
    MakeProduct();
    std::string p = (root_ / "p.vlp").string();
    // --length replaces only the length word: it reads 0 while the zlib stream behind it is
    // written as usual, which the 0x78 below confirms.
    ASSERT_EQ(Run({"build", dir_.string(), "--main", "VLRK.EXE", "-o", p, "--length", "0"}), 0);
    Bytes payload = vlrkpack::ReadFileBytes(p);
    EXPECT_EQ(GetLittle32(reinterpret_cast<const BYTE *>(payload.data())), 0u);
    EXPECT_EQ(payload[4], std::byte{0x78});
    // A negative length is a mistake in the command line and ends with status 2; the tests expect
    // 1 where the options are well formed but the files are refused.
    EXPECT_EQ(Run({"build", dir_.string(), "--main", "VLRK.EXE", "-o", p, "--length", "-1"}), 2);
}

// ---- list ----

Bytes GoodArchive() {
    // Two entries of 7 and 3000 bytes, the second in subfolder SUB. The result is the archive
    // before compression, so a test can compress it with a length of its choice or compare it with
    // what comes out of a damaged stream.
    std::vector<vlrkpack::MemoryEntry> entries = {{"MAIN.EXE", B("program")},
                                                  {"DATA.BIN!SUB", Bytes(3000, std::byte{7})}};
    return vlrkpack::ArchiveBytes(entries);
}

TEST_F(VlrkpackTest, ListShowsEntriesAndVerifiesTheStream) {
    std::string path = File("good.vlp", vlrkpack::CompressPayload(GoodArchive()));
    ASSERT_EQ(Run({"list", path}), 0) << err_;
    EXPECT_NE(out_.find("         7  MAIN.EXE\n"), std::string::npos) << out_;
    EXPECT_NE(out_.find("      3000  DATA.BIN!SUB\n"), std::string::npos) << out_;
    // The sum line counts the files' data alone, 7 + 3000, unlike TotalSize in the archive header,
    // which includes the names.
    EXPECT_NE(out_.find("      3007  2 files\n"), std::string::npos) << out_;
    EXPECT_NE(out_.find("No errors detected"), std::string::npos) << out_;
}

TEST_F(VlrkpackTest, ListOfAFlippedByteFails) {
    Bytes payload = vlrkpack::CompressPayload(GoodArchive());
    // A flip anywhere in the stream is caught, unless it falls on bits that
    // deflate does not use (padding, an unused code length): then the data
    // comes out unchanged.
    const Bytes archive = GoodArchive();
    // Starts behind the length word, so that every flip lands in the zlib stream and Inflate can
    // still go by the length.
    for (std::size_t at = 4; at < payload.size(); ++at) {
        Bytes damaged = payload;
        damaged[at] ^= std::byte{0x01};
        vlrkpack::Listing listing = vlrkpack::InspectPayload(damaged);
        // No complaint is acceptable only if the damaged stream still decompresses to the very
        // same archive.
        if (listing.problems.empty()) {
            EXPECT_EQ(Inflate(damaged), archive) << "flipped byte " << at;
        }
    }
    // The last four bytes are the Adler-32 of the archive. They have no unused bits, so here a
    // flip must be reported without exception.
    for (std::size_t from_end = 1; from_end <= 4; ++from_end) {
        Bytes damaged = payload;
        damaged[payload.size() - from_end] ^= std::byte{0x01};
        EXPECT_FALSE(vlrkpack::InspectPayload(damaged).problems.empty()) << from_end;
    }
    Bytes damaged = payload;
    damaged.back() ^= std::byte{0x40}; // the last byte of the Adler-32
    EXPECT_EQ(Run({"list", File("bad.vlp", damaged)}), 1);
    EXPECT_NE(err_.find("Adler-32"), std::string::npos) << err_;
}

// Damages one thing per case and looks for its message in what `list` prints. The search is for a
// part of the output, so further complaints about the same payload do no harm.
TEST_F(VlrkpackTest, ListSaysWhatIsWrong) {
    auto with_header = [](std::uint16_t count, std::uint32_t total, std::string_view rest) {
        // Builds the 6-byte archive header by hand, count then total, and puts `rest` behind it
        // unchecked, so a case can describe entries that ArchiveBytes would not produce.
        Bytes out(6);
        PutLittle16(reinterpret_cast<BYTE *>(out.data()), count);
        PutLittle32(reinterpret_cast<BYTE *>(out.data()) + 2, total);
        for (std::byte b : B(rest))
            out.push_back(b);
        return vlrkpack::CompressPayload(out);
    };
    Bytes good = vlrkpack::CompressPayload(GoodArchive());
    // Cuts three of the four Adler-32 bytes. The length word is then lowered to match, otherwise
    // the payload would be refused for its length before the stream's end matters.
    Bytes truncated(good.begin(), good.end() - 3);
    PutLittle32(reinterpret_cast<BYTE *>(truncated.data()),
                static_cast<std::uint32_t>(truncated.size() - 4));
    // The right length is size - 4, so size - 3 promises one byte more than the file has.
    Bytes too_long = good;
    PutLittle32(reinterpret_cast<BYTE *>(too_long.data()),
                static_cast<std::uint32_t>(good.size() - 3));
    // Here the extra byte is really there: the payload has grown by one, so good.size() - 3 is its
    // correct length and the fault lies behind the end of the zlib stream.
    Bytes extra_compressed = good;
    extra_compressed.push_back(std::byte{0});
    PutLittle32(reinterpret_cast<BYTE *>(extra_compressed.data()),
                static_cast<std::uint32_t>(good.size() - 3));
    std::vector<vlrkpack::MemoryEntry> two = {{"A", B("x")}, {"B", B("y")}};
    std::vector<vlrkpack::MemoryEntry> bad_name = {{"..!SUB", B("x")}};
    std::vector<vlrkpack::MemoryEntry> twice = {{"A.TXT", B("x")}, {"a.txt", B("y")}};

    // Literals with NULs inside carry an explicit length, for example 8 for one length byte, "A",
    // NUL, four size bytes and "x". They are split after "\x02" because A and B are hexadecimal
    // digits and would be read as part of the escape. A name length of 51 is the first one too
    // many: 49 characters and the NUL make 50.
    struct Case {
        const char *what;
        Bytes payload;
        const char *says;
    } cases[] = {
        {"length larger than the file", too_long, "larger than"},
        {"truncated stream", truncated, "cut short"},
        {"bytes behind the stream's end", extra_compressed, "follow the end of the zlib"},
        {"length 0", vlrkpack::CompressPayload(GoodArchive(), 0u), "header is cut short"},
        {"count above the entries",
         with_header(2, 0,
                     std::string("\x02"
                                 "A\0\x01\0\0\0x",
                                 8)),
         "ends before entry 2 of 2"},
        {"count below the entries", vlrkpack::CompressPayload([&] {
             // Byte 0 is the low byte of the entry count. Lowering it from 2 to 1 leaves the
             // second entry in the archive with nothing that announces it.
             Bytes a = vlrkpack::ArchiveBytes(two);
             a[0] = std::byte{1};
             return a;
         }()),
         "follow the last entry"},
        {"name length 0", with_header(1, 0, std::string("\0", 1)), "name length 0"},
        {"name length 51", with_header(1, 0, "\x33"), "name length 51"},
        {"no NUL",
         with_header(1, 0,
                     "\x02"
                     "AB"),
         "no NUL"},
        {"inside the name",
         with_header(1, 0,
                     "\x05"
                     "AB"),
         "inside the name"},
        {"inside the size",
         with_header(1, 0,
                     std::string("\x02"
                                 "A\0\x01\0",
                                 5)),
         "inside the size"},
        {"inside the data",
         with_header(1, 0,
                     std::string("\x02"
                                 "A\0\x09\0\0\0xy",
                                 9)),
         "inside the data"},
        {"refused name", vlrkpack::CompressPayload(vlrkpack::ArchiveBytes(bad_name)),
         "refuses the name"},
        {"name twice", vlrkpack::CompressPayload(vlrkpack::ArchiveBytes(twice)), "comes again"},
        {"TotalSize", vlrkpack::CompressPayload(vlrkpack::ArchiveBytes(two, 99)), "TotalSize 99"},
        {"short file", B("ab"), "neither an installer"},
        {"empty file", B(""), "neither an installer"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run({"list", File("case.vlp", c.payload)}), 1);
        EXPECT_NE(err_.find(c.says), std::string::npos) << err_;
    }
}

// A downloaded installer's names reach the terminal escaped: a name that
// clears the screen or retitles the window is shown, never obeyed.
TEST_F(VlrkpackTest, ListShowsNamesWithControlBytesEscaped) {
    std::vector<vlrkpack::MemoryEntry> odd = {{"MAIN.EXE", B("m")},
                                              {"RE\x1B[2JAD.TXT", B("r")},
                                              {"\x1B]0;x\x07.TXT", B("t")},
                                              {"\xE9T\xC9.TXT", B("e")}};
    // These names are refused by the reader, so they also appear in the complaints on err_, which
    // must be escaped just like the listing. 0x9B is a control character as a single byte, without
    // an ESC before it.
    std::vector<vlrkpack::MemoryEntry> refused = {{"CON\x9B", B("c")}, {"..!\x1B", B("x")}};
    for (const auto &entries : {odd, refused}) {
        Run({"list", File("odd.vlp", vlrkpack::CompressPayload(vlrkpack::ArchiveBytes(entries)))});
        // Apart from line ends, only printable ASCII, 0x20 to 0x7E, may come out; bytes above 0x7F
        // are held to this too.
        for (const std::string &text : {out_, err_})
            for (char c : text)
                EXPECT_TRUE(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 &&
                                          static_cast<unsigned char>(c) < 0x7F))
                    << "byte " << static_cast<int>(static_cast<unsigned char>(c)) << " in " << text;
    }
    // The loop ended with the refused names, so the first set is listed once more before its
    // output is checked. A plain name is printed as it is; one with escaped bytes is put in
    // quotes.
    Run({"list", File("odd.vlp", vlrkpack::CompressPayload(vlrkpack::ArchiveBytes(odd)))});
    EXPECT_NE(out_.find("         1  MAIN.EXE\n"), std::string::npos) << out_;
    EXPECT_NE(out_.find("  \"RE\\x1B[2JAD.TXT\"\n"), std::string::npos) << out_;
    EXPECT_NE(out_.find("  \"\\xE9T\\xC9.TXT\"\n"), std::string::npos) << out_;
}

// ---- embed ----

formats::ResEntry Resource(std::uint16_t type, std::uint16_t name, const Bytes &data) {
    formats::ResEntry e;
    e.type = formats::IntResource(type);
    e.name = formats::IntResource(name);
    e.data = data;
    return e;
}

// The wizard's dialogs after the first, which every installer needs.
const Bytes kLaterDialog = B("a later dialog");
std::vector<formats::ResEntry> LaterDialogs() {
    return {Resource(5, 210, kLaterDialog), Resource(5, 220, kLaterDialog),
            Resource(5, 230, kLaterDialog), Resource(5, 240, kLaterDialog)};
}

// Follows one Linux installer through three steps: a payload put into a bare program, a second
// payload put into that result, and the payload taken out again. The program's bytes must stay the
// same at the front of the file, with one resource image behind them.
TEST_F(VlrkpackTest, EmbedReplacesThePayloadEntry) {
    Bytes dialog = B("dialog 200"), old_payload = B("old payload"), other_512 = B("other");
    std::vector<formats::ResEntry> base = {Resource(5, 200, dialog)};
    for (const formats::ResEntry &e : LaterDialogs())
        base.push_back(e);
    base.push_back(Resource(512, 301, old_payload));
    base.push_back(Resource(512, 302, other_512));
    std::string res = File("vlrk.res", formats::WriteResImage(base));
    // The literal is split because E is a hexadecimal digit and would extend the \x7f escape.
    // ELF's magic makes this a Linux program and the mark makes it an installer that `embed`
    // accepts.
    Bytes program = B("\x7f"
                      "ELF the installer's code " VLRK_INSTALLER_MARK);
    std::string bare = File("bare", program);
    Bytes payload = vlrkpack::CompressPayload(GoodArchive());
    std::string vlp = File("p.vlp", payload);
    std::string out = (root_ / "setup").string();

    ASSERT_EQ(Run({"embed", "--installer", bare, "--resources", res, "--payload", vlp, "-o", out}),
              0)
        << err_;
    Bytes made = vlrkpack::ReadFileBytes(out);
    EXPECT_EQ(Bytes(made.begin(), made.begin() + program.size()), program);
    auto image = formats::FindAppendedImage(made);
    ASSERT_TRUE(image);
    auto entries = formats::ParseResImage(*image);
    ASSERT_TRUE(entries);
    // Seven entries went in and seven come out: the old 512/301 is removed, which moves 512/302
    // from index 6 to 5, and the new payload is added at the end.
    ASSERT_EQ(entries->size(), 7u);
    EXPECT_EQ(Bytes((*entries)[0].data.begin(), (*entries)[0].data.end()), dialog);
    EXPECT_EQ((*entries)[5].name.id, 302);
    EXPECT_EQ(Bytes((*entries)[6].data.begin(), (*entries)[6].data.end()), payload);
    // The bare file was written without execute permission, so the mode is set by `embed` and not
    // copied from its input.
    EXPECT_EQ(fs::status(out).permissions() & fs::perms::all, static_cast<fs::perms>(0755));
    EXPECT_EQ(Run({"list", out}), 0) << err_;

    // Embedding again into the result, from its own image: one payload, the new one.
    Bytes second = vlrkpack::CompressPayload(
        vlrkpack::ArchiveBytes(std::vector<vlrkpack::MemoryEntry>{{"NEW.EXE", B("new")}}));
    std::string out2 = (root_ / "setup2").string();
    // No --resources this time: the entries come from the image already in the installer. The new
    // image must replace the old one, so the count stays at 7.
    ASSERT_EQ(Run({"embed", "--installer", out, "--payload", File("q.vlp", second), "-o", out2}),
              0);
    Bytes made2 = vlrkpack::ReadFileBytes(out2);
    EXPECT_EQ(Bytes(made2.begin(), made2.begin() + program.size()), program);
    EXPECT_EQ(vlrkpack::InspectPayload(vlrkpack::FindPayload(made2, out2)).entries.at(0).name,
              "NEW.EXE");
    EXPECT_EQ(formats::ParseResImage(*formats::FindAppendedImage(made2))->size(), 7u);

    // --no-payload keeps everything else.
    ASSERT_EQ(Run({"embed", "--installer", out, "--no-payload", "-o", out2}), 0);
    made2 = vlrkpack::ReadFileBytes(out2);
    // The seven entries without the payload; 512/302 shares its type but stays.
    EXPECT_EQ(formats::ParseResImage(*formats::FindAppendedImage(made2))->size(), 6u);
    EXPECT_NE(Run({"list", out2}), 0);
    EXPECT_NE(err_.find("carries no payload"), std::string::npos) << err_;
}

TEST_F(VlrkpackTest, EmbedNeedsExactlyOnePayloadChoice) {
    std::string bare = File("bare", B("\x7f"
                                      "ELF " VLRK_INSTALLER_MARK));
    std::string vlp = File("p.vlp", vlrkpack::CompressPayload(GoodArchive()));
    std::string out = (root_ / "o").string();
    // Status 2 for the wrong number of choices: first neither --payload nor --no-payload, then
    // both. The third run has valid options but gives a payload as the .res file, which is a
    // failure of the input and ends with 1.
    EXPECT_EQ(Run({"embed", "--installer", bare, "-o", out}), 2);
    EXPECT_EQ(Run({"embed", "--installer", bare, "--payload", vlp, "--no-payload", "-o", out}), 2);
    EXPECT_EQ(Run({"embed", "--installer", bare, "--resources", vlp, "--payload", vlp, "-o", out}),
              1);
    EXPECT_NE(err_.find("not a valid .res"), std::string::npos) << err_;
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(VlrkpackTest, BuildRefusesLinksOutOfTheFolderAndOutputInsideIt) {
    MakeProduct();
    std::ofstream(root_ / "secret.txt") << "not the product's";
    // The link counts as a file of its own, so the product goes from six entries to the seven
    // expected below.
    fs::create_symlink(dir_ / "README.TXT", dir_ / "ALSO.TXT"); // stays inside: followed
    ASSERT_EQ(Run({"build", dir_.string(), "--main", "VLRK.EXE", "-o", (root_ / "a").string()}), 0)
        << err_;
    EXPECT_NE(out_.find("7 entries"), std::string::npos) << out_;

    struct Case {
        const char *what;
        fs::path link, target;
    } cases[] = {{"a file", dir_ / "SECRET.TXT", root_ / "secret.txt"},
                 {"a folder", dir_ / "OUTSIDE", root_},
                 {"a file in a subfolder", dir_ / "FONTS" / "S.FON", "/etc/passwd"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The target comes first in create_symlink, the link second. The folder case points at
        // root_, which contains the product folder itself.
        fs::create_symlink(c.target, c.link);
        fs::path out = root_ / "b";
        EXPECT_EQ(Run({"build", dir_.string(), "--main", "VLRK.EXE", "-o", out.string()}), 1);
        EXPECT_NE(err_.find(c.link.string() + ": a symbolic link that leads out of the product"),
                  std::string::npos)
            << err_;
        EXPECT_FALSE(fs::exists(out));
        // Removes the link and not what it points to. Left in place, it would make the next case
        // fail for the wrong reason.
        fs::remove(c.link);
    }

    // The second path goes into FONTS and back out, so it has to be recognised as lying inside the
    // product folder despite the detour.
    for (fs::path inside : {dir_ / "setup.vlp", dir_ / "FONTS" / ".." / "x.vlp"}) {
        SCOPED_TRACE(inside.string());
        EXPECT_EQ(Run({"build", dir_.string(), "--main", "VLRK.EXE", "-o", inside.string()}), 1);
        EXPECT_NE(err_.find("inside the product folder"), std::string::npos) << err_;
        EXPECT_FALSE(fs::exists(inside));
    }
}

// ---- Windows installers ----

pe_fixture::Bytes WindowsInstaller(pe_fixture::Layout layout = {}) {
    // The code is overwritten whatever the caller gave, so the result carries the mark every time.
    // A test that needs a program without it calls pe_fixture::Make itself.
    layout.code = "code " VLRK_INSTALLER_MARK;
    // A caller's resources are kept as they are; the default set, five dialogs and a manifest, is
    // used only when there are none.
    if (layout.resources.empty())
        layout.resources = {pe_fixture::Res(pe::Number(5), pe::Number(200), 0x409, "dialog 200"),
                            pe_fixture::Res(pe::Number(5), pe::Number(210), 0x409, "dialog"),
                            pe_fixture::Res(pe::Number(5), pe::Number(220), 0x409, "dialog"),
                            pe_fixture::Res(pe::Number(5), pe::Number(230), 0x409, "dialog"),
                            pe_fixture::Res(pe::Number(5), pe::Number(240), 0x409, "dialog"),
                            pe_fixture::Res(pe::Number(24), pe::Number(1), 0x409, "<manifest/>")};
    return pe_fixture::Make(layout);
}

TEST_F(VlrkpackTest, EmbedWritesAWindowsInstaller) {
    std::string bare = File("bare.exe", WindowsInstaller());
    Bytes payload = vlrkpack::CompressPayload(GoodArchive());
    std::string vlp = File("p.vlp", payload), out = (root_ / "setup.exe").string();
    ASSERT_EQ(Run({"embed", "--installer", bare, "--payload", vlp, "-o", out}), 0) << err_;
    // An unsigned installer gives no warning; the signed one further down does.
    EXPECT_EQ(err_, "");
    Bytes made = vlrkpack::ReadFileBytes(out);
    auto resources = pe::ReadResources(made);
    // Six resources and the payload. The tree lists types in ascending order, so the five dialogs
    // of type 5 take indexes 0 to 4, type 24 index 5 and the payload, type 512, index 6.
    ASSERT_EQ(resources.size(), 7u);
    EXPECT_EQ(resources[0].data, B("dialog 200"));
    EXPECT_EQ(resources[5].type, pe::Number(24));
    EXPECT_EQ(resources[6].type, pe::Number(512));
    EXPECT_EQ(resources[6].name, pe::Number(301));
    EXPECT_EQ(resources[6].data, payload);
    EXPECT_EQ(Run({"list", out}), 0) << err_;
    EXPECT_NE(out_.find("      3000  DATA.BIN!SUB\n"), std::string::npos) << out_;

    // Again into the result: the payload replaced, not added.
    Bytes second = vlrkpack::CompressPayload(
        vlrkpack::ArchiveBytes(std::vector<vlrkpack::MemoryEntry>{{"NEW.EXE", B("new")}}));
    std::string out2 = (root_ / "setup2.exe").string();
    ASSERT_EQ(Run({"embed", "--installer", out, "--payload", File("q.vlp", second), "-o", out2}),
              0);
    resources = pe::ReadResources(vlrkpack::ReadFileBytes(out2));
    ASSERT_EQ(resources.size(), 7u);
    EXPECT_EQ(resources[6].data, second);
    // --no-payload takes it out again: the bare installer, byte for byte.
    ASSERT_EQ(Run({"embed", "--installer", out2, "--no-payload", "-o", out2}), 0);
    EXPECT_EQ(vlrkpack::ReadFileBytes(out2), vlrkpack::ReadFileBytes(bare));

    // --resources: the entries of the image, and the payload.
    Bytes dialog = B("dialog 200 of the image");
    std::vector<formats::ResEntry> image = LaterDialogs();
    image.insert(image.begin(), Resource(5, 200, dialog));
    ASSERT_EQ(Run({"embed", "--installer", bare, "--resources",
                   File("r.res", formats::WriteResImage(image)), "--payload", vlp, "-o", out}),
              0)
        << err_;
    resources = pe::ReadResources(vlrkpack::ReadFileBytes(out));
    // The image's five dialogs and the payload. The installer's own type 24 resource is gone,
    // since the image takes the place of what the installer carried.
    ASSERT_EQ(resources.size(), 6u);
    EXPECT_EQ(resources[0].data, dialog);
    EXPECT_EQ(resources[5].data, payload);
}

// The notices of the code linked into the Windows installer stay with it
// when --resources gives other dialogs: an installer handed on carries them.
TEST_F(VlrkpackTest, EmbedWithResourcesKeepsTheInstallersNotices) {
    // The layout brings its own resources, so WindowsInstaller does not add its default set; the
    // five dialogs have to be given here.
    pe_fixture::Layout layout;
    for (std::uint16_t n : {200, 210, 220, 230, 240})
        layout.resources.push_back(pe_fixture::Res(pe::Number(5), pe::Number(n), 0x409, "dialog"));
    layout.resources.push_back(
        pe_fixture::Res(pe::Number(10), pe::Name("NOTICES"), 0x409, "zlib and isa-l"));
    std::string bare = File("bare.exe", WindowsInstaller(layout));
    std::string vlp = File("p.vlp", vlrkpack::CompressPayload(GoodArchive()));
    std::string out = (root_ / "setup.exe").string();
    // Reads the output file afresh on each call and collects every match, so notices kept twice
    // would show up as two elements and fail the comparison.
    auto notices = [&out] {
        std::vector<Bytes> found;
        for (const pe::Resource &r : pe::ReadResources(vlrkpack::ReadFileBytes(out)))
            if (r.type == pe::Number(10) && r.name == pe::Name("NOTICES"))
                found.push_back(r.data);
        return found;
    };
    Bytes dialog = B("dialog 200 of the image");
    std::vector<formats::ResEntry> image = LaterDialogs();
    image.insert(image.begin(), Resource(5, 200, dialog));
    std::string res = File("r.res", formats::WriteResImage(image));
    ASSERT_EQ(Run({"embed", "--installer", bare, "--resources", res, "--payload", vlp, "-o", out}),
              0)
        << err_;
    EXPECT_EQ(notices(), std::vector<Bytes>{B("zlib and isa-l")});
    // An image with notices of its own gives them, once.
    formats::ResEntry own;
    // Same type and name as the installer's notices. The image's text must then be the only one
    // left, not stand beside the installer's.
    own.type = formats::IntResource(10);
    own.name = formats::ResId{false, 0, "NOTICES"};
    Bytes text = B("the image's notices");
    own.data = text;
    image.push_back(own);
    res = File("r2.res", formats::WriteResImage(image));
    ASSERT_EQ(Run({"embed", "--installer", bare, "--resources", res, "--payload", vlp, "-o", out}),
              0)
        << err_;
    EXPECT_EQ(notices(), std::vector<Bytes>{text});
}

TEST_F(VlrkpackTest, EmbedIntoASignedInstallerDropsTheSignature) {
    pe_fixture::Layout layout;
    layout.certificate = Bytes(512, std::byte{0x30});
    std::string signed_exe = File("signed.exe", WindowsInstaller(layout));
    std::string vlp = File("p.vlp", vlrkpack::CompressPayload(GoodArchive()));
    std::string out = (root_ / "setup.exe").string();
    // Losing the signature is a warning and not an error: the installer is written and the status
    // is 0. The message has to name both the signed input and the output that needs signing again.
    ASSERT_EQ(Run({"embed", "--installer", signed_exe, "--payload", vlp, "-o", out}), 0) << err_;
    EXPECT_NE(err_.find("warning: " + signed_exe + " was signed"), std::string::npos) << err_;
    EXPECT_NE(err_.find("sign " + out + " again"), std::string::npos) << err_;
    Bytes made = vlrkpack::ReadFileBytes(out);
    // The size field of data directory 4, the certificate table, must be zero in the result.
    EXPECT_EQ(pe_fixture::Get32(made, pe_fixture::Directory(4) + 4), 0u);
    // A signed installer's payload is found through its headers.
    EXPECT_EQ(Run({"list", signed_exe}), 1);
    EXPECT_NE(err_.find("carries no payload"), std::string::npos) << err_;
}

TEST_F(VlrkpackTest, EmbedRefusesWhatIsNotOursAndWritesNothing) {
    Bytes payload = vlrkpack::CompressPayload(GoodArchive());
    // WindowsInstaller gives this one the mark as well, so what is refused is the 32-bit format
    // alone.
    pe_fixture::Layout pe32;
    pe32.pe32 = true;
    pe_fixture::Layout foreign;
    // Has a dialog 200 like an installer but no mark, so the resources alone must not be enough to
    // pass.
    foreign.code = "someone else's program";
    foreign.resources = {pe_fixture::Res(pe::Number(5), pe::Number(200), 0, "dialog")};
    Bytes length_beyond = payload;
    // Only the length word is changed; the stream behind it is intact. `embed` has to inspect a
    // payload before using it, and the messages expected here are the ones `list` gives.
    PutLittle32(reinterpret_cast<BYTE *>(length_beyond.data()), 1000000);
    std::vector<vlrkpack::MemoryEntry> two = {{"A", B("x")}, {"B", B("y")}};
    struct Case {
        const char *what;
        Bytes installer, payload;
        const char *says;
    } cases[] = {
        {"a text file", B("#!/bin/sh\necho hello\n"), payload,
         "neither a Linux nor a Windows installer of Viewlark Setup"},
        {"an empty installer", B(""), payload, "neither a Linux nor a Windows installer"},
        {"another Linux program",
         B("\x7f"
           "ELF other"),
         payload, "a Linux program, but not Viewlark Setup's installer"},
        {"another Windows program", pe_fixture::Make(foreign), payload,
         "a Windows program, but not Viewlark Setup's installer"},
        {"a 32-bit Windows program", WindowsInstaller(pe32), payload, "not a 64-bit (PE32+)"},
        {"a text file as payload", WindowsInstaller(), B("README: read me first\r\n"),
         "not a payload the installer can read"},
        {"an empty payload", WindowsInstaller(), B(""), "too short to hold its compressed length"},
        {"a length word beyond the file", WindowsInstaller(), length_beyond, "larger than"},
        {"counts that do not add up", WindowsInstaller(),
         vlrkpack::CompressPayload(vlrkpack::ArchiveBytes(two, 99)), "TotalSize 99"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both inputs are written anew under the same names for each case, while out.exe must not
        // appear in any of them.
        std::string installer = File("installer", c.installer), vlp = File("p.vlp", c.payload);
        fs::path out = root_ / "out.exe";
        EXPECT_EQ(Run({"embed", "--installer", installer, "--payload", vlp, "-o", out.string()}),
                  1);
        EXPECT_NE(err_.find(c.says), std::string::npos) << err_;
        EXPECT_FALSE(fs::exists(out));
    }
}

} // namespace
