// fs_test.cpp -- the installer's file-system layer over the DOS services.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/dos/dos.h"
#include "startup/setup.h"
#include "tests/unit/files.h"
#include "tests/unit/machine_fixture.h"

namespace {

namespace fs = std::filesystem;

// The tests call the installer's functions with DOS paths, then look at the result from outside:
// C() gives the host path of the same file, and the machine's call log shows which services were
// used.
class FsTest : public MachineTest {
  protected:
    FsTest() { log_dos_calls_ = true; } // these tests read the DOS call log
    dos::DosMachine &Dos() { return emu::TheMachine().dos; }
    // Sets what the installer believes, which is what FsDosCall branches on. What DOS itself can
    // do is changed separately, through faults and personality.
    void Lfn(BYTE available) { InstallState.LongFileNamesAvailable = available; }
    // An empty drive C: and a machine booted anew.
    void Fresh() {
        // Each caller sets Lfn again after this, so a test that needs a given setting must do so
        // too.
        fs::remove_all(C());
        fs::create_directories(C());
        Boot();
    }
    void Write(const std::string &relative, const std::string &text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the next DOS call. Binary mode keeps CR LF and Ctrl-Z as given.
        std::ofstream(C(relative), std::ios::binary) << text;
    }
    std::string Read(const std::string &relative) { return test_files::ReadText(C(relative)); }
    bool ReadOnly(const std::string &relative) { return IsReadOnly(C(relative)); }
    static bool IsReadOnly(const fs::path &path) {
        return (fs::status(path).permissions() & fs::perms::owner_write) == fs::perms::none;
    }
};

TEST_F(FsTest, WithoutLongFileNamesOnlyClassicServicesAreIssued) {
    Lfn(0);
    Write("old.txt", "old");
    FsMakeDir("C:\\Dir");
    EXPECT_EQ(FsSetAttributes("C:\\old.txt", 1), 0);
    // The attribute is taken off again because DOS does not delete a read-only file, and FsDelete
    // would not report the refusal.
    EXPECT_EQ(FsSetAttributes("C:\\old.txt", 0), 0);
    FsDelete("C:\\old.txt");
    HFILE file = FsOpen("C:\\Dir\\New.txt", O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, SH_DENYNO,
                        S_IREAD | S_IWRITE);
    ASSERT_GT(file, 0);
    _lclose(file);
    EXPECT_TRUE(fs::exists(C("Dir/New.txt")));
    EXPECT_FALSE(fs::exists(C("old.txt")));
    EXPECT_FALSE(Dos().issued_long_file_name_function());
    // Plain services are asked for by AH alone (0x39 for AX 3900h), those with a subfunction by
    // the whole AX. 4300h comes from FsOpen, which reads the attributes of the file it has just
    // opened.
    EXPECT_TRUE(Dos().issued(0x39) && Dos().issued(0x4301) && Dos().issued(0x41) &&
                Dos().issued(0x6C00) && Dos().issued(0x4300));
}

// For each operation: long file names absent (7100h) -> the classic service
// counts; another error -> that error, and the classic service is not tried.
TEST_F(FsTest, LongFileNameServiceFirstClassicOnlyOn7100h) {
    Lfn(1);
    // Both members are plain function pointers, so the lambdas cannot capture the fixture. That is
    // why done gets the drive's folder as an argument and IsReadOnly is static.
    struct Op {
        WORD lfn, classic;
        void (*run)();
        bool (*done)(const fs::path &drive_c);
    };
    static const Op ops[] = {
        {0x7139, 0x39, [] { FsMakeDir("C:\\D"); },
         [](const fs::path &c) { return fs::is_directory(c / "D"); }},
        {0x7141, 0x41, [] { FsDelete("C:\\f.txt"); },
         [](const fs::path &c) { return !fs::exists(c / "f.txt"); }},
        {0x7143, 0x4301, [] { FsSetAttributes("C:\\f.txt", 1); },
         [](const fs::path &c) { return IsReadOnly(c / "f.txt"); }},
        {0x716C, 0x6C00,
         [] {
             // Without O_CREAT the action is 2, replace an existing file, so an emptied f.txt
             // proves that the open went through.
             HFILE h = FsOpen("C:\\f.txt", O_WRONLY | O_TRUNC | O_BINARY, SH_DENYNO, S_IWRITE);
             if (h > 0)
                 _lclose(h);
         },
         [](const fs::path &c) { return test_files::ReadText(c / "f.txt").empty(); }},
    };
    for (const Op &op : ops) {
        for (int variant = 0; variant < 3; ++variant) { // works, absent, fails
            SCOPED_TRACE(std::to_string(op.lfn) + " variant " + std::to_string(variant));
            // A new machine for each variant: the classic call logged in variant 1 would otherwise
            // be found in variant 2, where there must be none.
            Fresh();
            Lfn(1);
            Write("f.txt", "content");
            if (variant == 1)
                Dos().faults.absent.insert(op.lfn);
            // Error 3 is not 7100h, so FsDosCall returns it at once and the file stays as it was.
            if (variant == 2)
                Dos().faults.fail[op.lfn] = 3;
            op.run();
            EXPECT_TRUE(Dos().issued(op.lfn));
            EXPECT_EQ(Dos().issued(op.classic), variant == 1);
            EXPECT_EQ(op.done(C()), variant != 2);
        }
    }
}

TEST_F(FsTest, SetAttributesReturnsTheDosError) {
    Lfn(1);
    // DOS tells a missing file (2) from a missing folder on the way to it (3), and both codes come
    // back unchanged.
    EXPECT_EQ(FsSetAttributes("C:\\missing", 0), 2);
    EXPECT_EQ(FsSetAttributes("C:\\no\\missing", 0), 3);
    // The injected error replaces the natural one: the same call gave 2 above.
    Dos().faults.fail[0x7143] = 5;
    EXPECT_EQ(FsSetAttributes("C:\\missing", 0), 5);
    // The fault on 7143h is still set but no longer matters, since FsDosCall now goes straight to
    // 4301h.
    Lfn(0);
    Dos().faults.fail[0x4301] = 0x20;
    EXPECT_EQ(FsSetAttributes("C:\\missing", 0), 0x20);
    // The fault with 0x20 is still set as well; absence wins and gives 1, the DOS code for an
    // invalid function. The classic service is the last resort, so its error is the result.
    Dos().faults.absent.insert(0x4301);
    EXPECT_EQ(FsSetAttributes("C:\\missing", 0), 1);
    // Delete and make-directory report nothing, whatever happens.
    FsDelete("C:\\missing");
    FsMakeDir("C:\\no\\dir");
}

// The first four fields are the input of one open, the others what must come out of it.
struct OpenMapping {
    WORD flags, sharing, permission;
    BYTE major;                    // DOS version
    WORD mode, attributes, action; // BX, CX, DX of the extended open
    BYTE handle_flags;             // besides FSF_OPEN
};

TEST_F(FsTest, OpenMapsFlagsOntoTheExtendedOpen) {
    const WORD copy = O_WRONLY | O_CREAT | O_TRUNC | O_BINARY;
    // BX is the low byte of the sharing mode joined with the access bits: 0x1240 with O_WRONLY
    // gives 0x40 | 1 = 0x41. DX adds 0x10 for O_CREAT to 1 (open) or 2 (replace), so create and
    // truncate give 0x12. Text is the default, and both mode bits together still mean text.
    // S_IREAD alone leaves CX at 0 in the sixth case because permission counts only with O_CREAT.
    const OpenMapping cases[] = {
        {copy, SH_DENYNO, S_IREAD | S_IWRITE, 7, 0x41, 0, 0x12, 0},
        {O_RDWR | O_BINARY, SH_DENYNO, S_IREAD | S_IWRITE, 7, 0x42, 0, 0x01, 0},
        {O_RDONLY, SH_DENYNO, 0, 7, 0x40, 0, 0x01, FSF_TEXT},
        {O_RDONLY | O_TEXT, 0x10, 0, 7, 0x10, 0, 0x01, FSF_TEXT},
        {O_RDONLY | O_TEXT | O_BINARY, 0, 0, 7, 0x00, 0, 0x01, FSF_TEXT},
        {O_WRONLY | O_TRUNC | O_BINARY, SH_DENYNO, S_IREAD, 7, 0x41, 0, 0x02, 0},
        {O_WRONLY | O_CREAT | O_BINARY, SH_DENYNO, S_IWRITE, 7, 0x41, 0, 0x11, 0},
        {O_RDWR | O_APPEND | O_BINARY, SH_DENYNO, 0, 7, 0x42, 0, 0x01, FSF_APPEND},
        {copy, 0x1240, S_IREAD | S_IWRITE, 3, 0x41, 0, 0x12, 0},    // only the low byte
        {copy, SH_DENYNO, S_IREAD | S_IWRITE, 2, 0x01, 0, 0x12, 0}, // DOS 2: no sharing mode
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags) + " major " + std::to_string(c.major));
        Fresh();
        Lfn(1);
        // Must come before the open: FsStartup asks for the version once and keeps it. The rounds
        // for DOS 3 and DOS 2 also rely on Fresh to forget the answer of the round before.
        Dos().personality.major = c.major;
        Write("f.txt", "data");
        HFILE file = FsOpen("C:\\F.TXT", c.flags, c.sharing, c.permission);
        ASSERT_GT(file, 0);
        // The log holds the registers as they were on entry, so the test sees what FsOpen asked
        // for and not what DOS returned in them.
        auto it = std::find_if(Dos().log.begin(), Dos().log.end(),
                               [](const dos::LoggedCall &call) { return call.function == 0x716C; });
        ASSERT_NE(it, Dos().log.end());
        EXPECT_EQ(it->bx, c.mode);
        EXPECT_EQ(it->cx, c.attributes);
        EXPECT_EQ(it->dx, c.action);
        EXPECT_EQ(FsHandleFlags(file), FSF_OPEN | c.handle_flags);
        _lclose(file);
    }
}

