// dos_test.cpp -- interrupt 21h over the drive folders of the emulated machine.
#include "platform/dos/dos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/win16.h"
#include "tests/unit/files.h"
#include "tests/unit/machine_fixture.h"

namespace {

namespace fs = std::filesystem;

class DosTest : public MachineTest {
  protected:
    DosTest() { log_dos_calls_ = true; } // these tests read the DOS call log
    dos::DosMachine &Dos() { return emu::TheMachine().dos; }

    static DOSREGS Path(WORD ax, LPCSTR path, WORD cx = 0) {
        DOSREGS r = {};
        r.ax = ax;
        r.ds_dx = path;
        r.cx = cx;
        r.carry = 1;
        DOS3Call(&r);
        return r;
    }
    static DOSREGS Open(WORD ax, LPCSTR path, WORD mode, WORD action, WORD attributes = 0) {
        DOSREGS r = {};
        r.ax = ax;
        r.bx = mode;
        r.cx = attributes;
        r.dx = action;
        r.ds_si = path;
        r.carry = 1;
        DOS3Call(&r);
        return r;
    }
    static DOSREGS Handle(WORD ax, WORD handle) {
        DOSREGS r = {};
        r.ax = ax;
        r.bx = handle;
        DOS3Call(&r);
        return r;
    }
    void Write(const std::string &relative, const std::string &text) {
        std::ofstream(C(relative), std::ios::binary) << text;
    }
    std::string Read(const std::string &relative) { return test_files::ReadText(C(relative)); }
};

TEST_F(DosTest, VersionComesFromThePersonality) {
    DOSREGS r = Handle(0x3000, 0);
    EXPECT_EQ(r.ax, 0x0A07); // 7.10
    Dos().personality.major = 3;
    Dos().personality.minor = 30;
    EXPECT_EQ(Handle(0x3000, 0).ax, 0x1E03);
}

TEST_F(DosTest, AbsentAndFailingFunctions) {
    Dos().personality.long_file_names = false;
    DOSREGS r = Path(0x7139, "C:\\A");
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 0x7100);
    EXPECT_FALSE(fs::exists(C("A")));

    Dos().personality.long_file_names = true;
    Dos().faults.absent.insert(0x39);
    r = Path(0x3900, "C:\\A");
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 1);
    Dos().faults.absent.insert(0x7141);
    EXPECT_EQ(Path(0x7141, "C:\\A").ax, 0x7100);

    Dos().faults.fail[0x7139] = 5;
    r = Path(0x7139, "C:\\A");
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 5);
    EXPECT_FALSE(fs::exists(C("A")));

    Dos().personality.extended_open = false;
    EXPECT_EQ(Open(0x6C00, "C:\\F", 2, 0x12).ax, 1);
    EXPECT_FALSE(fs::exists(C("F")));
    EXPECT_EQ(Handle(0x5700, 5).ax, 1); // a function this DOS does not have
    EXPECT_EQ(Handle(0x71FF, 5).ax, 0x7100);

    std::vector<std::uint16_t> functions;
    for (const auto &call : Dos().log)
        functions.push_back(call.function);
    EXPECT_EQ(functions,
              (std::vector<std::uint16_t>{0x7139, 0x39, 0x7141, 0x7139, 0x6C00, 0x57, 0x71FF}));
    EXPECT_EQ(Dos().names(0x7139), (std::vector<std::string>{"C:\\A", "C:\\A"}));
}

TEST_F(DosTest, DirectoriesAttributesAndDelete) {
    for (WORD mkdir : {0x7139, 0x3900}) {
        SCOPED_TRACE(mkdir);
        fs::remove_all(C("New"));
        DOSREGS r = Path(mkdir, "c:/new");
        EXPECT_FALSE(r.carry);
        EXPECT_TRUE(fs::is_directory(C("new")));
        EXPECT_EQ(Path(mkdir, "C:\\NEW").ax, 5);     // exists
        EXPECT_EQ(Path(mkdir, "C:\\").ax, 5);        // the root
        EXPECT_EQ(Path(mkdir, "C:\\no\\dir").ax, 3); // its parent is missing
        EXPECT_EQ(Path(mkdir, "Q:\\dir").ax, 3);     // no such drive
        EXPECT_EQ(Path(mkdir, "").ax, 3);
        fs::remove_all(C("new"));
    }

    Write("File.txt", "x");
    DOSREGS r = {};
    r = Path(0x4300, "C:\\FILE.TXT");
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(r.cx, 0x20);
    EXPECT_FALSE(Path(0x4301, "C:\\file.txt", 0x01).carry);
    EXPECT_EQ(Path(0x4300, "C:\\file.txt").cx, 0x21);
    DOSREGS get = {};
    get.ax = 0x7143;
    get.bx = 0;
    get.ds_dx = "C:\\file.txt";
    DOS3Call(&get);
    EXPECT_EQ(get.cx, 0x21);
    EXPECT_EQ(Path(0x4300, "C:\\").cx, 0x10);
    EXPECT_EQ(Path(0x4300, "C:\\none").ax, 2);
    EXPECT_EQ(Path(0x4301, "C:\\none", 0).ax, 2);
    EXPECT_EQ(Path(0x4301, "C:\\file.txt", 0x08).ax, 5); // no volume label bit on a file

    // A read-only file is not deleted until its attribute is cleared.
    EXPECT_EQ(Path(0x4100, "C:\\file.txt").ax, 5);
    EXPECT_TRUE(fs::exists(C("File.txt")));
    DOSREGS set = {};
    set.ax = 0x7143;
    set.bx = 1;
    set.cx = 0;
    set.ds_dx = "C:\\FILE.txt";
    DOS3Call(&set);
    EXPECT_FALSE(set.carry);
    EXPECT_FALSE(Path(0x7141, "C:\\file.TXT").carry);
    EXPECT_FALSE(fs::exists(C("File.txt")));
    EXPECT_EQ(Path(0x7141, "C:\\file.txt").ax, 2);
    EXPECT_EQ(Path(0x4100, "C:\\nodir\\file.txt").ax, 3);
    fs::create_directories(C("Dir"));
    EXPECT_EQ(Path(0x4100, "C:\\DIR").ax, 5);
    EXPECT_EQ(Path(0x4100, "C:\\*.*").ax, 3); // names are taken literally
}

