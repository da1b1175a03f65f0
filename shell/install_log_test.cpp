// The install log: one subkey of "Viewlark\installed" per installed file.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "startup/setup.h"
#include "tests/unit/machine_fixture.h"

namespace {

using Strings = std::vector<std::string>;

class InstallLogTest : public MachineTest {
  protected:
    static emu::Registry &Reg() { return emu::TheMachine().registry; }
    static Strings Logged() { return Reg().subkeys("Viewlark\\installed"); }
    // The path in a buffer of exactly its size, so that reading past its
    // terminator is caught.
    static LONG Log(const std::string &path) {
        auto exact = std::make_unique<char[]>(path.size() + 1);
        std::memcpy(exact.get(), path.c_str(), path.size() + 1);
        return LogInstalledFile(exact.get());
    }
};

TEST_F(InstallLogTest, NamesArePathsInsideTheDestinationFlattened) {
    struct Case {
        const char *destination, *installed, *logged;
    } cases[] = {
        {"C:\\VLRK", "C:\\VLRK\\A.DAT", "A.DAT"},
        {"C:\\VLRK", "C:\\VLRK\\HELP\\A.DAT", "HELP$A.DAT"},
        {"C:\\VLRK", "C:\\VLRK\\DEF.VKD", "DEF.VKD"},
        {"C:\\VLRK\\", "C:\\VLRK\\A.DAT", "A.DAT"},       // no second separator added
        {"C:\\VLRK\\", "C:\\VLRK\\\\DEF.VKD", "DEF.VKD"}, // DEF.VKD always gets one
        {"C:\\", "C:\\A.DAT", "A.DAT"},
        {"C:\\", "C:\\\\DEF.VKD", "DEF.VKD"},
        {"C:", "C:A.DAT", "A.DAT"},
        {"C:", "C:\\DEF.VKD", "DEF.VKD"},
        {"C:", "C:HELP\\A.DAT", "HELP$A.DAT"},
        {"C:/VLRK", "C:/VLRK\\HELP\\A.DAT", "HELP$A.DAT"},
        {"C:/VLRK", "C:/VLRK/HELP/A.DAT", "HELP$A.DAT"},
        {"C:\\VLRK", "C:\\VLRK\\Docs\\Read Me.Txt", "Docs$Read Me.Txt"}, // case kept
        {"C:\\VLRK", "C:\\VLRK\\odd:name", "odd:name"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.installed);
        Reg().load({}); // an empty database, in memory
        lstrcpy(InstallState.DestinationPath, c.destination);
        EXPECT_EQ(Log(c.installed), ERROR_SUCCESS);
        EXPECT_EQ(Logged(), Strings{c.logged});
        EXPECT_EQ(Reg().value(std::string("Viewlark\\installed\\") + c.logged), "");
        EXPECT_EQ(Reg().value("Viewlark\\installed"), ""); // never set by the log
        EXPECT_EQ(Reg().subkeys(""), Strings{"Viewlark"});
        EXPECT_EQ(Reg().open_handles(), 0u);
    }
}

// A second installation sets what is there again, adds what is new and
// removes nothing; names match in any case.
TEST_F(InstallLogTest, InstallingTwiceAddsNoDuplicates) {
    for (const char *path : {"C:\\VLRK\\VLRK.EXE", "C:\\VLRK\\HELP\\A.DAT", "C:\\VLRK\\OLD.TXT"})
        Log(path);
    Boot(); // another run of the installer, on the same machine
    for (const char *path :
         {"C:\\VLRK\\VLRK.EXE", "C:\\VLRK\\help\\a.dat", "C:\\VLRK\\NEW.TXT", "C:\\VLRK\\DEF.VKD"})
        Log(path);
    EXPECT_EQ(Logged(), (Strings{"VLRK.EXE", "HELP$A.DAT", "OLD.TXT", "NEW.TXT", "DEF.VKD"}));
    for (const std::string &name : Logged())
        EXPECT_EQ(Reg().value("Viewlark\\installed\\" + name), "");
}

TEST_F(InstallLogTest, ARefusedKeyRecordsNothing) {
    for (const char *refused : {"Viewlark\\installed", "Viewlark"}) {
        SCOPED_TRACE(refused);
        Reg().load({});
        Reg().refuse_create(refused);
        EXPECT_EQ(Log("C:\\VLRK\\A.DAT"), ERROR_ACCESS_DENIED);
        EXPECT_EQ(Reg().subkeys(""), Strings{});
        EXPECT_EQ(Reg().open_handles(), 0u);
    }
}

TEST_F(InstallLogTest, AFailedSetStillClosesTheKey) {
    Reg().fail_next_sets(1);
    EXPECT_EQ(Log("C:\\VLRK\\A.DAT"), ERROR_SUCCESS); // the status of the close
    EXPECT_EQ(Logged(), Strings{});
    EXPECT_EQ(Reg().open_handles(), 0u);
    Log("C:\\VLRK\\B.DAT");
    EXPECT_EQ(Logged(), Strings{"B.DAT"});
}

// Paths no caller builds: never read or write past them, never log a name
// that is cut or empty.
TEST_F(InstallLogTest, PathsThatNameNoFileAreNotLogged) {
    lstrcpy(InstallState.DestinationPath, "C:\\VLRK\\LONGER");
    EXPECT_NE(Log("C:\\V"), ERROR_SUCCESS);
    EXPECT_NE(Log("C:\\VLRK\\LONGER"), ERROR_SUCCESS);
    EXPECT_NE(Log("C:\\VLRK\\LONGER\\"), ERROR_SUCCESS);
    EXPECT_NE(LogInstalledFile(nullptr), ERROR_SUCCESS);
    lstrcpy(InstallState.DestinationPath, "C:");
    EXPECT_NE(Log("C:" + std::string(PATH_SIZE, 'N')), ERROR_SUCCESS);
    EXPECT_FALSE(Reg().exists("Viewlark"));

    // The longest path a caller can build still fits.
    const std::string longest(PATH_SIZE - 1 - 3, 'L');
    EXPECT_EQ(Log("C:\\" + longest), ERROR_SUCCESS);
    EXPECT_EQ(Logged(), Strings{longest});
}

TEST_F(InstallLogTest, TheLogIsOnDiskAsEachFileIsLogged) {
    Log("C:\\VLRK\\VLRK.EXE");
    emu::ResetMachine(emu::MachineConfig{prefix_, {}, false}); // no shutdown: a crash
    EXPECT_EQ(Logged(), Strings{"VLRK.EXE"});
}

} // namespace
