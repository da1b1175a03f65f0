// Start-up: the switches, CompareNoCase, the installer's directory, the Windows class.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "startup/setup.h"
#include "tests/unit/machine_fixture.h"
#include "tests/unit/param_name.h"

namespace {

// Each test here sets up an emulated machine, calls one start-up function directly and compares
// the global InstallState, or the value returned, with literal expectations. The switch, directory
// and Windows class tests are driven by tables whose rows reach the test body through GetParam.
// Tests that depend on an ini file or on drive folders lay these out before Boot, while others
// overwrite fields of emu::TheMachine() afterwards to get a module path or a flag the boot did not
// give.
struct SwitchCase {
    const char *commandLine;
    int offerRun;
    int languageIndex;
    // Set by any value of exactly one character, even one that names no language.
    int languageForced;
};

class SwitchTest : public MachineTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchTest, ReadsTheCommandLine) {
    const SwitchCase &c = GetParam();
    // ReadCommandLine only clears OfferRun and sets the language fields; it never puts defaults
    // back. The rows expecting 1, 0, 0 therefore rely on a freshly reset state.
    ReadCommandLine(c.commandLine);
    EXPECT_EQ(InstallState.OfferRun, c.offerRun) << c.commandLine;
    EXPECT_EQ(InstallState.LanguageIndex, c.languageIndex) << c.commandLine;
    EXPECT_EQ(InstallState.LanguageForced, c.languageForced) << c.commandLine;
}

// A switch counts only with a blank in front and a blank or the end behind, so a line that starts
// with "-noautorun" changes nothing. The switch name ignores case but the language letter does
// not: " -language=g" matches no letter and leaves index 0, yet still forces the language. With
// two language switches the later one wins, as E then P gives 5.
INSTANTIATE_TEST_SUITE_P(
    Rules, SwitchTest,
    ::testing::Values(SwitchCase{"", 1, 0, 0}, SwitchCase{" -noautorun", 0, 0, 0},
                      SwitchCase{" -NOAUTORUN", 0, 0, 0}, SwitchCase{" -NoAutoRun x", 0, 0, 0},
                      SwitchCase{" -noautorunx", 1, 0, 0}, SwitchCase{" -noautorun=", 1, 0, 0},
                      SwitchCase{"-noautorun", 1, 0, 0}, SwitchCase{"x-noautorun", 1, 0, 0},
                      SwitchCase{"-language=G", 1, 0, 0}, SwitchCase{" -language=G", 1, 1, 1},
                      SwitchCase{" -LANGUAGE=P", 1, 5, 1}, SwitchCase{" -language=g", 1, 0, 1},
                      SwitchCase{" -language=GG", 1, 0, 0}, SwitchCase{" -language=", 1, 0, 0},
                      SwitchCase{" -language=E -language=P", 1, 5, 1},
                      SwitchCase{" -language=F -noautorun", 0, 2, 1},
                      SwitchCase{"setup -language=I", 1, 4, 1}),
    [](const auto &info) { return test_names::FromText(info.param.commandLine, info.index); });

TEST_F(MachineTest, CompareNoCaseOrdersLikeABoundedUpperCaseCompare) {
    EXPECT_EQ(CompareNoCase("abc", "ABC", 3), 0);
    EXPECT_EQ(CompareNoCase("abd", "ABC", 3), 1);
    EXPECT_EQ(CompareNoCase("ab", "ABC", 3), -1);   // the text ends first
    EXPECT_EQ(CompareNoCase("abcx", "ABCy", 3), 0); // only count characters
    EXPECT_EQ(CompareNoCase("ab", "AB", 10), 0);    // both end: equal, nothing read beyond
    EXPECT_EQ(CompareNoCase("\xe4", "\xc4", 1), 1); // bytes above 0x7F keep their case
    // Shows that letters are folded upwards: against a lower-case 'a' (0x61) the bracket would
    // sort first and give -1.
    EXPECT_EQ(CompareNoCase("[", "a", 1), 1);       // '[' (0x5B) sorts after 'A'
    // With a count of 0 the loop never runs, so differing texts are equal.
    EXPECT_EQ(CompareNoCase("x", "y", 0), 0);
}

struct DirectoryCase {
    const char *moduleDos; // where the installer lives, as DOS names it
    const char *expected;
};

class InstallerDirectoryTest : public MachineTest,
                               public ::testing::WithParamInterface<DirectoryCase> {};

