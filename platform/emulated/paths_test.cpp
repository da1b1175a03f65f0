// paths_test.cpp -- DOS paths onto the drive folders.
#include "platform/emulated/paths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/dos/disk.h"
#include "platform/emulated/registry/tree.h"
#include "tests/unit/machine_fixture.h"

namespace {

namespace fs = std::filesystem;

// Drives C: (current directory \WORK\SUB) and D: (its root), nothing on disk.
class FakeLookup final : public emu::PathLookup {
  public:
    std::string_view drive_root(char letter) const override {
        if (letter == 'C')
            return "/drive/C";
        if (letter == 'D')
            return "/drive/D";
        return {};
    }
    char current_drive() const override { return drive; }
    std::string current_directory(char letter) const override {
        auto it = dirs.find(letter);
        return it == dirs.end() ? "\\" : it->second;
    }
    void find(std::string_view, const std::string &dir, std::string_view name,
              emu::DiskNode &node) const override {
        node = emu::DiskNode{};
        node.name = std::string(name);
        node.kind = emu::NodeKind::kDirectory; // every folder exists
        node.target = emu::LinuxChild(dir, node.name);
    }
    char drive = 'C';
    std::map<char, std::string> dirs = {{'C', "\\WORK\\SUB"}};
};

struct ParseCase {
    const char *path;
    std::uint16_t error;
    char drive;
    std::vector<std::string> components;
};

TEST(DosPathParse, SplitsCompletesAndTidies) {
    const std::string longest = "C:\\" + std::string(255, 'N') + "\\ABC"; // 262: too long
    const std::string at_limit = "C:\\" + std::string(254, 'N') + "\\A";  // 259 characters
    const ParseCase cases[] = {
        {"C:\\A\\B", 0, 'C', {"A", "B"}},
        {"c:/a/b", 0, 'C', {"a", "b"}},
        {"D:\\", 0, 'D', {}},
        {"A", 0, 'C', {"WORK", "SUB", "A"}},
        {"", 0, 'C', {"WORK", "SUB"}},
        {"C:", 0, 'C', {"WORK", "SUB"}},
        {"..\\X", 0, 'C', {"WORK", "X"}},
        {"C:..\\..\\Y", 0, 'C', {"Y"}},
        {"D:X", 0, 'D', {"X"}},
        {"\\X", 0, 'C', {"X"}},
        {"C:\\A\\.\\B\\.", 0, 'C', {"A", "B"}},
        {"C:\\A\\\\B\\", 0, 'C', {"A", "B"}},
        {"C:\\A\\..", 0, 'C', {}},
        {"C:\\NAME.", 0, 'C', {"NAME"}}, // a trailing dot is no part of the name
        {"C:\\NAME .TXT", 0, 'C', {"NAME .TXT"}},
        {"Q:\\X", 0, 'Q', {"X"}}, // drives are looked at when resolving
        {"C:\\..", 3, 0, {}},     // above the root
        {"C:\\A\\..\\..\\B", 3, 0, {}},
        {"..\\..\\..", 3, 0, {}},
        {"\\\\server\\share\\X", 3, 0, {}}, // no network here
        {"//server/share", 3, 0, {}},
        {"1:\\X", 3, 0, {}},
        {":X", 3, 0, {}},
        {"C:\\A*B", 3, 0, {}},
        {"C:\\A?", 3, 0, {}},
        {"C:\\A:B", 3, 0, {}},
        {"C:\\A|B", 3, 0, {}},
        {"C:\\A\tB", 3, 0, {}},
        {"C:\\...", 3, 0, {}},
        {"C:\\ ", 3, 0, {}},
        {longest.c_str(), 3, 0, {}},
        {at_limit.c_str(), 0, 'C', {std::string(254, 'N'), "A"}},
    };
    FakeLookup lookup;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        emu::DosName name;
        ASSERT_EQ(emu::ParseDosPath(c.path, lookup, name), c.error);
        if (c.error == 0) {
            EXPECT_EQ(name.drive, c.drive);
            EXPECT_EQ(name.components, c.components);
        }
    }
}

TEST(DosPathParse, NameOver255CharactersAndEmbeddedNulAreRefused) {
    FakeLookup lookup;
    emu::DosName name;
    EXPECT_EQ(emu::ParseDosPath("C:\\" + std::string(256, 'N'), lookup, name), 3);
    EXPECT_EQ(emu::ParseDosPath(std::string("C:\\A\0B", 6), lookup, name), 3);
}