struct OpenCase {
    bool exists;
    WORD action;
    WORD error;        // 0: opens
    WORD taken;        // CX when it opens
    const char *after; // file contents afterwards, nullptr: no file
};

TEST_F(DosTest, ExtendedOpenActions) {
    const OpenCase cases[] = {
        {true, 0x01, 0, 1, "old"},    {true, 0x02, 0, 3, ""},       {true, 0x11, 0, 1, "old"},
        {true, 0x12, 0, 3, ""},       {true, 0x10, 0x50, 0, "old"}, {false, 0x01, 2, 0, nullptr},
        {false, 0x02, 2, 0, nullptr}, {false, 0x10, 0, 2, ""},      {false, 0x12, 0, 2, ""},
        {false, 0x00, 1, 0, nullptr}, {false, 0x03, 1, 0, nullptr}, {false, 0x21, 1, 0, nullptr},
    };
    for (WORD function : {0x716C, 0x6C00}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::to_string(function) + " action " + std::to_string(c.action) +
                         (c.exists ? " existing" : " missing"));
            fs::remove(C("f.txt"));
            if (c.exists)
                Write("f.txt", "old");
            DOSREGS r = Open(function, "C:\\f.txt", 0x42, c.action);
            if (c.error) {
                EXPECT_TRUE(r.carry);
                EXPECT_EQ(r.ax, c.error);
            } else {
                ASSERT_FALSE(r.carry);
                EXPECT_EQ(r.ax, 5); // the first handle after the standard devices
                EXPECT_EQ(r.cx, c.taken);
                EXPECT_EQ(_lclose(static_cast<HFILE>(r.ax)), 0);
            }
            EXPECT_EQ(fs::exists(C("f.txt")), c.after != nullptr);
            if (c.after != nullptr) {
                EXPECT_EQ(Read("f.txt"), c.after);
            }
        }
    }
    EXPECT_EQ(Open(0x716C, "C:\\f.txt", 3, 0x12).ax, 0x0C); // no access code 3
    EXPECT_EQ(Open(0x716C, "C:\\nodir\\f.txt", 2, 0x12).ax, 3);
    fs::create_directories(C("Dir"));
    EXPECT_EQ(Open(0x716C, "C:\\dir", 0, 0x01).ax, 5);
}

TEST_F(DosTest, ReadOnlyFilesAndAccessModes) {
    // Created read-only, the creating handle still writes.
    DOSREGS r = Open(0x716C, "C:\\RO.TXT", 0x41, 0x10, 0x01);
    ASSERT_FALSE(r.carry);
    HFILE h = static_cast<HFILE>(r.ax);
    EXPECT_EQ(_hwrite(h, "abc", 3), 3);
    EXPECT_EQ(_hread(h, nullptr, 0), 0);
    char c;
    EXPECT_EQ(_hread(h, &c, 1), HFILE_ERROR); // opened write-only
    _lclose(h);
    EXPECT_EQ(Read("RO.TXT"), "abc");

    EXPECT_EQ(Open(0x716C, "C:\\ro.txt", 0x41, 0x12).ax, 5);
    EXPECT_EQ(Open(0x716C, "C:\\ro.txt", 0x40, 0x02).ax, 5); // replacing is writing
    r = Open(0x716C, "C:\\ro.txt", 0x40, 0x01);
    ASSERT_FALSE(r.carry);
    h = static_cast<HFILE>(r.ax);
    EXPECT_EQ(_hwrite(h, "x", 1), HFILE_ERROR); // opened read-only
    char text[4] = {};
    EXPECT_EQ(_hread(h, text, 3), 3);
    EXPECT_STREQ(text, "abc");
    _lclose(h);

    // Through a link inside the drive, the file it leads to is what is read-only.
    fs::create_symlink(C("RO.TXT"), C("Link.txt"));
    r = Path(0x4300, "C:\\LINK.TXT");
    ASSERT_FALSE(r.carry);
    EXPECT_EQ(r.cx & 0x01, 0x01);
    EXPECT_EQ(Open(0x716C, "C:\\LINK.TXT", 0x41, 0x01).ax, 5);
    EXPECT_EQ(Path(0x4100, "C:\\LINK.TXT").ax, 5);
    EXPECT_TRUE(fs::is_symlink(C("Link.txt")));
}