TEST_P(InstallerDirectoryTest, CutsBehindTheLastSeparator) {
    emu::TheMachine().module_dos_path = GetParam().moduleDos;
    InitInstance(7);
    // The handle is stored before the path is asked for, so it holds even in the rows that yield
    // no directory.
    EXPECT_EQ(InstallState.InstanceHandle, 7);
    EXPECT_STREQ(InstallState.InstallerDirectory, GetParam().expected);
}

// The scan runs from the end and stops at the first separator. In "C:INSTALL.EXE" that is the
// colon at index 1, so a backslash goes to index 2 and the NUL to index 3, over the file name. A
// bare file name has no separator, and its directory is emptied.
INSTANTIATE_TEST_SUITE_P(Paths, InstallerDirectoryTest,
                         ::testing::Values(DirectoryCase{"C:\\SETUP\\INSTALL.EXE", "C:\\SETUP\\"},
                                           DirectoryCase{"C:/SETUP/INSTALL.EXE", "C:/SETUP/"},
                                           DirectoryCase{"C:INSTALL.EXE", "C:\\"},
                                           DirectoryCase{"INSTALL.EXE", ""}, DirectoryCase{"", ""}),
                         [](const auto &info) {
                             return test_names::FromText(info.param.moduleDos, info.index);
                         });

TEST_F(MachineTest, InstallerDirectoryNeverOverrunsWithALongModulePath) {
    // 301 characters with the colon last, where InitInstance would have to write two more
    // characters behind it.
    emu::TheMachine().module_dos_path = std::string(300, 'A') + ":";
    InitInstance(1);
    EXPECT_LT(std::string(InstallState.InstallerDirectory).size(), std::size_t{PATH_SIZE});
}

// The module path too long for the buffer is no path at all: cut at 259
// characters it would end inside a parent folder, which the installer would
// then take for its own (and read that folder's options file).
TEST_F(MachineTest, AModulePathThatDoesNotFitIsAFailureNeverACutPath) {
    const std::string parent(200, 'P'), child(100, 'C');
    std::filesystem::create_directories(C(parent + "/" + child));
    std::ofstream(C(parent + "/vlrkopt.ini")) << "sSilent=1\n";
    Boot(C(parent + "/" + child + "/SETUP.EXE"));
    // Filled beforehand, so that the empty string below proves the failing call itself cleared the
    // buffer.
    char name[PATH_SIZE] = "untouched";
    EXPECT_EQ(GetModuleFileName(1, name, PATH_SIZE), 0);
    EXPECT_STREQ(name, "");
    InitInstance(1);
    EXPECT_STREQ(InstallState.InstallerDirectory, "");

    // 259 characters fit, and come back whole.
    const std::string fits = "C:\\" + std::string(246, 'F') + "\\SETUP.EXE";
    // 3 for the drive root, 246 for the folder and 10 for "\SETUP.EXE". The checks below rest on
    // this exact length.
    ASSERT_EQ(fits.size(), 259u);
    emu::TheMachine().module_dos_path = fits;
    EXPECT_EQ(GetModuleFileName(1, name, PATH_SIZE), 259);
    EXPECT_EQ(std::string(name), fits);
    // One byte less leaves no room for the NUL, and the result is 0 rather than a shortened path.
    EXPECT_EQ(GetModuleFileName(1, name, 259), 0);
}

