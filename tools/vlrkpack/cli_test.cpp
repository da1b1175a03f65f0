// cli_test.cpp -- vlrkpack's command line: help, the bare installers that
// --target finds, and errors that say what to do.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "formats/installer_mark.h"
#include "formats/res_image.h"
#include "tools/vlrkpack/pack.h"
#include "tools/vlrkpack/pe_fixture.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::byte>;
using pe_fixture::B;

const Bytes kLinuxBare = B("\x7f"
                           "ELF the bare installer " VLRK_INSTALLER_MARK);

// A resource image with the wizard's dialogs, or those of `numbers`.
Bytes DialogImage(std::vector<std::uint16_t> numbers = {200, 210, 220, 230, 240}) {
    static const Bytes dialog = B("a dialog");
    std::vector<formats::ResEntry> entries;
    for (std::uint16_t n : numbers) {
        formats::ResEntry e;
        e.type = formats::IntResource(formats::kRtDialog);
        e.name = formats::IntResource(n);
        e.data = dialog;
        entries.push_back(e);
    }
    return formats::WriteResImage(entries);
}

Bytes WindowsBare() {
    pe_fixture::Layout layout;
    layout.code = "code " VLRK_INSTALLER_MARK;
    for (std::uint16_t n : {200, 210, 220, 230, 240})
        layout.resources.push_back(pe_fixture::Res(pe::Number(5), pe::Number(n), 0x409, "dialog"));
    return pe_fixture::Make(layout);
}

class CliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/vlrkpack-cli-XXXXXX";
        root_ = mkdtemp(pattern);
        product_ = root_ / "product";
        Write(product_ / "VLRK.EXE", B("main program"));
        Write(product_ / "HELP" / "INDEX.TXT", B("help"));
        ASSERT_EQ(Run({"build", product_.string(), "--main", "VLRK.EXE", "-o", Vlp()}), 0) << err_;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    static void Write(const fs::path &path, const Bytes &bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    int Run(std::vector<std::string> args, const fs::path &program_dir = {}) {
        std::ostringstream out, err;
        int status = vlrkpack::Run(args, out, err, program_dir);
        out_ = out.str();
        err_ = err.str();
        return status;
    }
    std::string Vlp() const { return (root_ / "product.vlp").string(); }
    bool Says(const std::string &text) const { return err_.find(text) != std::string::npos; }

    fs::path root_, product_;
    std::string out_, err_;
};

