// Start-up: the switches, CompareNoCase, the installer's directory, the Windows class.
#include <gtest/gtest.h>

#include <string>

#include "tests/unit/machine_fixture.h"

namespace {

struct SwitchCase {
    const char *commandLine;
    int offerRun;
    int languageIndex;
    int languageForced;
};

class SwitchTest : public MachineTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchTest, ReadsTheCommandLine) {
    const SwitchCase &c = GetParam();
    ReadCommandLine(c.commandLine);
    EXPECT_EQ(InstallState.OfferRun, c.offerRun) << c.commandLine;
    EXPECT_EQ(InstallState.LanguageIndex, c.languageIndex) << c.commandLine;
    EXPECT_EQ(InstallState.LanguageForced, c.languageForced) << c.commandLine;
}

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
                      SwitchCase{"setup -language=I", 1, 4, 1}));

TEST_F(MachineTest, CompareNoCaseOrdersLikeABoundedUpperCaseCompare) {
    EXPECT_EQ(CompareNoCase("abc", "ABC", 3), 0);
    EXPECT_EQ(CompareNoCase("abd", "ABC", 3), 1);
    EXPECT_EQ(CompareNoCase("ab", "ABC", 3), -1);  // the text ends first
    EXPECT_EQ(CompareNoCase("abcx", "ABCy", 3), 0); // only count characters
    EXPECT_EQ(CompareNoCase("ab", "AB", 10), 0);    // both end: equal, nothing read beyond
    EXPECT_EQ(CompareNoCase("\xe4", "\xc4", 1), 1); // bytes above 0x7F keep their case
    EXPECT_EQ(CompareNoCase("[", "a", 1), 1);       // '[' (0x5B) sorts after 'A'
    EXPECT_EQ(CompareNoCase("x", "y", 0), 0);
}

struct DirectoryCase {
    const char *moduleDos; // where the installer lives, as DOS names it
    const char *expected;
};

class InstallerDirectoryTest : public MachineTest,
                               public ::testing::WithParamInterface<DirectoryCase> {};

TEST_P(InstallerDirectoryTest, CutsBehindTheLastSeparator) {
    host::machine().module_dos_path = GetParam().moduleDos;
    InitInstance(7);
    EXPECT_EQ(InstallState.InstanceHandle, 7);
    EXPECT_STREQ(InstallState.InstallerDirectory, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, InstallerDirectoryTest,
                         ::testing::Values(DirectoryCase{"C:\\SETUP\\INSTALL.EXE", "C:\\SETUP\\"},
                                           DirectoryCase{"C:/SETUP/INSTALL.EXE", "C:/SETUP/"},
                                           DirectoryCase{"C:INSTALL.EXE", "C:\\"},
                                           DirectoryCase{"INSTALL.EXE", ""},
                                           DirectoryCase{"", ""}));

TEST_F(MachineTest, InstallerDirectoryNeverOverrunsWithALongModulePath) {
    host::machine().module_dos_path = std::string(300, 'A') + ":";
    InitInstance(1);
    EXPECT_LT(std::string(InstallState.InstallerDirectory).size(), std::size_t{PATH_SIZE});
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

INSTANTIATE_TEST_SUITE_P(
    Versions, WindowsClassTest,
    ::testing::Values(ClassCase{"[windows]\nversion=3.10\n", 0},
                      ClassCase{"[windows]\nversion=3.79\n", 0},
                      ClassCase{"[windows]\nversion=3.80\n", 1},
                      ClassCase{"[windows]\nversion=3.95\n", 1},
                      ClassCase{"[windows]\nversion=4.0\n", 1},
                      ClassCase{"[windows]\nversion=3.10\nwinnt=1\n", 2},
                      ClassCase{"[windows]\nversion=4.0\nwinnt=1\n", 2}));

TEST_F(MachineTest, WindowsClassIsAskedOnlyOnce) {
    WriteIni("[windows]\nversion=3.10\n");
    Boot();
    EXPECT_EQ(GetWindowsClass(), 0);
    host::machine().personality.winnt = true;
    EXPECT_EQ(GetWindowsClass(), 0); // cached
    ResetWindowsClass();
    EXPECT_EQ(GetWindowsClass(), 2);
}

} // namespace