// Links planted in a folder the installer fills: reads follow them, but
// nothing is changed through one. No file is made, replaced, written,
// removed or given a mode in the folder a link leads to, and the file a
// link names keeps its mode. Removing the link itself is allowed, so that a
// new file can take its name.
TEST_F(DosTest, NothingIsChangedThroughALinkInsideTheDrive) {
    fs::create_directories(C("VLRK"));
    fs::create_directories(C("ELSEWHERE"));
    fs::create_directories(C("OTHER"));
    Write("ELSEWHERE/X.TXT", "x");
    Write("OTHER/KEEP.TXT", "keep");
    fs::create_directory_symlink("../ELSEWHERE", C("VLRK/SUB"));
    fs::create_symlink("../OTHER/KEEP.TXT", C("VLRK/A.TXT"));
    Boot();
    const fs::perms keep_mode = fs::status(C("OTHER/KEEP.TXT")).permissions();
    const fs::perms x_mode = fs::status(C("ELSEWHERE/X.TXT")).permissions();

    struct PathCall {
        WORD ax;
        const char *path;
        WORD cx;
    };
    const PathCall path_calls[] = {
        {0x3900, "C:\\VLRK\\SUB\\D", 0},     {0x7139, "C:\\VLRK\\SUB\\D", 0},
        {0x4100, "C:\\VLRK\\SUB\\X.TXT", 0}, {0x7141, "C:\\VLRK\\SUB\\X.TXT", 0},
        {0x4301, "C:\\VLRK\\SUB\\X.TXT", 1}, {0x4301, "C:\\VLRK\\A.TXT", 1},
        {0x4301, "C:\\VLRK\\A.TXT", 0},
    };
    for (const PathCall &c : path_calls) {
        DOSREGS r = Path(c.ax, c.path, c.cx);
        EXPECT_TRUE(r.carry) << std::hex << c.ax << " " << c.path;
        EXPECT_EQ(r.ax, 5) << std::hex << c.ax << " " << c.path;
    }
    struct OpenCall {
        WORD mode, action;
        const char *path;
    };
    const OpenCall open_calls[] = {
        {0x42, 0x10, "C:\\VLRK\\SUB\\B.TXT"}, // create
        {0x42, 0x12, "C:\\VLRK\\SUB\\X.TXT"}, // replace
        {0x41, 0x01, "C:\\VLRK\\SUB\\X.TXT"}, // open for writing
        {0x40, 0x12, "C:\\VLRK\\A.TXT"},      // replace what the link names
        {0x42, 0x01, "C:\\VLRK\\A.TXT"},
    };
    for (const OpenCall &c : open_calls)
        for (WORD ax : {0x716C, 0x6C00}) {
            DOSREGS r = Open(ax, c.path, c.mode, c.action);
            EXPECT_TRUE(r.carry) << c.path << " " << c.action;
            EXPECT_EQ(r.ax, 5) << c.path << " " << c.action;
        }
    EXPECT_EQ(Read("OTHER/KEEP.TXT"), "keep");
    EXPECT_EQ(Read("ELSEWHERE/X.TXT"), "x");
    EXPECT_EQ(fs::status(C("OTHER/KEEP.TXT")).permissions(), keep_mode);
    EXPECT_EQ(fs::status(C("ELSEWHERE/X.TXT")).permissions(), x_mode);
    EXPECT_EQ(std::distance(fs::directory_iterator(C("ELSEWHERE")), fs::directory_iterator()), 1);

    // Reads follow the links.
    for (const char *path : {"C:\\VLRK\\SUB\\X.TXT", "C:\\VLRK\\A.TXT"}) {
        DOSREGS r = Open(0x716C, path, 0x40, 0x01);
        ASSERT_FALSE(r.carry) << path;
        char text[8] = {};
        EXPECT_GT(_hread(static_cast<HFILE>(r.ax), text, sizeof text - 1), 0);
        _lclose(static_cast<HFILE>(r.ax));
    }

    // The link goes, and a file of the folder's own takes its name.
    ASSERT_FALSE(Path(0x4100, "C:\\VLRK\\A.TXT").carry);
    DOSREGS r = Open(0x716C, "C:\\VLRK\\A.TXT", 0x42, 0x12);
    ASSERT_FALSE(r.carry);
    EXPECT_EQ(_hwrite(static_cast<HFILE>(r.ax), "new", 3), 3);
    _lclose(static_cast<HFILE>(r.ax));
    EXPECT_FALSE(fs::is_symlink(C("VLRK/A.TXT")));
    EXPECT_EQ(Read("VLRK/A.TXT"), "new");
    EXPECT_EQ(Read("OTHER/KEEP.TXT"), "keep");

    // Nor does starting a program through a link make what it leads to
    // executable.
    Write("OTHER/RUN.SH", "#!/bin/sh\nexit 0\n");
    fs::permissions(C("OTHER/RUN.SH"), fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("../OTHER/RUN.SH", C("VLRK/RUN.SH"));
    EXPECT_EQ(WinExec("C:\\VLRK\\RUN.SH", 1), 11u);
    fs::copy_file(C("OTHER/RUN.SH"), C("ELSEWHERE/RUN.SH"));
    EXPECT_EQ(WinExec("C:\\VLRK\\SUB\\RUN.SH", 1), 11u);
    EXPECT_EQ(fs::status(C("OTHER/RUN.SH")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(C("ELSEWHERE/RUN.SH")).permissions() & fs::perms::owner_exec,
              fs::perms::none);
}

// A file the machine made is known without a look at the disk only until
// another program changes it: its mode, or a link moved over its name.
TEST_F(DosTest, AFileTheMachineMadeIsLookedAtAgainOnceAnotherChangesIt) {
    for (const char *name : {"C:\\A.TXT", "C:\\B.TXT"}) {
        DOSREGS r = Open(0x716C, name, 0x41, 0x10);
        ASSERT_FALSE(r.carry);
        _lclose(static_cast<HFILE>(r.ax));
        r = Path(0x4300, name);
        ASSERT_FALSE(r.carry);
        EXPECT_EQ(r.cx, 0x20); // as made: not read-only
    }
    fs::permissions(C("A.TXT"), fs::perms::owner_write | fs::perms::group_write,
                    fs::perm_options::remove);
    DOSREGS r = Path(0x4300, "C:\\A.TXT");
    ASSERT_FALSE(r.carry);
    EXPECT_EQ(r.cx, 0x21);

    fs::create_directories(prefix_ / "outside");
    fs::create_directory_symlink(prefix_ / "outside", C("link"));
    fs::rename(C("link"), C("B.TXT"));
    EXPECT_EQ(Path(0x4300, "C:\\B.TXT").ax, 5); // a link out of the drive now
    EXPECT_EQ(Open(0x716C, "C:\\B.TXT", 0x41, 0x12).ax, 5);
}

// A name found missing is the same answer at the next call only while
// nothing changed in its folders: whatever another program makes or removes
// between two calls is seen by the second.
TEST_F(DosTest, ANameFoundMissingIsSeenOnceAnotherProgramMakesIt) {
    fs::create_directories(C("Dir"));
    fs::create_directories(prefix_ / "outside");
    std::ofstream(prefix_ / "outside" / "NEW.TXT") << "x";
    struct Step {
        const char *between; // what another program does before the call
        WORD ax;             // the call: set attributes, delete or create
        WORD action;         // of a create
        WORD error;          // 0: it succeeds
    };
    const Step steps[] = {
        {"", 0x4301, 0, 2},
        {"", 0x7141, 0, 2},
        {"makes new.txt", 0x7141, 0, 0}, // another spelling of the same name
        {"makes NEW.TXT", 0x716C, 0x10, 0x50},
        {"makes NEW.TXT", 0x4301, 0, 0},
        {"makes a folder new.txt", 0x716C, 0x12, 5},
        {"makes a folder new.txt", 0x7141, 0, 5},
        {"moves a link out of the drive over Dir", 0x4301, 0, 3},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.between);
        for (const char *name : {"Dir/NEW.TXT", "Dir/new.txt"})
            fs::remove_all(C(name));
        if (fs::is_symlink(C("Dir"))) {
            fs::remove(C("Dir"));
            fs::create_directories(C("Dir"));
        }
        // Missing, and missing again: often enough for the folder to be
        // indexed, so that the last answers come from the index alone.
        for (std::uint32_t i = 0; i <= emu::FolderIndex::kLooksBeforeWatching; ++i)
            ASSERT_EQ(Path(0x4301, "C:\\DIR\\NEW.TXT").ax, 2);
        ASSERT_GT(emu::TheMachine().folders.folders(), 0u);
        std::string between = step.between;
        if (between == "makes new.txt" || between == "makes NEW.TXT")
            std::ofstream(C("Dir/" + between.substr(6))) << "n";
        else if (between == "makes a folder new.txt")
            fs::create_directories(C("Dir/new.txt"));
        else if (!between.empty()) {
            fs::create_directory_symlink(prefix_ / "outside", C("link"));
            fs::rename(C("Dir"), C("Gone"));
            fs::rename(C("link"), C("Dir"));
            fs::remove_all(C("Gone"));
        }
        DOSREGS r = step.ax == 0x716C ? Open(0x716C, "C:\\DIR\\NEW.TXT", 0x41, step.action)
                                      : Path(step.ax, "C:\\DIR\\NEW.TXT");
        EXPECT_EQ(r.carry ? r.ax : 0, step.error);
        if (!r.carry && step.ax == 0x716C)
            _lclose(static_cast<HFILE>(r.ax));
    }
}

// A new file goes where its path leads at the call: into the folder that
// another program put in place of the one the last file went to, and nowhere
// once the folder is gone or has become a link out of the drive.
TEST_F(DosTest, ANewFileGoesIntoTheFolderItsPathNamesNow) {
    fs::create_directories(prefix_ / "outside");
    struct Case {
        const char *between; // what another program does to C:\DIR
        WORD error;          // of the create of C:\DIR\B.TXT
    };
    const Case cases[] = {
        {"", 0},
        {"moves it away and makes another", 0},
        {"removes it and makes another", 0},
        {"moves the drive's root folder's other folder over it", 0},
        {"removes it", 3},
        {"puts a link out of the drive in its place", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.between);
        for (const char *name : {"Dir", "Old", "Other"})
            fs::remove_all(C(name));
        fs::create_directories(C("Dir"));
        fs::create_directories(C("Other"));
        // Looked into often enough to be indexed: A.TXT is made from the
        // folder's descriptor, which B.TXT must not reuse blindly.
        for (std::uint32_t i = 0; i < emu::FolderIndex::kLooksBeforeWatching; ++i)
            ASSERT_EQ(Path(0x4300, "C:\\DIR\\A.TXT").ax, 2);
        DOSREGS r = Open(0x716C, "C:\\DIR\\A.TXT", 0x41, 0x12);
        ASSERT_FALSE(r.carry);
        _lclose(static_cast<HFILE>(r.ax));
        ASSERT_GE(emu::TheMachine().folders.descriptor(fs::canonical(C("Dir")).string()), 0);
        std::string between = c.between;
        if (between == "moves it away and makes another") {
            fs::rename(C("Dir"), C("Old"));
            fs::create_directories(C("Dir"));
        } else if (between == "removes it and makes another") {
            fs::remove_all(C("Dir"));
            fs::create_directories(C("Dir"));
        } else if (between == "moves the drive's root folder's other folder over it") {
            fs::remove_all(C("Dir"));
            fs::rename(C("Other"), C("Dir"));
        } else if (between == "removes it") {
            fs::remove_all(C("Dir"));
        } else if (!between.empty()) {
            fs::rename(C("Dir"), C("Old"));
            fs::create_directory_symlink(prefix_ / "outside", C("Dir"));
        }
        r = Open(0x716C, "C:\\DIR\\B.TXT", 0x41, 0x12);
        EXPECT_EQ(r.carry ? r.ax : 0, c.error);
        if (!r.carry)
            _lclose(static_cast<HFILE>(r.ax));
        EXPECT_EQ(fs::exists(fs::symlink_status(C("Dir/B.TXT"))), c.error == 0);
        EXPECT_FALSE(fs::exists(C("Old/B.TXT")));
        EXPECT_FALSE(fs::exists(prefix_ / "outside" / "B.TXT"));
        if (fs::is_symlink(C("Dir")))
            fs::remove(C("Dir"));
    }
}

// The attributes asked of a file just created, before any other function,
// are the create's: read-only where asked or where the umask takes the
// owner's write. Any other function in between sends the question to the
// disk again.
TEST_F(DosTest, AttributesRightAfterACreateAreTheCreates) {
    struct Case {
        mode_t umask;
        WORD attributes; // asked of the create
        WORD expected;
    };
    for (Case c : {Case{022, 0, 0x20}, Case{022, 1, 0x21}, Case{0277, 0, 0x21}}) {
        fs::remove(C("NEW.TXT"));
        mode_t old = umask(c.umask);
        Boot();
        umask(old);
        DOSREGS r = Open(0x716C, "C:\\NEW.TXT", 0x41, 0x10, c.attributes);
        ASSERT_FALSE(r.carry);
        HFILE file = static_cast<HFILE>(r.ax);
        EXPECT_FALSE(Handle(0x4400, static_cast<WORD>(file)).carry);
        DOSREGS get = {};
        get.ax = 0x7143;
        get.ds_dx = "C:\\NEW.TXT";
        get.carry = 1;
        DOS3Call(&get);
        ASSERT_FALSE(get.carry);
        EXPECT_EQ(get.cx, c.expected) << c.umask << " " << c.attributes;
        // Behind the machine's back, then after another function: the disk's.
        fs::permissions(C("NEW.TXT"), fs::perms::owner_write, fs::perm_options::add);
        EXPECT_EQ(_hwrite(file, "x", 1), 1);
        r = Path(0x4300, "C:\\NEW.TXT");
        EXPECT_EQ(r.cx, 0x20);
        _lclose(file);
    }
}

// A new file is what the umask leaves of the mode it asks for.
TEST_F(DosTest, ANewFileIsReadOnlyWhereTheUmaskTakesTheOwnersWrite) {
    mode_t old = umask(0277);
    Boot();
    DOSREGS r = Open(0x716C, "C:\\MASKED.TXT", 0x41, 0x10);
    umask(old);
    ASSERT_FALSE(r.carry);
    _lclose(static_cast<HFILE>(r.ax));
    r = Path(0x4300, "C:\\MASKED.TXT");
    ASSERT_FALSE(r.carry);
    EXPECT_EQ(r.cx, 0x21);
    EXPECT_EQ(Path(0x4100, "C:\\MASKED.TXT").ax, 5);
}

TEST_F(DosTest, NamesMatchWithoutCaseAndNewNamesKeepTheirs) {
    fs::create_directories(C("Program"));
    DOSREGS r = Open(0x716C, "c:\\PROGRAM\\Viewer.Exe", 0x41, 0x12);
    ASSERT_FALSE(r.carry);
    _lclose(static_cast<HFILE>(r.ax));
    EXPECT_TRUE(fs::exists(C("Program/Viewer.Exe")));
    r = Open(0x716C, "C:\\program\\VIEWER.EXE", 0x41, 0x12);
    ASSERT_FALSE(r.carry);
    EXPECT_EQ(r.cx, 3); // replaced the same file
    _lclose(static_cast<HFILE>(r.ax));
    EXPECT_EQ(std::distance(fs::directory_iterator(C("Program")), fs::directory_iterator{}), 1);
}

TEST_F(DosTest, HandleTable) {
    for (WORD h = 0; h < 5; ++h) { // the standard devices
        DOSREGS r = Handle(0x4400, h);
        EXPECT_FALSE(r.carry);
        EXPECT_TRUE(r.dx & 0x80);
    }
    std::vector<HFILE> handles;
    for (int i = 5; i < 20; ++i) {
        std::string name = "C:\\F" + std::to_string(i);
        DOSREGS r = Open(0x716C, name.c_str(), 0x42, 0x12);
        ASSERT_FALSE(r.carry);
        EXPECT_EQ(r.ax, i);
        handles.push_back(static_cast<HFILE>(r.ax));
    }
    DOSREGS info = Handle(0x4400, 5);
    EXPECT_EQ(info.dx, 0x42); // drive C, nothing written yet
    EXPECT_EQ(_hwrite(5, "x", 1), 1);
    EXPECT_EQ(Handle(0x4400, 5).dx, 0x02);

    DOSREGS full = Open(0x716C, "C:\\ONE.MORE", 0x42, 0x12);
    EXPECT_TRUE(full.carry);
    EXPECT_EQ(full.ax, 4);
    EXPECT_FALSE(fs::exists(C("ONE.MORE"))); // nothing touched on a full table

    Dos().handle_count = 30; // as a raised handle count would
    DOSREGS more = Open(0x716C, "C:\\ONE.MORE", 0x42, 0x12);
    ASSERT_FALSE(more.carry);
    EXPECT_EQ(more.ax, 20);
    EXPECT_EQ(Dos().open_files(), 16u);

    EXPECT_EQ(_lclose(12), 0);
    EXPECT_EQ(_lclose(12), HFILE_ERROR);
    EXPECT_EQ(Handle(0x4400, 12).ax, 6);
    EXPECT_EQ(Open(0x716C, "C:\\AGAIN", 0x42, 0x12).ax, 12); // the lowest free one
    EXPECT_EQ(_hwrite(200, "x", 1), HFILE_ERROR);
    EXPECT_EQ(_llseek(31, 0, 0), HFILE_ERROR);

    // A closed standard handle is handed out again, as DOS does.
    EXPECT_EQ(_lclose(0), 0);
    EXPECT_EQ(Open(0x716C, "C:\\ZERO", 0x42, 0x12).ax, 0);
}

TEST_F(DosTest, ReadWriteSeekAndCut) {
    DOSREGS r = Open(0x716C, "C:\\DATA.BIN", 0x42, 0x12);
    ASSERT_FALSE(r.carry);
    HFILE h = static_cast<HFILE>(r.ax);
    // More than one DOS call's worth, both ways.
    std::string big(100000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    EXPECT_EQ(_hwrite(h, big.data(), static_cast<LONG>(big.size())), 100000);
    EXPECT_EQ(_llseek(h, 0, 1), 100000);
    EXPECT_EQ(_llseek(h, -10, 2), 99990);
    EXPECT_EQ(_llseek(h, -100001, 2), HFILE_ERROR); // before the start
    EXPECT_EQ(_llseek(h, 0, 1), 99990);             // and the position stays
    EXPECT_EQ(_llseek(h, 0, 3), HFILE_ERROR);
    EXPECT_EQ(_llseek(h, 0, 0), 0);
    std::string back(100010, 'x');
    EXPECT_EQ(_hread(h, back.data(), 100010), 100000);
    back.resize(100000);
    EXPECT_EQ(back, big);
    EXPECT_EQ(_hread(h, back.data(), 10), 0);
    EXPECT_EQ(_hread(h, back.data(), -1), HFILE_ERROR);

    EXPECT_EQ(_llseek(h, 5, 0), 5);
    EXPECT_EQ(_hwrite(h, "", 0), 0); // a write of nothing cuts the file
    EXPECT_EQ(_llseek(h, 0, 2), 5);
    EXPECT_EQ(_llseek(h, 10, 0), 10); // past the end is allowed; a write there extends
    EXPECT_EQ(_hwrite(h, "Z", 1), 1);
    EXPECT_EQ(_lclose(h), 0);
    EXPECT_EQ(fs::file_size(C("DATA.BIN")), 11u);
}

TEST_F(DosTest, FullDriveGivesShortWrites) {
    fs::create_directories(prefix_ / "drive_d");
    Dos().faults.space_left['C'] = 70000;
    DOSREGS r = Open(0x716C, "C:\\BIG", 0x41, 0x12);
    ASSERT_FALSE(r.carry);
    HFILE h = static_cast<HFILE>(r.ax);
    r = Open(0x716C, "D:\\OTHER", 0x41, 0x12);
    ASSERT_FALSE(r.carry);
    HFILE other = static_cast<HFILE>(r.ax);
    std::string data(50000, 'a');
    EXPECT_EQ(_hwrite(h, data.data(), 50000), 50000);
    EXPECT_EQ(_hwrite(h, data.data(), 50000), 20000);
    EXPECT_EQ(_hwrite(h, data.data(), 1), 0);
    EXPECT_EQ(_hwrite(other, data.data(), 50000), 50000); // drive D has room
    _lclose(h);
    _lclose(other);
    EXPECT_EQ(fs::file_size(C("BIG")), 70000u);
    EXPECT_EQ(Dos().faults.space_left['C'], 0u);
}

// Writes may be gathered on their way to the disk, but every other function
// sees them at once, and the file holds them when its handle is closed.
TEST_F(DosTest, WrittenBytesAreSeenByEveryOtherCallAndInTheFileAtClose) {
    DOSREGS r = Open(0x716C, "C:\\DATA.BIN", 0x42, 0x12);
    ASSERT_FALSE(r.carry);
    HFILE h = static_cast<HFILE>(r.ax);
    std::string data;
    for (int i = 0; i < 100000; ++i)
        data += static_cast<char>('a' + i % 23);
    for (std::size_t at = 0; at < data.size(); at += 2048)
        ASSERT_EQ(_hwrite(h, data.data() + at,
                          static_cast<LONG>(std::min<std::size_t>(2048, data.size() - at))),
                  static_cast<LONG>(std::min<std::size_t>(2048, data.size() - at)));
    // Another handle on the same file, and the path functions.
    r = Open(0x716C, "C:\\data.bin", 0x40, 0x01);
    ASSERT_FALSE(r.carry);
    HFILE reader = static_cast<HFILE>(r.ax);
    EXPECT_EQ(_llseek(reader, 0, 2), static_cast<LONG>(data.size()));
    EXPECT_EQ(_llseek(reader, -5, 2), static_cast<LONG>(data.size() - 5));
    char tail[5];
    ASSERT_EQ(_hread(reader, tail, 5), 5);
    EXPECT_EQ(std::string(tail, 5), data.substr(data.size() - 5));
    _lclose(reader);
    // The same handle reads back what it wrote, after a seek.
    ASSERT_EQ(_hwrite(h, "XYZ", 3), 3);
    EXPECT_EQ(_llseek(h, -3, 1), static_cast<LONG>(data.size()));
    char back[3];
    ASSERT_EQ(_hread(h, back, 3), 3);
    EXPECT_EQ(std::string(back, 3), "XYZ");
    ASSERT_EQ(_hwrite(h, "!", 1), 1);
    EXPECT_EQ(_lclose(h), 0);
    EXPECT_EQ(Read("DATA.BIN"), data + "XYZ!");
}

TEST_F(DosTest, VolumeInformation) {
    char name[20];
    std::memset(name, 'x', sizeof name);
    DOSREGS r = {};
    r.ax = 0x71A0;
    r.ds_dx = "C:\\";
    r.es_di = name;
    r.cx = sizeof name;
    r.carry = 1;
    DOS3Call(&r);
    EXPECT_FALSE(r.carry);
    EXPECT_STREQ(name, "FAT");
    EXPECT_EQ(r.bx & 0x4000, 0x4000);
    EXPECT_EQ(r.cx, 255);
    EXPECT_EQ(r.dx, 260);

    char small[3] = {'x', 'x', 'x'};
    r = {};
    r.ax = 0x71A0;
    r.ds_dx = "C:\\";
    r.es_di = small;
    r.cx = sizeof small; // "FAT" and its NUL do not fit: nothing is written
    DOS3Call(&r);
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(std::string(small, 3), "xxx");

    r = {};
    r.ax = 0x71A0;
    r.ds_dx = "Q:\\";
    DOS3Call(&r);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 0x0F);

    Dos().personality.long_file_names = false;
    r = {};
    r.ax = 0x71A0;
    r.ds_dx = "C:\\";
    DOS3Call(&r);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 0x7100);
}

