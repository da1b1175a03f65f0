// Loading what regedit exports and writing it back without losing anything.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/win16.h"
#include "tests/unit/files.h"
#include "tests/unit/machine_fixture.h"

namespace {

using test_files::ReadText;
using test_files::WriteText;

std::string Crlf(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::string Lf(std::string text) {
    std::erase(text, '\r');
    return text;
}

// What the fixture becomes: deletions and replaced values applied, the
// string in bytes read as a string, and everything else kept as it was.
const std::string kCompacted = Crlf(R"(REGEDIT4

; A regedit export of a test machine, with a few hand edits.

[HKEY_CLASSES_ROOT\.txt]
@="txtfile"
"Content Type"="text/plain"

[HKEY_CLASSES_ROOT\txtfile]
@="Text Document"
"EditFlags"=hex:00,00,01,00

[HKEY_CLASSES_ROOT\txtfile\shell]

[HKEY_CLASSES_ROOT\txtfile\shell\open]

[HKEY_CLASSES_ROOT\txtfile\shell\open\command]
@="C:\\WINDOWS\\NOTEPAD.EXE \"%1\""

[HKEY_CLASSES_ROOT\Quoted]
@="say \"hi\" \\ and C:\\"

[HKEY_CLASSES_ROOT\Binary]
"Blob"=hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\
  17,18,19,1a,1b,1c
@=hex(2):25,53,59,53,25,00

[HKEY_CLASSES_ROOT\HexString]
@="Hello"

[HKEY_CLASSES_ROOT\Empty]

[HKEY_CLASSES_ROOT\MiXeD]
@="first"

[HKEY_CLASSES_ROOT\MiXeD\Sub]
@="second"
garbage that no regedit wrote

[HKEY_CLASSES_ROOT\Unset]

[HKEY_LOCAL_MACHINE\SOFTWARE]

[HKEY_LOCAL_MACHINE\SOFTWARE\Contoso]

[HKEY_LOCAL_MACHINE\SOFTWARE\Contoso\Viewer]
"Version"="1.0"
"Flags"=dword:00000003

[HKEY_CURRENT_USER\Control Panel]

[HKEY_CURRENT_USER\Control Panel\Desktop]
"wallpaper"="C:\\WINDOWS\\ARCADE.BMP"
"TileWallpaper"="0"

)");

// Gives `file` the modification time of a save made a minute ago.
void SavedAWhileAgo(const std::filesystem::path &file) {
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() -
                                               std::chrono::minutes(1));
}

class RegFileTest : public MachineTest {
  protected:
    std::filesystem::path File() const { return prefix_ / "registry.reg"; }
    static std::string Fixture() {
        return ReadText(std::filesystem::path(VLRK_SOURCE_DIR) /
                        "platform/emulated/registry/testdata/regedit_export.reg");
    }
    static std::string Query(LPCSTR subKey) {
        char buffer[256] = "unchanged";
        LONG size = sizeof buffer;
        LONG status = RegQueryValue(HKEY_CLASSES_ROOT, subKey, buffer, &size);
        return status == ERROR_SUCCESS ? std::string(buffer) : "error " + std::to_string(status);
    }
};

TEST_F(RegFileTest, ARegeditExportLoadsAndIsWrittenBackWhole) {
    const std::string fixture = Fixture();
    ASSERT_NE(fixture.find("\r\n"), std::string::npos) << "the fixture keeps regedit's CRLF";
    WriteText(File(), fixture);
    Boot();
    EXPECT_EQ(ReadText(File()), kCompacted);

    EXPECT_EQ(Query(".txt"), "txtfile");
    EXPECT_EQ(Query("TXTFILE\\shell\\open\\command"), "C:\\WINDOWS\\NOTEPAD.EXE \"%1\"");
    EXPECT_EQ(Query("Quoted"), "say \"hi\" \\ and C:\\");
    EXPECT_EQ(Query("HexString"), "Hello");
    EXPECT_EQ(Query("Binary"), ""); // no string default value
    EXPECT_EQ(Query("Unset"), "");
    EXPECT_EQ(Query("mixed\\sub"), "second");
    EXPECT_EQ(Query("Doomed"), "error 2");
    EXPECT_EQ(Query("HKEY_LOCAL_MACHINE"), "error 2"); // other roots are not below this one
    EXPECT_EQ(emu::TheMachine().registry.subkeys("MIXED"), std::vector<std::string>{"Sub"});

    // Loading what we wrote changes nothing and writes nothing.
    Boot();
    EXPECT_EQ(emu::TheMachine().registry.bytes_written(), 0u);
    EXPECT_EQ(ReadText(File()), kCompacted);
}

TEST_F(RegFileTest, LineFeedsAloneReadTheSame) {
    WriteText(File(), Lf(Fixture()));
    Boot();
    EXPECT_EQ(ReadText(File()), kCompacted);
}

// A change to a key with values we do not understand keeps them, in order,
// through the journal and the compaction after it.
TEST_F(RegFileTest, ChangesKeepWhatTheyDoNotUnderstand) {
    WriteText(File(), Fixture());
    Boot();
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Binary", REG_SZ, "now a string", 0), 0);
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, ".txt", REG_SZ, "Viewlark", 0), 0);
    emu::ShutdownMachine();
    Boot();
    EXPECT_EQ(Query("Binary"), "now a string");
    const std::string text = ReadText(File());
    // The string replaces the default value of the other type; the named
    // value stays.
    EXPECT_NE(text.find("[HKEY_CLASSES_ROOT\\Binary]\r\n@=\"now a string\"\r\n\"Blob\"=hex:01,"),
              std::string::npos);
    EXPECT_EQ(text.find("hex(2)"), std::string::npos);
    EXPECT_NE(text.find("[HKEY_CLASSES_ROOT\\.txt]\r\n@=\"Viewlark\"\r\n\"Content Type\"="),
              std::string::npos);
    for (const char *kept : {"\"Flags\"=dword:00000003", "\"TileWallpaper\"=\"0\"",
                             "garbage that no regedit wrote", "\"EditFlags\"=hex:00,00,01,00"})
        EXPECT_NE(text.find(kept), std::string::npos) << kept;
}

