// destination_test.cpp -- expanding the destination and making its folders.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "startup/setup.h"
#include "tests/unit/machine_fixture.h"

namespace {

namespace fs = std::filesystem;

// Drive C: (current, current directory \WORK\SUB) and drive D: (at its root).
class DestinationTest : public MachineTest {
  protected:
    DestinationTest() { log_dos_calls_ = true; } // these tests read the DOS call log
    void SetUp() override {
        MachineTest::SetUp();
        fs::create_directories(C("WORK/SUB"));
        fs::create_directories(prefix_ / "drive_d");
        Boot();
        emu::TheMachine().personality.current_drive = 'C';
        emu::TheMachine().personality.current_dirs['C'] = "\\WORK\\SUB";
    }
    dos::DosMachine &Dos() { return emu::TheMachine().dos; }
    // The expansion into a buffer of exactly PATH_SIZE bytes, so that a byte
    // written past it is caught; "FAIL" when it cannot expand.
    std::string Expand(const std::string &path) {
        auto buffer = std::make_unique<char[]>(PATH_SIZE);
        std::memset(buffer.get(), '#', PATH_SIZE);
        if (ExpandPath(path.c_str(), buffer.get()) != 0) {
            EXPECT_EQ(buffer[0], '#'); // left alone on failure
            return "FAIL";
        }
        return buffer.get();
    }
    std::vector<std::string> MadeDirs() {
        std::vector<std::string> made = Dos().names(0x7139);
        for (auto &name : Dos().names(0x39))
            made.push_back(name);
        return made;
    }
};

struct ExpandCase {
    std::string path, expanded;
};

TEST_F(DestinationTest, ExpansionRules) {
    const std::string names250(250, 'N');
    const ExpandCase cases[] = {
        // empty: the current directory of the current drive
        {"", "C:\\WORK\\SUB"},
        // drive, colon, separator: absolute, the drive not examined
        {"D:\\X", "D:\\X"},
        {"Q:\\X\\Y", "Q:\\X\\Y"},
        {"d:\\x", "D:\\x"},
        // one separator: the current drive's root
        {"\\X", "C:\\X"},
        {"/X/Y", "C:\\X\\Y"},
        // relative, with and without a drive
        {"X", "C:\\WORK\\SUB\\X"},
        {"X\\Y\\", "C:\\WORK\\SUB\\X\\Y"},
        {"C:X", "C:\\WORK\\SUB\\X"},
        {"D:X", "D:\\X"},
        {"C:", "C:\\WORK\\SUB"},
        {"D:", "D:\\"},
        {"Q:X", "FAIL"}, // no such drive: no current directory
        {"Q:", "FAIL"},
        // network paths keep their server and share
        {"\\\\server\\share\\X", "\\\\server\\share\\X"},
        {"//server/share/X/", "\\\\server\\share\\X"},
        {"\\\\server\\share", "\\\\server\\share"},
        {"\\\\server\\share\\A\\..\\B", "\\\\server\\share\\B"},
        {"\\\\server\\share\\..", "FAIL"},
        {"\\\\server", "FAIL"},
        {"\\\\server\\", "FAIL"},
        {"\\\\\\share", "FAIL"},
        {"\\\\", "FAIL"},
        // separators, "." and ".."
        {"C:/A/B", "C:\\A\\B"},
        {"C:\\A\\.\\B\\.", "C:\\A\\B"},
        {"C:\\A\\..\\B", "C:\\B"},
        {"C:\\A\\B\\..\\..", "C:\\"},
        {"C:\\A\\\\B", "C:\\A\\B"},
        {"..", "C:\\WORK"},
        {"..\\..\\X", "C:\\X"},
        {"C:..\\..", "C:\\"},
        {"..\\..\\..", "FAIL"},
        {"C:\\..\\X", "FAIL"},
        {"C:\\A\\..\\..\\X", "FAIL"},
        {"D:..", "FAIL"},
        {"\\..", "FAIL"},
        {"C:\\...", "C:\\..."}, // three dots are a name to the expansion
        // trailing separators: only a root keeps one
        {"C:\\VLRK\\", "C:\\VLRK"},
        {"C:\\", "C:\\"},
        {"C:/", "C:\\"},
        {"C:\\.", "C:\\"},
        // bad drive letters
        {"1:\\X", "FAIL"},
        {":X", "C:\\WORK\\SUB\\:X"}, // a colon elsewhere is left to DOS to refuse
        // the length: 259 characters fit, 260 do not; only the result counts
        {"C:\\" + names250 + "\\ABCDE", "C:\\" + names250 + "\\ABCDE"},
        {"C:\\" + names250 + "\\ABCDEF", "FAIL"},
        {"C:\\" + names250 + "\\ABCDEF\\..", "C:\\" + names250},
        {"X" + std::string(250, '\\') + "Y", "C:\\WORK\\SUB\\X\\Y"},
        {"C:\\" + names250 + "\\" + names250 + "\\..\\..\\Z", "C:\\Z"},
        {names250, "FAIL"}, // the current directory's names count too
    };
    for (BYTE lfn : {0, 1}) {
        InstallState.LongFileNamesAvailable = lfn;
        for (const auto &c : cases) {
            SCOPED_TRACE(std::to_string(lfn) + " [" + c.path + "]");
            EXPECT_EQ(Expand(c.path), c.expanded);
        }
    }
}

TEST_F(DestinationTest, CurrentDirectoryServices) {
    InstallState.LongFileNamesAvailable = 0;
    Expand("X");
    EXPECT_TRUE(Dos().issued(0x47));
    EXPECT_FALSE(Dos().issued_long_file_name_function());
    EXPECT_TRUE(Dos().issued(0x19));

    // 7147h first; 47h only when 7147h does not exist.
    InstallState.LongFileNamesAvailable = 1;
    Dos().log.clear();
    EXPECT_EQ(Expand("X"), "C:\\WORK\\SUB\\X");
    EXPECT_TRUE(Dos().issued(0x7147));
    EXPECT_FALSE(Dos().issued(0x47));
    Dos().faults.absent.insert(0x7147);
    Dos().log.clear();
    EXPECT_EQ(Expand("X"), "C:\\WORK\\SUB\\X");
    EXPECT_TRUE(Dos().issued(0x47));
    Dos().faults.absent.clear();
    Dos().faults.fail[0x7147] = 0x0F;
    Dos().log.clear();
    EXPECT_EQ(Expand("X"), "FAIL");
    EXPECT_FALSE(Dos().issued(0x47));
    EXPECT_EQ(Expand("C:\\X"), "C:\\X"); // an absolute path needs no current directory

    // A current directory too long for 47h's 64 bytes fits only 7147h's.
    Dos().faults.fail.clear();
    std::string deep(100, 'D');
    fs::create_directories(C(deep));
    emu::TheMachine().personality.current_dirs['C'] = "\\" + deep;
    EXPECT_EQ(Expand("X"), "C:\\" + deep + "\\X");
    InstallState.LongFileNamesAvailable = 0;
    EXPECT_EQ(Expand("X"), "FAIL");

    // The current drive comes from DOS.
    emu::TheMachine().personality.current_drive = 'D';
    EXPECT_EQ(Expand("\\X"), "D:\\X");
    EXPECT_EQ(Expand(""), "D:\\");
}

struct PrepareCase {
    const char *destination;
    std::int16_t result;
    std::vector<std::string> made; // FsMakeDir calls, in order
    const char *after;             // DestinationPath afterwards
};

TEST_F(DestinationTest, PrepareMakesEveryLevelShortestFirst) {
    const PrepareCase cases[] = {
        {"C:\\VLRK", 0, {"C:\\VLRK"}, "C:\\VLRK"},
        {"C:\\A\\B\\C", 0, {"C:\\A", "C:\\A\\B", "C:\\A\\B\\C"}, "C:\\A\\B\\C"},
        {"C:\\VLRK\\", 0, {"C:\\VLRK"}, "C:\\VLRK\\"},
        {"C:/A/B", 0, {"C:\\A", "C:\\A\\B"}, "C:/A/B"},
        {"C:\\", 0, {}, "C:\\"},
        {"", 0, {"C:\\WORK", "C:\\WORK\\SUB"}, ""}, // both exist already
        {"  \t C:\\T", 0, {"C:\\T"}, "C:\\T"},
        {"\t", 0, {"C:\\WORK", "C:\\WORK\\SUB"}, ""},
        {"C:\\..\\X", 1, {}, "C:\\..\\X"},
        {"Q:X", 1, {}, "Q:X"},
        {"Q:\\X", 0, {"Q:\\X"}, "Q:\\X"}, // fails quietly; the copy will tell
        {"\\\\server\\share\\DIR",
         0,
         {"\\\\server", "\\\\server\\share", "\\\\server\\share\\DIR"},
         "\\\\server\\share\\DIR"},
        {"X\\..\\Y", 0, {"C:\\WORK", "C:\\WORK\\SUB", "C:\\WORK\\SUB\\Y"}, "X\\..\\Y"},
        // Names Windows cannot create: a device, in any case and with any
        // extension, or a character no name may hold. Nothing is made.
        {"C:\\CON", 1, {}, "C:\\CON"},
        {"C:\\VLRK\\NUL", 1, {}, "C:\\VLRK\\NUL"},
        {"LPT1", 1, {}, "LPT1"},
        {"C:\\vlrk\\com\xB9.dir\\X", 1, {}, "C:\\vlrk\\com\xB9.dir\\X"},
        {"D:\\Aux \\X", 1, {}, "D:\\Aux \\X"},
        {"\\\\server\\share\\PRN", 1, {}, "\\\\server\\share\\PRN"},
        {"C:\\A\"B", 1, {}, "C:\\A\"B"},
        {"C:\\A*", 1, {}, "C:\\A*"},
        {"C:\\A:B", 1, {}, "C:\\A:B"},
        {"C:\\VLRK.", 1, {}, "C:\\VLRK."},
        {"C:\\NULL\\COM10", 0, {"C:\\NULL", "C:\\NULL\\COM10"}, "C:\\NULL\\COM10"},
        {"C:\\X)][Y(", 0, {"C:\\X)][Y("}, "C:\\X)][Y("},
    };
    for (BYTE lfn : {0, 1}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::to_string(lfn) + " [" + c.destination + "]");
            InstallState.LongFileNamesAvailable = lfn;
            Dos().log.clear();
            std::strcpy(InstallState.DestinationPath, c.destination);
            EXPECT_EQ(PrepareDestination(), c.result);
            EXPECT_EQ(MadeDirs(), c.made);
            EXPECT_STREQ(InstallState.DestinationPath, c.after);
        }
    }
    EXPECT_TRUE(fs::is_directory(C("A/B/C")));
    EXPECT_TRUE(fs::is_directory(C("VLRK")));
    EXPECT_TRUE(fs::is_directory(C("T")));
    EXPECT_TRUE(fs::is_directory(C("WORK/SUB/Y")));
    EXPECT_FALSE(fs::exists(prefix_ / "X"));
}