TEST(DosPathParse, BadCurrentDirectoryCountsAsTheRoot) {
    FakeLookup lookup;
    lookup.dirs['C'] = "\\..\\..";
    emu::DosName name;
    ASSERT_EQ(emu::ParseDosPath("X", lookup, name), 0);
    EXPECT_EQ(name.components, std::vector<std::string>{"X"});
    lookup.drive = 'd';
    ASSERT_EQ(emu::ParseDosPath("Y", lookup, name), 0);
    EXPECT_EQ(name.drive, 'D');
}

TEST(DosPathResolve, DriveWithoutFolderIsPathNotFound) {
    FakeLookup lookup;
    emu::ResolvedPath p;
    EXPECT_EQ(emu::ResolveDosPath("Q:\\X", lookup, p), 3);
    ASSERT_EQ(emu::ResolveDosPath("d:\\x\\y", lookup, p), 0);
    EXPECT_EQ(p.linux_path(), fs::path("/drive/D/x/y"));
    EXPECT_EQ(p.dos_path, "D:\\x\\y");
}

// The real lookup, over a prefix with links in and out of the drive.
class DosPathHost : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        outside_ = prefix_ / "outside";
        fs::create_directories(outside_);
        std::ofstream(outside_ / "secret.txt") << "x";
        fs::create_directories(C("Dir/Sub"));
        fs::create_directories(prefix_ / "drive_d");
        std::ofstream(C("Dir/File.txt")) << "hello";
        std::ofstream(prefix_ / "drive_d" / "onD.txt") << "d";
        fs::create_directory_symlink(outside_, C("out"));
        fs::create_symlink(outside_ / "secret.txt", C("Dir/secret.lnk"));
        fs::create_directory_symlink(C("Dir"), C("in"));
        fs::create_directory_symlink(prefix_ / "drive_d", C("toD"));
        fs::create_symlink(C("nothing"), C("dangling"));
        fs::create_directory_symlink("../../..", C("Dir/Sub/up"));
        Boot();
    }
    fs::path outside_;
};

struct ResolveCase {
    const char *path;
    std::uint16_t error;
    emu::NodeKind kind;
    const char *host; // relative to drive_c; the name itself
};