TEST_F(FsTest, OpenCreatesExclusivelyAndReadOnlyWithoutWritePermission) {
    for (BYTE lfn : {0, 1}) {
        SCOPED_TRACE(lfn ? "long file names" : "classic");
        Fresh();
        Lfn(lfn);
        // O_CREAT + O_EXCL: only create, never open what exists.
        HFILE file =
            FsOpen("C:\\new.txt", O_WRONLY | O_CREAT | O_EXCL | O_BINARY, SH_DENYNO, S_IREAD);
        ASSERT_GT(file, 0);
        // FSF_RDONLY is not copied from the permission. Without S_IWRITE the file is created with
        // attribute 1, and FsOpen then finds that attribute on reading it back.
        EXPECT_EQ(FsHandleFlags(file), FSF_OPEN | FSF_RDONLY);
        EXPECT_EQ(_hwrite(file, "abc", 3), 3); // the creating handle writes
        _lclose(file);
        EXPECT_TRUE(ReadOnly("new.txt"));
        EXPECT_EQ(
            FsOpen("C:\\new.txt", O_WRONLY | O_CREAT | O_EXCL | O_BINARY, SH_DENYNO, S_IWRITE), -1);

        Write("plain.txt", "keep");
        // O_TRUNC has no effect beside O_CREAT and O_EXCL: the action is plain create, 0x10, so
        // DOS refuses the existing file before anything is emptied.
        EXPECT_EQ(FsOpen("C:\\plain.txt", O_RDWR | O_CREAT | O_EXCL | O_TRUNC | O_BINARY, SH_DENYNO,
                         S_IWRITE),
                  -1);
        EXPECT_EQ(Read("plain.txt"), "keep");

        // Plain create or replace gives a normal file, and empties an old one.
        Write("old.txt", "old");
        file = FsOpen("C:\\OLD.TXT", O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, SH_DENYNO,
                      S_IREAD | S_IWRITE);
        ASSERT_GT(file, 0);
        _lclose(file);
        EXPECT_EQ(Read("old.txt"), "");
        EXPECT_FALSE(ReadOnly("old.txt"));

        EXPECT_EQ(FsOpen("C:\\missing.txt", O_RDWR | O_BINARY, SH_DENYNO, S_IREAD | S_IWRITE), -1);
        // O_CREAT makes the file but no folder on the way to it.
        EXPECT_EQ(FsOpen("C:\\nodir\\x.txt", O_WRONLY | O_CREAT | O_BINARY, SH_DENYNO, S_IWRITE),
                  -1);
    }
}