TEST_F(CliTest, HelpIsPrintedAndExitsZero) {
    struct Case {
        std::vector<std::string> args;
        const char *shows; // a line of what is printed
    } cases[] = {
        {{"-h"}, "       vlrkpack list FILE\n"},
        {{"--help"}, "usage: vlrkpack build DIR"},
        {{"help"}, "More: vlrkpack help COMMAND"},
        {{"help", "embed"}, "--target windows"},
        {{"help", "--help"}, "usage: vlrkpack help [COMMAND]\n"},
        {{"build", "--help"}, "--main FILE"},
        {{"embed", "-h"}, "--no-payload"},
        {{"list", "--help"}, "usage: vlrkpack list FILE\n"},
        {{"notices", "-h"}, "its resource NOTICES"},
        // after other options too, whatever they are
        {{"embed", "--payload", "x.vlp", "--help"}, "--resources RES"},
        {{"build", "DIR", "--bogus", "-h"}, "-o PAYLOAD"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
        EXPECT_EQ(Run(c.args), 0);
        EXPECT_NE(out_.find(c.shows), std::string::npos) << out_;
        EXPECT_EQ(err_, "");
        std::istringstream lines(out_);
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(line.size(), 80u) << line; // an 80-column terminal
    }
    // A command's help is its own, not every command's.
    Run({"list", "-h"});
    EXPECT_EQ(out_.find("embed"), std::string::npos) << out_;
}

TEST_F(CliTest, UsageErrorsExitTwoWithTheCommandsUsage) {
    struct Case {
        std::vector<std::string> args;
        const char *says;
        bool whole_usage; // every command's usage, not one
    } cases[] = {
        {{}, "usage: vlrkpack build", true},
        {{"pack"}, "unknown command pack", true},
        {{"help", "pack"}, "help takes one of the commands", true},
        {{"build", "--main"}, "--main needs a value", false},
        {{"embed", "--target", "mac", "--no-payload", "-o", "x"},
         "--target takes linux or windows",
         false},
        {{"embed", "--target", "linux", "--installer", "i", "--no-payload", "-o", "x"},
         "--target or --installer, not both",
         false},
        {{"embed", "--no-payload", "-o", "x"}, "needs --target linux, --target windows", false},
        {{"notices", "setup.exe"}, "notices takes no words", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.says);
        EXPECT_EQ(Run(c.args), 2);
        EXPECT_TRUE(Says(c.says)) << err_;
        EXPECT_EQ(Says("vlrkpack list FILE"), c.whole_usage) << err_;
        EXPECT_EQ(out_, "");
    }
}

// The layouts vlrkpack lives in: installed (bin/ beside lib/vlrkpack/), and
// a host build folder beside the Windows build.
TEST_F(CliTest, TargetFindsTheBareInstallers) {
    struct Layout {
        const char *what;
        fs::path program_dir, linux_bare, res, windows_bare;
    } layouts[] = {
        {"installed", root_ / "usr/bin", root_ / "usr/lib/vlrkpack/vlrksetup-bare",
         root_ / "usr/lib/vlrkpack/vlrk.res", root_ / "usr/lib/vlrkpack/vlrksetup.exe"},
        {"a build folder", root_ / "build/release", root_ / "build/release/vlrksetup-bare",
         root_ / "build/release/vlrk.res", root_ / "build/windows/bare/vlrksetup.exe"},
    };
    const Bytes windows = WindowsBare(), res = DialogImage();
    for (const Layout &l : layouts) {
        SCOPED_TRACE(l.what);
        fs::create_directories(l.program_dir);
        Write(l.linux_bare, kLinuxBare);
        Write(l.res, res);
        Write(l.windows_bare, windows);
        fs::path out = root_ / "setup";
        ASSERT_EQ(Run({"embed", "--target", "linux", "--payload", Vlp(), "-o", out.string()},
                      l.program_dir),
                  0)
            << err_;
        Bytes made = vlrkpack::ReadFileBytes(out);
        EXPECT_EQ(Bytes(made.begin(), made.begin() + kLinuxBare.size()), kLinuxBare);
        auto image = formats::FindAppendedImage(made);
        ASSERT_TRUE(image);
        EXPECT_EQ(formats::ParseResImage(*image)->size(), 6u); // five dialogs, the payload
        ASSERT_EQ(Run({"embed", "--target", "windows", "--payload", Vlp(), "-o", out.string()},
                      l.program_dir),
                  0)
            << err_;
        EXPECT_EQ(vlrkpack::KindOfInstaller(vlrkpack::ReadFileBytes(out), out.string()),
                  vlrkpack::InstallerKind::Windows);
        EXPECT_EQ(Run({"list", out.string()}), 0) << err_;
        EXPECT_NE(out_.find("  INDEX.TXT!HELP\n"), std::string::npos) << out_;
        fs::remove_all(root_ / "usr");
        fs::remove_all(root_ / "build");
    }

    // Nothing there: where it looked, and what to do.
    fs::create_directories(root_ / "bin");
    EXPECT_EQ(Run({"embed", "--target", "windows", "--payload", Vlp(), "-o", "x"}, root_ / "bin"),
              1);
    EXPECT_TRUE(Says("no bare Windows installer beside vlrkpack (looked for " +
                     (root_ / "lib/vlrkpack/vlrksetup.exe").string() + ", " +
                     (root_ / "windows/bare/vlrksetup.exe").string() + ")"))
        << err_;
    EXPECT_TRUE(Says("--installer")) << err_;
    // The Linux installer without its resources is not taken.
    Write(root_ / "bin/vlrksetup-bare", kLinuxBare);
    EXPECT_EQ(Run({"embed", "--target", "linux", "--payload", Vlp(), "-o", "x"}, root_ / "bin"), 1);
    EXPECT_TRUE(Says("no bare Linux installer beside vlrkpack")) << err_;
    EXPECT_TRUE(Says((root_ / "bin/vlrksetup-bare").string() + " with " +
                     (root_ / "bin/vlrk.res").string()))
        << err_;
}

// An installer embedded without the wizard's dialogs would show nothing and
// install nothing: it is refused, saying how to give them, and nothing is written.
TEST_F(CliTest, EmbedRefusesAnInstallerWithoutItsDialogs) {
    const std::string bare = (root_ / "vlrksetup-bare").string();
    Write(bare, kLinuxBare);
    const std::string partial = (root_ / "partial.res").string();
    Write(partial, DialogImage({200, 210, 230}));
    const std::string windows = (root_ / "bare.exe").string();
    Write(windows, WindowsBare());
    struct Case {
        const char *what;
        std::vector<std::string> args;
        std::vector<std::string> says;
    } cases[] = {
        {"the Linux bare installer alone",
         {"--installer", bare},
         {bare + " carries no dialog resources", "installed nothing", "--resources RES (vlrk.res",
          "--target linux"}},
        {"resources without two dialogs",
         {"--installer", bare, "--resources", partial},
         {"the resources " + partial + " lacks the dialogs 220, 240"}},
        {"a Windows installer given resources without one",
         {"--installer", windows, "--resources", partial},
         {"lacks the dialogs 220, 240"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::path out = root_ / "setup";
        std::vector<std::string> args = {"embed", "--payload", Vlp(), "-o", out.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(Run(args), 1);
        for (const std::string &text : c.says)
            EXPECT_TRUE(Says(text)) << err_;
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(CliTest, ErrorsSayWhatIsWrongAndWhatToDo) {
    Write(root_ / "vlrksetup-bare", kLinuxBare);
    Write(root_ / "vlrk.res", DialogImage());
    Write(root_ / "notes.txt", B("some notes of mine\n"));
    Write(root_ / "other", B("\x7f"
                             "ELF someone else's program"));
    const std::string missing = (root_ / "no-such-folder").string();
    struct Case {
        const char *what;
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {"build into a missing folder",
         {"build", product_.string(), "--main", "VLRK.EXE", "-o", missing + "/p.vlp"},
         "the folder " + missing + " does not exist; make it first (mkdir -p " + missing + ")"},
        {"embed into a missing folder",
         {"embed", "--installer", (root_ / "vlrksetup-bare").string(), "--resources",
          (root_ / "vlrk.res").string(), "--payload", Vlp(), "-o", missing + "/setup"},
         "the folder " + missing + " does not exist"},
        {"embed onto a folder",
         {"embed", "--installer", (root_ / "vlrksetup-bare").string(), "--resources",
          (root_ / "vlrk.res").string(), "--payload", Vlp(), "-o", root_.string()},
         root_.string() + ": a folder; name the file to write"},
        {"output below a file",
         {"build", product_.string(), "--main", "VLRK.EXE", "-o",
          (root_ / "notes.txt/p.vlp").string()},
         (root_ / "notes.txt").string() + " is not a folder"},
        {"main program in another case",
         {"build", product_.string(), "--main", "vlrk.exe", "-o", Vlp()},
         "the main program vlrk.exe is not a file of " + product_.string() + ", but " +
             (product_ / "VLRK.EXE").string() +
             " is: the names differ only in case; give --main VLRK.EXE"},
        {"main program in a subfolder in another case",
         {"build", product_.string(), "--main", "help/index.txt", "-o", Vlp()},
         "give --main HELP/INDEX.TXT"},
        {"an installer that is not there",
         {"embed", "--installer", missing, "--no-payload", "-o", (root_ / "s").string()},
         missing + ": cannot be opened (No such file or directory)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(root_ / "product.vlp");
        EXPECT_EQ(Run(c.args), 1);
        EXPECT_TRUE(Says(c.says)) << err_;
        EXPECT_FALSE(fs::exists(root_ / "product.vlp"));
        EXPECT_FALSE(fs::exists(missing));
    }
}

// A file that is not one of ours gets its error alone: no empty table first.
TEST_F(CliTest, ListOfAFileNotOursIsTheErrorAlone) {
    Write(root_ / "notes.txt", B("some notes of mine\n"));
    Write(root_ / "other", B("\x7f"
                             "ELF someone else's program"));
    pe_fixture::Layout foreign;
    foreign.resources = {pe_fixture::Res(pe::Number(5), pe::Number(200), 0, "dialog")};
    Write(root_ / "other.exe", pe_fixture::Make(foreign));
    struct Case {
        const char *file, *says;
    } cases[] = {
        {"notes.txt", "notes.txt: neither an installer of Viewlark Setup nor a resource image or "
                      "payload"},
        {"other", "other: a Linux program, but not Viewlark Setup's installer"},
        {"other.exe", "other.exe: a Windows program, but not Viewlark Setup's installer"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(Run({"list", (root_ / c.file).string()}), 1);
        EXPECT_EQ(out_, "");
        EXPECT_TRUE(Says(c.says)) << err_;
        EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
    }
}

} // namespace