TEST_F(DosPathHost, NamesMatchWithoutCaseAndLinksStayInTheirDrive) {
    using K = emu::NodeKind;
    const ResolveCase cases[] = {
        {"C:\\", 0, K::kDirectory, "."},
        {"C:\\dir\\file.TXT", 0, K::kFile, "Dir/File.txt"},
        {"c:/DIR/SUB", 0, K::kDirectory, "Dir/Sub"},
        {"C:\\DIR\\New.Txt", 0, K::kMissing, "Dir/New.Txt"}, // a new name keeps its case
        {"C:\\dir\\sub\\..\\FILE.txt", 0, K::kFile, "Dir/File.txt"},
        {"C:\\nodir\\x", 3, K::kMissing, nullptr},
        {"C:\\dir\\file.txt\\x", 3, K::kMissing, nullptr},
        {"C:\\..\\outside\\secret.txt", 3, K::kMissing, nullptr},
        {"C:\\out", 0, K::kOutside, "out"},
        {"C:\\out\\secret.txt", 3, K::kMissing, nullptr},
        {"C:\\dir\\SECRET.LNK", 0, K::kOutside, "Dir/secret.lnk"},
        {"C:\\in\\file.txt", 0, K::kFile, "Dir/File.txt"}, // through the link
        {"C:\\toD", 0, K::kOutside, "toD"},                // another drive is out of this one
        {"C:\\toD\\onD.txt", 3, K::kMissing, nullptr},
        {"C:\\dangling", 0, K::kOther, "dangling"},
        {"C:\\dir\\sub\\up", 0, K::kOutside, "Dir/Sub/up"},
        {"C:\\dir\\sub\\up\\drive_c", 3, K::kMissing, nullptr},
        {"D:\\ond.TXT", 0, K::kFile, nullptr},
        {"Q:\\x", 3, K::kMissing, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        emu::ResolvedPath p;
        ASSERT_EQ(emu::ResolveDosPath(c.path, emu::MachineLookup{}, p), c.error);
        if (c.error != 0)
            continue;
        EXPECT_EQ(p.kind, c.kind);
        if (c.host != nullptr) {
            EXPECT_EQ(fs::path(p.linux_path()).lexically_relative(fs::canonical(C())),
                      fs::path(c.host).lexically_normal());
        }
        if (c.kind == K::kFile || c.kind == K::kDirectory) { // where it leads stays in its drive
            EXPECT_NE(fs::path(p.target).lexically_relative(p.root).begin()->string(), "..");
        }
    }
}

TEST_F(DosPathHost, ExactSpellingWinsOverOtherCases) {
    std::ofstream(C("Dir/file.txt")) << "lower";
    emu::ResolvedPath p;
    ASSERT_EQ(emu::ResolveDosPath("C:\\Dir\\file.txt", emu::MachineLookup{}, p), 0);
    EXPECT_EQ(p.name, "file.txt");
    ASSERT_EQ(emu::ResolveDosPath("C:\\Dir\\FILE.TXT", emu::MachineLookup{}, p), 0);
    EXPECT_EQ(p.name, "File.txt"); // the lowest of the two spellings, whatever the listing order
}

TEST_F(DosPathHost, RelativePathsStartAtThePersonalitysCurrentDirectory) {
    emu::TheMachine().personality.current_dirs['C'] = "\\dir";
    emu::TheMachine().personality.current_drive = 'c';
    emu::ResolvedPath p;
    ASSERT_EQ(emu::ResolveDosPath("sub\\..\\file.txt", emu::MachineLookup{}, p), 0);
    EXPECT_EQ(p.kind, emu::NodeKind::kFile);
    EXPECT_EQ(p.dos_path, "C:\\dir\\file.txt");
    emu::TheMachine().personality.current_drive = 'D';
    ASSERT_EQ(emu::ResolveDosPath("onD.txt", emu::MachineLookup{}, p), 0);
    EXPECT_EQ(p.kind, emu::NodeKind::kFile);
}

// Another program changes folders that the machine has already looked into:
// each lookup after the change sees it.
TEST_F(DosPathHost, TheIndexSeesWhatChangesBehindTheMachinesBack) {
    using K = emu::NodeKind;
    emu::ResolvedPath p;
    auto resolve = [&p](const char *path) {
        return emu::ResolveDosPath(path, emu::MachineLookup{}, p);
    };
    // Looked into often enough to be watched.
    for (std::uint32_t i = 0; i < emu::FolderIndex::kLooksBeforeWatching; ++i) {
        ASSERT_EQ(resolve("C:\\DIR\\NEW.TXT"), 0);
        EXPECT_EQ(p.kind, K::kMissing);
        ASSERT_EQ(resolve("C:\\DIR\\SUB\\X"), 0);
    }
    ASSERT_GT(emu::TheMachine().folders.folders(), 0u); // the folders are indexed now

    std::ofstream(C("Dir/new.txt")) << "n";
    ASSERT_EQ(resolve("C:\\DIR\\NEW.TXT"), 0);
    EXPECT_EQ(p.kind, K::kFile);
    EXPECT_EQ(p.name, "new.txt");
    fs::remove(C("Dir/new.txt"));
    ASSERT_EQ(resolve("C:\\DIR\\NEW.TXT"), 0);
    EXPECT_EQ(p.kind, K::kMissing);
    EXPECT_EQ(p.name, "NEW.TXT");

    fs::rename(C("Dir/Sub"), C("Dir/Moved"));
    EXPECT_EQ(resolve("C:\\DIR\\SUB\\X"), 3);
    ASSERT_EQ(resolve("C:\\DIR\\MOVED\\X"), 0);
    EXPECT_EQ(p.parent, fs::canonical(C("Dir/Moved")));

    // More changes at once than one read of the notices takes in.
    for (int i = 0; i < 1500; ++i)
        std::ofstream(C("Dir/many" + std::to_string(i) + ".txt")) << "m";
    ASSERT_EQ(resolve("C:\\DIR\\MANY1499.TXT"), 0);
    EXPECT_EQ(p.kind, K::kFile);

    // A folder known as one, replaced by a link out of the drive.
    fs::remove_all(C("Dir/Moved"));
    fs::create_directory_symlink(outside_, C("Dir/Moved"));
    ASSERT_EQ(resolve("C:\\DIR\\MOVED"), 0);
    EXPECT_EQ(p.kind, K::kOutside);
    EXPECT_EQ(resolve("C:\\DIR\\MOVED\\SECRET.TXT"), 3);
}

// A folder looked into only a few times is read at each look and never
// watched: a short run ends with no watches for the kernel to free, and each
// look still sees the disk as it is.
TEST_F(DosPathHost, AFolderIsWatchedOnlyOnceItIsLookedIntoOften) {
    emu::ResolvedPath p;
    for (std::uint32_t i = 1; i < emu::FolderIndex::kLooksBeforeWatching; ++i) {
        SCOPED_TRACE(i);
        bool made = i % 2 == 1;
        if (made)
            std::ofstream(C("Dir/new.txt")) << "n";
        else
            fs::remove(C("Dir/new.txt"));
        ASSERT_EQ(emu::ResolveDosPath("C:\\DIR\\NEW.TXT", emu::MachineLookup{}, p), 0);
        EXPECT_EQ(p.kind, made ? emu::NodeKind::kFile : emu::NodeKind::kMissing);
        EXPECT_EQ(emu::TheMachine().folders.folders(), 0u) << "nothing is watched yet";
    }
    ASSERT_EQ(emu::ResolveDosPath("C:\\DIR\\NEW.TXT", emu::MachineLookup{}, p), 0);
    EXPECT_GT(emu::TheMachine().folders.folders(), 0u) << "watched from here on";
}

// A machine that ends lets go of the kernel's notices (closed beside its
// last saves): from there no index may answer for a folder it can no longer
// keep true, and each lookup reads the disk.
TEST_F(DosPathHost, LookupsAfterTheNoticesAreReleasedReadTheDisk) {
    emu::ResolvedPath p;
    // Watched from the kLooksBeforeWatching-th look; the next answer comes
    // from the index alone, and is kept.
    for (std::uint32_t i = 0; i <= emu::FolderIndex::kLooksBeforeWatching; ++i) {
        ASSERT_EQ(emu::ResolveOnMachine("C:\\DIR\\NEW.TXT", p), 0);
        EXPECT_EQ(p.kind, emu::NodeKind::kMissing);
    }
    ASSERT_GT(emu::TheMachine().folders.folders(), 0u);
    std::string dir = fs::canonical(C("Dir")).string();
    int folder = emu::TheMachine().folders.descriptor(dir);
    ASSERT_GE(folder, 0);

    int notices = emu::TheMachine().folders.release_notices();
    EXPECT_EQ(::fcntl(folder, F_GETFD), -1) << "the folder's descriptor went with its index";
    EXPECT_GE(notices, 0);
    ::close(notices);
    EXPECT_EQ(emu::TheMachine().folders.release_notices(), -1); // let go once
    EXPECT_EQ(emu::TheMachine().folders.folders(), 0u);

    std::ofstream(C("Dir/new.txt")) << "n"; // no notice of it can come now
    ASSERT_EQ(emu::ResolveOnMachine("C:\\DIR\\NEW.TXT", p), 0);
    EXPECT_EQ(p.kind, emu::NodeKind::kFile);
    EXPECT_EQ(p.name, "new.txt");
    EXPECT_EQ(emu::TheMachine().folders.folders(), 0u); // nothing is indexed again
    fs::remove(C("Dir/new.txt"));
    ASSERT_EQ(emu::ResolveDosPath("C:\\DIR\\NEW.TXT", emu::MachineLookup{}, p), 0);
    EXPECT_EQ(p.kind, emu::NodeKind::kMissing);
}

// File names and registry keys fold case by one rule, the Windows ANSI
// letters'.
TEST(DosNameCase, FilesAndKeysFoldAlike) {
    struct Case {
        const char *a, *b;
        bool same;
    };
    const Case cases[] = {
        {"readme.txt", "README.TXT", true},
        {"B\x9c", "B\x8c", true}, // oe
        {"\x9a", "\x8a", true},   // s caron
        {"\x9e", "\x8e", true},   // z caron
        {"\xff", "\x9f", true},   // y diaeresis
        {"caf\xe9", "CAF\xc9", true},
        {"\xfe", "\xde", true},
        {"\xf7", "\xd7", false}, // division and multiplication signs
        {"\xdf", "\xff", false}, // sharp s has no capital here
        {"\x80", "\xa0", false},
        {"a", "ab", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.a);
        EXPECT_EQ(emu::SameName(c.a, c.b), c.same);
        EXPECT_EQ(emu::FoldName(c.a) == emu::FoldName(c.b), c.same);
    }
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 256; ++y) {
            std::string a(1, static_cast<char>(x)), b(1, static_cast<char>(y));
            ASSERT_EQ(emu::SameName(a, b), emu::FoldName(a) == emu::FoldName(b)) << x << " " << y;
        }
}

} // namespace