// Outside the prefix's drive folders the installer's folder is a drive of
// its own, and never one of the prefix's: with drive_z there, Z: stays
// drive_z and the installer moves down to the next free letter.
TEST_F(MachineTest, TheInstallersOwnFolderIsNeverADriveOfThePrefix) {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/vlrk-module-XXXXXX";
    const std::filesystem::path outside = mkdtemp(pattern);
    std::ofstream(outside / "vlrkopt.ini") << "mine=1\n";
    struct Case {
        std::vector<char> drives; // drive folders besides C:
        const char *module;       // its DOS path, "" for none
    } cases[] = {
        {{}, "Z:\\SETUP"},
        {{'z'}, "Y:\\SETUP"},
        {{'z', 'y', 'x'}, "W:\\SETUP"},
    };
    for (const Case &c : cases) {
        // Clears the folders of the previous case, which would otherwise shift the letter; C:
        // stays.
        for (char d = 'd'; d <= 'z'; ++d)
            std::filesystem::remove_all(prefix_ / (std::string("drive_") + d));
        for (char d : c.drives) {
            std::filesystem::create_directories(prefix_ / (std::string("drive_") + d));
            std::ofstream(prefix_ / (std::string("drive_") + d) / "vlrkopt.ini") << "other=1\n";
        }
        Boot(outside / "SETUP");
        EXPECT_EQ(emu::TheMachine().module_dos_path, c.module);
        InitInstance(1);
        std::string own = std::string(c.module).substr(0, 3);
        EXPECT_EQ(std::string(InstallState.InstallerDirectory), own);
        // Opened by its DOS name: the content, "mine" or "other", tells which folder the letter
        // really leads to.
        HFILE file = FsOpen((own + "vlrkopt.ini").c_str(), O_RDONLY | O_BINARY, SH_DENYNO, 0);
        ASSERT_GT(file, 0) << c.module;
        // Zero-filled and read one byte short, so the text is always terminated.
        char text[16] = {};
        _hread(file, text, sizeof text - 1);
        _lclose(file);
        EXPECT_STREQ(text, "mine=1\n") << c.module;
        for (char d : c.drives)
            EXPECT_EQ(emu::DriveRoot(static_cast<char>(d - 'a' + 'A')),
                      prefix_ / (std::string("drive_") + d));
    }
    // Every letter a drive folder: the installer has no DOS path at all.
    for (char d = 'a'; d <= 'z'; ++d)
        std::filesystem::create_directories(prefix_ / (std::string("drive_") + d));
    Boot(outside / "SETUP");
    InitInstance(1);
    EXPECT_STREQ(InstallState.InstallerDirectory, "");
    // This folder lies outside prefix_, so the test removes it itself.
    std::filesystem::remove_all(outside);
}

TEST_F(MachineTest, SwitchesCountOnACommandLineOfAnyLength) {
    // The switches add 24 characters with the leading blank, so these lengths straddle the 16-bit
    // limits: 32767 makes 32791, negative as a signed 16-bit count, and 65536 makes 65560, which
    // would wrap to 24.
    for (std::size_t filler : {32000u, 32767u, 32768u, 65535u, 65536u, 70000u}) {
        // Without this the values set by the first round would satisfy all later ones, even if no
        // switch were read.
        ResetInstaller();
        std::string line = " " + std::string(filler, 'x') + " -noautorun -language=P";
        ReadCommandLine(line.c_str());
        EXPECT_EQ(InstallState.OfferRun, 0) << filler;
        EXPECT_EQ(InstallState.LanguageIndex, 5) << filler;
    }
}

struct ClassCase {
    const char *ini;
    int expected;
};

class WindowsClassTest : public MachineTest, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(WindowsClassTest, FromVersionAndFlags) {
    WriteIni(GetParam().ini);
    Boot();
    EXPECT_EQ(GetWindowsClass(), GetParam().expected) << GetParam().ini;
}

// The version alone decides between 0 and 1, with the step between 3.79 and 3.80; winnt=1 gives 2
// with either version.
INSTANTIATE_TEST_SUITE_P(Versions, WindowsClassTest,
                         ::testing::Values(ClassCase{"[windows]\nversion=3.10\n", 0},
                                           ClassCase{"[windows]\nversion=3.79\n", 0},
                                           ClassCase{"[windows]\nversion=3.80\n", 1},
                                           ClassCase{"[windows]\nversion=3.95\n", 1},
                                           ClassCase{"[windows]\nversion=4.0\n", 1},
                                           ClassCase{"[windows]\nversion=3.10\nwinnt=1\n", 2},
                                           ClassCase{"[windows]\nversion=4.0\nwinnt=1\n", 2}),
                         [](const auto &info) {
                             return test_names::FromText(info.param.ini, info.index);
                         });

TEST_F(MachineTest, WindowsClassIsAskedOnlyOnce) {
    WriteIni("[windows]\nversion=3.10\n");
    Boot();
    EXPECT_EQ(GetWindowsClass(), 0);
    // Changed in place because a new Boot would start the installer afresh as well, and the next
    // answer would say nothing about caching.
    emu::TheMachine().personality.winnt = true;
    EXPECT_EQ(GetWindowsClass(), 0); // cached
    ResetWindowsClass();
    EXPECT_EQ(GetWindowsClass(), 2);
}

} // namespace