TEST_F(DosTest, CurrentDriveAndDirectory) {
    fs::create_directories(prefix_ / "drive_d");
    emu::TheMachine().personality.current_drive = 'D';
    emu::TheMachine().personality.current_dirs['C'] = "\\WORK\\SUB";
    emu::TheMachine().personality.current_dirs['D'] = "\\";
    EXPECT_EQ(LOBYTE(Handle(0x1900, 0).ax), 3);

    auto get = [](WORD ax, BYTE drive, std::string &out) {
        char buffer[300];
        std::memset(buffer, 'x', sizeof buffer);
        DOSREGS r = {};
        r.ax = ax;
        r.dx = drive;
        r.ds_si = buffer;
        r.carry = 1;
        DOS3Call(&r);
        out = r.carry ? std::string() : std::string(buffer);
        return r.carry ? r.ax : 0;
    };
    std::string dir;
    for (WORD ax : {0x4700, 0x7147}) {
        EXPECT_EQ(get(ax, 3, dir), 0);
        EXPECT_EQ(dir, "WORK\\SUB");
        EXPECT_EQ(get(ax, 0, dir), 0); // the current drive, D:
        EXPECT_EQ(dir, "");
        EXPECT_EQ(get(ax, 17, dir), 0x0F); // Q: does not exist
        EXPECT_EQ(get(ax, 27, dir), 0x0F);
    }
    // 47h has 64 bytes for the path; a longer one only fits 7147h's buffer.
    std::string deep = "\\" + std::string(70, 'D');
    emu::TheMachine().personality.current_dirs['C'] = deep;
    EXPECT_NE(get(0x4700, 3, dir), 0);
    EXPECT_EQ(get(0x7147, 3, dir), 0);
    EXPECT_EQ(dir, deep.substr(1));
    // An odd current directory is tidied: one that climbs out is the root.
    emu::TheMachine().personality.current_dirs['C'] = "/a/./b/../c";
    EXPECT_EQ(get(0x4700, 3, dir), 0);
    EXPECT_EQ(dir, "a\\c");
    emu::TheMachine().personality.current_dirs['C'] = "\\..\\..";
    EXPECT_EQ(get(0x4700, 3, dir), 0);
    EXPECT_EQ(dir, "");
}

