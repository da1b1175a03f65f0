// Loading what regedit exports and writing it back without losing anything.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/win16.h"
#include "tests/unit/machine_fixture.h"

namespace {

std::string ReadAll(const std::filesystem::path &file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::filesystem::path &file, const std::string &text) {
    std::ofstream(file, std::ios::binary) << text;
}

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

class RegFileTest : public MachineTest {
  protected:
    std::filesystem::path File() const { return prefix_ / "registry.reg"; }
    static std::string Fixture() {
        return ReadAll(std::filesystem::path(VLRK_SOURCE_DIR) /
                       "platform/host/registry/testdata/regedit_export.reg");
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
    WriteAll(File(), fixture);
    Boot();
    EXPECT_EQ(ReadAll(File()), kCompacted);

    EXPECT_EQ(Query(".txt"), "txtfile");
    EXPECT_EQ(Query("TXTFILE\\shell\\open\\command"), "C:\\WINDOWS\\NOTEPAD.EXE \"%1\"");
    EXPECT_EQ(Query("Quoted"), "say \"hi\" \\ and C:\\");
    EXPECT_EQ(Query("HexString"), "Hello");
    EXPECT_EQ(Query("Binary"), ""); // no string default value
    EXPECT_EQ(Query("Unset"), "");
    EXPECT_EQ(Query("mixed\\sub"), "second");
    EXPECT_EQ(Query("Doomed"), "error 2");
    EXPECT_EQ(Query("HKEY_LOCAL_MACHINE"), "error 2"); // other roots are not below this one
    EXPECT_EQ(host::machine().registry.subkeys("MIXED"), std::vector<std::string>{"Sub"});

    // Loading what we wrote changes nothing and writes nothing.
    Boot();
    EXPECT_EQ(host::machine().registry.bytes_written(), 0u);
    EXPECT_EQ(ReadAll(File()), kCompacted);
}

TEST_F(RegFileTest, LineFeedsAloneReadTheSame) {
    WriteAll(File(), Lf(Fixture()));
    Boot();
    EXPECT_EQ(ReadAll(File()), kCompacted);
}

// A change to a key with values we do not understand keeps them, in order,
// through the journal and the compaction after it.
TEST_F(RegFileTest, ChangesKeepWhatTheyDoNotUnderstand) {
    WriteAll(File(), Fixture());
    Boot();
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Binary", REG_SZ, "now a string", 0), 0);
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, ".txt", REG_SZ, "Viewlark", 0), 0);
    host::ShutdownMachine();
    Boot();
    EXPECT_EQ(Query("Binary"), "now a string");
    const std::string text = ReadAll(File());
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
    WriteAll(File(), junk);
    Boot();
    EXPECT_EQ(ReadAll(prefix_ / "registry.reg.bad"), junk);
    EXPECT_FALSE(host::machine().registry.exists("x"));
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "y", REG_SZ, "v", 0), ERROR_SUCCESS);
    EXPECT_TRUE(ReadAll(File()).starts_with("REGEDIT4\r\n"));
}

// A database that cannot reach its file reports its changes as failed
// rather than keeping them in memory only.
TEST_F(RegFileTest, AnUnreadableFileRefusesChanges) {
    std::filesystem::create_directory(File());
    Boot();
    HKEY key = 0;
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "y", REG_SZ, "v", 0), ERROR_CANTWRITE);
    EXPECT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "z", &key), ERROR_CANTWRITE);
    EXPECT_FALSE(host::machine().registry.exists("y"));
    EXPECT_TRUE(std::filesystem::is_directory(File()));
}

} // namespace