TEST_F(DestinationTest, LevelsAfterAFailedOneAreStillMade) {
    InstallState.LongFileNamesAvailable = 1;
    fs::create_directories(C("A"));
    std::ofstream(C("A/FILE")) << "x"; // C:\A\FILE is a file: no folder can go under it
    std::strcpy(InstallState.DestinationPath, "C:\\A\\FILE\\B");
    EXPECT_EQ(PrepareDestination(), 0);
    EXPECT_EQ(MadeDirs(), (std::vector<std::string>{"C:\\A", "C:\\A\\FILE", "C:\\A\\FILE\\B"}));
}

TEST_F(DestinationTest, FullLengthDestinationStaysInItsBuffer) {
    // 259 characters with leading blanks: trimmed in place, expanded, made.
    std::string path = "   C:\\" + std::string(200, 'L') + "\\" + std::string(52, 'M');
    ASSERT_EQ(path.size(), 259u);
    std::strcpy(InstallState.DestinationPath, path.c_str());
    EXPECT_EQ(PrepareDestination(), 0);
    EXPECT_EQ(std::string(InstallState.DestinationPath), path.substr(3));
    EXPECT_TRUE(fs::is_directory(C(std::string(200, 'L') + "/" + std::string(52, 'M'))));
}

} // namespace