TEST_F(FsTest, AttributeReadFallsBackOnAnyFailure) {
    Lfn(1);
    Write("ro.txt", "x");
    // Done on the host, so the attribute is there before the installer makes its first call.
    fs::permissions(C("ro.txt"),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // FsDosCall would stop at this error. FsReadAttributes has its own fallback, so the read-only
    // flag is still found.
    Dos().faults.fail[0x7143] = 5; // not 7100h: 4300h still follows
    HFILE file = FsOpen("C:\\ro.txt", O_RDONLY | O_BINARY, SH_DENYNO, 0);
    ASSERT_GT(file, 0);
    EXPECT_TRUE(Dos().issued(0x4300));
    EXPECT_EQ(FsHandleFlags(file), FSF_OPEN | FSF_RDONLY);
    _lclose(file);
}

TEST_F(FsTest, CopyReplacesAReadOnlyFile) {
    for (BYTE lfn : {0, 1}) {
        SCOPED_TRACE(lfn ? "long file names" : "classic");
        Fresh();
        Lfn(lfn);
        Write("VLRK.EXE", "old program");
        ASSERT_EQ(FsSetAttributes("C:\\VLRK.EXE", 1), 0);
        const WORD copy = O_WRONLY | O_CREAT | O_TRUNC | O_BINARY;
        // Without clearing it first the open is refused...
        EXPECT_EQ(FsOpen("C:\\VLRK.EXE", copy, SH_DENYNO, S_IREAD | S_IWRITE), -1);
        // ...the copy's order of calls replaces it.
        FsSetAttributes("C:\\vlrk.exe", 0);
        // Without the delete, the open would replace the contents and keep the old spelling of the
        // name, as OLD.TXT does with old.txt in an earlier test.
        FsDelete("C:\\vlrk.exe");
        HFILE file = FsOpen("C:\\vlrk.exe", copy, SH_DENYNO, S_IREAD | S_IWRITE);
        ASSERT_GT(file, 0);
        EXPECT_EQ(_hwrite(file, "new", 3), 3);
        _lclose(file);
        // Deleted and made anew: the file has the name as the copy spelled it.
        EXPECT_FALSE(fs::exists(C("VLRK.EXE")));
        EXPECT_EQ(Read("vlrk.exe"), "new");
        EXPECT_FALSE(ReadOnly("vlrk.exe"));
    }
}

TEST_F(FsTest, NoExtendedOpenWithoutLongFileNamesFailsEveryOpen) {
    Write("exists.txt", "x");
    // Takes away 6C00h. FsOpen has no older open or create service to turn to, so even an existing
    // file cannot be opened.
    Dos().personality.extended_open = false;
    Lfn(0);
    EXPECT_EQ(FsOpen("C:\\exists.txt", O_RDWR | O_BINARY, SH_DENYNO, S_IREAD | S_IWRITE), -1);
    EXPECT_EQ(FsOpen("C:\\new.txt", O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, SH_DENYNO, S_IWRITE),
              -1);
    EXPECT_FALSE(fs::exists(C("new.txt")));
    // With long file names 716Ch serves.
    Lfn(1);
    HFILE file = FsOpen("C:\\exists.txt", O_RDWR | O_BINARY, SH_DENYNO, S_IREAD | S_IWRITE);
    EXPECT_GT(file, 0);
    _lclose(file);
    // Long file names present but 716Ch missing: 6C00h missing too fails.
    Dos().faults.absent.insert(0x716C);
    EXPECT_EQ(FsOpen("C:\\exists.txt", O_RDWR | O_BINARY, SH_DENYNO, S_IREAD | S_IWRITE), -1);
    // The one successful open was closed above, so a count of 0 shows that the failed ones left no
    // handle behind.
    EXPECT_EQ(Dos().open_files(), 0u);
}

TEST_F(FsTest, HandlesOutsideTheFlagsTableAreClosedAndRefused) {
    Lfn(1);
    Write("f.txt", "x");
    HFILE first = FsOpen("C:\\f.txt", O_RDWR | O_BINARY, SH_DENYNO, S_IWRITE);
    // Handles 0 to 4 are the standard ones of DOS, so the first file gets 5. The loop then takes
    // every handle up to 19, the last that fits the table.
    EXPECT_EQ(first, 5);
    for (int h = 6; h < FS_HANDLE_SLOTS; ++h)
        ASSERT_EQ(FsOpen("C:\\f.txt", O_RDONLY | O_BINARY, SH_DENYNO, 0), h);
    // DOS has no handle left below 20...
    EXPECT_EQ(FsOpen("C:\\f.txt", O_RDONLY | O_BINARY, SH_DENYNO, 0), -1);
    // ...or gives 20 from a larger table: closed again, refused.
    Dos().handle_count = 40;
    // Counted before the refused open, because the files of the loop are still open.
    std::size_t open = Dos().open_files();
    EXPECT_EQ(FsOpen("C:\\f.txt", O_RDONLY | O_BINARY, SH_DENYNO, 0), -1);
    EXPECT_EQ(Dos().open_files(), open);
    // Fails because FsOpen has already closed handle 20 itself.
    EXPECT_EQ(_lclose(20), HFILE_ERROR);
    EXPECT_EQ(FsHandleFlags(20), 0);

    // A file is never handed out as handle 0, even when DOS would.
    for (HFILE h = 0; h < FS_HANDLE_SLOTS; ++h)
        _lclose(h);
    HFILE file = FsOpen("C:\\f.txt", O_RDONLY | O_BINARY, SH_DENYNO, 0);
    EXPECT_EQ(file, -1);
    EXPECT_EQ(Dos().open_files(), 0u);
}

TEST_F(FsTest, TextModeReadWriteCutsAFinalCtrlZ) {
    struct Case {
        WORD flags;
        const char *before, *after;
    };
    // The literal with b is split because \x1ab would be read as one hex number. With two marks at
    // the end, FsCutCtrlZ reads the last byte, steps back and cuts there, leaving "x\x1a". In an
    // empty file the seek to one byte before the end fails, so nothing is read or cut. The cut
    // needs both reading and writing, hence only O_RDWR.
    const Case cases[] = {
        {O_RDWR | O_TEXT, "line\r\n\x1a", "line\r\n"},
        {O_RDWR, "\x1a", ""},
        {O_RDWR, "", ""},
        {O_RDWR,
         "a\x1a"
         "b",
         "a\x1a"
         "b"},                                   // only a final one
        {O_RDWR | O_TEXT, "x\x1a\x1a", "x\x1a"}, // and only one
        {O_RDWR | O_BINARY, "x\x1a", "x\x1a"},   // binary keeps it
        {O_RDONLY | O_TEXT, "x\x1a", "x\x1a"},   // reading only keeps it
        {O_WRONLY | O_TEXT, "x\x1a", "x\x1a"},
    };
    Lfn(1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before);
        Write("t.txt", c.before);
        HFILE file = FsOpen("C:\\t.txt", c.flags, SH_DENYNO, S_IREAD | S_IWRITE);
        ASSERT_GT(file, 0);
        EXPECT_EQ(_llseek(file, 0, 1), 0); // back at the start
        _lclose(file);
        EXPECT_EQ(Read("t.txt"), c.after);
    }
}

TEST_F(FsTest, DosVersionIsAskedOnce) {
    FsStartup();
    FsStartup();
    // FsOpen calls FsStartup itself. That the file does not exist is of no matter, as the version
    // would be asked for before the open.
    FsOpen("C:\\x", O_RDONLY, 0, 0);
    EXPECT_EQ(Dos().count(0x30), 1u);
    ResetFs();
    FsStartup();
    EXPECT_EQ(Dos().count(0x30), 2u);
}

} // namespace
