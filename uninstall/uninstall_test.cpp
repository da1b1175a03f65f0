// The uninstaller against records that the sample's installation does not
// make: names of the log that would lead out of the destination, a read-only
// file, a "$" in a file's own name, folders of the user's, a DOS without
// long file names; and which command lines ask for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/win16.h"
#include "tests/unit/files.h"
#include "tests/unit/machine_fixture.h"
#include "uninstall/uninstall.h"

namespace {

namespace fs = std::filesystem;

// Runs the whole uninstaller on an emulated machine and checks what it leaves behind. A test lays
// out files on drive C, Install adds the program and a log of the given names, and RunUninstaller
// is then called with a command line. The outcome is read from the exit status, the files, the
// registry, the transcript and the counted DOS calls. Where a message is expected, its answer is
// scripted before the call.
class UninstallTest : public MachineTest {
  protected:
    // Only VLRK.EXE is created here; a test makes the other logged files itself, or leaves them
    // missing on purpose. A failed ASSERT_EQ leaves this helper, not the test that called it.
    void Install(const std::vector<std::string> &logged) {
        fs::create_directories(C("VLRK"));
        test_files::WriteText(C("VLRK/VLRK.EXE"), "program");
        Boot(C("VLRK/VLRK.EXE"));
        HKEY key = 0;
        // Each name becomes a subkey of the log, which is what RegEnumKey lists to
        // RemoveLoggedFiles.
        for (const std::string &name : logged)
            ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, ("Viewlark\\installed\\" + name).c_str(),
                                  REG_SZ, "", 1),
                      ERROR_SUCCESS);
        ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "Viewlark", &key), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    static std::string Value(const char *key) {
        auto v = emu::TheMachine().registry.value(key);
        return v ? *v : "(none)";
    }
};

TEST_F(UninstallTest, LoggedNamesStayInsideTheDestination) {
    fs::create_directories(C("VLRK/HELP"));
    fs::create_directories(C("VLRK/EMPTY")); // the user's, and empty
    for (const char *file : {"OUTSIDE.TXT", "VLRK/HELP/A.HLP", "VLRK/A$B.TXT", "VLRK/RO.TXT"})
        test_files::WriteText(C(file), "x");
    // DOS refuses to delete a read-only file, so this one goes only if DeleteFile clears the
    // attribute first.
    fs::permissions(C("VLRK/RO.TXT"), fs::perms::owner_write, fs::perm_options::remove);
    // "A$B.TXT" is first tried as A\B.TXT and, that being missing, under its literal name. DEF.VKD
    // does not exist, which counts as neither removed nor failed. The last four are refused for a
    // ".." part, a colon, an empty part and a "." part.
    Install({"VLRK.EXE", "HELP$A.HLP", "A$B.TXT", "RO.TXT", "DEF.VKD", "..$OUTSIDE.TXT",
             "C:$OUTSIDE.TXT", "$OUTSIDE.TXT", ".$RO.TXT"});

    EXPECT_EQ(RunUninstaller(1, ". -u -s"), UNINSTALL_DONE);
    for (const std::string &line : emu::TheMachine().transcript.lines)
        EXPECT_FALSE(line.starts_with("message ")) << line;
    EXPECT_TRUE(fs::exists(C("OUTSIDE.TXT")));
    EXPECT_FALSE(fs::exists(C("VLRK/HELP"))); // emptied, so gone
    EXPECT_FALSE(fs::exists(C("VLRK/A$B.TXT")));
    EXPECT_FALSE(fs::exists(C("VLRK/RO.TXT")));
    EXPECT_FALSE(fs::exists(C("VLRK/VLRK.EXE")));
    EXPECT_TRUE(fs::is_directory(C("VLRK/EMPTY"))); // never ours: it keeps the destination
    EXPECT_EQ(Value("Viewlark"), "(none)");

    // The first run took the class away, so the second finds nothing installed.
    EXPECT_EQ(RunUninstaller(1, ". -u -s"), UNINSTALL_NOT_INSTALLED);
}

TEST_F(UninstallTest, WithoutLongFileNamesTheClassicCallsServe) {
    WriteIni("[dos]\nlfn=0\n");
    fs::create_directories(C("VLRK/FONTS"));
    test_files::WriteText(C("VLRK/FONTS/A.FON"), "x");
    test_files::WriteText(C("VLRK/MINE.TXT"), "mine");
    Install({"VLRK.EXE", "FONTS$A.FON"});
    // Button 6 is Yes. The search has no classic call to fall back on, so MINE.TXT is not listed
    // and the message speaks of the folder instead.
    emu::TheMachine().user.script("expect message Remove Viewlark from C:\\VLRK\nclick 6\n"
                                  "expect message which holds what Viewlark did not install\nok\n");
    EXPECT_EQ(RunUninstaller(1, ". -u"), UNINSTALL_DONE);
    EXPECT_FALSE(fs::exists(C("VLRK/FONTS")));
    EXPECT_EQ(test_files::ReadText(C("VLRK/MINE.TXT")), "mine");
    // "FONTS$A.FON" is found as FONTS\A.FON at the first try, so no second delete with the literal
    // name is made.
    EXPECT_EQ(emu::TheMachine().dos.calls[0x41], 2u); // the classic delete, once for each file
    EXPECT_EQ(emu::TheMachine().dos.calls[0x3A],
              2u); // remove-folder: FONTS, and C:\VLRK, which stays
}

TEST_F(UninstallTest, OnlyADotThenItsSwitchesAskForIt) {
    struct Case {
        const char *line;
        std::int16_t status;
    };
    // The first word must be exactly ".", which rules out "-u ." and "./ -u". After it one unknown
    // word spoils the line, and "-s" alone is not enough.
    const Case cases[] = {
        {". -u", UNINSTALL_DECLINED},
        {" .  -s\t-u ", UNINSTALL_DONE},
        {". -U -S", UNINSTALL_DONE},
        {". -s", UNINSTALL_NOT_ASKED},
        {"-u .", UNINSTALL_NOT_ASKED},
        {". -u file", UNINSTALL_NOT_ASKED},
        {"", UNINSTALL_NOT_ASKED},
        {"./ -u", UNINSTALL_NOT_ASKED},
        {". -uninstall", UNINSTALL_NOT_ASKED},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.line);
        // Set up anew for each line, because a line that ends in UNINSTALL_DONE has removed the
        // program and its class.
        Install({"VLRK.EXE"});
        // Button 7 is No. The lines that remove are silent and the others stop at parsing, so no
        // other line needs an answer.
        if (k.status == UNINSTALL_DECLINED)
            emu::TheMachine().user.script("expect message Remove Viewlark\nclick 7\n");
        EXPECT_EQ(RunUninstaller(1, k.line), k.status);
        EXPECT_EQ(fs::exists(C("VLRK/VLRK.EXE")), k.status != UNINSTALL_DONE);
    }
    EXPECT_EQ(RunUninstaller(1, nullptr), UNINSTALL_NOT_ASKED);
}

} // namespace