// What is not a registry file is never overwritten: it is set aside and
// the machine starts with an empty database.
TEST_F(RegFileTest, AFileThatIsNotOursIsSetAside) {
    static const char bytes[] = "MZ\x90\0junk [HKEY_CLASSES_ROOT\\x]\n";
    const std::string junk(bytes, sizeof bytes - 1);
    WriteText(File(), junk);
    Boot();
    EXPECT_EQ(ReadText(prefix_ / "registry.reg.bad"), junk);
    EXPECT_FALSE(emu::TheMachine().registry.exists("x"));
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "y", REG_SZ, "v", 0), ERROR_SUCCESS);
    EXPECT_TRUE(ReadText(File()).starts_with("REGEDIT4\r\n"));
}

// What a person wrote is kept whole: the last line without its line end
// (as Notepad saves), comments, and a section whose header lost its "]"
// with its lines, which never become values of the key before it. All of
// it survives a change and the compactions after it.
TEST_F(RegFileTest, HandEditsAreKept) {
    struct Case {
        const char *what, *text;
        const char *key, *value; // what the file must give
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"the last value without a line end",
         "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\.zzz]\r\n@=\"zzzfile\"",
         ".zzz",
         "zzzfile",
         {"[HKEY_CLASSES_ROOT\\.zzz]\r\n@=\"zzzfile\"\r\n"}},
        {"the last header without a line end",
         "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\.a]\r\n@=\"x\"\r\n[HKEY_CLASSES_ROOT\\.yyy]",
         ".yyy",
         "",
         {"[HKEY_CLASSES_ROOT\\.yyy]\r\n"}},
        {"comments, before the first section and inside one",
         "REGEDIT4\n; made by hand\n[HKEY_CLASSES_ROOT\\.c]\n; the viewer's\n@=\"cfile\"\n",
         ".c",
         "cfile",
         {"\r\n; made by hand\r\n",
          "[HKEY_CLASSES_ROOT\\.c]\r\n@=\"cfile\"\r\n; the viewer's\r\n"}},
        {"a header without its bracket and its lines",
         "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\.b]\r\n@=\"bfile\"\r\n\r\n"
         "[HKEY_CLASSES_ROOT\\broken\r\n@=\"not .b's\"\r\n\"n\"=\"v\"\r\n\r\n"
         "[HKEY_CLASSES_ROOT\\.after]\r\n@=\"afile\"",
         ".b",
         "bfile",
         {"[HKEY_CLASSES_ROOT\\broken\r\n@=\"not .b's\"\r\n\"n\"=\"v\"\r\n",
          "[HKEY_CLASSES_ROOT\\.after]\r\n@=\"afile\"\r\n"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(File(), c.text);
        SavedAWhileAgo(File());
        Boot();
        EXPECT_EQ(Query(c.key), c.value);
        EXPECT_FALSE(emu::TheMachine().registry.exists("broken"));
        ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Viewlark", REG_SZ, "Viewlark", 0), 0);
        emu::ShutdownMachine();
        Boot();
        EXPECT_EQ(Query(c.key), c.value);
        EXPECT_EQ(Query("Viewlark"), "Viewlark");
        const std::string text = ReadText(File());
        for (const std::string &kept : c.kept)
            EXPECT_NE(text.find(kept), std::string::npos) << kept << " in\n" << text;
        EXPECT_FALSE(std::filesystem::exists(prefix_ / "registry.reg.bad"));
    }
}

// A binary value over 200,000 continuation lines (1.2 MB, as regedit
// writes a large one) loads and is written back byte for byte beside a
// change; bench_registry_load shows the load staying linear in the size.
TEST_F(RegFileTest, AValueContinuedOverManyLinesIsKept) {
    std::string value = "\"Blob\"=hex:00,\\";
    for (int i = 0; i < 200000; ++i)
        value += i + 1 < 200000 ? "\r\n  01,\\" : "\r\n  01";
    const std::string head = "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\Big]\r\n@=\"big\"\r\n";
    WriteText(File(), head + value + "\r\n\r\n");
    Boot();
    EXPECT_EQ(Query("Big"), "big");
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Big", REG_SZ, "bigger", 0), 0);
    emu::ShutdownMachine();
    EXPECT_EQ(ReadText(File()),
              "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\Big]\r\n@=\"bigger\"\r\n" + value + "\r\n\r\n");
}

// Whatever a file holds, the image it compacts to loads again without a
// byte changed: lines kept verbatim never change their meaning on the
// next load.
TEST_F(RegFileTest, AnImageLoadsAsItself) {
    const char *const texts[] = {
        "REGEDIT4\r\n[HKEY_CLASSES_ROOT\\a]\r\n\"w\"=x\\\\\r\n\r\n[HKEY_CLASSES_ROOT\\b]\r\n",
        "REGEDIT4\r\n[HKEY_CLASSES_ROOT\\a]\r\n\"w\"=hex:01,\\",
        "REGEDIT4\r\n[HKEY_CLASSES_ROOT\\a\r\n@=\"x\"\r\n[HKEY_CLASSES_ROOT\\b]\r\n@=\"y\"\r\n",
        "REGEDIT4\r\n@=\"before any key\"\r\n[HKEY_CLASSES_ROOT\\a]\r\n; note\r\n@=\"x\"\r\n",
        ("REGEDIT4\r\n[HKEY_CLASSES_ROOT\\a\\b]\r\n[-HKEY_CLASSES_ROOT\\a]\r\n@=\"orphan\"\r\n;"
         "c\r\n"),
        "REGEDIT4\r\n[HKEY_CLASSES_ROOT\\a]\r\n;vlrk-journal\r\n[HKEY_CLASSES_ROOT\\b]\r\n@=\"torn",
        "REGEDIT4\r\n[\\-Root\\key]\r\n@=\"not a deletion\"\r\n",
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        WriteText(File(), text);
        Boot();
        const std::string image = ReadText(File());
        Boot();
        EXPECT_EQ(ReadText(File()), image);
        EXPECT_EQ(emu::TheMachine().registry.bytes_written(), 0u);
    }
    EXPECT_EQ(Query("b"), "error 2"); // the torn journal section
}

// Deleting most of many keys, then making some again: the survivors keep
// their order, every name is found again in any case, and the new ones
// follow (bench_registry_load shows many deletions loading in linear time).
TEST_F(RegFileTest, DeletionsAmongManyKeys) {
    std::string text = "REGEDIT4\r\n\r\n";
    for (int k = 0; k < 40; ++k)
        text += "[HKEY_CLASSES_ROOT\\Many\\k" + std::to_string(k) + "]\r\n@=\"" +
                std::to_string(k) + "\"\r\n\r\n";
    for (int k = 0; k < 40; ++k)
        if (k % 5 != 0)
            text += "[-HKEY_CLASSES_ROOT\\Many\\K" + std::to_string(k) + "]\r\n\r\n";
    text += "[HKEY_CLASSES_ROOT\\Many\\k7]\r\n@=\"again\"\r\n\r\n";
    WriteText(File(), text);
    Boot();
    EXPECT_EQ(
        emu::TheMachine().registry.subkeys("Many"),
        (std::vector<std::string>{"k0", "k5", "k10", "k15", "k20", "k25", "k30", "k35", "k7"}));
    EXPECT_EQ(Query("MANY\\K35"), "35");
    EXPECT_EQ(Query("Many\\k7"), "again");
    EXPECT_EQ(Query("Many\\k8"), "error 2");
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Many\\k8", REG_SZ, "new", 0), 0);
    Boot();
    EXPECT_EQ(emu::TheMachine().registry.subkeys("Many").back(), "k8");
    EXPECT_EQ(Query("Many\\k8"), "new");
}

// Each broken file is set aside under a name of its own.
TEST_F(RegFileTest, BrokenFilesSetAsideNeverOverwriteEachOther) {
    const std::string junk[] = {"first junk", "second junk", "third junk"};
    for (const std::string &text : junk) {
        WriteText(File(), text);
        Boot();
    }
    EXPECT_EQ(ReadText(prefix_ / "registry.reg.bad"), junk[0]);
    EXPECT_EQ(ReadText(prefix_ / "registry.reg.bad.2"), junk[1]);
    EXPECT_EQ(ReadText(prefix_ / "registry.reg.bad.3"), junk[2]);
}

// A link planted where the database writes is never followed: not as the
// temporary of a rewrite, and not as the database itself, which then takes
// no change at all and leaves the link and its target as they were.
TEST_F(RegFileTest, PlantedLinksAreNeverFollowed) {
    const std::filesystem::path victim = prefix_ / "victim.txt";
    WriteText(victim, "precious");
    WriteText(File(), "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\.old]\r\n@=\"x\"\r\n\r\n");
    std::filesystem::create_symlink(victim, prefix_ / "registry.reg.tmp");
    Boot();
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Viewlark", REG_SZ, "Viewlark", 0), 0);
    emu::ShutdownMachine();
    EXPECT_EQ(ReadText(victim), "precious");
    EXPECT_FALSE(std::filesystem::is_symlink(File()));
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::symlink_status(prefix_ / "registry.reg.tmp")));
    Boot();
    EXPECT_EQ(Query("Viewlark"), "Viewlark");

    const std::string elsewhere = "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\.lnk]\r\n@=\"y\"\r\n\r\n";
    WriteText(victim, elsewhere);
    std::filesystem::remove(File());
    std::filesystem::create_symlink(victim, File());
    Boot();
    EXPECT_EQ(Query(".lnk"), "error 2");
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Viewlark", REG_SZ, "Viewlark", 0), ERROR_SUCCESS);
    EXPECT_FALSE(emu::ShutdownMachine()); // kept in memory, and said so
    EXPECT_EQ(ReadText(victim), elsewhere);
    EXPECT_TRUE(std::filesystem::is_symlink(File()));
}