TEST_F(DosTest, RelativeNamesUseTheCurrentDirectory) {
    fs::create_directories(C("Work"));
    emu::TheMachine().personality.current_dirs['C'] = "\\work";
    DOSREGS r = Open(0x6C00, "NEW.TXT", 0x42, 0x12);
    ASSERT_FALSE(r.carry);
    _lclose(static_cast<HFILE>(r.ax));
    EXPECT_TRUE(fs::exists(C("Work/NEW.TXT")));
    EXPECT_FALSE(Path(0x3900, "..\\Sibling").carry);
    EXPECT_TRUE(fs::is_directory(C("Sibling")));
    EXPECT_EQ(Path(0x3900, "..\\..\\Out").ax, 3);
}

// Folders go only when empty; a search lists a folder's names, with the
// attributes it asked for, until it is closed.
TEST_F(DosTest, RemoveFolderAndSearch) {
    fs::create_directories(C("Dest/Sub"));
    Write("Dest/A.TXT", "aa");
    Write("Dest/Long name.txt", "long");
    for (WORD rmdir : {0x713A, 0x3A00}) {
        SCOPED_TRACE(rmdir);
        EXPECT_EQ(Path(rmdir, "C:\\DEST").ax, 5); // not empty
        EXPECT_EQ(Path(rmdir, "C:\\DEST\\A.TXT").ax, 5);
        EXPECT_EQ(Path(rmdir, "C:\\NONE").ax, 3);
        EXPECT_EQ(Path(rmdir, "C:\\").ax, 5);
    }

    auto search = [](LPCSTR spec, WORD attributes) {
        std::vector<std::string> found;
        unsigned char record[0x13E];
        DOSREGS r = {};
        r.ax = 0x714E;
        r.ds_dx = spec;
        r.cx = attributes;
        r.es_di = record;
        DOS3Call(&r);
        WORD handle = r.ax;
        while (!r.carry) {
            std::string name = reinterpret_cast<const char *>(record + 0x2C);
            if (record[0] & 0x10)
                name += "\\";
            else
                name += " " + std::to_string(record[0x20]);
            found.push_back(name);
            r = {};
            r.ax = 0x714F;
            r.bx = handle;
            r.es_di = record;
            DOS3Call(&r);
        }
        if (found.empty())
            return std::vector<std::string>{"error " + std::to_string(r.ax)};
        EXPECT_EQ(r.ax, 0x12); // no more files
        r = {};
        r.ax = 0x71A1;
        r.bx = handle;
        DOS3Call(&r);
        EXPECT_FALSE(r.carry);
        DOS3Call(&r);
        EXPECT_TRUE(r.carry); // closed already
        std::sort(found.begin(), found.end());
        return found;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(search("C:\\DEST\\*.*", 0x10), (Names{"A.TXT 2", "Long name.txt 4", "Sub\\"}));
    EXPECT_EQ(search("c:/dest/*.*", 0), (Names{"A.TXT 2", "Long name.txt 4"}));
    EXPECT_EQ(search("C:\\DEST\\l*.TXT", 0x10), (Names{"Long name.txt 4"}));
    EXPECT_EQ(search("C:\\DEST\\?.txt", 0), (Names{"A.TXT 2"}));
    EXPECT_EQ(search("C:\\DEST\\*.BMP", 0x10), (Names{"error 18"}));
    EXPECT_EQ(search("C:\\NONE\\*.*", 0x10), (Names{"error 3"}));
    EXPECT_TRUE(Dos().searches.empty());

    EXPECT_FALSE(Path(0x713A, "C:\\Dest\\SUB").carry);
    EXPECT_FALSE(fs::exists(C("Dest/Sub")));
}

} // namespace