// A database that cannot reach its file (a folder or a link where the file
// should be, a full disk) keeps every change in memory, in order, tries
// them again at the end, and says what it could not save and where; once
// the file can be written the end saves them all.
TEST_F(RegFileTest, ChangesThatCannotBeSavedAreKeptTriedAgainAndReported) {
    WriteText(prefix_ / "elsewhere.reg", "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\.old]\r\n\r\n");
    const std::function<void()> blockers[] = {
        [&] { std::filesystem::create_directory(File()); },
        [&] { std::filesystem::create_symlink(prefix_ / "elsewhere.reg", File()); },
    };
    for (const auto &block : blockers) {
        for (bool mended : {false, true}) {
            SCOPED_TRACE(mended ? "mended before the end" : "never mended");
            std::filesystem::remove_all(File());
            block();
            Boot();
            HKEY key = 0;
            ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Viewlark\\installed\\A.DAT", REG_SZ, "", 1),
                      ERROR_SUCCESS);
            ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "Viewlark\\installed\\B.DAT", &key), 0);
            ASSERT_EQ(RegSetValue(key, nullptr, REG_SZ, "b", 0), ERROR_SUCCESS);
            ASSERT_EQ(RegCloseKey(key), 0);
            ASSERT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "Viewlark\\installed\\A.DAT"), 0);
            EXPECT_EQ(Query("Viewlark\\installed\\B.DAT"), "b"); // the machine has them
            EXPECT_EQ(emu::TheMachine().registry.unsaved_changes(), 4u);
            if (mended)
                std::filesystem::remove_all(File());
            emu::TheMachine().transcript.lines.clear();
            EXPECT_EQ(emu::ShutdownMachine(), mended);
            if (!mended) {
                ASSERT_EQ(emu::TheMachine().transcript.lines.size(), 1u);
                const std::string &line = emu::TheMachine().transcript.lines[0];
                EXPECT_TRUE(line.starts_with("notice \"4 changes to 2 keys of the registration "
                                             "database could not be saved in " +
                                             File().string() + " ("))
                    << line.substr(0, 300);
                EXPECT_EQ(ReadText(prefix_ / "elsewhere.reg"),
                          "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\.old]\r\n\r\n");
                continue;
            }
            EXPECT_TRUE(emu::TheMachine().transcript.lines.empty());
            Boot();
            EXPECT_EQ(emu::TheMachine().registry.subkeys("Viewlark\\installed"),
                      std::vector<std::string>{"B.DAT"});
            EXPECT_EQ(Query("Viewlark\\installed\\B.DAT"), "b");
        }
    }
}

// An editor saving the database in place (truncated, then written in
// pieces) while an installer starts: the installer neither rewrites the
// half-written file nor adds to it while its last line is being written,
// so the editor's save ends whole, and a change made meanwhile is saved
// after it.
TEST_F(RegFileTest, AnEditorsSaveInProgressIsNeverCompactedAway) {
    std::string text = "REGEDIT4\r\n\r\n";
    char name[64];
    for (int k = 0; k < 1000; ++k) {
        std::snprintf(name, sizeof name, "[HKEY_CLASSES_ROOT\\Bulk\\k%04d]\r\n@=\"v%d\"\r\n\r\n", k,
                      k);
        text += name;
    }
    for (bool change : {false, true}) {
        SCOPED_TRACE(change ? "a change meanwhile" : "an installer just closed");
        std::filesystem::remove(File());
        int editor = ::open(File().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(editor, 0);
        const std::size_t half = text.size() / 2 + 5; // inside a line
        ASSERT_NE(text[half - 1], '\n');
        ASSERT_EQ(::write(editor, text.data(), half), static_cast<ssize_t>(half));
        Boot();
        EXPECT_EQ(Query("Bulk\\k0003"), "v3"); // what is there is read
        if (change) {
            ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Viewlark", REG_SZ, "Viewlark", 0), 0);
        }
        const std::string rest = text.substr(half);
        ASSERT_EQ(::write(editor, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
        ::close(editor);
        EXPECT_TRUE(emu::ShutdownMachine());
        Boot();
        EXPECT_EQ(emu::TheMachine().registry.subkeys("Bulk").size(), 1000u);
        EXPECT_EQ(Query("Bulk\\k0999"), "v999");
        EXPECT_EQ(Query("Viewlark"), change ? "Viewlark" : "error 2");
        EXPECT_FALSE(std::filesystem::exists(prefix_ / "registry.reg.bad"));
    }
}

// A file that is no REGEDIT4 file is set aside, and the person is told so,
// with the reason, on standard error and in the transcript.
TEST_F(RegFileTest, AFileSetAsideSaysSoAndWhy) {
    const std::string utf16 =
        std::string("\xFF\xFE", 2) + std::string("W\0i\0n\0d\0o\0w\0s\0 \0R\0e\0g\0\r\0\n\0", 24);
    const struct {
        std::string text, why;
    } cases[] = {
        {"regedit4\r\n\r\n[HKEY_CLASSES_ROOT\\.a]\r\n@=\"x\"\r\n", "is \\\"regedit4\\\", not"},
        {"; saved by hand\r\nREGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\.a]\r\n", "is not its first line"},
        {utf16, "UTF-16"},
        {"REGEDIT4\r\r[HKEY_CLASSES_ROOT\\.a]\r@=\"x\"\r", "carriage return alone"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        WriteText(File(), c.text);
        testing::internal::CaptureStderr();
        Boot();
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string aside =
            ++n == 1 ? "registry.reg.bad" : "registry.reg.bad." + std::to_string(n);
        EXPECT_EQ(ReadText(prefix_ / aside), c.text);
        const auto &lines = emu::TheMachine().transcript.lines;
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].starts_with("notice \"registry.reg is not a REGEDIT4 file ("));
        EXPECT_NE(lines[0].find(c.why), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("set aside as " + aside), std::string::npos) << lines[0];
        EXPECT_NE(err.find("win16: registry.reg is not a REGEDIT4 file"), std::string::npos) << err;
    }
}

} // namespace
